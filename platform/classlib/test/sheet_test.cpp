// Property sheets: modal results and the pages' notifications in order, the
// sheet's own map taking Apply first, SetModified and the Apply button, the
// end of a modeless sheet, a child sheet without buttons in one row of tabs,
// help from a page, and a captured picture of a sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/classlib.h"
#include "platform/classlib/test/dialogs.h"
#include "common/testing/patience.h"
#include "platform/classlib/testing/ui_input.h"
#include "platform/classlib/testing/window_kit.h"

namespace {

// Drives real property sheets and checks which page notifications arrive, and in what order, along
// with the state of their windows. CLoggingPage and CApplyingSheet append to the shared g_log,
// which a test clears just before the action it looks at, so that entries from creating the sheet
// do not count. Modal sheets block in DoModal, so a driver finds the window and presses the button
// for them. Modeless sheets are worked directly by the test, which destroys them or lets OK end
// them.
class CSheetTestApp : public CWinApp {};
// The help test sets the help file's path on this object before it presses the Help button.
CSheetTestApp theSheetTestApp;

// Shared by the pages and the sheet, so the order of entries is the order of calls across all of
// them.
std::vector<std::string> g_log;

// Logs each notification it gets, with its name.
class CLoggingPage : public CPropertyPage {
 public:
  CLoggingPage(UINT id, const char* name) : CPropertyPage(id), m_name(name) {}
  // The entry is written before the base class runs, so it keeps its place even if the base call
  // leads to further notifications.
  BOOL OnSetActive() override { g_log.push_back("SetActive " + m_name); return CPropertyPage::OnSetActive(); }
  BOOL OnKillActive() override { g_log.push_back("KillActive " + m_name); return CPropertyPage::OnKillActive(); }
  BOOL OnApply() override { g_log.push_back("Apply " + m_name); return CPropertyPage::OnApply(); }
  void OnReset() override { g_log.push_back("Reset " + m_name); }
  std::string m_name;
};

// A sheet that handles Apply itself.
class CApplyingSheet : public CPropertySheet {
 public:
  CApplyingSheet() : CPropertySheet("Applying sheet") {}
  // Does not pass the command on, so the sheet's default Apply handling, which would notify the
  // pages, does not run.
  afx_msg void OnApplyNow() { g_log.push_back("Sheet Apply"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CApplyingSheet, CPropertySheet)
  ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
END_MESSAGE_MAP()

HWND FindSheet(const char* caption) { return wkit::WaitForWindow(GetCurrentProcessId(), caption, "#32770"); }

TEST(SheetTest, ModalOkAndCancelWithTheirNotifications) {
  struct Case {
    const char* what;
    int button;
    bool visitSecond;
    INT_PTR result;
    std::vector<std::string> log;
  };
  // Changing the page kills the first before it activates the second. OK then kills the page that
  // is current and applies both in the order they were added. In the Cancel case the second page
  // is not visited, so it has no window and logs no Reset.
  const Case cases[] = {
      {"OK after visiting both pages", PSBTN_OK, true, IDOK,
       {"SetActive first", "KillActive first", "SetActive second", "KillActive second", "Apply first", "Apply second"}},
      {"Cancel on the first page", PSBTN_CANCEL, false, IDCANCEL, {"SetActive first", "Reset first"}},
  };
  for (const auto& c : cases) {
    CPropertySheet sheet("Modal sheet");
    CLoggingPage first(IDD_PAGE_FIRST, "first");
    CLoggingPage second(IDD_PAGE_SECOND, "second");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    g_log.clear();
    INT_PTR result;
    {
      // Must be started before DoModal, which does not return until the sheet closes. The inner
      // block ends the driver's life before the checks below read the log.
      wkit::Driver driver([&] {
        HWND h = FindSheet("Modal sheet");
        if (!h) return;
        if (c.visitSecond) {
          wkit::SelectSheetPage(h, 1);
          // A page's window is created on its first visit, so PSM_INDEXTOHWND can give null until
          // then. The test for null keeps two null handles from counting as a match.
          WaitUntil(10000, [&] {
            HWND second = reinterpret_cast<HWND>(SendMessageA(h, PSM_INDEXTOHWND, 1, 0));
            return second && reinterpret_cast<HWND>(SendMessageA(h, PSM_GETCURRENTPAGEHWND, 0, 0)) == second;
          });
        }
        // Posted, so the driver does not wait inside a call that closes the sheet.
        PostMessageA(h, PSM_PRESSBUTTON, c.button, 0);
      });
      result = sheet.DoModal();
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(g_log, c.log) << c.what;
    EXPECT_EQ(sheet.m_hWnd, nullptr) << c.what;
  }
}

TEST(SheetTest, TheSheetsMapTakesApplyBeforeThePages) {
  CApplyingSheet sheet;
  CLoggingPage first(IDD_PAGE_FIRST, "first");
  sheet.AddPage(&first);
  ASSERT_TRUE(sheet.Create());
  // Brings the Apply button into the state in which a user could click it.
  first.SetModified(TRUE);
  HWND apply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
  ASSERT_NE(apply, nullptr);
  g_log.clear();
  // Imitates a click: the low word holds the id, the high word BN_CLICKED, and lParam the button's
  // handle. SendMessage returns after the handler has run, so the log can be read at once.
  sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), reinterpret_cast<LPARAM>(apply));
  EXPECT_EQ(g_log, (std::vector<std::string>{"Sheet Apply"}));  // no page saw PSN_APPLY
  sheet.DestroyWindow();
}

TEST(SheetTest, SetModifiedEnablesAndGreysApply) {
  CPropertySheet sheet("Modified sheet");
  CLoggingPage first(IDD_PAGE_FIRST, "first");
  sheet.AddPage(&first);
  ASSERT_TRUE(sheet.Create());
  HWND apply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
  ASSERT_NE(apply, nullptr);
  // With no page modified yet, Apply starts out grey.
  EXPECT_FALSE(::IsWindowEnabled(apply));
  first.SetModified(TRUE);
  EXPECT_TRUE(::IsWindowEnabled(apply));
  first.SetModified(FALSE);
  EXPECT_FALSE(::IsWindowEnabled(apply));
  // The standard buttons of a top-level sheet are there.
  for (int id : {IDOK, IDCANCEL, IDHELP}) EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(sheet.m_hWnd, id))) << id;
  sheet.DestroyWindow();
}

TEST(SheetTest, ModelessOkAppliesAndDestroysTheWindow) {
  CPropertySheet sheet("Modeless sheet");
  CLoggingPage first(IDD_PAGE_FIRST, "first");
  CLoggingPage second(IDD_PAGE_SECOND, "second");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  ASSERT_TRUE(sheet.Create());
  // Kept because m_hWnd is null once the window is gone, and IsWindow below needs the old handle.
  HWND h = sheet.m_hWnd;
  EXPECT_EQ(sheet.GetActivePage(), &first);
  g_log.clear();
  sheet.PressButton(PSBTN_OK);
  // Lets messages still queued after the press be handled before the checks.
  uitest::PumpFor(100);
  EXPECT_EQ(g_log, (std::vector<std::string>{"KillActive first", "Apply first"}));  // only created pages
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(sheet.m_nModalResult, IDOK);
}

TEST(SheetTest, ChildSheetHasNoButtonsAndOneRowOfTabs) {
  CWnd parent;
  // A class background brush may be a system colour index plus one, cast to a brush handle.
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)),
                              "child sheet host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 250, nullptr, nullptr));
  CPropertySheet sheet;
  std::vector<CLoggingPage*> pages;
  for (int i = 0; i < 6; ++i) {
    pages.push_back(new CLoggingPage(i % 2 ? IDD_PAGE_OTHER : IDD_PAGE_FIRST, "page"));
    sheet.AddPage(pages.back());
  }
  // Called before Create, so that the tab control is made without TCS_MULTILINE. Six tabs in a
  // window 300 pixels wide must then stay in one row.
  sheet.EnableStackedTabs(FALSE);
  ASSERT_TRUE(sheet.Create(&parent, WS_CHILD | WS_VISIBLE));
  EXPECT_TRUE(parent.IsChild(&sheet));
  for (int id : {IDOK, IDCANCEL, (int)ID_APPLY_NOW, IDHELP}) {
    HWND button = ::GetDlgItem(sheet.m_hWnd, id);
    // A button may be missing or merely hidden; both count as absent.
    EXPECT_TRUE(!button || !::IsWindowVisible(button)) << id;
  }
  HWND tab = sheet.GetTabControl()->m_hWnd;
  EXPECT_EQ(::GetWindowLongA(tab, GWL_STYLE) & TCS_MULTILINE, 0);
  EXPECT_EQ(::SendMessageA(tab, TCM_GETROWCOUNT, 0, 0), 1);
  EXPECT_EQ(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 6);
  parent.DestroyWindow();  // takes the sheet and its pages with it
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  // The test made the pages with new and deletes them after their windows are destroyed.
  for (auto* p : pages) delete p;
}

TEST(SheetTest, HelpOnAPageReachesTheHelpViewer) {
  // Has to exist before the Help button is pressed, so that it receives the request.
  wkit::HelpCatcher catcher;
  theSheetTestApp.m_pszHelpFilePath = "SHEET.HLP";
  CPropertySheet sheet("Help sheet");
  CLoggingPage first(IDD_PAGE_FIRST, "first");
  sheet.AddPage(&first);
  ASSERT_TRUE(sheet.Create());
  sheet.PressButton(PSBTN_HELP);
  ASSERT_TRUE(catcher.WaitForRequest());
  auto requests = catcher.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].command, (UINT)HELP_CONTEXT);
  // Looks for the name within the string, as the request may carry more than the bare file name.
  EXPECT_NE(requests[0].file.find("SHEET.HLP"), std::string::npos) << requests[0].file;
  sheet.DestroyWindow();
}

TEST(SheetTest, CapturedPicture) {
  CPropertySheet sheet("Captured sheet");
  CLoggingPage first(IDD_PAGE_FIRST, "first");
  CLoggingPage second(IDD_PAGE_SECOND, "second");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  ASSERT_TRUE(sheet.Create());
  ASSERT_TRUE(wkit::CaptureWindow(sheet.m_hWnd, "property_sheet"));
  std::string path = ScreensFolder() + "\\property_sheet.bmp";
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
  // A bitmap's headers alone take 54 bytes, so this size shows that pixel data was written too.
  EXPECT_GT(data.nFileSizeLow, 1000u);
  sheet.DestroyWindow();
}

}  // namespace
