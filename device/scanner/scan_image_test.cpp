// The test chart and the sample arithmetic, pinned to literal values, so the
// scanner tests that compare whole images against the chart compare against
// something that is itself right.
#include <gtest/gtest.h>

#include "device/scanner/scan_image.h"
#include "device/scanner/test_chart.h"

namespace simdevice {
namespace {

using chart::Rgb;

// Several points sit right at a region border, so a chart shifted by one unit fails: in row 600
// the black patch must still hold at x 9599 and the grey one begin at 9600. The last cases vary
// the page, which changes the grey of one area: 96 on page 3, 32 on page 9.
TEST(TestChart, RegionsHoldTheirColours) {
  struct Case {
    int x, y, page;
    Rgb colour;
  } cases[] = {
      {600, 600, 0, {255, 255, 255}},   {1800, 600, 0, {255, 255, 0}},  {3000, 0, 0, {0, 255, 255}},
      {4200, 1199, 0, {0, 255, 0}},     {5400, 600, 0, {255, 0, 255}},  {6600, 600, 0, {255, 0, 0}},
      {7800, 600, 0, {0, 0, 255}},      {9599, 600, 0, {0, 0, 0}},      {9600, 600, 0, {128, 128, 128}},
      {599, 1200, 0, {0, 0, 0}},        {600, 1800, 0, {16, 16, 16}},   {9599, 2399, 0, {240, 240, 240}},
      {9600, 1800, 0, {255, 255, 255}}, {0, 2400, 0, {0, 255, 0}},      {10199, 3599, 0, {255, 0, 255}},
      {5100, 3000, 0, {127, 128, 127}}, {0, 3600, 0, {200, 60, 60}},    {600, 3600, 0, {60, 60, 200}},
      {0, 4200, 0, {60, 60, 200}},      {600, 4200, 0, {0, 0, 0}},      {2999, 6599, 0, {0, 0, 0}},
      {1800, 5999, 0, {200, 60, 60}},   {3000, 6599, 0, {60, 60, 200}}, {6000, 4200, 0, {0, 0, 0}},
      {7199, 5399, 3, {96, 96, 96}},    {6500, 5000, 9, {32, 32, 32}},  {7200, 4200, 3, {60, 60, 200}},
  };
  for (const Case& c : cases) {
    Rgb got = chart::At(c.x, c.y, c.page);
    // The casts make the channels print as numbers; a byte-sized channel would go to the stream as
    // a character.
    EXPECT_EQ(got, c.colour) << c.x << "," << c.y << " page " << c.page << ": " << int(got.r) << "/" << int(got.g)
                             << "/" << int(got.b);
  }
}

TEST(TestChart, GreyLevelsAndDither) {
  EXPECT_EQ(chart::Grey({255, 255, 255}, 0), 255);
  EXPECT_EQ(chart::Grey({200, 60, 60}, 0), 102);  // (15400 + 9000 + 1740 + 128) >> 8
  // The second argument picks a single channel instead of the weighted sum: 0x80 red, 0x40 green,
  // 0x20 blue. Blue is 70 in the next two checks so that green and blue can't be confused.
  EXPECT_EQ(chart::Grey({200, 60, 60}, 0x80), 200);
  EXPECT_EQ(chart::Grey({200, 60, 70}, 0x40), 60);
  EXPECT_EQ(chart::Grey({200, 60, 70}, 0x20), 70);

  // Shadow maps to 0, highlight to 255, and values outside are clamped. For 125 in 50..200 the
  // result is 75 * 255 / 150 = 127.5, rounded up to 128. A highlight at or below the shadow leaves
  // the value as it is.
  struct Level {
    int v, highlight, shadow, out;
  } levels[] = {{100, 255, 0, 100}, {50, 200, 50, 0}, {200, 200, 50, 255}, {125, 200, 50, 128},
                {40, 200, 50, 0},   {250, 200, 50, 255}, {77, 50, 50, 77}, {77, 40, 50, 77}};
  for (const Level& l : levels) {
    EXPECT_EQ(chart::Levels(static_cast<uint8_t>(l.v), l.highlight, l.shadow), l.out)
        << l.v << " in " << l.shadow << ".." << l.highlight;
  }

  // Grey 128 lights the matrix entries 0..7 of each 4x4 cell: half the pixels.
  int white = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) white += chart::DitherWhite(128, i, j);
  }
  EXPECT_EQ(white, 8);
  EXPECT_TRUE(chart::DitherWhite(8, 0, 0));
  EXPECT_FALSE(chart::DitherWhite(7, 0, 0));
  EXPECT_FALSE(chart::DitherWhite(247, 0, 3));  // entry 15: 248
}

// Right and bottom are inclusive, so 0..1199 is 1200 units, or 300 samples at 300 dpi. Above 8
// bits a sample takes two bytes, which doubles 900 to 1800. One-bit lines round up to whole bytes:
// 100 pixels need 13. A window one unit high at 100 dpi yields no line.
TEST(ScanImageSize, SamplesLinesAndBytesFollowTheWindow) {
  struct Case {
    int code, bits, xres, yres, left, top, right, bottom, base;
    int pixels, lines;
    DWORD bytes;
  } cases[] = {
      {6, 8, 300, 300, 0, 0, 1199, 599, 1200, 300, 150, 900},
      {6, 10, 300, 300, 0, 0, 1199, 599, 1200, 300, 150, 1800},
      {2, 8, 150, 75, 100, 0, 1299, 1199, 1200, 150, 75, 150},
      {5, 12, 100, 100, 0, 0, 1199, 1199, 1200, 100, 100, 200},
      {0, 1, 100, 100, 0, 0, 1199, 0, 1200, 100, 0, 13},
      {1, 1, 72, 72, 0, 0, 1199, 1199, 1200, 72, 72, 9},
      {6, 8, 300, 300, 0, 0, 599, 599, 600, 300, 300, 900},  // a device of 600 units an inch
  };
  for (const Case& c : cases) {
    ScanImage image;
    image.pixelCode = c.code, image.bits = c.bits, image.xResolution = c.xres, image.yResolution = c.yres;
    image.left = c.left, image.top = c.top, image.right = c.right, image.bottom = c.bottom, image.base = c.base;
    EXPECT_EQ(image.PixelsPerLine(), c.pixels) << "code " << c.code << " at " << c.xres;
    EXPECT_EQ(image.Lines(), c.lines) << "code " << c.code << " at " << c.yres;
    EXPECT_EQ(image.BytesPerLine(), c.bytes) << "code " << c.code << " with " << c.bits << " bits";
  }
  // On a 600-unit device, sample i of a 300 dpi line lies 2 units further,
  // which the chart sees as 4 of its units.
  EXPECT_EQ(chart::SamplePosition(300, 5, 600, 300), (300 + 10) * 2);
}

TEST(ScanImageLookup, HeadersAreCheckedAndEntriesReadHighByteFirst) {
  // One field is out of range in each of the first four headers: length 9, two tables, channel 4,
  // 9 index bits. The last combines three tables with 16 entry bits.
  uint8_t bad[][8] = {{9, 0, 0, 0, 1, 0, 8, 8}, {8, 0, 0, 0, 2, 0, 8, 8}, {8, 0, 0, 0, 1, 4, 8, 8},
                      {8, 0, 0, 0, 1, 0, 9, 8}, {8, 0, 0, 0, 3, 0, 8, 16}};
  for (auto& header : bad) EXPECT_EQ(LookupTable::BlockSize(header), 0u) << int(header[0]) << int(header[4]);
  // Ten index bits make 1024 entries of two bytes, hence 2048 bytes after the header. Filling the
  // last entry also checks the end of the block; read low byte first it would be 0xFF03.
  uint8_t wide[8 + 2048] = {8, 0, 0, 0, 1, 2, 10, 10};
  wide[8 + 2 * 1023] = 0x03, wide[8 + 2 * 1023 + 1] = 0xFF;
  LookupTable table;
  ASSERT_EQ(LookupTable::BlockSize(wide), sizeof wide);
  ASSERT_TRUE(table.Parse(wide));
  EXPECT_EQ(table.entries[1023], 0x3FF);
  EXPECT_EQ(table.channel, 2);
}

}  // namespace
}  // namespace simdevice
