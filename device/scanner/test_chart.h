// The picture on the simulated scanner's glass and on each sheet in its
// feeder, and the arithmetic that turns it into scan samples. The scanner
// builds its images from these functions; tests use them to know, pixel for
// pixel, what a scan must deliver.
//
// The chart is drawn in 1/1200 inch from the scanner's origin; page 0 is the
// glass, pages 1, 2, ... the feeder's sheets in the order they are taken.
//   rows    0-1199: eight patches 1200 wide (white, yellow, cyan, green,
//                   magenta, red, blue, black), grey 128 from X 9600 on;
//   rows 1200-2399: a grey wedge, 16 levels a 600-wide step, up to 255;
//   rows 2400-3599: red rising and green falling across, blue rising down;
//   rows 3600-    : a 600-unit checkerboard of (200,60,60) and (60,60,200)
//                   with a black "L" (X 600-1799 x Y 4200-6599 and
//                   X 600-2999 x Y 6000-6599) and a page patch
//                   (X 6000-7199 x Y 4200-5399) of grey 32 x page, mod 256.
#pragma once

#include <algorithm>
#include <cstdint>

namespace simdevice::chart {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline constexpr int kUnitsPerInch = 1200;
inline constexpr int kPatchWidth = 1200;
inline constexpr int kPatchRowsEnd = 1200;
inline constexpr int kWedgeRowsEnd = 2400;
inline constexpr int kRampRowsEnd = 3600;
inline constexpr int kWedgeStep = 600;
inline constexpr int kCheckerCell = 600;
inline constexpr int kRampWidth = 10199;  // the red ramp reaches 255 here
inline constexpr int kRampHeight = 1199;

inline constexpr Rgb kPatches[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
inline constexpr Rgb kPatchGrey = {128, 128, 128};
inline constexpr Rgb kCheckerEven = {200, 60, 60};
inline constexpr Rgb kCheckerOdd = {60, 60, 200};

struct Box {
  int left, top, right, bottom;  // inclusive
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
inline constexpr Box kLetterStem = {600, 4200, 1799, 6599};
inline constexpr Box kLetterFoot = {600, 6000, 2999, 6599};
inline constexpr Box kPagePatch = {6000, 4200, 7199, 5399};

inline uint8_t PageGrey(int page) { return static_cast<uint8_t>((32 * page) & 255); }

// The chart's colour at (x, y) of a page.
inline Rgb At(int x, int y, int page) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (y < kPatchRowsEnd) {
    int patch = x / kPatchWidth;
    return patch < 8 ? kPatches[patch] : kPatchGrey;
  }
  if (y < kWedgeRowsEnd) {
    auto v = static_cast<uint8_t>(std::min(255, 16 * (x / kWedgeStep)));
    return {v, v, v};
  }
  if (y < kRampRowsEnd) {
    int r = std::min(255, x * 255 / kRampWidth);
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(255 - r),
            static_cast<uint8_t>((y - kWedgeRowsEnd) * 255 / kRampHeight)};
  }
  if (kLetterStem.Holds(x, y) || kLetterFoot.Holds(x, y)) return {0, 0, 0};
  if (kPagePatch.Holds(x, y)) {
    uint8_t v = PageGrey(page);
    return {v, v, v};
  }
  return ((x / kCheckerCell + y / kCheckerCell) & 1) == 0 ? kCheckerEven : kCheckerOdd;
}

// Where sample i of a scan line lies on the chart: `start` is the window's
// left (or top) in device units of `base` a inch, `resolution` the scan's dpi.
inline int SamplePosition(int start, int i, int base, int resolution) {
  return static_cast<int>((static_cast<int64_t>(start) + static_cast<int64_t>(i) * base / resolution) *
                          kUnitsPerInch / base);
}

// Samples a line (or lines) of a window from `first` to `last` inclusive.
inline int SampleCount(int first, int last, int base, int resolution) {
  return static_cast<int>(static_cast<int64_t>(last - first + 1) * resolution / base);
}

// Channel select of the window: 0x80 red, 0x40 green, 0x20 blue; any other
// value gives the luminance.
inline uint8_t Grey(Rgb c, uint8_t channel) {
  switch (channel) {
    case 0x80: return c.r;
    case 0x40: return c.g;
    case 0x20: return c.b;
    default: return static_cast<uint8_t>((77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8);
  }
}

// The 4x4 ordered-dither matrix; a dithered pixel is white when its grey
// reaches 16 x the entry + 8.
inline constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
inline bool DitherWhite(uint8_t grey, int column, int line) {
  return grey >= kBayer[line & 3][column & 3] * 16 + 8;
}

// Levels: the range shadow..highlight stretched to 0..255 (nothing changes
// unless highlight > shadow).
inline uint8_t Levels(uint8_t v, int highlight, int shadow) {
  if (highlight <= shadow) return v;
  int span = highlight - shadow;
  int out = ((v - shadow) * 255 + span / 2) / span;
  return static_cast<uint8_t>(std::clamp(out, 0, 255));
}

}  // namespace simdevice::chart
