// The properties program run as the driver side runs it, with the test
// plug-in: OK, Apply and Cancel with their results and the exchange file,
// a page that refuses its data, no owner, no page at all, the caption and
// the kept position of a single page, read-only controls, a topmost owner,
// the close event, help, and the dialog road.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "platform/classlib/testing/window_kit.h"
#include "propui/test/test_ids.h"
#include "propui/testing/properties_program.h"

namespace {

constexpr UINT kPropertiesResult = WM_USER + 113;
constexpr int kApplyButton = 12321;
constexpr char kPositionKey[] = "Software\\Corvane\\Corvane K940\\Status";

std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

EXTDEVMODE MakeDevMode(short copies) {
  EXTDEVMODE mode;
  memset(&mode, 0, sizeof mode);
  mode.dmCustomPaper.cpSize = 48;
  strcpy(mode.dmPublic.dmDeviceName, "K940 Test");
  mode.dmPublic.dmCopies = copies;
  return mode;
}

void WriteDevMode(const std::string& path, const EXTDEVMODE& mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(&mode), 618);
}

int CopiesIn(const std::string& path) {
  std::string bytes = ReadText(path);
  if (bytes.size() != 618) return -1;
  EXTDEVMODE mode;
  memcpy(&mode, bytes.data(), 618);
  return mode.dmPublic.dmCopies;
}

// The caller's window: records each result with the copies the exchange file
// held when the result arrived.
class Receiver : public wkit::ThreadWindow {
 public:
  explicit Receiver(std::string file) : ThreadWindow("K940PropuiReceiver", "K940 properties receiver"), m_file(file) {
    Start();
  }
  ~Receiver() override { Stop(); }
  struct Result {
    WPARAM code;
    int copies;
  };
  std::vector<Result> Results() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_results;
  }
  bool WaitForCount(size_t count, DWORD deadlineMs = wkit::kDeadlineMs) const {
    DWORD end = GetTickCount() + Patient(deadlineMs);
    while (Results().size() < count) {
      if ((LONG)(GetTickCount() - end) > 0) return false;
      Sleep(50);
    }
    return true;
  }

 private:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != kPropertiesResult) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_results.push_back({wParam, CopiesIn(m_file)});
    *result = 0;
    return true;
  }
  std::string m_file;
  std::vector<Result> m_results;
};

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
HWND CopiesEdit(HWND sheet) { return GetDlgItem(CurrentPage(sheet), IDC_PT_VALUE); }

class PropertiesProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = TempPath("propui_e2e.log");
    DeleteFileA(m_log.c_str());
    SetEnvironmentVariableA("K940_PROPUI_LOG", m_log.c_str());
    m_devMode = TempPath("propui_e2e.dm");
    WriteDevMode(m_devMode, MakeDevMode(5));
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "plug-in log:\n" << ReadText(m_log);
    SetEnvironmentVariableA("K940_PROPUI_LOG", nullptr);
    DeleteFileA(m_devMode.c_str());
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(m_log));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // written in text mode
      lines.push_back(line);
    }
    return lines;
  }
  std::string Hwnd(const Receiver& r) const { return " /HWND " + std::to_string((INT_PTR)r.hwnd()); }
  std::string Common() const { return "/DEVMODE " + m_devMode + " /PRINTER \"Test Printer\""; }

  std::string m_log;
  std::string m_devMode;
};

// OK: the pages save their data files, then write the device mode (their
// windows are gone by then), the file is complete before result 3 arrives,
// and every page is destroyed.
TEST_F(PropertiesProgramTest, OkSavesWritesTheFileThenReports) {
  Receiver receiver(m_devMode);
  const std::string defaults = TempPath("propui_e2e_defaults.dm");
  WriteDevMode(defaults, MakeDevMode(2));
  PropertiesProgram program(Common() + Hwnd(receiver) + " /DEFAULTDEVMODE " + defaults +
                  " /EXTPAGE k940puitest.dll /EXTPAGE k940puitest2.dll");
  ASSERT_TRUE(program.started());
  HWND sheet = program.WaitForSheet("Test Printer Properties");
  ASSERT_NE(sheet, nullptr);
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3) << "both libraries' pages";
  EXPECT_EQ(wkit::WindowText(CopiesEdit(sheet)), "5") << "the page read the /DEVMODE file";
  EXPECT_TRUE(wkit::CaptureWindow(sheet, "properties_sheet"));
  wkit::SetControlText(CopiesEdit(sheet), "9");
  wkit::ClickButton(sheet, IDOK);
  ASSERT_TRUE(program.WaitEnded());
  auto results = receiver.Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].code, 3u);
  EXPECT_EQ(results[0].copies, 9) << "the file was written before the result";
  DeleteFileA(defaults.c_str());

  char appData[MAX_PATH] = "";
  GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
  std::vector<std::string> order;
  for (const std::string& line : Log()) {
    if (line.rfind("save", 0) == 0 || line.find("applying") != std::string::npos || line.rfind("destroy", 0) == 0 ||
        line.rfind("load", 0) == 0 || line.rfind("read", 0) == 0) {
      order.push_back(line);
    }
  }
  const std::string dir = std::string(appData) + "\\";
  const std::vector<std::string> expected = {
      "read 0 Test Printer", "read 0 Test Printer", "read 1 Test Printer",
      "load 0 " + dir + " defaults 2", "load 0 " + dir + " defaults 2", "load 1 " + dir + " defaults 2",
      "save 0 " + dir, "save 0 " + dir, "save 1 " + dir,
      "write 0 applying", "write 0 applying", "write 1 applying",
      "destroy 1", "destroy 0", "destroy 0"};
  // Pages reload when they become active; only the first reads per page count here.
  std::vector<std::string> got;
  int reads = 0;
  for (const std::string& line : order) {
    if (line.rfind("read", 0) == 0 && ++reads > 3) continue;
    got.push_back(line);
  }
  EXPECT_EQ(got, expected);
}

// Apply reports 4 with the file written; a refused value shows the class
// library's message and reports nothing; Cancel then reports 5 and leaves
// the file as Apply wrote it.
TEST_F(PropertiesProgramTest, ApplyReportsFourAndARefusedPageNothing) {
  Receiver receiver(m_devMode);
  PropertiesProgram program(Common() + Hwnd(receiver) + " /EXTPAGE k940puitest.dll");
  HWND sheet = program.WaitForSheet("Test Printer Settings");
  ASSERT_NE(sheet, nullptr);
  wkit::SetControlText(CopiesEdit(sheet), "7");
  wkit::ClickButton(sheet, kApplyButton);
  ASSERT_TRUE(receiver.WaitForCount(1));
  EXPECT_EQ(receiver.Results()[0].code, 4u);
  EXPECT_EQ(receiver.Results()[0].copies, 7);
  // The result arrives while the sheet is still applying; the sheet marks the
  // pages unchanged after it, which would undo the change typed below.
  HWND apply = GetDlgItem(sheet, kApplyButton);
  ASSERT_TRUE(WaitUntil(wkit::kDeadlineMs, [&] { return !IsWindowEnabled(apply); })) << "applied pages are unchanged";

  wkit::SetControlText(CopiesEdit(sheet), "99");
  wkit::ClickButton(sheet, kApplyButton);
  auto box = wkit::CloseMessageBox(program.pid(), IDOK);
  EXPECT_TRUE(box.found);
  EXPECT_EQ(box.text, "Please enter an integer between 1 and 50.");
  EXPECT_TRUE(IsWindowEnabled(apply)) << "the page stays marked changed";
  wkit::ClickButton(sheet, IDCANCEL);
  ASSERT_TRUE(program.WaitEnded());
  auto results = receiver.Results();
  ASSERT_EQ(results.size(), 2u) << "nothing for the refused Apply";
  EXPECT_EQ(results[1].code, 5u);
  EXPECT_EQ(CopiesIn(m_devMode), 7);
}

TEST_F(PropertiesProgramTest, CancelReportsFiveAndLeavesTheFile) {
  const std::string before = ReadText(m_devMode);
  Receiver receiver(m_devMode);
  PropertiesProgram program(Common() + Hwnd(receiver) + " /EXTPAGE k940puitest.dll");
  HWND sheet = program.WaitForSheet("Test Printer Settings");
  ASSERT_NE(sheet, nullptr);
  wkit::SetControlText(CopiesEdit(sheet), "9");
  wkit::ClickButton(sheet, IDCANCEL);
  ASSERT_TRUE(program.WaitEnded());
  ASSERT_EQ(receiver.Results().size(), 1u);
  EXPECT_EQ(receiver.Results()[0].code, 5u);
  EXPECT_EQ(ReadText(m_devMode), before);
}

TEST_F(PropertiesProgramTest, WithoutOwnerOkWritesTheFileQuietly) {
  Receiver receiver(m_devMode);
  PropertiesProgram program(Common() + " /EXTPAGE k940puitest.dll");
  HWND sheet = program.WaitForSheet("Test Printer Settings");
  ASSERT_NE(sheet, nullptr);
  wkit::SetControlText(CopiesEdit(sheet), "11");
  wkit::ClickButton(sheet, IDOK);
  ASSERT_TRUE(program.WaitEnded());
  EXPECT_EQ(CopiesIn(m_devMode), 11);
  EXPECT_TRUE(receiver.Results().empty());
}

TEST_F(PropertiesProgramTest, NoPageShowsTheMessageAndNoResult) {
  Receiver receiver(m_devMode);
  PropertiesProgram program(Common() + Hwnd(receiver) + " /EXTPAGE k940nothere.dll");
  auto box = wkit::CloseMessageBox(program.pid(), IDOK);
  EXPECT_TRUE(box.found);
  EXPECT_EQ(box.text, "No property page could be loaded. Install the printer driver again.");
  EXPECT_EQ(box.caption, "Printer Properties");
  ASSERT_TRUE(program.WaitEnded());
  EXPECT_TRUE(receiver.Results().empty());
}

// A first library that does not load is skipped; the one page left takes
// the single-page caption.
TEST_F(PropertiesProgramTest, MissingFirstLibraryIsSkipped) {
  PropertiesProgram program(Common() + " /EXTPAGE k940nothere.dll /EXTPAGE k940puitest.dll");
  HWND sheet = program.WaitForSheet("Test Printer Settings");
  ASSERT_NE(sheet, nullptr);
  wkit::ClickButton(sheet, IDCANCEL);
  EXPECT_TRUE(program.WaitEnded());
}

// A single-page sheet keeps its position for the user and comes back there.
TEST_F(PropertiesProgramTest, SinglePageSheetKeepsItsPosition) {
  DeleteTree(HKEY_CURRENT_USER, kPositionKey);
  {
    PropertiesProgram program(Common() + " /EXTPAGE k940puitest.dll");
    HWND sheet = program.WaitForSheet("Test Printer Settings");
    ASSERT_NE(sheet, nullptr);
    SetWindowPos(sheet, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wkit::ClickButton(sheet, IDCANCEL);
    ASSERT_TRUE(program.WaitEnded());
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD x = 0, y = 0, size = sizeof x;
  RegQueryValueExA(key, "StatusPositionX", nullptr, nullptr, reinterpret_cast<BYTE*>(&x), &size);
  size = sizeof y;
  RegQueryValueExA(key, "StatusPositionY", nullptr, nullptr, reinterpret_cast<BYTE*>(&y), &size);
  RegCloseKey(key);
  EXPECT_EQ(x, 40u);
  EXPECT_EQ(y, 50u);

  PropertiesProgram again(Common() + " /EXTPAGE k940puitest.dll");
  HWND sheet = again.WaitForSheet("Test Printer Settings");
  ASSERT_NE(sheet, nullptr);
  RECT r;
  GetWindowRect(sheet, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  wkit::ClickButton(sheet, IDCANCEL);
  EXPECT_TRUE(again.WaitEnded());
  DeleteTree(HKEY_CURRENT_USER, kPositionKey);
}

// /DISABLECONTROLS greys the page's settings; a topmost caller makes the
// sheet topmost.
TEST_F(PropertiesProgramTest, ReadOnlyPagesAndATopmostOwner) {
  Receiver receiver(m_devMode);
  SetWindowPos(receiver.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_NE(GetWindowLongA(receiver.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  PropertiesProgram program(Common() + Hwnd(receiver) + " /DISABLECONTROLS /EXTPAGE k940puitest.dll");
  HWND sheet = program.WaitForSheet("Test Printer Settings");
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(IsWindowEnabled(CopiesEdit(sheet)));
  EXPECT_NE(GetWindowLongA(sheet, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  wkit::ClickButton(sheet, IDCANCEL);
  EXPECT_TRUE(program.WaitEnded());
}

// The driver side's close event ends the sheet the way OK does.
TEST_F(PropertiesProgramTest, CloseEventEndsTheSheetAsOk) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "Global\\CVTSYCloseUI");
  ASSERT_NE(event, nullptr);
  Receiver receiver(m_devMode);
  PropertiesProgram program(Common() + Hwnd(receiver) + " /EXTPAGE k940puitest.dll");
  HWND sheet = program.WaitForSheet("Test Printer Settings");
  ASSERT_NE(sheet, nullptr);
  SetEvent(event);
  EXPECT_TRUE(program.WaitEnded());
  CloseHandle(event);
  ASSERT_EQ(receiver.Results().size(), 1u);
  EXPECT_EQ(receiver.Results()[0].code, 3u);
  EXPECT_EQ(receiver.Results()[0].copies, 5);
}

// The Help button asks for the active page's context; a page's own request
// (command 100) for its topic; both in the system folder's help file.
TEST_F(PropertiesProgramTest, HelpGoesToTheSystemHelpFile) {
  wkit::HelpCatcher catcher;
  PropertiesProgram program(Common() + " /EXTPAGE k940puitest2.dll");
  HWND sheet = program.WaitForSheet("Test Printer Properties");
  ASSERT_NE(sheet, nullptr);
  wkit::SelectSheetPage(sheet, 1);
  DWORD end = GetTickCount() + Patient(wkit::kDeadlineMs);
  while (SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) == 0 ||
         SendMessageA(sheet, PSM_HWNDTOINDEX, (WPARAM)CurrentPage(sheet), 0) != 1) {
    if ((LONG)(GetTickCount() - end) > 0) break;
    Sleep(50);
  }
  wkit::ClickButton(sheet, IDHELP);
  ASSERT_TRUE(catcher.WaitForRequest());
  wkit::ClickButton(CurrentPage(sheet), IDC_PT_TOPIC);
  end = GetTickCount() + Patient(wkit::kDeadlineMs);
  while (catcher.Requests().size() < 2 && (LONG)(GetTickCount() - end) < 0) Sleep(50);
  wkit::ClickButton(sheet, IDCANCEL);
  EXPECT_TRUE(program.WaitEnded());

  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  auto requests = catcher.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].command, (UINT)HELP_CONTEXT);
  EXPECT_EQ(requests[0].data, (DWORD)PT_HELP_CONTEXT + 1);
  EXPECT_EQ(requests[1].command, (UINT)HELP_CONTEXT);
  EXPECT_EQ(requests[1].data, (DWORD)PT_HELP_TOPIC);
  for (const auto& r : requests) EXPECT_STRCASEEQ(r.file.c_str(), (std::string(system) + "\\CVTSY.HLP").c_str());
}

// The dialog road shows one template of a library loaded as data (none of
// its code runs), centred on the screen, and nothing else.
TEST_F(PropertiesProgramTest, DialogRoadShowsTheTemplateCentred) {
  PropertiesProgram program("/RESOURCE " + ProgramFolder() + "k940puitest.dll /DIALOG " +
                  std::to_string(IDD_PT_RESOURCE_DIALOG));
  HWND dialog = wkit::WaitForWindow(program.pid(), "Resource dialog", "#32770");
  ASSERT_NE(dialog, nullptr);
  RECT r;
  GetWindowRect(dialog, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_EQ(r.left, GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2);
  EXPECT_EQ(r.top, GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2);
  wkit::ClickButton(dialog, IDOK);
  EXPECT_TRUE(program.WaitEnded());
  for (const std::string& line : Log()) EXPECT_NE(line, "attach") << "the library's code ran";
}

}  // namespace
