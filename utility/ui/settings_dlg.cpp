// The settings dialog: its pages and the moves between them, the About
// entry of its system menu, and the writes of the visible page when it ends.
#include "utility/ui/settings_dlg.h"

#include "utility/res/resource.h"
#include "utility/ui/about_dlg.h"
#include "utility/ui/copy_page.h"
#include "utility/ui/fax_advanced_page.h"
#include "utility/ui/fax_page.h"
#include "utility/ui/speed_dial_page.h"
#include "utility/ui/fax_form_page.h"
#include "utility/ui/main_menu_page.h"
#include "utility/ui/print_page.h"
#include "utility/ui/scan_page.h"

namespace {
constexpr int kSmallIcon = 16;
// Windows uses the low four bits of a WM_SYSCOMMAND id itself, so the About command is matched as
// a run of 16 ids. An id of 0x0010, for example, would be taken from 0x0010 to 0x001F.
constexpr UINT kAboutCommandLast = IDM_ABOUTBOX + 15;
constexpr int kTitleHeight = 18;
}  // namespace

BEGIN_MESSAGE_MAP(CSettingsDlg, CSettingsPage)
  ON_WM_SYSCOMMAND()
  ON_WM_SHOWWINDOW()
  ON_BN_CLICKED(IDC_OK_BUTTON, OnOkButton)
END_MESSAGE_MAP()

CSettingsDlg* SettingsDialogOf(CWnd* page) {
  if (!page || !page->m_hWnd) return nullptr;
  // FromHandlePermanent gives null for a window without a lasting object, and the cast gives null
  // for a parent of another class. Callers therefore have to test the result.
  return dynamic_cast<CSettingsDlg*>(CWnd::FromHandlePermanent(::GetParent(page->m_hWnd)));
}

CSettingsDlg::CSettingsDlg(CWnd* pParentWnd) : CSettingsPage(IDD_SETTINGS, pParentWnd) {}

CSettingsDlg::~CSettingsDlg() {
  // The windows go before the page objects, because DestroyWindow walks m_pageList, which points
  // at the same objects that m_pages owns and the loop below deletes.
  if (m_hWnd) DestroyWindow();
  for (CSettingsPage*& p : m_pages) {
    delete p;
    p = nullptr;
  }
}

CSettingsPage* CSettingsDlg::MakePage(int slot) {
  switch (slot) {
    case kMainMenu:
      return new CMainMenuPage;
    case kPrint:
      return new CPrintPage;
    case kFax:
      return new CFaxPage;
    case kFaxAdvanced:
      return new CFaxAdvancedPage;
    case kSpeedDial:
      return new CSpeedDialPage;
    case kCopy:
      return new CCopyPage;
    case kScan:
      return new CScanPage;
    case kFaxForm:
      return new CFaxFormPage;
    default:
      return nullptr;
  }
}

void CSettingsDlg::AddPage(CSettingsPage* page) {
  // A null page still takes a position, so that list index and slot number stay equal; skipping it
  // would shift the pages after it.
  if (m_nPageCount < kMaxPages) m_pageList[m_nPageCount++] = page;
}

void CSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OK_BUTTON, m_okButton);
}

BOOL CSettingsDlg::OnInitDialog() {
  CSettingsPage::OnInitDialog();
  CString about;
  about.LoadString(IDS_ABOUT_MENU);
  HMENU systemMenu = ::GetSystemMenu(m_hWnd, FALSE);
  if (systemMenu && !about.IsEmpty()) {
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
  }
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(IDI_PROGRAM), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  auto icon = static_cast<HICON>(
      LoadImageA(module, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, kSmallIcon, kSmallIcon, LR_DEFAULTCOLOR));
  if (icon) SetIcon(icon, FALSE);
  m_okButton.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  // Only the page objects are made here. SelectPage creates a page's window the first time it is
  // chosen.
  for (int slot = 0; slot < kPageSlots; ++slot) {
    m_pages[slot] = MakePage(slot);
    AddPage(m_pages[slot]);
  }
  return TRUE;
}

void CSettingsDlg::OnSysCommand(UINT nID, LPARAM) {
  if (nID >= IDM_ABOUTBOX && nID <= kAboutCommandLast) {
    CSettingsAboutDlg about(this);
    about.DoModal();
    return;
  }
  Default();
}

void CSettingsDlg::OnShowWindow(BOOL bShow, UINT) {
  Default();
  if (!bShow) return;
  BringToFront();
  SelectPage(kMainMenu);
}

void CSettingsDlg::BringToFront() {
  SetForegroundWindow();
  BringWindowToTop();
}

void CSettingsDlg::SelectPage(int index) {
  CSettingsPage* current = page(m_nCurrentPage);
  // Hiding is also what saves: a page such as speed dial writes its records when it is told it is
  // hidden.
  if (current && current->m_hWnd) current->ShowWindow(SW_HIDE);
  if (m_okButton.m_hWnd) m_okButton.ShowWindow(index != kMainMenu ? SW_SHOW : SW_HIDE);
  // This default must be set before the next page is shown, since that page may replace it in its
  // own show handler. Speed dial sets kFax there, so OK leads from speed dial to the fax page, and
  // from there to the main menu unless the fax page sets another.
  m_nReturnPage = kMainMenu;
  CSettingsPage* next = page(index);
  if (!next) return;  // outside the list: nothing shown, the current index stays
  // The index moves even if creating the window then fails; the window test above lets the next
  // call pass over such a page.
  m_nCurrentPage = index;
  if (!next->m_hWnd && !next->Create(next->templateId(), this)) return;  // shown as nothing
  next->ShowWindow(SW_SHOW);
}

void CSettingsDlg::OnOkButton() { SelectPage(m_nReturnPage); }

void CSettingsDlg::OnOK() {}

BOOL CSettingsDlg::DestroyWindow() {
  // A visible page is told it is hidden as it goes, so it writes its changes.
  for (int i = 0; i < m_nPageCount; ++i) {
    if (m_pageList[i] && m_pageList[i]->m_hWnd) m_pageList[i]->DestroyWindow();
  }
  return CSettingsPage::DestroyWindow();
}

void CSettingsDlg::StyleTitle(CHyperLink& title) {
  title.SetFontName("Arial");
  title.SetFontBold(TRUE);
  title.SetFontItalic(TRUE);
  title.SetFontSize(kTitleHeight);
  title.SetTextColor(utility::kTitleColor);
}
