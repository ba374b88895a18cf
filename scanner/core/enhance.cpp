// The automatic adjustment's strip filter and gamma estimate.
#include "scanner/core/enhance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Compares each inner pixel with its four neighbours and pushes it away from them. Neighbours are
// read from the copy, so pixels already changed do not influence the next; the outermost rows and
// columns stay as they are.
void Sharpen(BYTE* strip, const BYTE* copy, const StripDescription& d) {
  // The gains are in 4096ths. Strength 100 gives g1 = 480 and g2 = 312: a pixel of 120 whose
  // neighbours add up to 400 has laplace 80, gains 80 * 480 >> 12 = 9 and becomes 129.
  LONG g1 = d.strength < 100 ? 540 - d.strength : d.strength == 100 ? 480 : d.strength / 5 + 540;
  LONG g2 = g1 * 65 / 100;
  int bpp = d.bytesPerPixel;
  for (int plane = 0; plane < bpp; ++plane) {
    for (int y = 1; y < d.lines - 1; ++y) {
      for (int x = 1; x < d.width - 1; ++x) {
        auto at = [&](int xx, int yy) { return static_cast<LONG>(copy[yy * d.bytesPerLine + xx * bpp + plane]); };
        LONG c = at(x, y);
        LONG f = at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y);
        LONG laplace = 4 * c - f;
        BYTE& out = strip[y * d.bytesPerLine + x * bpp + plane];
        LONG v = out;
        if (laplace >= 160) {
          // A pixel this much brighter than its surroundings is taken down to their mean instead
          // of being raised further.
          v = f / 4;
        } else if (laplace >= 15) {
          v = std::min<LONG>(v + (laplace * g1 >> 12), 255);
        } else if (laplace >= 5) {
          v = std::min<LONG>(v + (laplace * g2 >> 12), 255);
        } else if (laplace >= -4) {
          // unchanged
        } else if (laplace >= -14) {
          // The negation comes before the shift, so the amount is rounded towards zero as on the
          // bright side.
          v = std::max<LONG>(v - ((-laplace * g2) >> 12), 0);
        } else {
          v = std::max<LONG>(v - ((-laplace * g1) >> 12), 0);
        }
        // Dark areas are smoothed instead: pixel and neighbour mean count half each. With c = 40
        // and f = 80 the sharpened 49 becomes (80 + 160) / 8 = 30.
        if (v < 64 && f < 128) v = (f + 4 * c) / 8;
        out = static_cast<BYTE>(v);
      }
    }
  }
}

// Goes to hue, saturation and lightness and back in integers. Red, green, blue of 200, 100, 100
// has l = 150, s = 47 and hue 0; s rises to 58, which gives m2 = 210, m1 = 90 and the pixel 210,
// 90, 90.
void Saturate(BYTE* strip, const StripDescription& d) {
  int ri = d.redFirst ? 0 : 2, bi = d.redFirst ? 2 : 0;
  for (int y = 0; y < d.lines; ++y) {
    for (int x = 0; x < d.width; ++x) {
      BYTE* p = strip + y * d.bytesPerLine + x * 3;
      int r = p[ri], g = p[1], b = p[bi];
      // Greys have no hue, and their delta of 0 would be a divisor below.
      if (r == g && g == b) continue;
      int mx = std::max({r, g, b}), mn = std::min({r, g, b});
      int l = (mx + mn) / 2, delta = mx - mn;
      int s = l <= 128 ? delta * 100 / (mx + mn) : delta * 100 / (510 - mx - mn);
      int hue;
      if (mx == r) {
        hue = (g - b) * 60 / delta;
      } else if (mx == g) {
        hue = (b - r) * 60 / delta + 120;
      } else {
        hue = (r - g) * 60 / delta + 240;
      }
      if (hue < 0) hue += 360;
      if (hue > 360) hue -= 360;
      s = std::min(s + s / 4, 100);
      int m2 = l <= 128 ? (s + 100) * l / 100 : (255 - l) * s / 100 + l;
      int m1 = 2 * l - m2;
      p[ri] = static_cast<BYTE>(std::clamp(HueSector(m1, m2, hue + 120), 0, 255));
      p[1] = static_cast<BYTE>(std::clamp(HueSector(m1, m2, hue), 0, 255));
      p[bi] = static_cast<BYTE>(std::clamp(HueSector(m1, m2, hue - 120), 0, 255));
    }
  }
}

}  // namespace

// Wraps the hue once in either direction, which covers the -120 to 480 that Saturate passes. With
// m1 = 90 and m2 = 210, hue 30 lies halfway up the rising edge and gives 150.
int HueSector(int m1, int m2, int hue) {
  if (hue < 0) hue += 360;
  if (hue >= 360) hue -= 360;
  int v;
  if (hue < 60) {
    v = m1 + (m2 - m1) * hue / 60;
  } else if (hue < 180) {
    v = m2;
  } else if (hue < 240) {
    v = m1 + (m2 - m1) * (240 - hue) / 60;
  } else {
    v = m1;
  }
  return std::clamp(v, 0, 255);
}

// Works in place, sharpening before saturating. A return of 0 leaves the strip untouched. The
// depth check looks at bitsPerPixel while the loops step by bytesPerPixel, so the caller has to
// keep the two in agreement.
int ApplySharpenAndHue(BYTE* strip, const StripDescription& d, const StripSwitches& switches, int* error) {
  if (error) *error = 0;
  if (d.bitsPerPixel != 8 && d.bitsPerPixel != 24) {
    if (error) *error = kStripBadDepth;
    return 0;
  }
  if (switches.sharpen && d.width > 2 && d.lines > 2) {
    size_t size = static_cast<size_t>(d.bytesPerLine) * d.lines;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) {
      if (error) *error = kStripNoMemory;
      return 0;
    }
    auto* copy = static_cast<BYTE*>(GlobalLock(block));
    if (copy == nullptr) {
      GlobalFree(block);
      if (error) *error = kStripNoLock;
      return 0;
    }
    memcpy(copy, strip, size);
    Sharpen(strip, copy, d);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  if (switches.saturate && d.bytesPerPixel == 3) Saturate(strip, d);
  return 1;
}

double EstimateAutoGamma(const DWORD* const* histograms, int channels) {
  if (histograms == nullptr || channels < 1) return 1.0;
  double total = 0;
  for (int i = 0; i < 256; ++i) total += histograms[0][i];
  // The thresholds come from the first channel's total and serve all channels, which presumes
  // equal pixel counts.
  double thresholds[3] = {std::floor(total * 0.24), std::floor(total * 0.48), std::floor(total * 0.72)};
  int points[3][3] = {};
  for (int c = 0; c < channels && c < 3; ++c) {
    // The sum runs on through the three points. With 1000 counts all in bin 100 the thresholds are
    // 240, 480 and 720 and the points 100, 101 and 102.
    double sum = 0;
    int index = 0;
    for (int k = 0; k < 3; ++k) {
      // Each point starts where the one before stopped (the first from 0).
      for (; index < 256; ++index) {
        sum += histograms[c][index];
        if (sum > thresholds[k]) break;
      }
      points[c][k] = std::min(index, 255);
      ++index;
    }
  }
  int p[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = channels >= 3 ? (points[0][k] + points[1][k] + points[2][k] + 1) / 3 : points[0][k];
  }
  // The exponent that takes 0.25 to the measured level: 1 at a quarter of the range, more when the
  // image is darker. A point of 0 has no logarithm and gets a fixed value.
  double h = p[0] ? std::log(p[0] / 255.0) / std::log(0.25) : 10.0;
  double m = p[1] ? std::log(p[1] / 255.0) / std::log(0.5) : 2.5625;
  double u = p[2] ? std::log(p[2] / 255.0) / std::log(0.75) : 2.5625;
  double result;
  if (m < 1 && h < 1) {
    result = u >= 1 ? 1.4 : 1.2;
  } else if (m < 1) {
    result = h * 1.15;
  } else if (h >= 1) {
    result = std::min(h, m) * 1.25;
  } else {
    result = m * 1.15;
  }
  // An estimate above 2 falls back to 1.6 and is not merely capped: h = m = 1.8 gives 2.25 and so
  // 1.6.
  return result > 2 ? 1.6 : result;
}
