// The print page: a title, the description and the "Properties" button.
#include "utility/ui/print_page.h"

#include "utility/res/resource.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

BEGIN_MESSAGE_MAP(CPrintPage, CSettingsPage)
  ON_BN_CLICKED(IDC_PROPERTIES_BUTTON, OnProperties)
END_MESSAGE_MAP()

CPrintPage::CPrintPage() : CSettingsPage(IDD_PRINT_PAGE) {}

void CPrintPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PRINT_DESCRIPTION, m_description);
  DDX_Control(pDX, IDC_PROPERTIES_BUTTON, m_properties);
  DDX_Control(pDX, IDC_PAGE_TITLE, m_title);
}

BOOL CPrintPage::OnInitDialog() {
  CSettingsPage::OnInitDialog();
  m_properties.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  CSettingsDlg::StyleTitle(m_title);
  CString description;
  description.LoadString(IDS_PRINT_DESCRIPTION);
  m_description.SetWindowText(description);
  return TRUE;
}

// The document properties of the suite's printer (no owner: the program's
// main window; no name: the suite's printer).
void CPrintPage::OnProperties() { utility::TheServices().ShowPrinterProperties(nullptr, ""); }
