// The scan data reader's sample formats against the test chart: samples of
// more than 8 bits through every depth of the device's lookup table, the
// packed 12-bit colour and 16-grey lines of odd widths, the automatic
// adjustment, and every orientation of the "L".
#include "scanner/core/test/acquire_fixture.h"

#include <cstdint>

namespace {

using namespace acquiretest;

// `bits` bits at bit `at` of a packed row, the first in a byte's high bits.
uint32_t PixelBits(const BYTE* row, size_t at, int bits) {
  uint32_t value = 0;
  for (size_t i = at; i < at + bits; ++i) value = value << 1 | ((row[i / 8] >> (7 - i % 8)) & 1);
  return value;
}

// Every strip through buffers of `lines` device lines (guard bytes behind
// them stay untouched), each placed by its offsets (columns and rows, turned
// or not) into an image of the announced size, one value a pixel. Each tile
// starts on a whole byte of the image's packed rows.
TW_UINT16 ReadPlaced(LONG lines, std::vector<uint32_t>* image, TW_IMAGEINFO* info) {
  EXPECT_EQ(GetImageInfo(info), TWRC_SUCCESS);
  const LONG width = info->ImageWidth, bits = info->BitsPerPixel;
  const TW_UINT32 length = static_cast<TW_UINT32>(g_progress.deviceBytesPerLine * lines);
  std::vector<BYTE> buffer(length + 64, 0xA5);
  image->assign(static_cast<size_t>(width) * info->ImageLength, 0);
  TW_UINT16 rc;
  do {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, length, buffer.data()};
    rc = ReadScanData(&xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    EXPECT_EQ(xfer.XOffset * bits % 8, 0u) << "tile at column " << xfer.XOffset;
    EXPECT_GE(xfer.BytesPerRow, (xfer.Columns * bits + 7) / 8);
    EXPECT_LE(xfer.BytesWritten, length);
    if (xfer.XOffset + xfer.Columns > static_cast<TW_UINT32>(width) ||
        xfer.YOffset + xfer.Rows > static_cast<TW_UINT32>(info->ImageLength)) {
      ADD_FAILURE() << "tile outside the image at " << xfer.XOffset << "," << xfer.YOffset;
      return TWRC_FAILURE;
    }
    for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
      for (TW_UINT32 c = 0; c < xfer.Columns; ++c) {
        (*image)[(xfer.YOffset + r) * width + xfer.XOffset + c] =
            PixelBits(buffer.data() + r * xfer.BytesPerRow, size_t{c} * bits, bits);
      }
    }
  } while (rc == TWRC_SUCCESS);
  EXPECT_EQ(std::count(buffer.begin() + length, buffer.end(), 0xA5), 64) << "written past the buffer";
  return rc;
}

// Gamma 100 on every channel: the chart comes through unchanged.
void NeutralGammas() {
  for (LONG& gamma : CurrentJob()->settings.UG.v) gamma = 100;
}

chart::Rgb ChartFrom(LONG left, LONG top, LONG x, LONG y) {
  return chart::At(chart::SamplePosition(left, x, 1200, 100), chart::SamplePosition(top, y, 1200, 100), 0);
}

// A grey or colour scan with and without more bits, through a table of 8,
// 10 and 12 index bits: the table reaches the device as built, and the
// samples are the chart's (8 bits) or four times the chart's in 16-bit
// words (10 bits), so a table that only fills the low byte of its wider
// entries shows as a dark image.
TEST_F(AcquireTest, SamplesOfEveryDepthThroughEveryTable) {
  g_session.HostAppCode = 1;  // the application that takes more bits
  const RECT frame{0, 1800, 10199, 2699};  // the grey wedge and the colour ramps
  for (LONG mode : {2083L, 2081L}) {
    for (int indexBits : {8, 10, 12}) {
      for (bool more : {false, true}) {
        SCOPED_TRACE(std::to_string(mode) + " index bits " + std::to_string(indexBits) + (more ? " more bits" : ""));
        SetJob(mode, frame);
        NeutralGammas();
        CurrentJob()->settings.UMBit = more;
        g_store.info.caps.byte44 = static_cast<BYTE>(indexBits == 12 ? 4 : indexBits == 10 ? 2 : 0);
        ASSERT_EQ(GetAttrInt(ATTR_MORE_BITS), more ? 1 : 0);
        std::vector<BYTE> image;
        TW_IMAGEINFO info{};
        ASSERT_EQ(ReadAll(13, &image, &info), TWRC_XFERDONE);
        const int samples = mode == 2081 ? 3 : 1, sampleBytes = more ? 2 : 1;
        EXPECT_EQ(info.BitsPerPixel, samples * sampleBytes * 8);
        EXPECT_EQ(info.BitsPerSample[0], sampleBytes * 8);
        EXPECT_EQ(info.PixelType, mode == 2081 ? TWPT_RGB : TWPT_GRAY);
        const std::string lut = " lut=" + std::to_string(samples) + "/0/" + std::to_string(indexBits) + "/" +
                                std::to_string(more ? 10 : 8) + " ";
        EXPECT_NE(LastCall("33").line.find(lut), std::string::npos) << LastCall("33").line;
        int wrong = 0;
        for (LONG y = 0; y < info.ImageLength; y += 5) {
          for (LONG x = 0; x < info.ImageWidth; x += 7) {
            const chart::Rgb c = ChartFrom(frame.left, frame.top, x, y);
            const int want[3] = {mode == 2081 ? c.r : chart::Grey(c, 0), c.g, c.b};
            for (int s = 0; s < samples; ++s) {
              const BYTE* p = &image[((y * info.ImageWidth + x) * samples + s) * sampleBytes];
              const int got = more ? p[0] | p[1] << 8 : p[0];
              if (got != want[s] * (more ? 4 : 1) && wrong++ == 0) {
                ADD_FAILURE() << "pixel " << x << "," << y << " sample " << s << ": " << got << ", chart " << want[s];
              }
            }
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
  g_store.info.caps.byte44 = 0;
}

// 12-bit colour (two pixels in three bytes) and 16 greys (two pixels a
// byte) over lines of 101 pixels: rows of whole bytes, the last odd colour
// pixel kept whole, each nibble the chart's top four bits.
TEST_F(AcquireTest, PackedLinesOfOddWidthsCarryTheChart) {
  const RECT frame{4000, 2400, 5211, 3599};  // the colour ramps, 101 x 100 at 100 dpi
  SetJob(2096, frame);
  NeutralGammas();
  std::vector<BYTE> image;
  TW_IMAGEINFO info{};
  ASSERT_EQ(ReadAll(9, &image, &info), TWRC_XFERDONE);
  ASSERT_EQ(info.ImageWidth, 101);
  const LONG colourRow = (101 * 12 + 7) / 8;
  ASSERT_EQ(image.size(), static_cast<size_t>(colourRow) * info.ImageLength);
  int wrong = 0;
  for (LONG y = 0; y < info.ImageLength; ++y) {
    for (LONG x = 0; x < info.ImageWidth; ++x) {
      const BYTE* p = &image[y * colourRow + x / 2 * 3];
      const int got[3] = {x % 2 ? p[1] & 15 : p[0] >> 4, x % 2 ? p[2] >> 4 : p[0] & 15, x % 2 ? p[2] & 15 : p[1] >> 4};
      const chart::Rgb c = ChartFrom(frame.left, frame.top, x, y);
      if ((got[0] != c.r >> 4 || got[1] != c.g >> 4 || got[2] != c.b >> 4) && wrong++ == 0) {
        ADD_FAILURE() << "12-bit pixel " << x << "," << y << ": " << got[0] << "/" << got[1] << "/" << got[2];
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  // 16 greys: the device's 101 bytes a line give 100 pixels.
  SetJob(2095, frame);
  NeutralGammas();
  ASSERT_EQ(ReadAll(9, &image, &info), TWRC_XFERDONE);
  ASSERT_EQ(info.ImageWidth, 100);
  for (LONG y = 0; y < info.ImageLength; ++y) {
    for (LONG x = 0; x < info.ImageWidth; ++x) {
      const BYTE b = image[y * 50 + x / 2];
      const int got = x % 2 ? b & 15 : b >> 4;
      const int want = chart::Grey(ChartFrom(frame.left, frame.top, x, y), 0) >> 4;
      if (got != want && wrong++ == 0) ADD_FAILURE() << "grey pixel " << x << "," << y << ": " << got << ", " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The automatic adjustment boosts the saturation of colour strips (red
// first): a checkerboard cell of (200, 60, 60) comes out (217, 43, 43); grey
// keeps its values.
TEST_F(AcquireTest, AutomaticAdjustmentSaturatesColourStrips) {
  const RECT cell{0, 3600, 599, 4199};  // one even checkerboard cell
  std::vector<BYTE> image;
  TW_IMAGEINFO info{};
  SetJob(2081, cell);
  NeutralGammas();
  CurrentJob()->settings.UAAdj = 1;
  ASSERT_EQ(ReadAll(7, &image, &info), TWRC_XFERDONE);
  for (size_t i = 0; i < image.size(); i += 3) {
    ASSERT_EQ(std::vector<int>({image[i], image[i + 1], image[i + 2]}), std::vector<int>({217, 43, 43})) << i / 3;
  }
  SetJob(2083, cell);
  NeutralGammas();
  CurrentJob()->settings.UAAdj = 1;
  ASSERT_EQ(ReadAll(7, &image, &info), TWRC_XFERDONE);
  const int grey = chart::Grey(chart::kCheckerEven, 0);
  for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i], grey) << i;
}

// Where pixel (x, y) of an image turned by `code` comes from in the upright
// image of w x h pixels.
std::pair<LONG, LONG> UprightSource(LONG code, LONG x, LONG y, LONG w, LONG h) {
  switch (code) {
    case 1: return {y, h - 1 - x};          // a quarter turn clockwise
    case 2: return {w - 1 - x, h - 1 - y};  // a half turn
    case 3: return {w - 1 - y, x};          // a quarter turn counter-clockwise
    case 4: return {w - 1 - x, y};          // mirrored
    case 5: return {x, h - 1 - y};          // flipped
    case 6: return {w - 1 - y, h - 1 - x};  // clockwise, then flipped
    case 7: return {y, x};                  // clockwise, then mirrored
    default: return {x, y};
  }
}

// Each orientation turns the whole image, not each strip on its own: the
// "L" (odd sizes, so turned rows of 12-bit colour and 16 greys end in half a
// byte pair or half a byte) read in strips of 37 device lines and placed by
// their offsets is the upright image turned, pixel for pixel. Packed pixels
// are turned whole, not as the bytes that hold them.
TEST_F(AcquireTest, EveryOrientationTurnsTheWholeImage) {
  const RECT frame{300, 4000, 3311, 6923};  // the "L", 251 x 243 at 100 dpi
  for (LONG mode : {2081L, 2096L, 2095L}) {
    SCOPED_TRACE(mode);
    SetJob(mode, frame);
    g_store.rotationStep = 0;
    g_store.flipHorizontal = g_store.flipVertical = FALSE;
    std::vector<uint32_t> upright;
    TW_IMAGEINFO info{};
    ASSERT_EQ(ReadPlaced(37, &upright, &info), TWRC_XFERDONE);
    const LONG w = info.ImageWidth, h = info.ImageLength;
    ASSERT_NE(*std::min_element(upright.begin(), upright.end()), *std::max_element(upright.begin(), upright.end()));
    ASSERT_EQ(h % 2, 1);
    ASSERT_EQ(w % 2, mode == 2095 ? 0 : 1);  // 16 greys: the device's odd line gives an even width
    for (LONG code = 1; code <= 7; ++code) {
      SCOPED_TRACE(code);
      // The turn and flips of the scanner window that give this code.
      bool found = false;
      for (int step = 0; step < 4 && !found; ++step) {
        for (int flips = 0; flips < 4 && !found; ++flips) {
          g_store.rotationStep = step;
          g_store.flipHorizontal = flips & 2;
          g_store.flipVertical = flips & 1;
          found = GetAttrInt(ATTR_ORIENTATION) == code;
        }
      }
      ASSERT_TRUE(found);
      std::vector<uint32_t> turned;
      ASSERT_EQ(ReadPlaced(37, &turned, &info), TWRC_XFERDONE);
      const bool exchanged = code == 1 || code == 3 || code == 6 || code == 7;
      ASSERT_EQ(info.ImageWidth, exchanged ? h : w);
      ASSERT_EQ(info.ImageLength, exchanged ? w : h);
      int wrong = 0;
      for (LONG y = 0; y < info.ImageLength; ++y) {
        for (LONG x = 0; x < info.ImageWidth; ++x) {
          const auto [sx, sy] = UprightSource(code, x, y, w, h);
          if (turned[y * info.ImageWidth + x] != upright[sy * w + sx] && wrong++ == 0) {
            ADD_FAILURE() << "first wrong pixel " << x << "," << y << " (upright " << sx << "," << sy << ")";
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  g_store.rotationStep = 0;
  g_store.flipHorizontal = g_store.flipVertical = FALSE;
}

}  // namespace
