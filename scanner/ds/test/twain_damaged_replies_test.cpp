// Damaged replies of the scanner (cut short, running long, a wrong status
// header, a wrong count), one at each call of an open and of a scan, from a
// seed: the source ends the step with an error (a failed open or transfer
// with its condition code, a device message) or with a sound image, never
// faults or hangs, and the next round with good replies scans the chart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scanlib/dll32_api.h"
#include "common/seh_guard.h"
#include "common/testing/mutation.h"
#include "device/scanner/reply_damage.h"
#include "scanner/ds/test/careless_fixture.h"
#include "tools/twainscan/box_answerer.h"

namespace {

constexpr uint32_t kSeed = 0xD4A6ED01;

// A seed whose damage of the image size, at the scanner's `round`-th
// damaged reply, is a line of `more` bytes more than the window's.
uint32_t BrokenLineSeed(uint32_t from, DWORD round, DWORD more) {
  for (uint32_t seed = from;; ++seed) {
    DeviceImageSize size = {0, 0, 600, 100};
    DWORD result = 0;
    ScannerStatus status = {dll32::kStatusSize, 0, {}};
    simdevice::ReplyView view;
    view.call = static_cast<int>(dll32::kCmdGetImageSize);
    view.result = &result;
    view.status = &status;
    view.output = reinterpret_cast<BYTE*>(&size);
    view.outputSize = sizeof size;
    if (simdevice::DamageReply(seed + round, view) == "size/count/bytes+" + std::to_string(more)) return seed;
  }
}

class DamagedRepliesTest : public CarelessAppTest {
 protected:
  // The calls one good round makes (the scanner's log lines).
  size_t CallsOfAGoodScan() {
    scanner_.ClearScanLog();
    ScannedImage image;
    TW_IMAGELAYOUT layout = {};
    std::string error;
    EXPECT_TRUE(session_.ScanNative(100, kSmallFrame, &image, &layout, &error)) << error;
    return scanner_.ReadScanLog().size();
  }
};

// One damaged reply at each call of a scan (several seeds a call): the
// round ends with an image or an error that says why, and the next round
// in the same session scans the chart.
TEST_F(DamagedRepliesTest, EachCallOfAScanDamagedInTurn) {
  BoxAnswerer answerer("ok", false);
  const size_t calls = CallsOfAGoodScan();
  ASSERT_GT(calls, 5u);
  const size_t rounds = MutationCaseCount(4 * calls, 6);
  for (size_t i = 0; i < rounds; ++i) {
    const int skip = static_cast<int>(i % calls);
    scanner_.ClearScanLog();
    scanner_.AddFault(simdevice::DamagedReplies(kSeed + static_cast<uint32_t>(i), simdevice::kCallAny, skip));
    ScannedImage image;
    TW_IMAGELAYOUT layout = {};
    std::string error;
    DWORD fault = 0;
    bool scanned = false;
    ASSERT_TRUE(SehGuard([&] { scanned = session_.ScanNative(100, kSmallFrame, &image, &layout, &error); }, &fault))
        << "round " << i << ", exception 0x" << std::hex << fault;
    const std::string damage = ReplyDamageOf(scanner_);
    SCOPED_TRACE(::testing::Message() << "seed " << kSeed << " round " << i << ", call " << skip << ": " << damage);
    scanner_.ClearFaults();
    if (!scanned) {
      EXPECT_TRUE(DamagedScanEnding(error)) << error;
    }
    ASSERT_TRUE(session_.ScanNative(100, kSmallFrame, &image, &layout, &error)) << error;
    EXPECT_EQ(CheckChart(image, layout, 0), "match");
  }
}

// A CMYK image taken by memory transfers into strips with a guard page right
// behind them, while the image size the device reports is damaged: a line
// of bytes that is not whole pixels (one or two more) no longer makes the
// source write past the application's strip (it read the strip behind the
// first quarter of the space, which then ran past its end by a byte or two
// a line), and the next round scans.
TEST_F(DamagedRepliesTest, ImageSizesOfBrokenLinesStayInsideTheStrip) {
  BoxAnswerer answerer("ok", false);
  ASSERT_EQ(session_.SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(session_.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_CMYK), TWRC_SUCCESS);
  constexpr TW_UINT32 kStrip = 60000;
  int brokenLines = 0;
  const size_t rounds = MutationCaseCount(160, 8);
  for (size_t i = 0; i < rounds; ++i) {
    scanner_.ClearScanLog();
    // The first two rounds a line of one and two bytes more, the rest as
    // the seed falls.
    const uint32_t seed = i < 2 ? BrokenLineSeed(kSeed, static_cast<DWORD>(i), static_cast<DWORD>(i + 1))
                                : kSeed + 0x200 + static_cast<uint32_t>(i);
    scanner_.AddFault(simdevice::DamagedReplies(seed, dll32::kCmdGetImageSize));
    std::string error;
    ASSERT_TRUE(session_.EnableForImage(&error)) << error;
    TW_IMAGEINFO info = {};
    GuardedCopy strip(MutationBytes(kStrip, 0));
    DWORD fault = 0;
    ASSERT_TRUE(SehGuard(
        [&] {
          if (session_.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return;
          TW_UINT16 rc;
          do {
            TW_IMAGEMEMXFER xfer = {};
            xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, kStrip, strip.data()};
            rc = session_.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
          } while (rc == TWRC_SUCCESS);
        },
        &fault))
        << "round " << i << " (" << ReplyDamageOf(scanner_) << "), exception 0x" << std::hex << fault;
    const std::string damage = ReplyDamageOf(scanner_);
    brokenLines += damage.find("count/bytes+1") != std::string::npos || damage.find("count/bytes+2") != std::string::npos;
    session_.BackToOpen();
    scanner_.ClearFaults();
  }
  EXPECT_GT(brokenLines, 0) << "no round had a line of broken pixels";
  ASSERT_EQ(session_.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_SUCCESS);
  ExpectAGoodScan();
}

}  // namespace
