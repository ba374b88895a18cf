// Damaged replies of the scanner at each call of the source's open, one at
// a time from a seed: the open fails with its reason, or the source opens
// and a scan on what it was told ends without a fault; the next open, with
// good replies, scans the chart.
#include <gtest/gtest.h>

#include <string>

#include "common/seh_guard.h"
#include "common/testing/mutation.h"
#include "scanner/ds/test/careless_fixture.h"
#include "tools/twainscan/box_answerer.h"

namespace {

constexpr uint32_t kSeed = 0xD4A6ED01;

// One damaged reply at each call of the source's open: the open fails with
// its reason, or the source opens and a scan on what it was told ends
// without a fault; the next open, with good replies, scans the chart.
TEST_F(CarelessAppTest, EachCallOfTheOpenDamagedInTurn) {
  BoxAnswerer answerer("ok", false);
  session_.Close();
  scanner_.ClearScanLog();
  std::string error;
  ASSERT_TRUE(session_.Open(&error)) << error;
  const size_t calls = scanner_.ReadScanLog().size();
  ASSERT_GT(calls, 3u);
  const size_t rounds = MutationCaseCount(4 * calls, 2);
  for (size_t i = 0; i < rounds; ++i) {
    const int skip = static_cast<int>(i % calls);
    session_.Close();
    scanner_.ClearScanLog();
    scanner_.AddFault(simdevice::DamagedReplies(kSeed + 0x100 + static_cast<uint32_t>(i), simdevice::kCallAny, skip));
    DWORD fault = 0;
    bool opened = false;
    ASSERT_TRUE(SehGuard([&] { opened = session_.Open(&error); }, &fault))
        << "round " << i << ", exception 0x" << std::hex << fault;
    SCOPED_TRACE(::testing::Message() << "seed " << kSeed << " round " << i << ", call " << skip << ": "
                                      << ReplyDamageOf(scanner_));
    scanner_.ClearFaults();
    ScannedImage image;
    TW_IMAGELAYOUT layout = {};
    if (opened) {
      ASSERT_TRUE(SehGuard([&] { session_.ScanNative(100, kSmallFrame, &image, &layout, &error); }, &fault))
          << "exception 0x" << std::hex << fault;
    }
    ASSERT_TRUE(session_.Open(&error)) << error;
    ASSERT_TRUE(session_.ScanNative(100, kSmallFrame, &image, &layout, &error)) << error;
    EXPECT_EQ(CheckChart(image, layout, 0), "match");
  }
}

}  // namespace
