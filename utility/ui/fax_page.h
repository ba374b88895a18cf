// CFaxPage: the device's everyday fax settings (type, resolution, contrast,
// print quality, paper size, receiving, confirmation, reduction, sender
// identification); it leads to the speed dial and advanced fax pages.
#pragma once

#include "utility/services/settings_block.h"
#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CFaxPage : public CSettingsPage {
 public:
  static constexpr int kIdChars = 19, kNameChars = 39;

  CFaxPage();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  utility::FAXSETTINGS m_settings;
  BOOL m_bModified = FALSE;
  BOOL m_bLoading = FALSE;

 protected:
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnDefaults();
  afx_msg void OnSetup();
  afx_msg void OnAdvanced();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateLabels();
  void LoadControls();
  int Position(int id) const;
  void SetPosition(int id, int position);
  void SetLabel(int id, UINT text);

  CHyperLink m_title;
  CHoverButton m_setup, m_advanced, m_defaults;
};
