// Frames of a careless application, through the source manager to the
// installed source: negative, reversed, empty or narrower than a device
// unit, and seeded edges of every kind. A refused frame leaves the frame as
// it was; an accepted one lies on the bed; the session scans the chart
// afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "common/testing/mutation.h"
#include "scanner/ds/test/careless_fixture.h"
#include "tools/twainscan/twain_app.h"

namespace {

constexpr uint32_t kSeed = 0x5CA7F4A3;

std::vector<double> Edges(const TW_IMAGELAYOUT& l) {
  return {FromFix32(l.Frame.Left), FromFix32(l.Frame.Top), FromFix32(l.Frame.Right), FromFix32(l.Frame.Bottom)};
}

// Frames refused as they are: nothing of them is kept.
TEST_F(CarelessAppTest, NegativeReversedAndEmptyFramesAreRefusedAndLeaveTheFrame) {
  TW_IMAGELAYOUT before = {};
  ASSERT_TRUE(session_.Layout(&before));
  const struct {
    double left, top, right, bottom;
    TW_UINT16 rc;
  } rows[] = {
      {2, 1, 1, 3, TWRC_FAILURE},          // right before left
      {1, 3, 2, 1, TWRC_FAILURE},          // bottom above top
      {1, 1, 1, 2, TWRC_FAILURE},          // no width
      {1, 1, 2, 1, TWRC_FAILURE},          // no height
      {-3, -2, -1, -1, TWRC_FAILURE},      // all left of and above the bed
      {-32768, 0, -32767, 1, TWRC_FAILURE},
      {0, 0, 0, 0, TWRC_FAILURE},
      {1, 1, 1 + 1 / 65536.0, 2, TWRC_FAILURE},  // closer than a device unit (kept as a frame of nothing)
      {9000, 9000, 9001, 9001, TWRC_FAILURE},  // beyond the bed: both edges end at its end
      {-1, -1, 1, 1, TWRC_CHECKSTATUS},    // taken from the bed's corner
      {1, 1, 32767, 32767, TWRC_CHECKSTATUS},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
    TW_IMAGELAYOUT layout = {};
    layout.Frame = TW_FRAME{ToFix32(r.left), ToFix32(r.top), ToFix32(r.right), ToFix32(r.bottom)};
    const TW_UINT16 rc = session_.Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    EXPECT_EQ(rc, r.rc);
    // (The next image request clears the code: it is asked at once.)
    const TW_UINT16 condition = session_.Condition();
    TW_IMAGELAYOUT after = {};
    ASSERT_TRUE(session_.Layout(&after));
    if (rc == TWRC_FAILURE) {
      EXPECT_EQ(condition, TWCC_BADVALUE);
      EXPECT_EQ(Edges(after), Edges(before));
    }
  }
  ExpectAGoodScan();
}

// Seeded frames of every kind of edge: a refused one leaves the frame, an
// accepted one lies on the bed with its far edges beyond its near ones.
TEST_F(CarelessAppTest, SeededFramesAreTakenOnTheBedOrRefused) {
  TW_IMAGELAYOUT bed = {};
  ASSERT_EQ(session_.Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, &bed), TWRC_SUCCESS);
  const double maxX = FromFix32(bed.Frame.Right), maxY = FromFix32(bed.Frame.Bottom);
  const TW_UINT32 kEdgeBits[] = {0, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x00010000u, 0xFFFF0000u, 0x8000FFFFu};
  std::mt19937 random(kSeed);
  const size_t count = MutationCaseCount(1000, 40);
  for (size_t i = 0; i < count; ++i) {
    TW_UINT32 bits[4];
    for (TW_UINT32& b : bits) {
      const uint32_t pick = random();
      b = pick % 3 == 0 ? kEdgeBits[(pick >> 8) % std::size(kEdgeBits)]
          : pick % 3 == 1 ? Fix32Item(static_cast<double>(random() % 2000) / 100.0 - 5.0)
                          : static_cast<TW_UINT32>(random());
    }
    SCOPED_TRACE(::testing::Message() << "seed " << kSeed << " case " << i << std::hex << ": " << bits[0] << " "
                                      << bits[1] << " " << bits[2] << " " << bits[3]);
    TW_IMAGELAYOUT before = {}, after = {}, layout = {};
    ASSERT_TRUE(session_.Layout(&before));
    std::memcpy(&layout.Frame, bits, sizeof bits);
    const TW_UINT16 rc = session_.Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    const TW_UINT16 condition = session_.Condition();
    ASSERT_TRUE(session_.Layout(&after));
    const std::vector<double> e = Edges(after);
    if (rc == TWRC_FAILURE) {
      EXPECT_EQ(condition, TWCC_BADVALUE);
      EXPECT_EQ(e, Edges(before));
      continue;
    }
    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS) << rc;
    EXPECT_TRUE(e[0] >= 0 && e[1] >= 0 && e[0] < e[2] && e[1] < e[3]);
    EXPECT_TRUE(e[2] <= maxX + 1e-3 && e[3] <= maxY + 1e-3);
  }
  ExpectAGoodScan();
}

}  // namespace
