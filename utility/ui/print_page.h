// CPrintPage: explains the printer properties and opens them.
#pragma once

#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

// Attaches a title, a description and a button to the dialog's controls; a click opens the printer
// properties through the shared services.
class CPrintPage : public CSettingsPage {
 public:
  CPrintPage();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 protected:
  afx_msg void OnProperties();
  DECLARE_MESSAGE_MAP()

  CHyperLink m_title;
  CStatic m_description;
  CHoverButton m_properties;
};
