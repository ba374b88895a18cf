// COR940SU.exe on the simulated device: panel events raised on the device
// reach the program through its poller and end as device commands, files or
// mail; "Corvane MDM" suspends and resumes the program's use of the device.
// The scans go through the source manager stand-in and the test data source
// (sources\ beside the program), the mail to the mail client stand-in
// (K940_MAIL_DIR), the printer properties to a printer of the suite's driver
// library whose properties program is a stand-in (K940_CVTSYUI_LOG). These
// cases run the program's own binding of the services to its application:
// the main window, the program's windows around the mail client, its idle
// work in the TWAIN wait (read from its debugger output).
#include <prsht.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/testing/debug_output.h"
#include "common/testing/test_files.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "utility/app/test/program_fixture.h"
#include "utility/res/resource.h"
#include "utility/services/mfp_services.h"
#include "utility/services/scan_to_menu.h"

namespace utility::program_test {
namespace {

using simdevice::Bytes;

const std::string kFolder = UseDeviceFolder("utility-events-e2e");

class EventsEndToEndTest : public ProgramTest {
 protected:
  EventsEndToEndTest() : ProgramTest(kFolder) {}
  void SetUp() override {
    ProgramTest::SetUp();
    CreateDirectoryA(root_.c_str(), nullptr);
    for (const char* sub : {"\\pages", "\\source", "\\mail"}) {
      ClearFolder(root_ + sub);
      CreateDirectoryA((root_ + sub).c_str(), nullptr);
    }
    SetEnvironmentVariableA("K940_TWAIN_DIR", (ProgramFolder() + "sources").c_str());
    SetEnvironmentVariableA("K940_TWAIN_TEST_DIR", (root_ + "\\source").c_str());
    // The program's mail client fails its first message and sends the rest.
    SetEnvironmentVariableA("K940_MAIL_DIR", (root_ + "\\mail").c_str());
    SetEnvironmentVariableA("K940_MAIL_RESULT", "2,0");
    SetEnvironmentVariableA("K940_PRINTER_DRIVER_DIR", (root_ + "\\drivers").c_str());
    SetEnvironmentVariableA("K940_CVTSYUI_LOG", (root_ + "\\cvtsyui.log").c_str());
    SetEnvironmentVariableA("K940_CVTSYUI_SCRIPT", "stay");
    DeleteFileA((root_ + "\\cvtsyui.log").c_str());
    ASSERT_EQ(utility_.StartAndSettle(), "");
  }
  void TearDown() override {
    utility_.End();
    ProgramTest::TearDown();
  }

  // Clock packets (0xC2 "P") the device took since the log was cleared.
  int ClockWrites() {
    int count = 0;
    for (auto& e : device_.ReadLog()) {
      if (e.kind == simdevice::LogKind::HostWrite && e.channel == "STATUS" && e.result == 0 && e.bytes.size() > 7 &&
          e.bytes[6] == kCommandWrite && e.bytes[7] == 'P') {
        ++count;
      }
    }
    return count;
  }
  // The raised event was read by the program and its handler has returned.
  bool EventHandled() {
    return WaitUntil(20000, [&] { return side_.PendingEvents().empty(); }) && utility_.Send(WM_NULL);
  }

  // Scan To entry 1 (written by the first run) puts the pages there.
  void SetUserFolder(const std::string& folder) {
    CRegRecordList list;
    ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())), 0);
    ASSERT_GE(list.FindRecord("ScanToIndex", kScanToUserFolder), 0) << "written by the first run";
    ASSERT_TRUE(list.SetString("Application", folder));
    list.Close();
  }
  // A stack of `pages` sheets in the feeder (a Scan To takes them all).
  void LoadFeeder(int pages, int notifyAfterMs = 0) {
    std::string ini = root_ + "\\source\\source.ini";
    WritePrivateProfileStringA("source", "Pages", std::to_string(pages).c_str(), ini.c_str());
    WritePrivateProfileStringA("source", "NotifyAfter", std::to_string(notifyAfterMs).c_str(), ini.c_str());
    WritePrivateProfileStringA("state", "Taken", "0", ini.c_str());
  }
  // The message the mail client filed as number n once it is whole (its
  // last line, the attachment, is written).
  std::string WaitForMail(int n) {
    char name[32];
    snprintf(name, sizeof name, "\\mail\\mail-%04d.txt", n);
    std::string text;
    WaitUntil(60000, [&] { return (text = ReadText(root_ + name)).find("attachment:") != std::string::npos; });
    return text;
  }
  static std::string Handle(HWND window) {
    return std::to_string(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)));
  }

  std::string root_ = kFolder + "-files";
  DebugOutputMonitor debugOutput_;  // before the program starts
  Instance utility_;
};

TEST_F(EventsEndToEndTest, ClockEventSetsTheDeviceClockToTheComputersTime) {
  device_.ClearLog();
  side_.RaiseEvent({9, 0});
  ASSERT_TRUE(WaitUntil(20000, [&] { return ClockWrites() == 1; })) << ClockWrites() << " clock writes";
  Bytes clock = side_.DeviceClock();
  ASSERT_EQ(clock.size(), 7u);
  SYSTEMTIME set = {};
  set.wDay = clock[0], set.wMonth = clock[1], set.wYear = static_cast<WORD>(2000 + (clock[2] << 8 | clock[3]));
  set.wHour = clock[4], set.wMinute = clock[5], set.wSecond = clock[6];
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME a, b;
  ASSERT_TRUE(SystemTimeToFileTime(&set, &a) && SystemTimeToFileTime(&now, &b));
  auto ticks = [](FILETIME t) { return static_cast<long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  EXPECT_LE(std::llabs(ticks(a) - ticks(b)) / 10000000, 60) << "within a minute of the computer's clock";

  device_.ClearLog();
  side_.RaiseEvent({9, 1});
  ASSERT_TRUE(EventHandled());
  EXPECT_EQ(ClockWrites(), 0) << "a record whose second byte is set is ignored";
}

TEST_F(EventsEndToEndTest, SuspendedTheProgramLeavesEventsOnTheDeviceUntilResumed) {
  const UINT mdm = RegisterWindowMessageA("Corvane MDM");
  ASSERT_TRUE(utility_.Send(mdm, 0));
  device_.ClearLog();
  side_.RaiseEvent({9, 0});
  // Several poll cycles of the program's time (50 ms each) without taking it.
  EXPECT_TRUE(StaysFalseFor(kNegativeWaitMs, [&] { return side_.PendingEvents().empty() || ClockWrites() > 0; }));
  EXPECT_EQ(side_.PendingEvents().size(), 1u);
  EXPECT_EQ(ClockWrites(), 0);
  ASSERT_TRUE(utility_.Send(mdm, 1));
  ASSERT_TRUE(EventHandled());
  EXPECT_EQ(ClockWrites(), 1);
}

// The source announces its page a moment after it is enabled, so the
// program waits in the services' TWAIN loop with nothing to do: that loop
// gives the program its idle work (which the program traces).
TEST_F(EventsEndToEndTest, ScanToTheUserFolderSavesTodaysFirstPageAndTheWaitGivesTheProgramItsIdleWork) {
  ASSERT_TRUE(debugOutput_.listening());
  SetUserFolder(root_ + "\\pages");
  LoadFeeder(1, 300);

  side_.RaiseEvent({3, 0, 100, 4, 1, 0, 0, 0, 0, 0, kFileBmp});
  std::time_t now = std::time(nullptr);
  char name[32];
  std::strftime(name, sizeof name, "\\pages\\%b_%d_001.bmp", std::localtime(&now));
  std::string page = root_ + name;
  EXPECT_TRUE(WaitUntil(60000, [&] { return GetFileAttributesA(page.c_str()) != INVALID_FILE_ATTRIBUTES; }))
      << page << "; windows: " << wkit::ProcessWindows(utility_.id());
  EXPECT_TRUE(EventHandled());
  EXPECT_GE(debugOutput_.Count(utility_.id(), "Idle work of the application during a services' wait"), 1)
      << "the program's debugger output has " << debugOutput_.Lines(utility_.id()).size() << " lines";
}

// Scan To e-mail: the mail client gets the program's main window as its
// parent, and no window of the program takes input while the client's
// dialog is up; afterwards each is as it was, whatever the client answered.
// The first message fails: the services' box is owned by the main window
// and carries the program's name. The second goes while the settings dialog
// is open (which keeps the main window disabled as its owner).
TEST_F(EventsEndToEndTest, ScanToEmailIsModalToTheWholeProgram) {
  SetUserFolder(root_ + "\\pages");
  LoadFeeder(1);
  HWND main = utility_.main();
  const Bytes toEmail = {3, 0, 101, 4, 1, 0, 0, 0, 0, 0, kFileBmp};

  side_.RaiseEvent(toEmail);
  HWND box = wkit::WaitForWindow(utility_.id(), "COR940SU", "#32770", 60000);
  ASSERT_NE(box, nullptr) << wkit::ProcessWindows(utility_.id());
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  wkit::ClosedDialog closed = wkit::CloseMessageBox(utility_.id(), IDOK);
  EXPECT_EQ(closed.text, "Send Mail failed to send message.");
  ASSERT_TRUE(EventHandled());
  std::string mail = WaitForMail(1);
  EXPECT_NE(mail.find("window handle: " + Handle(main) + "\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("window enabled: no\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("enabled windows: none\n"), std::string::npos) << mail;
  EXPECT_TRUE(IsWindowEnabled(main)) << "enabled again after the client's failure";

  PostMessageA(main, kSetupMessage, 0, 0);
  HWND dialog = utility_.WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  LoadFeeder(1);
  side_.RaiseEvent(toEmail);
  mail = WaitForMail(2);
  EXPECT_NE(mail.find("result: 0\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("window handle: " + Handle(main) + "\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("enabled windows: none\n"), std::string::npos) << "the settings dialog too\n" << mail;
  EXPECT_TRUE(WaitUntil(20000, [&] { return IsWindowEnabled(dialog) != 0; }));
  EXPECT_FALSE(IsWindowEnabled(main)) << "still the open dialog's owner";
  EXPECT_TRUE(utility_.CloseDialog());
  EXPECT_TRUE(IsWindowEnabled(main));
}

// The tray's "Properties" on a printer of the suite's driver library: the
// document properties are owned by the main window, and the driver's sheet
// starts the properties program with the "Control" pages beside the document
// pages. (The driver's record on this system has a private part of 1068
// bytes, not the 470 of its 618-byte form, so the program leaves the private
// part as it is: its offset 34 is inside the driver's layout block there.)
TEST_F(EventsEndToEndTest, PrinterPropertiesAreOwnedByTheMainWindowAndOpenTheControlPages) {
  const std::string drivers = root_ + "\\drivers\\w32x86\\3\\";
  SHCreateDirectoryExA(nullptr, drivers.c_str(), nullptr);
  for (const char* file : {"TsyUiNT.dll", "CVVJTSY.INI", "CVtsystr.dll", "CVTSYUI.exe"}) {
    // Once a process: the spooler keeps the library loaded from there.
    if (GetFileAttributesA((drivers + file).c_str()) == INVALID_FILE_ATTRIBUTES) {
      ASSERT_TRUE(CopyFileA((ProgramFolder() + "printer\\" + file).c_str(), (drivers + file).c_str(), FALSE)) << file;
    }
  }
  // Installed by the suite's setup: the driver's printer set-up asks nobody.
  const char kUninstallKey[] =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  spooler_testing::TestPrinter printer;
  const std::string name = MFPServices::GetPrinterName();
  printer.name = std::wstring(name.begin(), name.end());
  printer.driver = spooler_testing::UniqueName(L"K940 Wiring Driver");
  printer.port = L"K940WIRING:";
  printer.files.configFile = printer.files.driverPath = L"TsyUiNT.dll";
  const std::string plugins = "Software\\Corvane\\" + std::string(printer.driver.begin(), printer.driver.end());
  RegSetValueA(HKEY_CLASSES_ROOT, (plugins + "\\Document Properties\\010\\DllName").c_str(), REG_SZ, "D1.dll", 6);
  RegSetValueA(HKEY_CLASSES_ROOT, (plugins + "\\Control\\010\\DllName").c_str(), REG_SZ, "C1.dll", 6);
  ASSERT_TRUE(spooler_testing::CreatePrinter(printer));

  HWND main = utility_.main();
  PostMessageA(main, WM_COMMAND, IDM_TRAY_PROPERTIES, 0);
  const std::string title = name + " Printing Preferences";
  // Its only page hides the sheet and starts the properties program.
  HWND sheet = wkit::WaitForWindow(utility_.id(), title.c_str(), nullptr, 30000, false);
  std::string log;
  bool started = WaitUntil(30000, [&] { return (log = ReadText(root_ + "\\cvtsyui.log")).find("arg C1.dll") != std::string::npos; });
  // The launcher looks for the program's window only as long as the program
  // takes to be ready for input; on a slow machine its window comes later.
  EXPECT_TRUE(WaitUntil(30000, [] { return FindWindowA("K940PropertiesDouble", nullptr) != nullptr; }));
  if (sheet) {
    EXPECT_EQ(GetWindow(sheet, GW_OWNER), main);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_TRUE(wkit::WaitForWindowGone(sheet, 30000));
  }
  spooler_testing::DeletePrinter(printer.name);
  DeleteTree(HKEY_CLASSES_ROOT, plugins);
  DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  ASSERT_NE(sheet, nullptr) << wkit::ProcessWindows(utility_.id());
  EXPECT_TRUE(started) << log;
  EXPECT_NE(log.find("arg /EXTPAGE\narg D1.dll\narg /EXTPAGE\narg C1.dll\n"), std::string::npos)
      << "the document pages, then the Control pages\n" << log;
  EXPECT_TRUE(WaitUntil(10000, [&] { return ReadText(root_ + "\\cvtsyui.log").find("closed by WM_CLOSE") != std::string::npos; }))
      << "the sheet's Cancel closes the program\n" << ReadText(root_ + "\\cvtsyui.log");
}

}  // namespace
}  // namespace utility::program_test
