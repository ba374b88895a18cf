// The status page: the job being printed (document, page, progress, elapsed
// time, its state in words), a picture and a sentence for the device's status
// words, read once a second from the device status library, and buttons that
// pause, resume and cancel the job.
#pragma once

#include "common/devstatus.h"
#include "pages/framework/ext_prop_page.h"
#include "pages/status/status_texts.h"

class CStatusPage : public CExtPropPage {
  DECLARE_DYNAMIC(CStatusPage)

 public:
  CStatusPage();
  ~CStatusPage() override;  // frees the picture

  CProgressCtrl m_wndProgress;
  CString m_strDeviceStatus;
  CString m_strElapsed;
  CString m_strJobStatus;
  CString m_strPages;
  CString m_strDocument;
  CString m_strImageDir;
  CString m_strPrinterName;
  DWORD m_dwJobId = 0;
  DEVSTATUS m_prevStatus;
  DEVSTATUS m_curStatus;
  CString m_strPicture;
  HGLOBAL m_hPicture = nullptr;
  DWORD m_dwShownJobStatus = 0;
  CString m_strStatusText;
  BOOL m_bScrolling = FALSE;
  int m_nScrollOffset = 0;
  BOOL m_bActive = FALSE;
  status_texts::StatusLocations m_locations;

  BOOL LoadDataFiles(CString directory) override;
  BOOL SaveDataFiles(CString directory) override;
  BOOL ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) override;
  BOOL WriteDevMode(EXTDEVMODE* pDevMode) override;
  void FillReadOnlyIds() override;
  void UpdateControls() override;

  void PollStatus();
  void UpdateDisplay();
  void UpdatePicture();
  void StartScrolling();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg void OnDestroy();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnPause();
  afx_msg void OnResume();
  afx_msg void OnAbout();
  afx_msg void OnCancelJob();

 private:
  void ArrangeLabels();
  CRect ControlRect(int id) const;  // in the page's client coordinates
  CRect SentenceRect() const;
  void JobControl(DWORD command);

  DECLARE_MESSAGE_MAP()
};

// Elapsed time as the page shows it: at most an hour, "MM:SS" within the
// first hour, else "HH:MM:SS".
CString FormatElapsed(DWORD seconds);
