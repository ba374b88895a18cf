// The button bar's buttons, their help texts and the welcome text.
#include "utility/ui/main_menu_page.h"

#include "utility/res/resource.h"
#include "utility/ui/settings_dlg.h"

namespace {
// Attaches five hover buttons and a help line, and turns clicks into page changes of the settings
// dialog. The buttons share the same pictures and write their help into m_display by themselves as
// the focus moves, so this code only connects them once. A timer fills the line with the welcome
// text shortly after the start.
constexpr int kHelpFontHeight = 14;
}

BEGIN_MESSAGE_MAP(CMainMenuPage, CSettingsPage)
  ON_BN_CLICKED(IDC_PRINT_BUTTON, OnPrint)
  ON_BN_CLICKED(IDC_FAX_BUTTON, OnFax)
  ON_BN_CLICKED(IDC_COPY_BUTTON, OnCopy)
  ON_BN_CLICKED(IDC_SCAN_BUTTON, OnScan)
  ON_BN_CLICKED(IDC_CLOSE_BUTTON, OnClose)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CMainMenuPage::CMainMenuPage() : CSettingsPage(IDD_MAIN_MENU) {}

void CMainMenuPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HELP_LINE, m_display);
  DDX_Control(pDX, IDC_SCAN_BUTTON, m_scan);
  DDX_Control(pDX, IDC_FAX_BUTTON, m_fax);
  DDX_Control(pDX, IDC_COPY_BUTTON, m_copy);
  DDX_Control(pDX, IDC_CLOSE_BUTTON, m_close);
  DDX_Control(pDX, IDC_PRINT_BUTTON, m_print);
}

BOOL CMainMenuPage::OnInitDialog() {
  CSettingsPage::OnInitDialog();
  struct Button {
    CHoverButton& button;
    UINT help;
  } buttons[] = {{m_print, IDS_HELP_PRINT}, {m_fax, IDS_HELP_FAX}, {m_copy, IDS_HELP_COPY},
                 {m_scan, IDS_HELP_SCAN}, {m_close, IDS_HELP_CLOSE}};
  for (Button& b : buttons) {
    // No disabled picture is asked for, and an id of 0 does not count as a failed load.
    b.button.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
    b.button.m_pCompanion = &m_display;
    b.button.m_strHelpText.LoadString(b.help);
  }
  m_bColorStatics = FALSE;
  // The help line's setters follow the base call because SetLinkText does nothing until the
  // control has its window.
  m_display.SetFontName("Arial");
  m_display.SetFontSize(kHelpFontHeight);
  m_display.SetTextColor(RGB(0, 0, 0));
  m_display.SetBkColor(utility::kPageColor);
  m_display.SetLinkText("");
  SetTimer(kWelcomeTimer, kWelcomeDelayMs);
  return TRUE;
}

void CMainMenuPage::OnTimer(UINT) {
  CString welcome;
  welcome.LoadString(IDS_WELCOME);
  m_display.SetWindowText(welcome);
  // A Windows timer repeats until it is killed; without this the welcome text would replace the
  // buttons' help every 500 ms.
  KillTimer(kWelcomeTimer);
  Default();
}

void CMainMenuPage::Go(int page) {
  if (CSettingsDlg* dialog = SettingsDialogOf(this)) dialog->SelectPage(page);
}

void CMainMenuPage::OnPrint() { Go(CSettingsDlg::kPrint); }
void CMainMenuPage::OnFax() { Go(CSettingsDlg::kFax); }
void CMainMenuPage::OnCopy() { Go(CSettingsDlg::kCopy); }
void CMainMenuPage::OnScan() { Go(CSettingsDlg::kScan); }

void CMainMenuPage::OnClose() {
  // The close request goes to the parent because this page is only a child of the dialog.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CLOSE);
}
