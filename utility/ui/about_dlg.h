// CSettingsAboutDlg: the About box of the settings dialog's system menu: the
// program's file version and the device's firmware version.
#pragma once

#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CSettingsAboutDlg : public CSettingsPage {
 public:
  // Reads the program's version and asks the device for its firmware (which
  // may take the device's time-outs when it does not answer).
  explicit CSettingsAboutDlg(CWnd* pParentWnd = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CHoverButton m_ok;
  CHyperLink m_product;
  CString m_strVersion;   // "Version 1.03", or empty
  CString m_strFirmware;  // "Firmware 1.50", or empty
};

namespace utility {
// "FileVersion" of the English (United States, Unicode) block of a program
// file's version resource; empty when there is none.
CString ProgramFileVersion(const char* path);
}  // namespace utility
