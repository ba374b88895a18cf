// Starting the properties program: the command line it gets for each page
// group and caller, the exchange file, and the files' life.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "launcher/launcher.h"
#include "launcher/test/launcher_fixture.h"

using namespace launcher_testing;

namespace {

constexpr DWORD kDoc = kPageGroupDocumentProperties;
constexpr DWORD kPrinterProps = kPageGroupPrinterProperties;
constexpr DWORD kControl = kPageGroupControl;
constexpr DWORD kStatus = kPageGroupStatus;

const std::vector<std::pair<DWORD, int>> kAllGroups = {{kDoc, 2}, {kPrinterProps, 1}, {kControl, 2}, {kStatus, 1}};

// The plug-ins and flags after the fixed part of the command line.
std::vector<std::string> Tail(const std::vector<std::string>& args) {
  std::vector<std::string> tail;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "/EXTPAGE" && i + 1 < args.size()) tail.push_back(args[++i]);
    else if (args[i] == "/STSONLY") tail.push_back(args[i]);
  }
  return tail;
}

std::string ValueOf(const std::vector<std::string>& args, const std::string& key) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == key) return args[i + 1];
  return "";
}

WORD WordAt(const std::vector<BYTE>& bytes, size_t offset) {
  WORD w = 0;
  if (offset + 2 <= bytes.size()) std::memcpy(&w, bytes.data() + offset, 2);
  return w;
}

}  // namespace

// Catches: a wrong group order, Control pages added twice or not at all, the
// request bit left in the file, " /STSONLY" on a mixed request.
TEST(PropertiesLaunch, CommandLineOfEachRequest) {
  struct Case {
    DWORD groups;
    WORD request;
    std::vector<std::string> tail;
    WORD requestInFile;
  } cases[] = {
      {kDoc, 0, {"D1.dll", "D2.dll"}, 0},
      {kDoc, kRequestControlPages, {"D1.dll", "D2.dll", "C1.dll", "C2.dll"}, 0},
      {kDoc, kRequestControlPages | 1, {"D1.dll", "D2.dll", "C1.dll", "C2.dll"}, 1},
      {kDoc | kControl, kRequestControlPages, {"D1.dll", "D2.dll", "C1.dll", "C2.dll"}, kRequestControlPages},
      {kPrinterProps, 0, {"P1.dll"}, 0},
      {kStatus, 0, {"S1.dll", "/STSONLY"}, 0},
      {kStatus | kDoc, 0, {"D1.dll", "D2.dll", "S1.dll"}, 0},
      {kStatus | kPrinterProps | kControl, 0, {"P1.dll", "C1.dll", "C2.dll", "S1.dll"}, 0},
  };
  TestSetup setup(L"Launch table", kAllGroups);
  DoubleLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE("groups " + std::to_string(c.groups) + " request " + std::to_string(c.request));
    log.Clear();
    CDPrintProcessorUI ui;
    ASSERT_TRUE(ui.LaunchPropertiesApp(nullptr, setup.handle(), c.groups, c.request, nullptr, nullptr, nullptr, TRUE));
    std::vector<std::string> args = log.Arguments();
    EXPECT_EQ(c.tail, Tail(args));
    EXPECT_EQ(setup.printer(), ValueOf(args, "/PRINTER"));
    EXPECT_EQ(c.requestInFile, WordAt(log.DevModeBytes(), 182));
  }
}

// Catches: a start with nothing to show, a file left after a wait, a default
// devmode with wrong sizes or name.
TEST(PropertiesLaunch, ExchangeFileAndDefaults) {
  TestSetup setup(L"Launch exchange", {{kDoc, 1}});
  DoubleLog log;
  {
    CDPrintProcessorUI ui;
    ASSERT_TRUE(ui.LaunchPropertiesApp(nullptr, setup.handle(), kDoc, 0, nullptr, nullptr, nullptr, TRUE));
    std::vector<BYTE> bytes = log.DevModeBytes();
    ASSERT_EQ(618u, bytes.size());
    std::string name(reinterpret_cast<const char*>(bytes.data()));
    EXPECT_EQ(setup.printer().substr(0, 31), name);
    EXPECT_EQ(156, WordAt(bytes, 36));
    EXPECT_EQ(462, WordAt(bytes, 38));
    for (size_t i = 40; i < bytes.size(); ++i) ASSERT_EQ(0, bytes[i]) << "offset " << i;
    // The program was waited for: its file is gone.
    std::string path = ValueOf(log.Arguments(), "/DEVMODE");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    EXPECT_STREQ("", ui.GetTempFile());
  }
  {
    // A devmode and a default devmode of the caller, a window for /HWND.
    EXTDEVMODE devMode = {}, defaults = {};
    std::memset(&devMode, 0x11, sizeof devMode);
    std::memset(&defaults, 0x22, sizeof defaults);
    devMode.dmRequest = 0;
    log.Clear();
    auto ui = std::make_unique<CDPrintProcessorUI>();
    HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(123456));
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(ui->LaunchPropertiesApp(window, setup.handle(), kDoc, 0, &devMode, &defaults, &info, FALSE));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(info.hProcess, Patient(30000)));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    std::vector<std::string> args = log.Arguments();
    EXPECT_EQ("123456", ValueOf(args, "/HWND"));
    std::vector<BYTE> sent = log.DevModeBytes();
    ASSERT_EQ(618u, sent.size());
    EXPECT_EQ(0, std::memcmp(sent.data(), &devMode, 618));
    std::string exchange = ui->GetTempFile();
    EXPECT_EQ(exchange, ValueOf(args, "/DEVMODE"));
    std::string defaultsPath = ValueOf(args, "/DEFAULTDEVMODE");
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(defaultsPath.c_str()));
    ui.reset();
    // The object's end deletes both files.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(exchange.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(defaultsPath.c_str()));
  }
}

// Catches: a start although no plug-in is registered, and a temporary folder
// with blanks cutting the file paths (the program then reads another file).
TEST(PropertiesLaunch, NoPluginsAndBlanksInTheTemporaryFolder) {
  DoubleLog log;
  {
    TestSetup bare(L"Launch bare", {});
    CDPrintProcessorUI ui;
    EXPECT_FALSE(ui.LaunchPropertiesApp(nullptr, bare.handle(), kDoc | kStatus, 0, nullptr, nullptr, nullptr, TRUE));
    EXPECT_TRUE(StaysFalseFor(kNegativeWaitMs, [&] { return !log.Empty(); })) << "no program started";
    EXPECT_FALSE(ui.LaunchPropertiesApp(nullptr, nullptr, kDoc, 0, nullptr, nullptr, nullptr, TRUE));
  }
  std::string folder = ProgramFolder() + "temp folder with blanks";
  CreateDirectoryA(folder.c_str(), nullptr);
  char oldTmp[MAX_PATH] = {}, oldTemp[MAX_PATH] = {};
  GetEnvironmentVariableA("TMP", oldTmp, MAX_PATH);
  GetEnvironmentVariableA("TEMP", oldTemp, MAX_PATH);
  SetEnvironmentVariableA("TMP", folder.c_str());
  SetEnvironmentVariableA("TEMP", folder.c_str());
  {
    TestSetup setup(L"Launch blanks", {{kDoc, 1}});
    EXTDEVMODE defaults = {};
    CDPrintProcessorUI ui;
    EXPECT_TRUE(ui.LaunchPropertiesApp(nullptr, setup.handle(), kDoc, 0, nullptr, &defaults, nullptr, TRUE));
    std::vector<std::string> args = log.Arguments();
    EXPECT_EQ(0u, ValueOf(args, "/DEVMODE").find(folder)) << ValueOf(args, "/DEVMODE");
    EXPECT_EQ(0u, ValueOf(args, "/DEFAULTDEVMODE").find(folder)) << ValueOf(args, "/DEFAULTDEVMODE");
    EXPECT_EQ(618u, log.DevModeBytes().size());
  }
  SetEnvironmentVariableA("TMP", oldTmp);
  SetEnvironmentVariableA("TEMP", oldTemp);
  RemoveDirectoryA(folder.c_str());
}

// Catches: Control pages that carry the request bits in the file, handles
// leaked or handed out after a wait.
TEST(PropertiesLaunch, ControlPagesAndClosingTheWindow) {
  TestSetup setup(L"Launch control", {{kControl, 1}, {kDoc, 1}});
  DoubleLog log;
  CDPrintProcessorUI ui;
  PROCESS_INFORMATION info;
  std::memset(&info, 0xCC, sizeof info);
  ASSERT_TRUE(ui.LaunchControlPages(setup.handle(), &info, 3, TRUE));
  EXPECT_EQ(nullptr, info.hProcess);
  EXPECT_EQ(std::vector<std::string>{"C1.dll"}, Tail(log.Arguments()));
  EXPECT_EQ(3, WordAt(log.DevModeBytes(), 182));

  log.Clear();
  log.SetScript("stay");
  ASSERT_TRUE(ui.LaunchPropertiesApp(nullptr, setup.handle(), kDoc, 0, nullptr, nullptr, &info, FALSE));
  ASSERT_NE(nullptr, info.hProcess);
  HANDLE process = nullptr;
  DuplicateHandle(GetCurrentProcess(), info.hProcess, GetCurrentProcess(), &process, SYNCHRONIZE, FALSE, 0);
  ASSERT_TRUE(WaitForDoubleWindow(info.dwProcessId, 10000));
  ASSERT_TRUE(ui.CloseLaunchedWindow(&info));
  EXPECT_EQ(0u, info.dwProcessId);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, Patient(10000)));
  CloseHandle(process);
  EXPECT_TRUE(log.WaitForLine("closed by WM_CLOSE", Patient(1000)));
  EXPECT_FALSE(ui.CloseLaunchedWindow(&info));
}

// Runs in a copy of this program named as a caller that may open the
// Control pages (see CallerNamesThatOpenControlPages).
TEST(LauncherChild, LaunchDocumentProperties) {
  HANDLE handle = ChildPrinter("K940_LAUNCHER_CHILD_PRINTER");
  if (!handle) GTEST_SKIP();
  CDPrintProcessorUI ui;
  EXPECT_TRUE(ui.LaunchPropertiesApp(nullptr, handle, kDoc, 0, nullptr, nullptr, nullptr, TRUE));
  ClosePrinter(handle);
}

// Catches: the callers' names compared case-sensitively or not at all.
TEST(PropertiesLaunch, CallerNamesThatOpenControlPages) {
  TestSetup setup(L"Launch callers", {{kDoc, 1}, {kControl, 1}});
  DoubleLog log;
  for (const char* caller : {"EXPLORER.EXE", "cor940su.exe"}) {
    SCOPED_TRACE(caller);
    log.Clear();
    EXPECT_EQ(0u, RunCopyOfThisProgram(ProgramFolder() + caller, "LauncherChild.*", "K940_LAUNCHER_CHILD_PRINTER",
                                       setup.printer()));
    EXPECT_EQ((std::vector<std::string>{"D1.dll", "C1.dll"}), Tail(log.Arguments()));
  }
}
