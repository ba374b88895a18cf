#include "tools/twainscan/chart_check.h"

#include <cstdio>

#include "device/scanner/test_chart.h"
#include "tools/twainscan/twain_app.h"

std::string CheckChart(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page) {
  namespace chart = simdevice::chart;
  if (image.pixelType != TWPT_RGB && image.pixelType != TWPT_GRAY) {
    return std::string("not checked for ") + PixelTypeName(image.pixelType);
  }
  const int base = chart::kUnitsPerInch;
  const int left = static_cast<int>(FromFix32(layout.Frame.Left) * base + 0.5);
  const int top = static_cast<int>(FromFix32(layout.Frame.Top) * base + 0.5);
  const int xres = static_cast<int>(image.xDpi + 0.5), yres = static_cast<int>(image.yDpi + 0.5);
  if (xres <= 0 || yres <= 0) return "no resolution";
  for (int y = 0; y < image.Height(); ++y) {
    const int cy = chart::SamplePosition(top, y, base, yres);
    for (int x = 0; x < image.Width(); ++x) {
      const int cx = chart::SamplePosition(left, x, base, xres);
      const chart::Rgb want = chart::At(cx, cy, page);
      const RGBQUAD got = image.Pixel(x, y);
      const bool same = image.pixelType == TWPT_GRAY
                            ? got.rgbRed == chart::Grey(want, 0)
                            : got.rgbRed == want.r && got.rgbGreen == want.g && got.rgbBlue == want.b;
      if (!same) {
        char text[160];
        snprintf(text, sizeof text, "mismatch at %d,%d: got %d/%d/%d, chart %d/%d/%d", x, y, got.rgbRed,
                 got.rgbGreen, got.rgbBlue, want.r, want.g, want.b);
        return text;
      }
    }
  }
  return "match";
}
