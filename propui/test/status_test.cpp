// The tray icon in process, with the shell replaced by a recorder that can
// refuse; and the properties program's status-only road run with the device
// status library's stand-in (bin/statustest/): the texts a status record
// gives, the progress, no polling while hidden, the kept tray state, the full
// sheet from the status window and back, and the close event.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/devstatus.h"
#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "platform/classlib/testing/window_kit.h"
#include "propui/resource_ids.h"
#include "propui/small_status.h"
#include "propui/system_tray.h"

namespace {

class CStatusTestApp : public CWinApp {};
CStatusTestApp theStatusTestApp;

constexpr UINT kTrayId = IDM_STATUS_TRAY;
constexpr UINT kCallback = 0x800B;

// The shell, as the tray sees it: every call recorded, adds refused on demand.
struct ShellCall {
  DWORD message;
  NOTIFYICONDATAA data;
};
std::vector<ShellCall> g_calls;
bool g_refuseAdds = false;
BOOL WINAPI RecordingShell(DWORD message, PNOTIFYICONDATAA data) {
  g_calls.push_back({message, *data});
  return message == NIM_ADD ? !g_refuseAdds : TRUE;
}

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_refuseAdds = false;
    m_previousShell = SetTrayShellFunction(&RecordingShell);
    m_resources = LoadLibraryA("CVTSYUI.RDL");
    m_keptResources = AfxGetResourceHandle();
    if (m_resources) AfxSetResourceHandle(m_resources);
    m_icon = LoadIcon(nullptr, IDI_APPLICATION);
  }
  void TearDown() override {
    SetTrayShellFunction(m_previousShell);
    AfxSetResourceHandle(m_keptResources);
    if (m_resources) FreeLibrary(m_resources);
  }
  PFN_SHELL_NOTIFY_ICON m_previousShell = nullptr;
  HMODULE m_resources = nullptr;
  HINSTANCE m_keptResources = nullptr;
  HICON m_icon = nullptr;
};

// Catches a tooltip cut at the wrong place or a missing terminator.
TEST_F(TrayTest, TooltipIsKeptWholeUpTo127Characters) {
  struct Case {
    size_t length;
    std::string expected;
  };
  const std::string longTip = std::string(124, 'a') + std::string(76, 'b');
  for (const Case& c : {Case{127, std::string(127, 'a')}, Case{200, std::string(124, 'a') + "..."}}) {
    std::string tip = c.length == 127 ? std::string(127, 'a') : longTip;
    CSystemTray tray;
    ASSERT_TRUE(tray.CreateTrayIcon(nullptr, kCallback, tip.c_str(), m_icon, kTrayId));
    EXPECT_EQ(std::string(tray.m_nid.szTip), c.expected) << c.length;
    EXPECT_EQ(tray.m_nid.cbSize, 488u);
  }
}

// Hidden and shown again, the icon goes back with the same record.
TEST_F(TrayTest, HideThenShowRegistersTheSameIcon) {
  CSystemTray tray;
  ASSERT_TRUE(tray.CreateTrayIcon(nullptr, kCallback, "K940", m_icon, kTrayId));
  EXPECT_TRUE(tray.HideIcon());
  EXPECT_TRUE(tray.m_bHidden && tray.m_bRemoved);
  EXPECT_TRUE(tray.ShowIcon());
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[1].message, (DWORD)NIM_DELETE);
  const NOTIFYICONDATAA& first = g_calls[0].data;
  const NOTIFYICONDATAA& again = g_calls[2].data;
  EXPECT_EQ(g_calls[2].message, (DWORD)NIM_ADD);
  EXPECT_EQ(again.hWnd, first.hWnd);
  EXPECT_EQ(again.hWnd, tray.m_hWnd) << "no parent: the tray's own window gets the notifications";
  EXPECT_EQ(again.uID, kTrayId);
  EXPECT_EQ(again.hIcon, m_icon);
  EXPECT_EQ(again.uCallbackMessage, kCallback);
  EXPECT_EQ(again.uFlags, (UINT)(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_STREQ(again.szTip, "K940");
  EXPECT_FALSE(tray.m_bHidden || tray.m_bRemoved);
}

// A refused add waits for the next taskbar; a shown icon comes back on a new
// taskbar too; a refused re-add keeps waiting.
TEST_F(TrayTest, NewTaskbarAddsTheIconAgain) {
  const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  CSystemTray tray;
  g_refuseAdds = true;
  EXPECT_FALSE(tray.CreateTrayIcon(nullptr, kCallback, "K940", m_icon, kTrayId));
  EXPECT_TRUE(tray.m_bShowPending && tray.m_bHidden && tray.m_bRemoved);
  g_refuseAdds = false;
  SendMessageA(tray.m_hWnd, taskbarCreated, 0, 0);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].message, (DWORD)NIM_ADD);
  EXPECT_FALSE(tray.m_bHidden || tray.m_bRemoved);

  SendMessageA(tray.m_hWnd, taskbarCreated, 0, 0);  // shown: the new taskbar gets it too
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[2].message, (DWORD)NIM_ADD);

  g_refuseAdds = true;
  SendMessageA(tray.m_hWnd, taskbarCreated, 0, 0);
  EXPECT_TRUE(tray.m_bShowPending);
  g_refuseAdds = false;
  SendMessageA(tray.m_hWnd, taskbarCreated, 0, 0);
  EXPECT_FALSE(tray.m_bHidden || tray.m_bRemoved);
  EXPECT_EQ(g_calls.size(), 5u);

  tray.HideIcon();
  size_t calls = g_calls.size();
  SendMessageA(tray.m_hWnd, taskbarCreated, 0, 0);  // hidden on purpose: stays hidden
  EXPECT_EQ(g_calls.size(), calls);
}

// The main window that the tray's commands go to.
class CCommandWindow : public CWnd {
 public:
  std::vector<UINT> m_commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    m_commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class MainWindowTrayTest : public TrayTest {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    ASSERT_TRUE(m_main.CreateEx(0, AfxRegisterWndClass(0), "tray target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                200, 100, nullptr, nullptr));
    theStatusTestApp.m_pMainWnd = &m_main;
    ASSERT_TRUE(m_tray.CreateTrayIcon(nullptr, kCallback, "K940", m_icon, kTrayId));
  }
  void TearDown() override {
    theStatusTestApp.m_pMainWnd = nullptr;  // its end would post WM_QUIT otherwise
    m_main.DestroyWindow();
    TrayTest::TearDown();
  }
  CCommandWindow m_main;
  CSystemTray m_tray;
};

TEST_F(MainWindowTrayTest, DoubleClickSendsTheFirstItemsCommand) {
  EXPECT_EQ(SendMessageA(m_tray.m_hWnd, kCallback, kTrayId, WM_LBUTTONDBLCLK), 1);
  ASSERT_EQ(m_main.m_commands.size(), 1u);
  EXPECT_EQ(m_main.m_commands[0], (UINT)IDM_STATUS_SHOW);
  EXPECT_TRUE(m_tray.SetMenuDefaultItem(IDM_STATUS_CLOSE, FALSE));
  SendMessageA(m_tray.m_hWnd, kCallback, kTrayId, WM_LBUTTONDBLCLK);
  EXPECT_EQ(m_main.m_commands.back(), (UINT)IDM_STATUS_CLOSE);
}

TEST_F(MainWindowTrayTest, RightButtonMenuChoiceReachesTheMainWindow) {
  {
    wkit::ModalDriver driver(
        [&] { return wkit::DriveMenu(GetCurrentProcessId(), m_main.m_hWnd, {VK_DOWN, VK_DOWN, VK_RETURN}); });
    EXPECT_EQ(SendMessageA(m_tray.m_hWnd, kCallback, kTrayId, WM_RBUTTONUP), 1);
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  ASSERT_EQ(m_main.m_commands.size(), 1u);
  EXPECT_EQ(m_main.m_commands[0], (UINT)IDM_STATUS_CLOSE);
}

TEST_F(MainWindowTrayTest, AnotherIconsNotificationDoesNothing) {
  EXPECT_EQ(SendMessageA(m_tray.m_hWnd, kCallback, kTrayId + 1, WM_RBUTTONUP), 0);
  EXPECT_EQ(SendMessageA(m_tray.m_hWnd, kCallback, kTrayId + 1, WM_LBUTTONDBLCLK), 0);
  EXPECT_TRUE(m_main.m_commands.empty());
}

// The shell itself: whatever it answers, the tray's state follows it.
TEST(RealTrayTest, AddAndDeleteFollowTheShell) {
  CSystemTray tray;
  BOOL added = tray.CreateTrayIcon(nullptr, kCallback, "K940 test icon", LoadIcon(nullptr, IDI_APPLICATION), kTrayId);
  EXPECT_EQ(tray.m_bRemoved, !added);
  EXPECT_TRUE(tray.RemoveIcon());
  EXPECT_TRUE(tray.m_bRemoved);
}

// The status-only road.

constexpr char kPositionKey[] = "Software\\Corvane\\Corvane K940\\Status";

std::string StatusFolder() { return ProgramFolder() + "statustest\\"; }

void WriteStatus(const std::string& path, DWORD jobStatus, DWORD deviceStatus, DWORD total, DWORD page,
                 DWORD percent) {
  DEVSTATUS status;
  memset(&status, 0, sizeof status);
  status.dwJobId = total ? 7 : 0;
  status.dwPrintJobStatus = jobStatus;
  status.dwDeviceStatus = deviceStatus;
  status.dwTotalPages = total;
  status.dwPrintingPageNumber = page;
  status.nPercentageCompleted = percent;
  std::string tmp = path + ".new";
  std::ofstream(tmp, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(&status), sizeof status);
  MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

unsigned long Polls(const std::string& path) {
  std::string text = ReadText(path + ".polls");
  return text.empty() ? 0 : std::stoul(text);
}

bool WaitUntil(const std::function<bool()>& done, DWORD deadlineMs = wkit::kDeadlineMs) {
  DWORD end = GetTickCount() + Patient(deadlineMs);
  while (!done()) {
    if ((LONG)(GetTickCount() - end) > 0) return false;
    Sleep(50);
  }
  return true;
}

class StatusProgram {
 public:
  explicit StatusProgram(const std::string& arguments) {
    std::string line = "\"" + StatusFolder() + "CVTSYUI.exe\" /STSONLY " + arguments;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    m_started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, StatusFolder().c_str(),
                               &si, &m_pi) != FALSE;
  }
  ~StatusProgram() {
    if (!m_started) return;
    if (!WaitEnded(2000)) TerminateProcess(m_pi.hProcess, 1);
    CloseHandle(m_pi.hThread);
    CloseHandle(m_pi.hProcess);
  }
  bool WaitEnded(DWORD deadlineMs = wkit::kDeadlineMs) const {
    return WaitForSingleObject(m_pi.hProcess, Patient(deadlineMs)) == WAIT_OBJECT_0;
  }
  DWORD pid() const { return m_pi.dwProcessId; }

 private:
  bool m_started = false;
  PROCESS_INFORMATION m_pi{};
};

class StatusRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    m_status = std::string(folder) + "propui_status.bin";
    DeleteFileA((m_status + ".polls").c_str());
    WriteStatus(m_status, 0, 0, 0, 0, 0);
    SetEnvironmentVariableA("K940_DEVSTATUS_FILE", m_status.c_str());
    DeleteTree(HKEY_CURRENT_USER, kPositionKey);
  }
  void TearDown() override {
    SetEnvironmentVariableA("K940_DEVSTATUS_FILE", nullptr);
    DeleteFileA(m_status.c_str());
    DeleteFileA((m_status + ".polls").c_str());
    DeleteTree(HKEY_CURRENT_USER, kPositionKey);
  }
  std::string m_status;
};

// Each record's line, the progress, and a picture of a page being printed.
TEST_F(StatusRoadTest, TextsAndProgressFollowTheRecord) {
  StatusProgram program("/PRINTER \"Test Printer\"");
  HWND window = wkit::WaitForWindow(program.pid(), "Corvane K940", "#32770");
  ASSERT_NE(window, nullptr);
  HWND text = GetDlgItem(window, IDC_STATUS_TEXT);
  struct Case {
    DWORD job, device, total, page, percent;
    const char* line;
  };
  const Case cases[] = {
      {0x10, 0, 5, 2, 40, "Printing page 2 of 5"},
      {0x18, 0, 5, 2, 40, "Spooling the document."},
      {0, 0x408, 0, 0, 0, "Paper jam."},
      {0, 0, 0, 0, 0, "Ready."},
  };
  for (const Case& c : cases) {
    WriteStatus(m_status, c.job, c.device, c.total, c.page, c.percent);
    // The first record comes with the window's own one-second timer; the
    // others with its tick posted at once.
    if (&c != cases) PostMessageA(window, WM_TIMER, CSmallStatusDlg::kRefreshTimer, 0);
    EXPECT_TRUE(WaitUntil([&] { return wkit::WindowText(text) == c.line; })) << c.line << ": " << wkit::WindowText(text);
    EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_STATUS_PROGRESS), PBM_GETPOS, 0, 0), (LRESULT)c.percent) << c.line;
    if (c.total == 5 && c.job == 0x10) {
      EXPECT_TRUE(wkit::CaptureWindow(window, "status_page_2_of_5"));
    }
  }
  PostMessageA(window, WM_COMMAND, IDM_STATUS_CLOSE, 0);
  EXPECT_TRUE(program.WaitEnded());
}

// Closing from the system menu hides into the tray: no polls meanwhile, the
// state 0 is kept, and the next start begins hidden.
TEST_F(StatusRoadTest, HiddenInTheTrayStopsPollingAndStaysHidden) {
  {
    StatusProgram program("");
    HWND window = wkit::WaitForWindow(program.pid(), "Corvane K940", "#32770");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Polls(m_status) > 0; }));
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, Patient(5000), &answer);  // a poll under way is over
    const unsigned long polls = Polls(m_status);
    // Ticks of the refresh timer, handled before the calls return, and the timer's own.
    for (int tick = 0; tick < 2; ++tick) {
      SendMessageTimeoutA(window, WM_TIMER, CSmallStatusDlg::kRefreshTimer, 0, SMTO_NORMAL, Patient(5000), &answer);
    }
    StaysFalseFor(kNegativeWaitMs, [&] { return Polls(m_status) != polls; });
    EXPECT_EQ(Polls(m_status), polls) << "no polls while hidden";
    PostMessageA(window, WM_COMMAND, IDM_STATUS_CLOSE, 0);
    ASSERT_TRUE(program.WaitEnded());
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPositionKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD state = 5, size = sizeof state;
  EXPECT_EQ(RegQueryValueExA(key, "SmallUiStatus", nullptr, nullptr, reinterpret_cast<BYTE*>(&state), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(state, 0u);

  StatusProgram again("");
  HWND window = wkit::WaitForWindow(again.pid(), "Corvane K940", "#32770", wkit::kDeadlineMs, false);
  ASSERT_NE(window, nullptr);
  Sleep(Patient(500));  // shown by the modal start, hidden again at its first paint
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); })) << "starts in the tray";
  PostMessageA(window, WM_COMMAND, IDM_STATUS_SHOW, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
  PostMessageA(window, WM_COMMAND, IDM_STATUS_CLOSE, 0);
  EXPECT_TRUE(again.WaitEnded());
}

// Maximise opens the full sheet; its minimise brings the status window back;
// after the sheet's OK ends it, the status window is back and a new sheet
// can be opened.
TEST_F(StatusRoadTest, FullSheetAndBack) {
  // The program looks for the close event once, when it starts.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "Global\\CVTSYCloseUI");
  ASSERT_NE(event, nullptr);
  StatusProgram program("/PRINTER \"Test Printer\" /EXTPAGE k940puitest.dll");
  HWND window = wkit::WaitForWindow(program.pid(), "Corvane K940", "#32770");
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  HWND sheet = wkit::WaitForWindow(program.pid(), "Test Printer Settings", "#32770");
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));

  PostMessageA(sheet, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; })) << "minimise shows the status window";
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(sheet); })) << "and hides the sheet";

  PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(sheet) != FALSE; })) << "the same sheet again";
  wkit::ClickButton(sheet, IDOK);
  EXPECT_TRUE(wkit::WaitForWindowGone(sheet));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; })) << "back after the sheet's OK";

  PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  HWND second = wkit::WaitForWindow(program.pid(), "Test Printer Settings", "#32770");
  EXPECT_NE(second, nullptr) << "a new sheet";
  SetEvent(event);
  EXPECT_TRUE(program.WaitEnded()) << "the close event ends the road";
  CloseHandle(event);
}

}  // namespace
