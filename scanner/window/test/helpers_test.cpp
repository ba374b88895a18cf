// The window's small helpers: numeric text, sizes, free space (in 64 bits),
// the full-drive check, paths and blocks, and the watch over the source
// manager's dialog on a sped-up clock.
#include "scanner/window/helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/clock.h"
#include "platform/classlib/testing/ui_input.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/session_state.h"
#include "scanner/core/test/store_test_support.h"
#include "scanner/core/window_link.h"
#include "scanner/window/frame.h"
#include "scanner/window/ui_seams.h"

namespace {

TEST(WindowHelpers, NumericText) {
  const struct {
    const char* text;
    BOOL integer;
    const char* want;
    BOOL valid;
  } kCases[] = {
      {"1.2.3", FALSE, "1.23", FALSE}, {"12.5", FALSE, "12.5", TRUE},  {"-4.5", FALSE, "4.5", FALSE},
      {"7a", FALSE, "7", FALSE},       {"", FALSE, "", TRUE},          {"12a3", TRUE, "12", FALSE},
      {"-42", TRUE, "-42", TRUE},      {"4-2", TRUE, "4", FALSE},      {"x1", TRUE, "", FALSE},
      {"1234567890123456789012345678901234567890", TRUE, "1234567890123456789012345678901", FALSE},
  };
  for (const auto& c : kCases) {
    char text[64];
    strcpy(text, c.text);
    EXPECT_EQ(UI_FilterNumericText(text, c.integer), c.valid) << c.text;
    EXPECT_STREQ(text, c.want) << c.text;
  }
  EXPECT_EQ(UI_ParseInt("-12x"), -12);
  EXPECT_EQ(UI_ParseInt("305"), 305);
  EXPECT_EQ(UI_ParseInt("x"), 0);
}

TEST(WindowHelpers, SizesPathsAndBlocks) {
  char text[32];
  const struct {
    float bytes;
    const char* want;
  } kSizes[] = {{1048575.0f, "1024.0K"}, {1048576.0f, "1.0M"}, {512.0f, "0.5K"}, {3145728.0f, "3.0M"}};
  for (const auto& c : kSizes) {
    UI_FormatBytes(c.bytes, text, sizeof text);
    EXPECT_STREQ(text, c.want) << c.bytes;
  }
  char path[MAX_PATH];
  UI_JoinPath("C:\\scans", "a.tif", path, sizeof path);
  EXPECT_STREQ(path, "C:\\scans\\a.tif");
  UI_JoinPath("C:\\scans\\", "a.tif", path, sizeof path);
  EXPECT_STREQ(path, "C:\\scans\\a.tif");
  UI_JoinPath("C:\\scans", "", path, sizeof path);
  EXPECT_STREQ(path, "");
  HGLOBAL block = nullptr;
  void* p = nullptr;
  ASSERT_EQ(UI_AllocBlock(&block, &p, 64), 1);
  EXPECT_EQ(static_cast<BYTE*>(p)[63], 0);
  UI_FreeBlock(&block, &p);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(p, nullptr);
}

struct Disk {
  DWORD sectors, bytes, clusters;
  bool ok;
};
Disk g_disks[26];
int g_queries;
BOOL FakeDisk(const char* root, DWORD* sectors, DWORD* bytes, DWORD* clusters, DWORD* total) {
  ++g_queries;
  const Disk& d = g_disks[root[0] - 'A'];
  *sectors = d.sectors;
  *bytes = d.bytes;
  *clusters = d.clusters;
  *total = d.clusters;
  return d.ok;
}

class DiskTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    memset(g_disks, 0, sizeof g_disks);
    g_queries = 0;
    SetDiskFreeQuery(FakeDisk);
  }
  void TearDown() override {
    SetDiskFreeQuery(nullptr);
    StoreTest::TearDown();
  }
};

// Free space past 4 GB is counted in full (it used to wrap in 32 bits),
// saturating at the largest KB count; a drive that cannot be read has none.
TEST_F(DiskTest, FreeSpaceInSixtyFourBits) {
  g_disks[2] = {8, 512, 2000000, true};
  EXPECT_EQ(UI_DriveFreeKB(3), 8000000u);
  g_disks[3] = {64, 4096, 0xFFFFFFF0u, true};
  EXPECT_EQ(UI_DriveFreeKB(4), MAXDWORD);
  g_queries = 0;
  EXPECT_EQ(UI_DriveFreeKB(5), 0u);
  EXPECT_EQ(g_queries, 5);
  EXPECT_EQ(UI_DriveFreeKB(0), 0u);
  EXPECT_EQ(UI_DriveFreeKB(27), 0u);
}

// The first drive whose jobs need more than it has; drives compared in 64 bits.
TEST_F(DiskTest, FullDriveOfTheSavedJobs) {
  ScanJob* job = CurrentJob();
  ASSERT_NE(job, nullptr);
  job->toFile = 1;
  strcpy(job->folder, "d:\\scans\\");
  float need = UI_JobBytes(job);
  ASSERT_GT(need, 1024.0f);
  g_disks[3] = {1, 1024, static_cast<DWORD>(need / 1024 / 2), true};
  EXPECT_EQ(UI_FindFullDrive(JobListHead()), 4);
  g_disks[3] = {8, 512, 2000000, true};  // 8 GB, far beyond 32 bits
  EXPECT_EQ(UI_FindFullDrive(JobListHead()), 0);
  strcpy(job->folder, "\\\\server\\scans\\");
  EXPECT_EQ(UI_FindFullDrive(JobListHead()), 0);
  job->toFile = 0;
  strcpy(job->folder, "d:\\");
  g_disks[3] = {};
  EXPECT_EQ(UI_FindFullDrive(JobListHead()), 0);
}

// The scanner window hands the core every entry of the window link (the
// watch over the source manager's dialog too): none is left doing nothing
// in the product, where only the window installs them.
TEST(WindowLinkEntries, TheWindowFillsEveryEntry) {
  using Entry = void (*)();
  const WindowLink link = UI_WindowEntries();
  static_assert(sizeof(WindowLink) % sizeof(Entry) == 0, "the link holds entries only");
  Entry entries[sizeof(WindowLink) / sizeof(Entry)];
  std::memcpy(entries, &link, sizeof link);
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i;
  UI_InstallWindowLink();
  EXPECT_EQ(Window().UI_WatchManagerWindow, &UI_WatchManagerWindow);
  ResetWindowLink();
}

// The watch runs while an image waits for the application (state 6).
class WatchTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    g_session.DSState = STATE6;
    g_progress.XferPhase = kXferRunning;
    SetClock(&clock_);
  }
  void TearDown() override {
    UI_WatchManagerWindow(FALSE);
    SetClock(nullptr);
    g_session = SessionState{};
    StoreTest::TearDown();
  }
  ScaledClock clock_{100};
};

// No manager dialog within 12 s (1/100 of it here): the watch ends, the job
// is marked aborted and the pending transfers are reset by the source
// itself (state 5, the transfer ended), as MSG_RESET does.
TEST_F(WatchTest, GivesUpWhenNoManagerDialogCame) {
  UI_WatchManagerWindow(TRUE);
  EXPECT_TRUE(UI_ManagerWatchRunning());
  ASSERT_TRUE(uitest::PumpUntil([] { return !UI_ManagerWatchRunning(); }, 5000));
  EXPECT_EQ(CurrentJob()->status, 5);
  EXPECT_EQ(g_session.DSState, STATE5);
  EXPECT_EQ(g_progress.XferPhase, kXferEnded);
}

// A manager dialog is brought up with a beep; the watch ends when it goes.
TEST_F(WatchTest, FollowsTheManagerDialogUntilItCloses) {
  SetClock(nullptr);
  int beeps = UI_BeepCount();
  UI_WatchManagerWindow(TRUE);
  HWND dialog = CreateWindowA("#32770", "Twain_32", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(uitest::PumpUntil([&] { return UI_BeepCount() > beeps; }, 3000));
  uitest::PumpFor(400);
  EXPECT_TRUE(UI_ManagerWatchRunning());
  EXPECT_EQ(UI_BeepCount(), beeps + 1);
  DestroyWindow(dialog);
  ASSERT_TRUE(uitest::PumpUntil([] { return !UI_ManagerWatchRunning(); }, 3000));
  EXPECT_EQ(CurrentJob()->status, 5);
  EXPECT_EQ(g_session.DSState, STATE5);
}

}  // namespace
