/*
 * Checks the monitor interface against a fake spooler whose printer records the commands, updates
 * and jobs it gets and can be told to fail or answer short. The fixture opens one fake printer per
 * test, and the tests build their own monitors on that handle. The mutex and the mapping are real
 * system objects, so the contention tests use a second thread, and one of them replaces the clock
 * to avoid a real wait.
 */
#include "inkutil/core/monitor_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "common/clock.h"
#include "inkutil/core/testing/fake_spooler.h"
#include "inkutil/core/windows_version.h"

namespace {

// The two tables are not mirror images: 0x80 is read as color but never written, and types 6 and 7
// are written with the ids of 1 and 2.
TEST(CartridgeIdBytes, MapBothWays) {
  struct Read {
    BYTE id;
    INKCART_TYPE type;
  } reads[] = {{0x20, INKCART_TYPE_NONE},    {0x30, INKCART_TYPE_BLACK},   {0x40, INKCART_TYPE_BLACK_B},
               {0x50, INKCART_TYPE_COLOR},   {0x60, INKCART_TYPE_COLOR_B}, {0x70, INKCART_TYPE_PHOTO},
               {0x80, INKCART_TYPE_COLOR},   {0x10, INKCART_TYPE_UNKNOWN}, {0x00, INKCART_TYPE_UNKNOWN},
               {0x90, INKCART_TYPE_UNKNOWN}, {0x35, INKCART_TYPE_UNKNOWN}};
  for (const auto& r : reads) EXPECT_EQ(CartridgeTypeFromId(r.id), r.type) << std::hex << int(r.id);
  struct Write {
    int32_t type;
    BYTE id;
  } writes[] = {{0, 0x20}, {1, 0x30}, {6, 0x30}, {2, 0x50}, {7, 0x50}, {3, 0x70},
                {4, 0x40}, {5, 0x60}, {8, 0x10}, {-1, 0x10}, {99, 0x10}};
  for (const auto& w : writes) EXPECT_EQ(CartridgeIdFromType(w.type), w.id) << w.type;
}

class MonitorInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = &spooler_.Add("Monitor Interface Test");
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(spooler_.OpenPrinter("Monitor Interface Test", &handle_, &defaults));
  }
  void TearDown() override {
    spooler_.ClosePrinter(handle_);
    // The held mutex test installs a clock that is local to its body and gone by now, so the
    // pointer to it must not stay behind.
    SetClock(nullptr);
  }

  FakeSpooler spooler_;
  FakePrinter* printer_ = nullptr;
  HANDLE handle_ = nullptr;
};

TEST_F(MonitorInterfaceTest, IdQueryTakesOnlyTheSlotsTheAnswerCovers) {
  CDMonitorInterface monitor(handle_);
  printer_->device.ids[0] = 0x70;
  printer_->device.ids[1] = 0x40;
  // CartridgeTypeFromId never returns these two _C types, so finding one afterwards proves that
  // the slot was not written.
  INKCART_TYPE types[2] = {INKCART_TYPE_COLOR_C, INKCART_TYPE_BLACK_C};
  printer_->device.idAnswerBytes = 1;
  ASSERT_TRUE(monitor.GetInkCarts(types));
  EXPECT_EQ(types[0], INKCART_TYPE_PHOTO);
  EXPECT_EQ(types[1], INKCART_TYPE_BLACK_C);
  printer_->device.idAnswerBytes = 2;
  ASSERT_TRUE(monitor.GetInkCarts(types));
  EXPECT_EQ(types[1], INKCART_TYPE_BLACK_B);
}

TEST_F(MonitorInterfaceTest, UpdatesStageTheirInputWithTheCount) {
  // The mapping is as large as the count word and the input, never below 256.
  struct Case {
    DWORD length;
    DWORD mappingSize;
  } cases[] = {{300, 304}, {10, 256}, {252, 256}, {253, 257}};
  for (const auto& c : cases) {
    std::vector<BYTE> input(c.length);
    // Multiplying by 7 gives 256 different bytes before the pattern repeats, so a shifted or cut
    // copy would show.
    for (DWORD i = 0; i < c.length; ++i) input[i] = static_cast<BYTE>(i * 7);
    CDMonitorInterface monitor(handle_);
    BYTE* staged = monitor.LockInputBuffer(c.length);
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(monitor.MappingSize(), c.mappingSize);
    DWORD count;
    // The count word lies in the four bytes before the returned pointer.
    std::memcpy(&count, staged - 4, 4);
    EXPECT_EQ(count, c.length);
    monitor.UnlockInputBuffer();
    EXPECT_EQ(monitor.MappingSize(), 0u);

    // The printer is shared by all cases, so the updates of the previous one are dropped before
    // counting.
    printer_->device.updates.clear();
    ASSERT_TRUE(monitor.WriteToPort(input.data(), c.length));
    ASSERT_EQ(printer_->device.updates.size(), 1u);
    EXPECT_EQ(printer_->device.updates[0].first, kCmdPassthrough);
    EXPECT_EQ(printer_->device.updates[0].second, input);
  }
}

TEST_F(MonitorInterfaceTest, UpdatesSendTheDeviceBlocks) {
  CDMonitorInterface monitor(handle_);
  INKCART_TYPE types[2] = {INKCART_TYPE_COLOR_C, INKCART_TYPE_BLACK_C};
  ASSERT_TRUE(monitor.SetInkCarts(types));
  // COLOR_C goes out as 0x50 and BLACK_C as 0x30, the ids of their plain types.
  EXPECT_EQ(printer_->device.ids[0], 0x50);
  EXPECT_EQ(printer_->device.ids[1], 0x30);

  _INKDOTUSAGE dots{1, 2, 3, 4, 5, 6, 0x11223344};
  ASSERT_TRUE(monitor.SetInkDotCounts(&dots));
  EXPECT_EQ(0, std::memcmp(printer_->device.dots, &dots, 28));
  _INKDOTUSAGE back{};
  ASSERT_TRUE(monitor.GetInkDotCounts(&back));
  // The last of the seven counters has four different bytes, so a match shows that the block came
  // back whole and in order.
  EXPECT_EQ(back.dwPhotoBlack, 0x11223344u);

  _ALIGNINFO align{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(monitor.SetAlignment(&align));
  _ALIGNINFO alignBack{};
  ASSERT_TRUE(monitor.GetAlignment(&alignBack));
  EXPECT_EQ(0, std::memcmp(&alignBack, &align, 10));
}

TEST_F(MonitorInterfaceTest, FailedAnswersKeepTheCallersValues) {
  CDMonitorInterface monitor(handle_);
  // The nines stand out from the zeros of the local block that GetInkDotCounts fills, so an
  // unwanted copy would be seen.
  _INKDOTUSAGE dots{9, 9, 9, 9, 9, 9, 9};
  printer_->device.failures[kCmdDotCountQuery] = ERROR_INVALID_PARAMETER;
  EXPECT_FALSE(monitor.GetInkDotCounts(&dots));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(dots.dwCyan, 9u);
  // A shorter answer than the block would leave counters nobody read.
  printer_->device.failures[kCmdDotCountQuery] = ERROR_SUCCESS;
  // With ERROR_SUCCESS as the answer, only the length check in QueryBlock can make this call fail.
  EXPECT_FALSE(monitor.GetInkDotCounts(&dots));
  EXPECT_EQ(dots.dwCyan, 9u);
}

TEST_F(MonitorInterfaceTest, ChangeQueryFailureDecidesWhetherThePortStaysBiDi) {
  struct Case {
    DWORD code;
    bool staysBiDi;
  } cases[] = {{ERROR_FILE_NOT_FOUND, true}, {ERROR_NOT_READY, true}, {ERROR_BUSY, true},
               {ERROR_INVALID_PARAMETER, false}, {ERROR_NOT_SUPPORTED, false}, {ERROR_ACCESS_DENIED, false}};
  for (const auto& c : cases) {
    // A new monitor for each case, because a flag cleared by one code would carry over to the
    // next.
    CDMonitorInterface monitor(handle_);
    printer_->device.failures[kCmdCartridgeChangeQuery] = c.code;
    // The ones show that the query clears the answer even when it fails.
    BYTE answer[4] = {1, 1, 1, 1};
    SetLastError(ERROR_OUTOFMEMORY);  // a stale code the query must not leave
    EXPECT_FALSE(monitor.QueryInkCartChange(answer));
    EXPECT_EQ(GetLastError(), c.code);
    EXPECT_EQ(answer[0], 0);
    EXPECT_EQ(!!monitor.IsPortBiDi(), c.staysBiDi) << c.code;
    // Once the port is not bi-directional nothing more is sent.
    spooler_.ResetCounts();
    INKCART_TYPE types[2] = {INKCART_TYPE_NONE, INKCART_TYPE_NONE};
    EXPECT_EQ(!!monitor.GetInkCarts(types), c.staysBiDi);
    _ALIGNINFO align{};
    EXPECT_EQ(!!monitor.SetAlignment(&align), c.staysBiDi);
    // The cartridge query and the alignment update cost one spooler call each; staging the input
    // costs none. With the flag off, both return before reaching the spooler.
    EXPECT_EQ(spooler_.calls, c.staysBiDi ? 2 : 0);
  }
  printer_->device.failures.clear();
  CDMonitorInterface monitor(handle_);
  BYTE answer[4];
  SetLastError(ERROR_OUTOFMEMORY);
  printer_->device.changeAnswersNothing = true;
  // The array was never initialized, so the zeros checked below must come from the clearing inside
  // the query.
  EXPECT_TRUE(monitor.QueryInkCartChange(answer));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(answer[0] | answer[1] | answer[2] | answer[3], 0);
}

// Holds the input mutex on a thread of its own until told to let go, or ends
// while holding it.
class MutexHolder {
 public:
  // Returns only after the thread has taken the mutex, so a test never races with it. With abandon
  // set, the thread has also ended by then.
  explicit MutexHolder(bool abandon) {
    thread_ = std::thread([this, abandon] {
      HANDLE mutex = CreateMutexA(nullptr, FALSE, InputMutexName());
      WaitForSingleObject(mutex, INFINITE);
      SetEvent(held_);
      if (!abandon) {
        WaitForSingleObject(release_, INFINITE);
        ReleaseMutex(mutex);
      }
      CloseHandle(mutex);
    });
    WaitForSingleObject(held_, INFINITE);
    if (abandon) thread_.join();
  }
  ~MutexHolder() {
    // The signal must come before the join, or the thread would wait for it forever and the join
    // with it.
    SetEvent(release_);
    if (thread_.joinable()) thread_.join();
    CloseHandle(held_);
    CloseHandle(release_);
  }

 private:
  // Both events are manual-reset and start unsignaled: once set they stay set, so it does not
  // matter whether the waiting side arrives first.
  HANDLE held_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread thread_;
};

TEST_F(MonitorInterfaceTest, HeldMutexFailsTheUpdateAfterTwoSecondsWithoutTouchingTheBuffer) {
  ManualClock clock;
  SetClock(&clock);
  // The holder needs a thread of its own: a Windows mutex lets its owner acquire it again, so
  // holding it on this thread would not block the update.
  MutexHolder holder(false);
  CDMonitorInterface monitor(handle_);
  _ALIGNINFO align{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  DWORD before = clock.NowMs();
  EXPECT_FALSE(monitor.SetAlignment(&align));
  // The manual clock has moved by exactly the 2000 ms of the timeout.
  EXPECT_EQ(clock.NowMs() - before, kInputMutexWaitMs);
  EXPECT_TRUE(printer_->device.commands.empty());
  // Opening by name finds nothing, which shows that the mapping is not created until the mutex is
  // held.
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, InputBufferName());
  EXPECT_EQ(mapping, nullptr);
  if (mapping) CloseHandle(mapping);
  EXPECT_EQ(printer_->device.alignment[0], 0);
}

TEST_F(MonitorInterfaceTest, AbandonedMutexCountsAsAcquired) {
  // Real time here: other test programs may stage updates under the same
  // mutex for a moment.
  MutexHolder holder(true);
  CDMonitorInterface monitor(handle_);
  _ALIGNINFO align{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_TRUE(monitor.SetAlignment(&align));
  EXPECT_EQ(printer_->device.alignment[9], 10);
  // The mutex was released again after the update.
  align.bColorKcmBidi = 11;
  EXPECT_TRUE(monitor.SetAlignment(&align));
  EXPECT_EQ(printer_->device.alignment[9], 11);
}

TEST_F(MonitorInterfaceTest, InputTooLargeForTheCountWordIsRefused) {
  CDMonitorInterface monitor(handle_);
  BYTE byte = 0;
  // The limit is MAXDWORD - 4. With MAXDWORD - 2, adding the count word would wrap around to 1 and
  // ask for a tiny mapping. The refusal comes before the copy, so the single byte is never read
  // past.
  EXPECT_FALSE(monitor.WriteToPort(&byte, MAXDWORD - 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(printer_->device.commands.empty());
}

TEST_F(MonitorInterfaceTest, CarrierMovesAreRawJobs) {
  CDMonitorInterface monitor(handle_);
  ASSERT_TRUE(monitor.InstallInkCartridge());
  ASSERT_TRUE(monitor.SendCartridgeHome());
  ASSERT_EQ(printer_->jobs.size(), 2u);
  const std::vector<BYTE> toChange = {0x1B, 0x2A, 0x05, 0x00};
  const std::vector<BYTE> home = {0x1B, 0x2A, 0x05, 0x01, 0x1B, 0x2A, 0x82, 0, 0, 0, 0, 0xAC};
  EXPECT_EQ(printer_->jobs[0].data, toChange);
  EXPECT_EQ(printer_->jobs[1].data, home);
  for (const auto& job : printer_->jobs) {
    EXPECT_EQ(job.document, "Install Cartridge");
    EXPECT_EQ(job.dataType, "RAW");
    // Level 1 belongs to the branch for systems other than Windows 9x.
    EXPECT_EQ(job.level, 1u);
    EXPECT_TRUE(job.ended);
  }
  // Carrier moves go out even when the port is not bi-directional.
  printer_->device.failures[kCmdCartridgeChangeQuery] = ERROR_INVALID_PARAMETER;
  BYTE answer[4];
  // Called only for its side effect: ERROR_INVALID_PARAMETER is not one of the codes that leave
  // the flag on.
  monitor.QueryInkCartChange(answer);
  ASSERT_FALSE(monitor.IsPortBiDi());
  EXPECT_TRUE(monitor.InstallInkCartridge());
  // A short write is a failure, and the job is still ended.
  printer_->writeLimit = 2;
  // The home sequence has 12 bytes, so a limit of 2 leaves the written count short of the length.
  EXPECT_FALSE(monitor.SendCartridgeHome());
  EXPECT_TRUE(printer_->jobs.back().ended);
}

}  // namespace
