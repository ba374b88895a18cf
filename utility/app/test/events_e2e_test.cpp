// COR940SU.exe on the simulated device: panel events raised on the device
// reach the program through its poller and end as device commands or
// files; "Corvane MDM" suspends and resumes the program's use of the device.
// The Scan To case scans through the source manager stand-in and the test
// data source (sources\ beside the program).
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/testing/test_files.h"
#include "utility/app/test/program_fixture.h"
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
    for (const char* sub : {"\\pages", "\\source"}) {
      ClearFolder(root_ + sub);
      CreateDirectoryA((root_ + sub).c_str(), nullptr);
    }
    SetEnvironmentVariableA("K940_TWAIN_DIR", (ProgramFolder() + "sources").c_str());
    SetEnvironmentVariableA("K940_TWAIN_TEST_DIR", (root_ + "\\source").c_str());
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

  std::string root_ = kFolder + "-files";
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

TEST_F(EventsEndToEndTest, ScanToTheUserFolderSavesTodaysFirstPage) {
  CRegRecordList list;
  ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())), 0);
  ASSERT_GE(list.FindRecord("ScanToIndex", kScanToUserFolder), 0) << "written by the first run";
  ASSERT_TRUE(list.SetString("Application", root_ + "\\pages"));
  list.Close();
  WritePrivateProfileStringA("source", "Pages", "1", (root_ + "\\source\\source.ini").c_str());

  side_.RaiseEvent({3, 0, 100, 4, 1, 0, 0, 0, 0, 0, kFileBmp});
  std::time_t now = std::time(nullptr);
  char name[32];
  std::strftime(name, sizeof name, "\\pages\\%b_%d_001.bmp", std::localtime(&now));
  std::string page = root_ + name;
  EXPECT_TRUE(WaitUntil(60000, [&] { return GetFileAttributesA(page.c_str()) != INVALID_FILE_ATTRIBUTES; }))
      << page << "; windows: " << wkit::ProcessWindows(utility_.id());
  EXPECT_TRUE(EventHandled());
}

}  // namespace
}  // namespace utility::program_test
