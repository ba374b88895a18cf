// CFaxAdvancedPage: volumes, redialing, discard size, the device clock, four
// switches and fax forwarding. The clock goes to the device only when the
// user changed it and the computer's clock is not to be used.
#pragma once

#include "utility/services/fax_forward.h"
#include "utility/services/settings_block.h"
#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CFaxAdvancedPage : public CSettingsPage {
 public:
  CFaxAdvancedPage();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  utility::FAXSETTINGS m_settings;
  utility::FAXFORWARD m_forward;
  utility::DEVICEDATETIME m_clock;
  int m_nPrintID = 0, m_nJournal = 0, m_nForcedMemory = 0, m_nUseECM = 0;
  int m_nDialMode = 0;
  CString m_strPhone;
  BYTE m_bModified = FALSE, m_bClockChanged = FALSE, m_bInitialized = FALSE;

 protected:
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnDefaults();
  afx_msg void OnSyncTime();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnChange();
  afx_msg void OnJournal();
  afx_msg void OnClockChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnForwardTimeChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnForwardMode();
  afx_msg void OnPhoneNumber();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateLabels();
  void EnableForwarding(bool enable);
  void SetForwardPickers();
  void LoadControls();
  int Position(int id) const;
  void SetPosition(int id, int position);

  CHyperLink m_title;
  CHoverButton m_defaults;
  BYTE m_bLoading = FALSE;
};
