// Pixel-format conversions of the scan data reader: 3-3-2 palette, 10-bit
// samples to 8 bits (both with error diffusion), and 4-bit packing.
#include <algorithm>
#include <vector>

#include "scanner/core/tone_tables.h"

namespace {

const BYTE kLevel8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
const BYTE kLevel4[4] = {0, 85, 170, 255};

// One line of error diffusion over one channel. errors[x + 1] holds the
// previous line's error of pixel x; the borders errors[0] and
// errors[pixels + 1] stay 0. `choose` maps a value to the output and its
// level; each new error replaces the above-left entry once it is used.
template <class Choose>
void DiffuseLine(int pixels, LONG* errors, const LONG* input, int inputStride, Choose choose) {
  LONG left = 0;
  for (int x = 0; x < pixels; ++x) {
    LONG aboveLeft = errors[x], above = errors[x + 1], aboveRight = errors[x + 2];
    LONG value = input[x * inputStride] + (4 * left + 2 * aboveLeft + above + aboveRight) / 8;
    LONG level = choose(x, value);
    if (x > 0) errors[x] = left;  // pixel x-1's error, now that its above-left is used
    left = value - level;
  }
  if (pixels > 0) errors[pixels] = left;
}

}  // namespace

void Palette332Entry(int i, BYTE* red, BYTE* green, BYTE* blue) {
  *red = kLevel8[(i >> 5) & 7];
  *green = kLevel8[(i >> 2) & 7];
  *blue = kLevel4[i & 3];
}

void ConvertRgbToPalette332(BYTE* out, int pixels, int lines, const BYTE* in, LONG* errors[3]) {
  std::vector<LONG> channel(pixels);
  for (int line = 0; line < lines; ++line) {
    const BYTE* src = in + static_cast<size_t>(line) * pixels * 3;
    BYTE* dst = out + static_cast<size_t>(line) * pixels;
    for (int x = 0; x < pixels; ++x) dst[x] = 0;
    for (int c = 0; c < 3; ++c) {
      for (int x = 0; x < pixels; ++x) channel[x] = src[3 * x + c];
      DiffuseLine(pixels, errors[c], channel.data(), 1, [&](int x, LONG value) {
        LONG v = std::clamp<LONG>(value, 0, 255);
        int bits = c == 2 ? 2 : 3;
        int index = static_cast<int>(v >> (8 - bits));
        dst[x] |= static_cast<BYTE>(c == 0 ? index << 5 : c == 1 ? index << 2 : index);
        // The error is the clamped value's distance to the palette entry.
        return static_cast<LONG>(c == 2 ? kLevel4[index] : kLevel8[index]) + (value - v);
      });
    }
  }
}

void PackRgb444(BYTE* out, int pixels, int lines, const BYTE* in) {
  for (int line = 0; line < lines; ++line) {
    const BYTE* src = in + static_cast<size_t>(line) * pixels * 3;
    BYTE* dst = out + static_cast<size_t>(line) * ((pixels + 1) / 2 * 3);
    for (int x = 0; x < pixels; x += 2) {
      const BYTE* a = src + 3 * x;
      BYTE b0 = 0, b1 = 0, b2 = 0;
      if (x + 1 < pixels) {
        const BYTE* b = src + 3 * (x + 1);
        b1 = static_cast<BYTE>(b[0] >> 4);
        b2 = static_cast<BYTE>((b[1] & 0xF0) | (b[2] >> 4));
      }
      b0 = static_cast<BYTE>((a[0] & 0xF0) | (a[1] >> 4));
      b1 = static_cast<BYTE>((a[2] & 0xF0) | b1);
      dst[x / 2 * 3] = b0;
      dst[x / 2 * 3 + 1] = b1;
      dst[x / 2 * 3 + 2] = b2;
    }
  }
}

namespace {

void TenBitsToEight(BYTE* out, int pixels, int lines, const WORD* in, int samples, LONG* errors[]) {
  std::vector<LONG> channel(pixels);
  for (int line = 0; line < lines; ++line) {
    const WORD* src = in + static_cast<size_t>(line) * pixels * samples;
    BYTE* dst = out + static_cast<size_t>(line) * pixels * samples;
    for (int c = 0; c < samples; ++c) {
      for (int x = 0; x < pixels; ++x) channel[x] = src[x * samples + c];
      DiffuseLine(pixels, errors[c], channel.data(), 1, [&](int x, LONG value) {
        LONG v = value < 0 ? 0 : std::min<LONG>(value / 4, 255);
        dst[x * samples + c] = static_cast<BYTE>(v);
        return v * 4;
      });
    }
  }
}

}  // namespace

void Convert48To24(BYTE* out, int pixels, int lines, const WORD* in, LONG* errors[3]) {
  TenBitsToEight(out, pixels, lines, in, 3, errors);
}

void ConvertGray16To8(BYTE* out, int pixels, int lines, const WORD* in, LONG* errors) {
  LONG* one[1] = {errors};
  TenBitsToEight(out, pixels, lines, in, 1, one);
}

void PackGray4(BYTE* out, int pixels, int lines, const BYTE* in) {
  for (int line = 0; line < lines; ++line) {
    const BYTE* src = in + static_cast<size_t>(line) * pixels;
    BYTE* dst = out + static_cast<size_t>(line) * ((pixels + 1) / 2);
    for (int x = 0; x < pixels; x += 2) {
      BYTE second = x + 1 < pixels ? static_cast<BYTE>(src[x + 1] >> 4) : 0;
      dst[x / 2] = static_cast<BYTE>((src[x] & 0xF0) | second);
    }
  }
}
