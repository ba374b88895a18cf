// CMainMenuPage: the button bar, the settings dialog's first page. Five
// hover buttons lead to the print, fax, copy and scan pages or close the
// dialog; the help line below them explains the button under the pointer.
#pragma once

#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CMainMenuPage : public CSettingsPage {
 public:
  static constexpr UINT_PTR kWelcomeTimer = 1;
  static constexpr UINT kWelcomeDelayMs = 500;

  CMainMenuPage();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CHoverButton m_print, m_fax, m_copy, m_scan, m_close;
  CHyperLink m_display;

 protected:
  afx_msg void OnPrint();
  afx_msg void OnFax();
  afx_msg void OnCopy();
  afx_msg void OnScan();
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void Go(int page);
};
