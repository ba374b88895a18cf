// The About box's texts: the file version from the program's version
// resource and the firmware version the device reports.
#include "utility/ui/about_dlg.h"

#include <vector>

#include "utility/res/resource.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace utility {

CString ProgramFileVersion(const char* path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (!size) return CString();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(path, 0, size, block.data())) return CString();
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&value),
                      &length) ||
      !value || !length || !*value) {
    return CString();
  }
  return CString(value);
}

}  // namespace utility

CSettingsAboutDlg::CSettingsAboutDlg(CWnd* pParentWnd) : CSettingsPage(IDD_ABOUT, pParentWnd) {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  CString version = utility::ProgramFileVersion(program);
  if (!version.IsEmpty()) m_strVersion.Format(IDS_ABOUT_VERSION, (LPCSTR)version);

  bool communicationFailed = false;
  double deviceVersion = 0;
  utility::TheServices().CheckFirmware(communicationFailed, &deviceVersion, nullptr);
  if (deviceVersion > 0) m_strFirmware.Format(IDS_ABOUT_FIRMWARE, deviceVersion);
}

void CSettingsAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_ok);
  DDX_Control(pDX, IDC_ABOUT_PRODUCT, m_product);
  DDX_Text(pDX, IDC_ABOUT_VERSION, m_strVersion);
  DDX_Text(pDX, IDC_ABOUT_FIRMWARE, m_strFirmware);
}

BOOL CSettingsAboutDlg::OnInitDialog() {
  CSettingsPage::OnInitDialog();
  m_ok.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  CSettingsDlg::StyleTitle(m_product);
  return TRUE;
}
