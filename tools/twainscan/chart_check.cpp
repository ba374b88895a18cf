/*
 * Checks a scan against a chart computed from coordinates and answers in words: "match", or what
 * stood in the way. Walk places the image on the chart by the frame's corner and the resolution,
 * reduces both to comparable samples and hands each pair to a comparison. CheckChart asks for
 * equal values; CheckChartThroughTones accepts a tone curve, which it gathers during the walk and
 * judges afterwards.
 */
#include "tools/twainscan/chart_check.h"

#include <cstdio>
#include <functional>

#include "device/scanner/test_chart.h"
#include "tools/twainscan/twain_app.h"

namespace {

namespace chart = simdevice::chart;

// The level a line-art scan is cut at when the brightness is left alone.
constexpr int kLineArtThreshold = 128;

// Channel values of a pixel: three for RGB, one for grey and line art.
struct Samples {
  int count;
  int v[3];
};

// Walks the image against the chart; `compare` answers false, with what
// else it knows in *why, at a wrong pixel.
using Compare = std::function<bool(const Samples& want, const Samples& got, std::string* why)>;
std::string Walk(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page, const Compare& compare) {
  if (image.pixelType != TWPT_RGB && image.pixelType != TWPT_GRAY && image.pixelType != TWPT_BW) {
    return std::string("not checked for ") + PixelTypeName(image.pixelType);
  }
  const int base = chart::kUnitsPerInch;
  // The frame is in inches; adding 0.5 before the cast rounds to the nearest chart unit.
  const int left = static_cast<int>(FromFix32(layout.Frame.Left) * base + 0.5);
  const int top = static_cast<int>(FromFix32(layout.Frame.Top) * base + 0.5);
  const int xres = static_cast<int>(image.xDpi + 0.5), yres = static_cast<int>(image.yDpi + 0.5);
  if (xres <= 0 || yres <= 0) return "no resolution";
  for (int y = 0; y < image.Height(); ++y) {
    const int cy = chart::SamplePosition(top, y, base, yres);
    for (int x = 0; x < image.Width(); ++x) {
      const int cx = chart::SamplePosition(left, x, base, xres);
      const chart::Rgb c = chart::At(cx, cy, page);
      const RGBQUAD p = image.Pixel(x, y);
      Samples want{3, {c.r, c.g, c.b}}, got{3, {p.rgbRed, p.rgbGreen, p.rgbBlue}};
      if (image.pixelType == TWPT_GRAY) {
        want = Samples{1, {chart::Grey(c, 0)}}, got = Samples{1, {p.rgbRed}};
      } else if (image.pixelType == TWPT_BW) {
        // Line art is expected white from grey 128 up: 127 gives 0, 128 gives 255.
        want = Samples{1, {chart::Grey(c, 0) >= kLineArtThreshold ? 255 : 0}}, got = Samples{1, {p.rgbRed}};
      }
      std::string why;
      if (!compare(want, got, &why)) {
        char text[200];
        snprintf(text, sizeof text, "mismatch at %d,%d: got %d/%d/%d, chart %d/%d/%d%s", x, y, p.rgbRed, p.rgbGreen,
                 p.rgbBlue, c.r, c.g, c.b, why.c_str());
        return text;
      }
    }
  }
  return "match";
}

}  // namespace

std::string CheckChart(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page) {
  return Walk(image, layout, page, [](const Samples& want, const Samples& got, std::string*) {
    for (int c = 0; c < want.count; ++c) {
      if (want.v[c] != got.v[c]) return false;
    }
    return true;
  });
}

std::string CheckChartThroughTones(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page) {
  // curve[c][v] is what chart value v of channel c came out as, -1 while not met. Grey and line
  // art fill channel 0 alone, so the other two pass the checks below untouched.
  int curve[3][256];
  for (auto& channel : curve)
    for (int& v : channel) v = -1;
  std::string verdict = Walk(image, layout, page, [&](const Samples& want, const Samples& got, std::string* why) {
    for (int c = 0; c < want.count; ++c) {
      int& seen = curve[c][want.v[c]];
      // The first pixel with a chart value fixes its result and later ones must repeat it: if 100
      // came out as 120 once, 121 fails.
      if (seen < 0) seen = got.v[c];
      if (seen != got.v[c]) {
        *why = "; channel " + std::to_string(c) + "'s chart value " + std::to_string(want.v[c]) + " came out " +
               std::to_string(seen) + " elsewhere";
        return false;
      }
    }
    return true;
  });
  if (verdict != "match") return verdict;
  for (int c = 0; c < 3; ++c) {
    int before = -1, beforeValue = -1;
    for (int v = 0; v < 256; ++v) {
      if (curve[c][v] < 0) continue;
      // Equal neighbours pass, a fall does not: 10 and 11 may both come out as 20, but 12 as 19
      // fails.
      if (curve[c][v] < before) {
        return "channel " + std::to_string(c) + ": chart value " + std::to_string(v) + " came out " +
               std::to_string(curve[c][v]) + ", darker than " + std::to_string(beforeValue) + " (" +
               std::to_string(before) + ")";
      }
      before = curve[c][v], beforeValue = v;
    }
    // The ends are judged only if the chart showed them: an unmet 0 or 255 is still -1 and passes.
    if ((curve[c][0] >= 0 && curve[c][0] != 0) || (curve[c][255] >= 0 && curve[c][255] != 255)) {
      return "channel " + std::to_string(c) + ": black or white not kept (" + std::to_string(curve[c][0]) + ", " +
             std::to_string(curve[c][255]) + ")";
    }
  }
  return "match";
}
