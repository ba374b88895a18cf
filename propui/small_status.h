// The small printing status window of the status-only road: a status text
// and a progress bar for one printer, refreshed every second from the device
// status library while the window is visible; it hides into the
// notification area, keeps its position and whether it was hidden, and opens
// the full property sheet.
#pragma once

#include "common/devstatus.h"
#include "propui/property_sheet.h"
#include "propui/system_tray.h"
#include "propui/window_placement.h"

// The texts of a status record: the job's state by its first status bit, the
// printer's by its first status bit (printing last), and the line the window
// shows (empty: the caller shows its "ready" text).
CString StateText(DWORD jobStatus);
CString ErrorText(DWORD printerStatus);
CString StatusLine(const DEVSTATUS& status);

class CSmallStatusDlg : public CDialog {
 public:
  static constexpr UINT kTrayMessage = 0x800B;
  static constexpr UINT kRefreshTimer = 3;

  CSmallStatusDlg(LPCSTR title, CWnd* parent, CPropertiesHost* host);

  void HideToTray(BOOL hide);
  void PollStatus();
  void RefreshStatus();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CProgressCtrl m_progress;
  CString m_strStatusText;
  HICON m_hIcon = nullptr;
  BOOL m_bFirstPaint = TRUE;
  CSystemTray m_tray;
  CString m_strTitle;
  CWindowPlacementStore m_placement;
  CString m_strPrinterName;
  DEVSTATUS m_status;
  DEVSTATUS m_prevStatus;
  BOOL m_bPolling = TRUE;

 protected:
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnEndCommand();
  afx_msg void OnShowCommand();
  afx_msg void OnMove(int x, int y);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg void OnTextFocus();
  afx_msg LRESULT OnCloseUiRequest(WPARAM, LPARAM);

 private:
  CPropertiesHost* m_pHost;
  DECLARE_MESSAGE_MAP()
};
