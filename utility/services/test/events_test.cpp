// The services object's start-up, connection test, firmware check and
// update, device clock and event poller, on the simulated device. The
// program runs in a folder of its own (build/utility-events) beside its
// fwinfo.ini and the updater stand-in Tarnel32.exe; the poller's waits run
// 100 times faster.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "utility/services/event_poller.h"
#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"
#include "utility/services/test/test_device.h"
#include "utility/services/trace.h"

namespace utility {
namespace {

using simdevice::Bytes;
using simdevice::LogKind;

// Each test drives a services object and then judges it from the other end, by what the simulated
// device logged, stored or still holds, or by what landed in the registry. Most of them turn on
// the poller thread: SuspendEvents(false) starts it and SuspendEvents(true) ends it, while
// Initialize, TestConnection and CheckFirmware leave it running and UpdateFirmware leaves it
// suspended. The fixture empties the device, the settings key and the two files before each test,
// because first-run defaults and file checks depend on nothing being left over. The folder is set
// up during static initialisation, before any fixture builds its device from it.
const std::string kFolder = test_support::UseDeviceFolder("k940-utility-events-tests");

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.Reset();
    // A ServicesInitialized flag left by an earlier test would turn the first-run test into a
    // later run, so the whole key tree goes both before and after each test.
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
    DeleteFileA(FirmwareInfo().c_str());
    // An old log would satisfy the updater test's wait at once, even if no updater had started.
    DeleteFileA((kFolder + "\\updater.log").c_str());
  }
  void TearDown() override { SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str()); }

  static std::string FirmwareInfo() { return MFPServices::GetProgramPath("fwinfo.ini"); }
  // Finds the command packets the device accepted on STATUS. Byte 6 holds the command and byte 7
  // the first byte after the header, so a bare 7-byte packet is passed over before index 7 is
  // read.
  std::vector<Bytes> Sent(BYTE command, char sub) {
    std::vector<Bytes> packets;
    for (auto& e : device_.ReadLog()) {
      if (e.kind == LogKind::HostWrite && e.channel == "STATUS" && e.result == 0 && e.bytes.size() > 7 &&
          e.bytes[6] == command && e.bytes[7] == sub) {
        packets.push_back(e.bytes);
      }
    }
    return packets;
  }

  // Must be declared before side_, which is constructed from it; members are built in the order of
  // their declaration.
  simdevice::Device device_{kFolder};
  simdevice::UtilitySide side_{device_};
};

// A hidden top-level window that counts the alerts it is sent.
class AlertWindow {
 public:
  AlertWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &AlertWindow::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "K940EventsTestWindow";
    RegisterClassA(&wc);
    // Without a parent the window is top-level, which is what the alert is aimed at, and without
    // WS_VISIBLE it stays off the screen.
    window_ = CreateWindowA(wc.lpszClassName, "events test", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                            wc.hInstance, nullptr);
  }
  ~AlertWindow() { DestroyWindow(window_); }
  // Pumps messages until an alert came or the deadline (real ms) passed.
  bool WaitForAlert(DWORD ms) {
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 0x20, that is 32 ms.
    while (alerts_ == 0 && GetTickCount() - start < ms) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      Sleep(5);
    }
    return alerts_ > 0;
  }
  HWND window() const { return window_; }
  static inline WPARAM lastWParam = 0;

 private:
  // Runs on the thread that pumps in WaitForAlert, so the count needs no lock. The message number
  // comes from a call at run time and can be no case label, hence the if.
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == AlertMessage()) {
      ++alerts_;
      lastWParam = wParam;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // Static because the window procedure gets no object pointer. A second AlertWindow in the same
  // process would carry on from this count.
  static inline int alerts_ = 0;
  HWND window_ = nullptr;
};

TEST_F(EventsTest, RaisedEventReachesTopLevelWindowsAndItsRecordIsRead) {
  AlertWindow window;
  ASSERT_TRUE(window.window());
  MFPServices services;
  services.SuspendEvents(false);
  // Byte 0 is the event's type and Parameters starts at byte 2: the 101 there becomes
  // Parameters[0], and the 2 in byte 10 becomes Parameters[8].
  side_.RaiseEvent({3, 0, 101, 4, 1, 0, 0, 0, 0, 0, 2});
  ASSERT_TRUE(window.WaitForAlert(Patient(10000)));
  EXPECT_EQ(AlertWindow::lastWParam, kAlertDeviceEvent);
  MFPEVENT event = {};
  ASSERT_EQ(services.ReadEvent(event), 0u);
  EXPECT_EQ(event.Type, kEventScanTo);
  EXPECT_EQ(event.Parameters[0], 101);
  EXPECT_EQ(event.Parameters[8], 2);
  // Reading the record also takes the event off the device.
  EXPECT_TRUE(side_.PendingEvents().empty());
  MFPEVENT untouched = event;
  device_.Unplug();
  EXPECT_NE(services.ReadEvent(event), 0u);
  EXPECT_EQ(std::memcmp(&event, &untouched, sizeof event), 0) << "a failed read leaves the record";
}

TEST_F(EventsTest, PollerPollsFirstAfterFiveSecondsAndStopsAtOnceMeanwhile) {
  struct Polls {
    std::mutex lock;
    std::vector<DWORD> at;
  } polls;
  // The sink is called on the poller's thread, so the list is shared under a lock. The lambda
  // captures nothing, as it must convert to a plain function pointer, and reaches the list through
  // the context argument.
  SetTraceSink(
      [](const char* line, void* context) {
        if (std::string(line) != "Polling for events on MFP...") return;
        auto* p = static_cast<Polls*>(context);
        std::lock_guard<std::mutex> hold(p->lock);
        p->at.push_back(ClockNow());
      },
      &polls);
  {
    MFPServices services;
    DWORD start = ClockNow();
    services.SuspendEvents(false);
    HANDLE first = services.pollerThread();
    services.SuspendEvents(false);
    EXPECT_EQ(services.pollerThread(), first) << "one poller";
    for (DWORD waited = 0; waited < Patient(10000); waited += 10) {
      {
        std::lock_guard<std::mutex> hold(polls.lock);
        if (!polls.at.empty()) break;
      }
      Sleep(10);
    }
    {
      std::lock_guard<std::mutex> hold(polls.lock);
      ASSERT_FALSE(polls.at.empty());
      EXPECT_GE(polls.at.front() - start, kPollerFirstWaitMs - 200);  // a timer tick of slack
    }
    EXPECT_EQ(services.SuspendEvents(true), 0u);
    // With no poller left, the test clears and reads the list below without taking the lock.
    EXPECT_EQ(services.pollerThread(), nullptr);

    // Stopped during its first wait, the poller ends without polling (it
    // slept 5 s before and then polled once, up to the read time-out).
    polls.at.clear();
    services.SuspendEvents(false);
    DWORD stopAt = ClockNow();
    services.SuspendEvents(true);
    EXPECT_TRUE(polls.at.empty()) << "stopped before its first poll (" << ClockNow() - stopAt << " ms)";
  }
  // The sink points at the local list, so it is removed before another poller starts and before
  // the list goes out of scope.
  SetTraceSink(nullptr, nullptr);

  // Without a poller, suspending leaves the services port open.
  MFPServices services;
  ASSERT_TRUE(services.TestConnection());
  ASSERT_NE(services.pollerThread(), nullptr) << "a good connection test resumes the poller";
  services.SuspendEvents(true);
  EXPECT_FALSE(services.port().isOpen()) << "suspending with a poller closes the services port";
  ASSERT_EQ(services.port().Open("STATUS"), 0u);
  EXPECT_EQ(services.SuspendEvents(true), 0u);
  EXPECT_TRUE(services.port().isOpen());
}

TEST_F(EventsTest, FirmwareCheckComparesTheDeviceDigitsWithFileVer) {
  // Three digits stand for hundredths: "102" is 1.02, and a File_Ver of 103 gives 1.03, which is
  // newer. In the last row the device's digits are unreadable, so the check fails and reports
  // neither version, although the file names one.
  struct Case {
    const char* digits;
    const char* fileVer;  // nullptr: no fwinfo.ini
    bool newer;
    bool failed;
    double device;
    double newest;  // 0: none reported
  } cases[] = {
      {"102", "103", true, false, 1.02, 1.03},
      {"102", "102", false, false, 1.02, 1.02},
      {"102", nullptr, false, false, 1.02, 0},
      {"1x2", "103", false, true, 0, 0},  // no bogus upgrade prompt
  };
  for (const Case& c : cases) {
    side_.SetFirmwareVersion(c.digits);
    // Removes the previous row's version, which the row without a file would otherwise still find.
    DeleteFileA(FirmwareInfo().c_str());
    if (c.fileVer) WritePrivateProfileStringA("K940", "File_Ver", c.fileVer, FirmwareInfo().c_str());
    MFPServices services;
    // Starts as the opposite of the expected value, so a check that never sets the flag fails in
    // every row.
    bool failed = !c.failed;
    double device = 0, newest = 0;
    EXPECT_EQ(services.CheckFirmware(failed, &device, &newest), c.newer)
        << c.digits << " " << (c.fileVer ? c.fileVer : "-");
    EXPECT_EQ(failed, c.failed) << c.digits;
    EXPECT_NEAR(device, c.device, 1e-9) << c.digits;
    EXPECT_NEAR(newest, c.newest, 1e-9) << c.digits;
    EXPECT_NE(services.pollerThread(), nullptr) << "the poller runs again after the check";
  }
  device_.Unplug();
  MFPServices services;
  bool failed = false;
  // Both version outputs may be null.
  EXPECT_FALSE(services.CheckFirmware(failed, nullptr, nullptr));
  EXPECT_FALSE(failed) << "no connection: the flag is left";
}

TEST_F(EventsTest, UpdateStartsTheUpdaterFromTheProgramFolder) {
  MFPServices services;
  services.UpdateFirmware();
  std::string log = kFolder + "\\updater.log";
  std::string expected = "\"" + MFPServices::GetProgramPath("Tarnel32.exe") + "\" /silent";
  std::string line;
  // The updater is a separate process and may write after UpdateFirmware has returned. Waiting for
  // the full length keeps a half-written line from being compared.
  WaitUntil(10000, [&] {  // the updater has written its command line
    line = ReadText(log);
    return line.size() >= expected.size();
  });
  EXPECT_EQ(line.substr(0, expected.size()), expected);
  EXPECT_EQ(services.pollerThread(), nullptr) << "the poller stays suspended";
}

TEST_F(EventsTest, DeviceClockFromARecordOrFromTheComputerWhenSyncTimeSaysSo) {
  MFPServices services;
  DEVICEDATETIME when;
  when.Day = 5, when.Month = 3, when.Year = 2003, when.Hour = 14, when.Minute = 7, when.Second = 9;
  ASSERT_EQ(services.SetDeviceClock(&when), 0u);
  // The bytes are day, month, year in two bytes with the high one first, hour, minute and second.
  // The year goes out without its century: 2003 becomes 00 03, and hour 14 becomes 0E.
  EXPECT_EQ(side_.DeviceClock(), (Bytes{0x05, 0x03, 0x00, 0x03, 0x0E, 0x07, 0x09}));

  CSettingsKey fax;
  ASSERT_TRUE(fax.Open("Fax"));
  fax.SetBool("SyncTime", false);
  // Drops the writes of the first call, which Sent would otherwise find again.
  device_.ClearLog();
  EXPECT_EQ(services.SetDeviceClock(), 0u);
  EXPECT_TRUE(Sent(kCommandWrite, 'P').empty());
  fax.SetBool("SyncTime", true);
  EXPECT_EQ(services.SetDeviceClock(), 0u);
  SYSTEMTIME now;
  GetLocalTime(&now);
  Bytes clock = side_.DeviceClock();
  // Only day and year are compared, since the seconds may move on between setting the clock and
  // reading the computer's time.
  EXPECT_EQ(clock[0], now.wDay);
  EXPECT_EQ(clock[2] << 8 | clock[3], now.wYear % 100);
}

TEST_F(EventsTest, FirstRunStoresDefaultsAndPushesThemLaterRunsPushTheCache) {
  {
    MFPServices services;
    services.Initialize();
    EXPECT_NE(services.pollerThread(), nullptr);
  }
  CSettingsKey key;
  ASSERT_TRUE(key.Open());
  bool flag = false;
  // GetBool returns whether the value exists and puts its content in flag, so both are tested.
  EXPECT_TRUE(key.GetBool("ServicesInitialized", flag) && flag);
  EXPECT_TRUE(key.GetBool("RefreshPending", flag) && !flag) << "pushed";
  // A fresh object, so the settings it loads are those the first one stored and not values kept in
  // its memory.
  MFPServices probe;
  COPYSETTINGS copy;
  ASSERT_TRUE(probe.LoadCopySettings(copy));
  EXPECT_EQ(copy.Mode, 4);
  SCANTOENTRY entry;
  EXPECT_EQ(probe.ReadScanToEntry(entry, 1), 0);
  EXPECT_EQ(std::string(entry.Text, 11), "User Folder");
  EXPECT_EQ(probe.ReadScanToEntry(entry, 2), 0);
  EXPECT_EQ(entry.FileType, kFileTxt);
  auto menu = side_.ScanToMenu();
  EXPECT_TRUE(menu[0].present && menu[1].present && !menu[2].present);
  EXPECT_EQ(side_.SpeedDial().size(), 1u);

  // Second run: the cache, changed meanwhile, goes to the device unchanged.
  copy.Scale = 77;
  ASSERT_TRUE(probe.SaveCopySettings(copy));
  // Byte 90 of the block carries the copy scale. The device is given 10 while the cache holds 77,
  // so finding 77 after the second start proves that the cache was pushed and not overwritten from
  // the device.
  Bytes block = side_.SettingsBlock();
  block[90] = 10;
  side_.SetSettingsBlock(block);
  {
    MFPServices services;
    services.Initialize();
  }
  EXPECT_EQ(side_.SettingsBlock()[90], 77);
  CRegRecordList list;
  ASSERT_EQ(list.Open(CSettingsKey::ListPath("ScanToEntries")), 0);
  EXPECT_EQ(list.GetRecordCount(), 2) << "no second set of fixed entries";
}

TEST_F(EventsTest, OSKindFollowsTheReportedWindowsVersion) {
  struct Case {
    const char* version;
    DWORD kind;
  } cases[] = {{"win95", 2}, {"win98", 3}, {"winme", 4}, {"nt40", 5}, {"win2k", 6}, {"winxp", 7}, {"win10", 0}};
  std::string probe = ProgramFolder() + "os_kind_probe.exe";
  for (const Case& c : cases) {
    ASSERT_TRUE(SetProgramWindowsVersion("os_kind_probe.exe", c.version));
    // No expected kind is 99, so a probe whose exit code never arrives cannot pass. Windows 10
    // belongs to none of the known kinds and gives 0.
    DWORD exitCode = 99;
    ASSERT_TRUE(RunProgram("\"" + probe + "\"", 30000, &exitCode)) << c.version;
    EXPECT_EQ(exitCode, c.kind) << c.version;
  }
  SetProgramWindowsVersion("os_kind_probe.exe", "");
}

}  // namespace
}  // namespace utility
