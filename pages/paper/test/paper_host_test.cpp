// The paper plug-in in the properties program itself: the page comes up
// for a printer of the model driver, the sheet's help asks for the page's
// topic and the custom paper dialog's help for its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/devmode.h"
#include "common/testing/patience.h"
#include "common/testing/wine_version.h"
#include "pages/paper/paper_ids.h"
#include "pages/paper/test/paper_test_support.h"
#include "platform/classlib/testing/window_kit.h"
#include "propui/testing/properties_program.h"

namespace {

using paper_testing::ModelPrinter;

bool WaitForRequests(const wkit::HelpCatcher& catcher, size_t count) {
  const DWORD end = GetTickCount() + Patient(wkit::kDeadlineMs);
  while (catcher.Requests().size() < count) {
    if ((LONG)(GetTickCount() - end) > 0) return false;
    Sleep(50);
  }
  return true;
}

// Catches: the page's help context or the dialog's own topic lost on the
// way through the host, a page the program cannot load or show.
TEST(PaperPlugin, InThePropertiesProgram) {
  ModelPrinter printer(L"host");
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string devModeFile = std::string(temp) + "k940-paper-host.dm";
  EXTDEVMODE mode;
  std::memset(&mode, 0, sizeof mode);
  std::strncpy(mode.dmPublic.dmDeviceName, printer.a(), 31);
  mode.dmPublic.dmPaperSize = DMPAPER_A4;
  mode.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmPublic.dmCopies = 2;
  mode.dmCustomPaper.cpSize = 48;
  std::ofstream(devModeFile, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(&mode), 618);

  wkit::HelpCatcher catcher;
  PropertiesProgram program("/DEVMODE " + devModeFile + " /PRINTER \"" + printer.a() + "\" /EXTPAGE CVVJpapr.dll");
  ASSERT_NE(0u, program.pid());
  HWND sheet = wkit::WaitForWindow(program.pid(), (std::string(printer.a()) + " Settings").c_str(), "#32770");
  ASSERT_NE(nullptr, sheet) << wkit::ProcessWindows(program.pid());
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(nullptr, page);
  EXPECT_EQ("A4: 210 x 297 mm", wkit::WindowText(GetDlgItem(page, IDC_PAPER_TEXT)));
  EXPECT_EQ("2", wkit::WindowText(GetDlgItem(page, IDC_COPIES)));
  wkit::CaptureWindow(sheet, "paper_page_in_program");

  wkit::ClickButton(sheet, IDHELP);
  ASSERT_TRUE(WaitForRequests(catcher, 1));
  wkit::ClickButton(page, IDC_CUSTOM_SIZES);
  HWND dialog = wkit::WaitForWindow(program.pid(), "Custom Paper Sizes", nullptr);
  ASSERT_NE(nullptr, dialog) << wkit::ProcessWindows(program.pid());
  wkit::ClickButton(dialog, IDC_HELP_BUTTON);
  EXPECT_TRUE(WaitForRequests(catcher, 2));
  wkit::ClickButton(dialog, IDCANCEL);
  EXPECT_TRUE(wkit::WaitForWindowGone(dialog));
  wkit::ClickButton(sheet, IDCANCEL);
  EXPECT_TRUE(program.WaitEnded());
  DeleteFileA(devModeFile.c_str());

  const auto requests = catcher.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ((UINT)HELP_CONTEXT, requests[0].command);
  EXPECT_EQ(42u, requests[0].data);
  EXPECT_EQ((UINT)HELP_CONTEXT, requests[1].command);
  EXPECT_EQ(43u, requests[1].data);
}

}  // namespace
