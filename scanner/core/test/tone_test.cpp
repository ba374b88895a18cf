// Tone tables, their application to scan lines, the strip transforms, the
// pixel conversions, the spline and the enhancement arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scanner/core/curve.h"
#include "scanner/core/enhance.h"
#include "scanner/core/test/store_test_support.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"

namespace {

// Adds the tone buffers to the fresh store of the base fixture, so every test starts with
// allocated tables and the default RGB job. Index 0 of a table set is the master curve; 1, 2 and 3
// are red, green and blue.
class ToneTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(UI_AllocToneBuffers());
  }
  // Reverse order of SetUp: the buffers are freed while the attribute store that hands out their
  // handles still exists, because the base TearDown resets it.
  void TearDown() override {
    UI_FreeToneBuffers();
    StoreTest::TearDown();
  }
  // Copies the 256 entries out while the handle is locked, so the caller's vector stays valid
  // after the unlock and across the next build.
  static std::vector<WORD> Table(int c, int id = ATTR_TONE_TABLES) {
    ToneTableSet set;
    GetAttribute(id, &set);
    auto* e = static_cast<WORD*>(GlobalLock(set.table[c]));
    std::vector<WORD> out(e, e + 256);
    GlobalUnlock(set.table[c]);
    return out;
  }
  // Fills a table with the identity moved up by offset, wrapping at 256: with offset 1, entry 10
  // holds 11 and entry 255 holds 0. The attribute yields memory handles, so writing through the
  // lock changes the shared table and nothing has to be stored back.
  static void SetTable(int c, int offset) {
    ToneTableSet set;
    GetAttribute(ATTR_TONE_TABLES, &set);
    auto* e = static_cast<WORD*>(GlobalLock(set.table[c]));
    for (int i = 0; i < 256; ++i) e[i] = static_cast<WORD>((i + offset) & 0xFF);
    GlobalUnlock(set.table[c]);
  }
};

// The flags depend on the scan mode, on the argument and on the invert setting. Mode 2083 has
// 0x481, which is the RGB value 0x781 without the bits 0x300. In mode 2084 the argument alone
// decides between 0x40000 and 0, and inverting adds 0x4.
TEST_F(ToneTest, FlagsByMode) {
  EXPECT_EQ(GetToneFlags(FALSE), 0x781u);  // RGB: colour bits, levels, curves, range
  SetAttrInt(ATTR_SCAN_MODE, 2083);
  EXPECT_EQ(GetToneFlags(TRUE), 0x481u);
  SetAttrInt(ATTR_SCAN_MODE, 2084);
  EXPECT_EQ(GetToneFlags(TRUE), 0x40000u);
  EXPECT_EQ(GetToneFlags(FALSE), 0u);
  SetAttrInt(ATTR_INVERT, 1);
  EXPECT_EQ(GetToneFlags(FALSE), 0x4u);
}

// Each build starts from the identity and not from the tables of the build before. That is why the
// curves build, coming right after the inverted one, must read i at entry i again.
TEST_F(ToneTest, TablesFromEachStep) {
  ASSERT_EQ(BuildToneTables(256, kToneInvert, FALSE), 1);
  EXPECT_EQ(Table(0)[0], 255);
  EXPECT_EQ(Table(3)[255], 0);

  // Two-knot curves contribute nothing.
  ASSERT_EQ(BuildToneTables(256, kToneCurves, FALSE), 1);
  for (int i = 0; i < 256; i += 51) EXPECT_EQ(Table(2)[i], i);

  // The output range squeezes the table instead of clipping it at the ends: input 0 becomes 16 and
  // input 255 becomes 235.
  Quad low = {{16, 16, 16, 16}}, high = {{235, 235, 235, 235}};
  SetAttribute(ATTR_RANGE_MIN, &low);
  SetAttribute(ATTR_RANGE_MAX, &high);
  ASSERT_EQ(BuildToneTables(256, kToneOutputRange, FALSE), 1);
  EXPECT_EQ(Table(0)[0], 16);
  EXPECT_EQ(Table(0)[255], 235);

  // Grey levels: master highlight 200, shadow 50, gamma 1.0.
  SetAttrInt(ATTR_SCAN_MODE, 2083);
  ScanJob* job = Job();
  // Entries at or below the shadow become 0 and those at or above the highlight 255. Between them
  // 125 gives (125 - 50) / (200 - 50) x 255 + 0.5 = 128. Gamma is held in hundredths, so 100 means
  // 1.0.
  job->settings.UH.v[0] = 200;
  job->settings.US.v[0] = 50;
  job->settings.UG.v[0] = 100;
  ASSERT_EQ(BuildToneTables(256, kToneLevels, TRUE), 1);
  EXPECT_EQ(Table(0)[50], 0);
  EXPECT_EQ(Table(0)[125], 128);
  EXPECT_EQ(Table(0)[200], 255);
  EXPECT_EQ(Table(1)[125], 128);  // red follows the master in a grey mode
  // Levels left to the device: the master keeps the identity.
  ASSERT_EQ(BuildToneTables(256, kToneLevels, FALSE), 1);
  EXPECT_EQ(Table(0)[125], 125);
}

// The shift is the level minus 128. Level 128 moves nothing; level 255 adds 127, so 100 becomes
// 227, while 200 would reach 327 and is held at 255.
TEST_F(ToneTest, BrightnessShift) {
  SetAttrInt(ATTR_SCAN_MODE, 2084);
  Job()->settings.UBrt = 0;  // level 128
  ASSERT_EQ(BuildToneTables(256, kToneBrightness, FALSE), 1);
  EXPECT_EQ(Table(0)[100], 100);
  Job()->settings.UBrt = 100;  // level 255
  ASSERT_EQ(BuildToneTables(256, kToneBrightness, FALSE), 1);
  EXPECT_EQ(Table(0)[100], 227);
  EXPECT_EQ(Table(0)[200], 255);
  UI_DeferToneRefresh(0);
}

// k refers to the job's own settings, so the knots set here also feed the BuildToneTables call at
// the end. Knot 0 keeps its default, which the check of table[0] relies on.
TEST_F(ToneTest, CurveThroughKnots) {
  CurveKnots& k = Job()->settings.curves;
  k.count[0] = 3;
  k.x[0][1] = 128;
  k.y[0][1] = 200;
  k.x[0][2] = 255;
  k.y[0][2] = 255;
  std::vector<WORD> table(256);
  EXPECT_EQ(Curve_Evaluate(table.data(), k, 0, TRUE), 1);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[128], 200);
  // A straight line from (0, 0) to (128, 200) would pass through exactly 100 at 64, so anything
  // above it shows that a spline was used.
  EXPECT_GT(table[64], 100);  // bent up between the knots
  EXPECT_EQ(table[255], 255);
  std::vector<WORD> coarse(256);
  EXPECT_EQ(Curve_Evaluate(coarse.data(), k, 0, FALSE), 1);
  // With FALSE the curve is worked out once for each group of four entries and repeated: 64 to 67
  // share a value, and the last group, from 252, already holds the end value 255.
  EXPECT_EQ(coarse[65], coarse[64]);  // four entries a value
  EXPECT_EQ(coarse[252], 255);
  // The return value tells the cases apart: 1 for a real curve, 0 when there are only two knots.
  // The table is filled in both cases, so the caller can use it without checking.
  EXPECT_EQ(Curve_Evaluate(table.data(), k, 1, TRUE), 0);  // two knots: identity
  EXPECT_EQ(table[77], 77);

  ASSERT_EQ(BuildToneTables(256, kToneCurves, FALSE), 1);
  EXPECT_EQ(Table(0)[128], 200);
  EXPECT_EQ(Table(1)[128], 200);  // the colours pass the master curve too
}

// Each table adds a different amount, so the output shows which one a byte went through: +1
// master, +2 red, +3 green, +4 blue. Code 2 sends all bytes through the master, and code 6 cycles
// through the colours, from blue to red when reversed. Code 5 uses the one table its channel bits
// pick: 0x40 green, 0x20 blue. Code 0 leaves the data alone.
TEST_F(ToneTest, ApplyToLinesByPixelCode) {
  SetTable(0, 1);
  SetTable(1, 2);
  SetTable(2, 3);
  SetTable(3, 4);
  struct Case {
    int code;
    BYTE channel;
    BOOL reversed;
    std::vector<BYTE> out;
  } cases[] = {
      {2, 0, FALSE, {11, 21, 31, 41, 51, 61}},
      {6, 0, FALSE, {12, 23, 34, 42, 53, 64}},
      {6, 0, TRUE, {14, 23, 32, 44, 53, 62}},
      {5, 0x40, FALSE, {13, 23, 33, 43, 53, 63}},
      {5, 0x20, FALSE, {14, 24, 34, 44, 54, 64}},
      {0, 0, FALSE, {10, 20, 30, 40, 50, 60}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> data = {10, 20, 30, 40, 50, 60};
    ApplyToneToLines(data.data(), 6, 1, c.code, c.channel, c.reversed);
    EXPECT_EQ(data, c.out) << c.code << " " << int(c.channel) << " " << c.reversed;
  }
}

// The seven orientation transforms of a 3 x 2 grey strip.
TEST_F(ToneTest, StripTransforms) {
  SetAttrInt(ATTR_SCAN_MODE, 2083);
  const std::vector<BYTE> strip = {1, 2, 3, 4, 5, 6};
  // The source rows are 1 2 3 and 4 5 6. Codes 1, 2 and 3 turn them clockwise by 90, 180 and 270
  // degrees, 4 mirrors left to right, 5 top to bottom, and 6 and 7 flip about the two diagonals.
  // Codes 1, 3, 6 and 7 swap the sides, so their results read as three rows of two: code 1 gives 4
  // 1, 5 2, 6 3.
  const std::vector<BYTE> expected[8] = {
      {1, 2, 3, 4, 5, 6}, {4, 1, 5, 2, 6, 3}, {6, 5, 4, 3, 2, 1}, {3, 6, 2, 5, 1, 4},
      {3, 2, 1, 6, 5, 4}, {4, 5, 6, 1, 2, 3}, {6, 3, 5, 2, 4, 1}, {1, 4, 2, 5, 3, 6},
  };
  for (int code = 0; code < 8; ++code) {
    std::vector<BYTE> data = strip;
    EXPECT_EQ(TransformStrip(code, data.data(), 3, 2, 2), 1);
    EXPECT_EQ(data, expected[code]) << code;
  }
  // One bit a pixel: bytes reversed and their bits reversed.
  std::vector<BYTE> bits = {0x80, 0x03};
  // Swapping the bytes gives 0x03 0x80; reversing the bits in each then gives 0xC0 0x01.
  MirrorLines(bits.data(), 2, 1, 0);
  EXPECT_EQ(bits, (std::vector<BYTE>{0xC0, 0x01}));
  // RGB: whole pixels move.
  std::vector<BYTE> rgb = {1, 2, 3, 4, 5, 6};
  SetAttrInt(ATTR_SCAN_MODE, 2081);
  MirrorLines(rgb.data(), 6, 1, 6);
  EXPECT_EQ(rgb, (std::vector<BYTE>{4, 5, 6, 1, 2, 3}));
  std::vector<BYTE> inverted = {0, 255, 15};
  InvertBytes(inverted.data(), 3, 1);
  EXPECT_EQ(inverted, (std::vector<BYTE>{255, 0, 240}));
}

TEST(PixelConversions, TenBitsDiffuseToEight) {
  const int w = 64, h = 64;
  std::vector<WORD> in(w * h, 513);
  std::vector<BYTE> out(w * h);
  // The error row has two entries more than the image is wide, which leaves room for the
  // neighbours of the first and last pixel. It starts at zero, so no error enters from outside the
  // image.
  std::vector<LONG> errors(w + 2, 0);
  ConvertGray16To8(out.data(), w, h, in.data(), errors.data());
  double sum = 0;
  for (BYTE v : out) {
    ASSERT_TRUE(v == 128 || v == 129) << int(v);
    sum += v;
  }
  // 513 / 4 = 128.25; the divisions by 8 truncate, so a little is lost.
  EXPECT_NEAR(sum / out.size(), 128.25, 0.15);
  std::vector<WORD> rgb = {1023, 0, 400};
  std::vector<BYTE> rgbOut(3);
  std::vector<LONG> e0(3, 0), e1(3, 0), e2(3, 0);
  LONG* errs[3] = {e0.data(), e1.data(), e2.data()};
  // Each channel has an error row of its own. With a single pixel no error arrives from a
  // neighbour, so the results are plain quarters: 1023 / 4 is cut to 255 and 400 / 4 is 100.
  Convert48To24(rgbOut.data(), 1, 1, rgb.data(), errs);
  EXPECT_EQ(rgbOut, (std::vector<BYTE>{255, 0, 100}));
}

TEST(PixelConversions, Palette332AndPacking) {
  const int w = 64, h = 64;
  std::vector<BYTE> in(w * h * 3);
  for (int p = 0; p < w * h; ++p) {
    in[3 * p] = 100;
    in[3 * p + 1] = 150;
    in[3 * p + 2] = 60;
  }
  std::vector<BYTE> out(w * h);
  std::vector<LONG> e0(w + 2, 0), e1(w + 2, 0), e2(w + 2, 0);
  LONG* errs[3] = {e0.data(), e1.data(), e2.data()};
  ConvertRgbToPalette332(out.data(), w, h, in.data(), errs);
  // The first pixel has received no error yet, so its index is just the top bits, three of red,
  // three of green and two of blue: 96 + 16 + 0 = 112.
  EXPECT_EQ(out[0], (100 >> 5) << 5 | (150 >> 5) << 2 | 60 >> 6);
  double sums[3] = {};
  for (BYTE i : out) {
    BYTE r, g, b;
    Palette332Entry(i, &r, &g, &b);
    sums[0] += r;
    sums[1] += g;
    sums[2] += b;
  }
  // The diffused errors keep the image's mean colour.
  EXPECT_NEAR(sums[0] / (w * h), 100, 2);
  EXPECT_NEAR(sums[1] / (w * h), 150, 2);
  EXPECT_NEAR(sums[2] / (w * h), 60, 2);

  std::vector<BYTE> grey = {0x12, 0x34, 0x56}, packedGrey(2);
  // The high half of each byte is kept, two pixels to a byte with the first in the upper half. An
  // odd width leaves the last lower half zero, hence 0x50.
  PackGray4(packedGrey.data(), 3, 1, grey.data());
  EXPECT_EQ(packedGrey, (std::vector<BYTE>{0x13, 0x50}));
  std::vector<BYTE> twoPixels = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, packed(3);
  PackRgb444(packed.data(), 2, 1, twoPixels.data());
  EXPECT_EQ(packed, (std::vector<BYTE>{0xAB, 0xCD, 0xEF}));
}

// Hues wrap at 360 degrees: 420 counts as 60 and -100 as 260. The value climbs from low to high
// over the first 60 degrees, so 30 gives 255 x 30 / 60 = 127, and falls back between 180 and 240,
// so 210 gives 127 too.
TEST(Enhancement, HueSectorAndGamma) {
  EXPECT_EQ(HueSector(0, 255, 420), 255);
  EXPECT_EQ(HueSector(0, 255, 60), 255);
  EXPECT_EQ(HueSector(0, 255, 30), 127);
  EXPECT_EQ(HueSector(0, 255, 210), 127);
  EXPECT_EQ(HueSector(10, 255, -100), 10);
  std::vector<DWORD> atZero(256, 0);
  atZero[0] = 1000;
  const DWORD* one[1] = {atZero.data()};
  EXPECT_DOUBLE_EQ(EstimateAutoGamma(one, 1), 1.6);
  std::vector<DWORD> flat(256, 10);
  const DWORD* three[3] = {flat.data(), flat.data(), flat.data()};
  // Points 61, 122, 184: h = 1.032 and m = 1.064, so min(h, m) x 1.25.
  EXPECT_NEAR(EstimateAutoGamma(three, 3), std::log(61 / 255.0) / std::log(0.25) * 1.25, 1e-9);
}

TEST(Enhancement, StripFilter) {
  StripDescription d = {3, 1, 24, 3, 9, 1, 100};
  std::vector<BYTE> strip = {128, 128, 128, 200, 100, 100, 255, 0, 0};
  StripSwitches saturate = {0, 1};
  // Starts at a value the call must overwrite, so the 0 below proves that success is reported too.
  int error = -1;
  ASSERT_EQ(ApplySharpenAndHue(strip.data(), d, saturate, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(strip[0], 128);  // grey stays
  EXPECT_EQ(strip[2], 128);
  EXPECT_GT(strip[3], 200);  // redder, same hue: green and blue equal and lower
  EXPECT_LT(strip[4], 100);
  EXPECT_EQ(strip[4], strip[5]);
  EXPECT_GE(strip[6], 254);
  EXPECT_EQ(strip[7], 0);

  StripDescription twoLines = {3, 2, 8, 1, 3, 1, 100};
  std::vector<BYTE> grey = {0, 255, 0, 255, 0, 255};
  std::vector<BYTE> before = grey;
  StripSwitches sharpen = {1, 0};
  // With only two lines no pixel has neighbours both above and below, so the filter succeeds but
  // changes nothing.
  ASSERT_EQ(ApplySharpenAndHue(grey.data(), twoLines, sharpen, &error), 1);
  EXPECT_EQ(grey, before);

  StripDescription bad = {3, 3, 16, 2, 6, 1, 100};
  // The description claims 18 bytes while the buffer holds 6, so the depth must be refused before
  // any pixel is touched.
  EXPECT_EQ(ApplySharpenAndHue(grey.data(), bad, sharpen, &error), 0);
  EXPECT_EQ(error, kStripBadDepth);

  // A bright spot in a 3 x 3 grey field takes its neighbours' mean.
  StripDescription field = {3, 3, 8, 1, 3, 1, 100};
  std::vector<BYTE> spot = {100, 100, 100, 100, 250, 100, 100, 100, 100};
  ASSERT_EQ(ApplySharpenAndHue(spot.data(), field, sharpen, &error), 1);
  EXPECT_EQ(spot[4], 100);
}

}  // namespace
