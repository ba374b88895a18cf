// The layout page in a host sheet over a style file of five styles (the
// built-in one, one predefined, three of the user's), and its edit dialog
// driven from a second thread: which buttons each line allows, deleting,
// copying, the name checks, the dialog's tabs, banners and the device mode,
// defaults, saving, help, and pictures of both.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/test_files.h"
#include "pages/layout/layout_edit_dlg.h"
#include "pages/layout/layout_ids.h"
#include "pages/layout/layout_page.h"
#include "pages/layout/test/layout_resources.h"
#include "platform/classlib/testing/window_kit.h"

namespace {

using namespace wkit;

// The host's side of help: what the plug-in asks the application for.
class CLayoutPageTestApp : public CWinApp {
 public:
  void WinHelp(DWORD dwData, UINT nCmd) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back({nCmd, dwData});
  }
  std::vector<std::pair<UINT, DWORD>> Requests() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
  }

 private:
  std::mutex m_lock;
  std::vector<std::pair<UINT, DWORD>> m_requests;
};
CLayoutPageTestApp theLayoutPageTestApp;

constexpr char kNoPrinter[] = "K940 layout test printer";  // no such printer: one-sided

LayoutStyle Named(const char* name) {
  LayoutStyle style;
  std::memset(style.szStyleName, 0, sizeof style.szStyleName);
  std::memcpy(style.szStyleName, name, strnlen(name, 31));
  return style;
}

std::string Directory() {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string dir = std::string(path) + "k940_layout_page_test\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// The style file: built-in, "Draft" (predefined), then "Mine 1".."Mine 3".
void WriteStyleFile(const std::string& dir) {
  LayoutStyleList list;
  list.m_styles.push_back(Named("Draft"));
  list.m_nPredefined = 1;
  for (const char* name : {"Mine 1", "Mine 2", "Mine 3"}) list.m_styles.push_back(Named(name));
  ASSERT_TRUE(list.Save(dir + "CVLayout.dat"));
}

std::string ListLine(HWND list, int line) {
  char text[64] = {};
  SendMessageA(list, LB_GETTEXT, line, (LPARAM)text);
  return text;
}

BOOL CALLBACK FindTabs(HWND child, LPARAM found) {
  char name[32] = {};
  GetClassNameA(child, name, sizeof name);
  if (std::strcmp(name, "SysTabControl32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

int TabCount(HWND dialog) {
  HWND tabs = nullptr;
  EnumChildWindows(dialog, &FindTabs, (LPARAM)&tabs);
  return tabs ? (int)SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) : -1;
}

class LayoutPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(resources_.library(), nullptr);
    dir_ = Directory();
    WriteStyleFile(dir_);
    std::memset(&devMode_, 0, sizeof devMode_);
    devMode_.dmPublic.dmPaperWidth = 2100;
    devMode_.dmPublic.dmPaperLength = 2970;
    devMode_.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
    devMode_.dmReverseOrder = 1;
    LayoutStyle().ToDMLayout(devMode_.dmLayout);
  }
  void TearDown() override {
    if (sheet_) {
      sheet_->DestroyWindow();
      delete sheet_;
    }
    delete page_;
  }
  // The page as the host makes it: read, loaded, then shown in a sheet.
  void Open(const char* style = nullptr) {
    if (style) Named(style).ToDMLayout(devMode_.dmLayout);
    page_ = new CLayoutPage;
    page_->m_hResourceLib = LoadLibraryA("CVLAY.RDL");  // the page's own reference
    page_->m_pDevMode = &devMode_;
    page_->ReadDevMode(&devMode_, kNoPrinter);
    ASSERT_TRUE(page_->LoadDataFiles(dir_.c_str()));
    sheet_ = new CPropertySheet("Layout page test");
    sheet_->AddPage(page_);
    ASSERT_TRUE(sheet_->Create());
    ASSERT_NE(page_->GetSafeHwnd(), nullptr);
  }
  HWND Item(int id) { return GetDlgItem(page_->GetSafeHwnd(), id); }
  void Select(int line) {
    SendMessageA(Item(IDC_STYLE_LIST), LB_SETCURSEL, line, 0);
    SendMessageA(page_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_STYLE_LIST, LBN_SELCHANGE), (LPARAM)Item(IDC_STYLE_LIST));
  }
  // Presses a page button; a dialog it opens must be ended by a driver.
  void Press(int id) {
    SendMessageA(page_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id));
  }
  int Selected() { return (int)SendMessageA(Item(IDC_STYLE_LIST), LB_GETCURSEL, 0, 0); }
  int Lines() { return (int)SendMessageA(Item(IDC_STYLE_LIST), LB_GETCOUNT, 0, 0); }

  LayoutResources resources_;
  std::string dir_;
  EXTDEVMODE devMode_;
  CLayoutPage* page_ = nullptr;
  CPropertySheet* sheet_ = nullptr;
  const DWORD pid_ = GetCurrentProcessId();
};

TEST_F(LayoutPageTest, EditAndDeleteOnlyForTheUsersStyles) {
  Open("Mine 2");
  EXPECT_EQ(Lines(), 5);
  EXPECT_EQ(Selected(), 3) << "the device mode's style is chosen";
  EXPECT_EQ(page_->m_nHelpContext, kLayoutPageHelpContext);
  const struct {
    int line;
    BOOL userStyle;
  } cases[] = {{0, FALSE}, {1, FALSE}, {2, TRUE}, {4, TRUE}};
  for (const auto& c : cases) {
    Select(c.line);
    EXPECT_EQ(IsWindowEnabled(Item(IDC_EDIT)), c.userStyle) << c.line;
    EXPECT_EQ(IsWindowEnabled(Item(IDC_DELETE)), c.userStyle) << c.line;
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_COPY)));
    EXPECT_STREQ(page_->m_currentStyle.szStyleName, ListLine(Item(IDC_STYLE_LIST), c.line).c_str());
  }
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_DEFAULTS))) << "no default device mode";
}

TEST_F(LayoutPageTest, DeletingSelectsTheFollowingOrTheNewLastLine) {
  Open();
  Select(2);
  {
    // The question's text and caption are not checked: the kit may find the
    // box before they are set.
    ModalDriver driver([&] { return CloseMessageBox(pid_, IDYES).gone; });
    Press(IDC_DELETE);
  }
  EXPECT_EQ(Lines(), 4);
  EXPECT_EQ(Selected(), 2);
  EXPECT_STREQ(page_->m_currentStyle.szStyleName, "Mine 2");
  Select(3);
  {
    ModalDriver driver([&] { return CloseMessageBox(pid_, IDYES).gone; });
    Press(IDC_DELETE);
  }
  EXPECT_EQ(Lines(), 3);
  EXPECT_EQ(Selected(), 2);
  EXPECT_STREQ(page_->m_currentStyle.szStyleName, "Mine 2");
  {
    ModalDriver driver([&] { return CloseMessageBox(pid_, IDNO).gone; });
    Press(IDC_DELETE);
  }
  EXPECT_EQ(Lines(), 3) << "No keeps the style";
  ASSERT_EQ(page_->m_styleList.m_styles.size(), 3u);
}

// A copy of a 31-character name is cut to 31; the dialog shows six tabs
// for a printer without two-sided printing; OK adds the style, which is
// saved and listed the next time.
TEST_F(LayoutPageTest, CopyNamesTheCopyAndTheNewStyleIsSaved) {
  Open();
  const char* longName = "A style name of thirty-one char";
  ASSERT_EQ(strlen(longName), 31u);
  page_->m_styleList.m_styles[4] = Named(longName);
  Select(4);
  std::string shown;
  int tabs = 0;
  {
    ModalDriver driver([&] {
      HWND dialog = WaitForWindow(pid_, "Copy Layout Style", nullptr);
      if (!dialog) return false;
      shown = WindowText(GetDlgItem(dialog, IDC_STYLE_NAME));
      tabs = TabCount(dialog);
      CaptureWindow(dialog, "layout_edit_dialog");
      return ClickButton(dialog, IDOK) && WaitForWindowGone(dialog);
    });
    Press(IDC_COPY);
  }
  EXPECT_EQ(shown, std::string("Copy of ") + std::string(longName).substr(0, 23));
  EXPECT_EQ(tabs, 6);
  ASSERT_EQ(Lines(), 6);
  EXPECT_EQ(Selected(), 5);
  EXPECT_EQ(std::string(page_->m_currentStyle.szStyleName), shown);
  ASSERT_TRUE(page_->SaveDataFiles(dir_.c_str()));

  LayoutStyleList again;
  ASSERT_TRUE(again.Load(dir_ + "CVLayout.dat"));
  ASSERT_EQ(again.m_styles.size(), 6u);
  EXPECT_EQ(std::string(again.m_styles[5].szStyleName), shown);
}

// The name is checked on OK: empty and duplicate names (in any letter case)
// are refused; an edited style that keeps its name passes.
TEST_F(LayoutPageTest, NamesAreCheckedOnOk) {
  Open();
  struct Step {
    const char* name;
    const char* refusal;  // caption of the error box, or nullptr when OK closes the dialog
  };
  auto run = [&](int button, const char* caption, std::initializer_list<Step> steps) {
    ModalDriver driver([&] {
      HWND dialog = WaitForWindow(pid_, caption, nullptr);
      if (!dialog) return false;
      for (const Step& step : steps) {
        if (step.name && !SetControlText(GetDlgItem(dialog, IDC_STYLE_NAME), step.name)) return false;
        if (!ClickButton(dialog, IDOK)) return false;
        if (!step.refusal) return WaitForWindowGone(dialog);
        ClosedDialog box = CloseMessageBox(pid_, IDOK);
        EXPECT_EQ(box.caption, step.refusal) << (step.name ? step.name : "(kept)");
        if (!box.gone) return false;
      }
      return ClickButton(dialog, IDCANCEL) && WaitForWindowGone(dialog);
    });
    Press(button);
  };
  run(IDC_NEW, "New Layout Style", {{"", "Layout Style"}, {"sTaNdArD", "Layout Style"}, {"DRAFT", "Layout Style"}});
  EXPECT_EQ(Lines(), 5) << "cancelled";
  Select(3);
  run(IDC_EDIT, "Edit Layout Style", {{"MINE 2", "Layout Style"}, {"Mine 2", nullptr}});
  EXPECT_EQ(ListLine(Item(IDC_STYLE_LIST), 3), "Mine 2");
  run(IDC_EDIT, "Edit Layout Style", {{"Renamed", nullptr}});
  EXPECT_EQ(ListLine(Item(IDC_STYLE_LIST), 3), "Renamed");
  EXPECT_STREQ(page_->m_styleList.m_styles[3].szStyleName, "Renamed");
}

// The help button and the system's help request (F1) both ask the host for
// the dialog's context with the plug-in's command value.
TEST_F(LayoutPageTest, HelpOfTheEditDialogAsksTheHostForItsContext) {
  HelpCatcher catcher;  // should anything reach the system's help
  Open();
  {
    ModalDriver driver([&] {
      HWND dialog = WaitForWindow(pid_, "New Layout Style", nullptr);
      if (!dialog) return false;
      ClickButton(dialog, IDC_EDIT_HELP);
      HELPINFO info = {};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.hItemHandle = GetDlgItem(dialog, IDC_STYLE_NAME);
      SendMessageA(dialog, WM_HELP, 0, (LPARAM)&info);
      return ClickButton(dialog, IDCANCEL) && WaitForWindowGone(dialog);
    });
    Press(IDC_NEW);
  }
  const auto requests = theLayoutPageTestApp.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.first, kPluginHelpCommand);
    EXPECT_EQ(request.second, (DWORD)kLayoutEditHelpContext);
  }
}

// A banner style chosen on the page turns the paper to landscape and
// reverse order off when applied; one that only came with the device mode
// does so when the page is left, not on Apply.
TEST_F(LayoutPageTest, BannerStylesTurnThePaper) {
  LayoutStyle banner = Named("Banner");
  banner.Arrangement.dwLayoutType = 4;
  banner.Arrangement.dwBannerPaper = 336;
  {
    LayoutStyleList list;
    ASSERT_TRUE(list.Load(dir_ + "CVLayout.dat"));
    list.m_styles.push_back(banner);
    ASSERT_TRUE(list.Save(dir_ + "CVLayout.dat"));
  }
  banner.ToDMLayout(devMode_.dmLayout);
  Open();
  page_->m_bApplying = TRUE;
  page_->WriteDevMode(&devMode_);
  EXPECT_EQ(devMode_.dmPublic.dmPaperSize, 336);
  EXPECT_EQ(devMode_.dmPublic.dmOrientation, DMORIENT_PORTRAIT) << "Apply without a choice on the page";
  page_->m_bApplying = FALSE;
  page_->WriteDevMode(&devMode_);
  EXPECT_EQ(devMode_.dmPublic.dmOrientation, DMORIENT_LANDSCAPE) << "leaving the page";
  EXPECT_EQ(devMode_.dmReverseOrder, 0);

  devMode_.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  devMode_.dmReverseOrder = 1;
  Select(1);
  Select(5);
  page_->m_bApplying = TRUE;
  page_->WriteDevMode(&devMode_);
  EXPECT_EQ(devMode_.dmPublic.dmOrientation, DMORIENT_LANDSCAPE) << "chosen on the page";
  EXPECT_EQ(devMode_.dmReverseOrder, 0);
  EXPECT_EQ(devMode_.dmPublic.dmDuplex, (short)DMDUP_SIMPLEX);
}

TEST_F(LayoutPageTest, DefaultsWithoutAStyleNameChooseTheBuiltInStyle) {
  EXTDEVMODE defaults = devMode_;
  std::memset(defaults.dmLayout.szStyleName, 0, sizeof defaults.dmLayout.szStyleName);
  defaults.dmPublic.dmPaperWidth = 2159;
  Open("Mine 3");
  page_->SetDefaultDevMode(&defaults);
  page_->UpdateControls();
  ASSERT_TRUE(IsWindowEnabled(Item(IDC_DEFAULTS)));
  EXPECT_EQ(Selected(), 4);
  Press(IDC_DEFAULTS);
  EXPECT_EQ(Selected(), 0);
  EXPECT_STREQ(page_->m_currentStyle.szStyleName, page_->m_styleList.m_styles[0].szStyleName);
  EXPECT_EQ(devMode_.dmPublic.dmPaperWidth, 2159) << "the working device mode became the defaults";
  EXPECT_STREQ(devMode_.dmLayout.szStyleName, page_->m_styleList.m_styles[0].szStyleName);
  CaptureWindow(sheet_->GetSafeHwnd(), "layout_page");
}

TEST(LayoutPlugin, OnePageThroughTheExports) {
  HMODULE plugin = LoadLibraryA("CVVJlay.dll");
  ASSERT_NE(plugin, nullptr);
  using CreateFn = CExtPropPage* (*)(int);
  using DestroyFn = void (*)(CExtPropPage*);
  auto create = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(plugin, MAKEINTRESOURCEA(1))));
  auto destroy = reinterpret_cast<DestroyFn>(reinterpret_cast<void*>(GetProcAddress(plugin, MAKEINTRESOURCEA(2))));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  CExtPropPage* page = create(0);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->m_hResourceLib, nullptr);
  EXPECT_EQ(create(1), nullptr);
  destroy(page);
  destroy(nullptr);
  FreeLibrary(plugin);
}

}  // namespace
