// Orientation transforms of one scan strip: mirror, flip, half turn and the
// quarter turns (through a zero-filled work buffer of the strip's size).
#include <cstring>
#include <vector>

#include "scanner/core/attributes.h"
#include "scanner/core/tone_tables.h"

namespace {

// Bytes a pixel (0 for one bit a pixel).
int PixelBytes(int pixelCode) {
  // Zero marks packed bits, so callers must test for it before dividing a line length by the size.
  if (pixelCode == 0) return 0;
  // The size depends on the current scan mode as well as on the code, so a strip must be turned
  // while the mode it was scanned in is still set.
  LONG mode = GetAttrInt(ATTR_SCAN_MODE);
  if (pixelCode == 6 && mode != 2087) return mode == 2082 ? 4 : 3;
  return 1;
}

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40 and at
// last 0x80.
BYTE ReverseBits(BYTE b) {
  b = static_cast<BYTE>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<BYTE>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<BYTE>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Reverses `count` pixels of `size` bytes in place.
void ReversePixels(BYTE* p, int count, int size) {
  // Bytes inside a pixel keep their order, so colours are not swapped; the middle pixel of an odd
  // count stays put.
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    for (int k = 0; k < size; ++k) std::swap(p[i * size + k], p[j * size + k]);
  }
}

void ReverseBitsOfBytes(BYTE* p, int bytes) {
  // The loop runs while i <= j because a middle byte must still have its own bits reversed; there
  // both stores write the same value.
  for (int i = 0, j = bytes - 1; i <= j; ++i, --j) {
    BYTE a = ReverseBits(p[i]), b = ReverseBits(p[j]);
    p[i] = b;
    p[j] = a;
  }
}

// Quarter turn into `out`: output line j (of `lines` pixels) from input
// column j; clockwise puts input line i at position lines-1-i.
void QuarterTurn(const BYTE* in, BYTE* out, int bytesPerLine, int lines, int size, bool clockwise) {
  // Two lines "abc" and "def" of one-byte pixels become "da", "eb", "fc" clockwise, and "cf",
  // "be", "ad" the other way.
  int width = bytesPerLine / size;
  int outLine = lines * size;
  for (int i = 0; i < lines; ++i) {
    for (int j = 0; j < width; ++j) {
      int row = clockwise ? j : width - 1 - j;
      int pos = clockwise ? lines - 1 - i : i;
      memcpy(out + static_cast<size_t>(row) * outLine + pos * size, in + static_cast<size_t>(i) * bytesPerLine + j * size,
             size);
    }
  }
}

// Returns 0 only when the work buffer cannot be had, and then the strip is untouched. After
// success the caller must read it as bytesPerLine / size lines of lines * size bytes.
int Turn(BYTE* data, int bytesPerLine, int lines, int pixelCode, bool clockwise) {
  int size = PixelBytes(pixelCode);
  if (size == 0) return 1;  // line art never turns
  size_t total = static_cast<size_t>(bytesPerLine) * lines;
  std::vector<BYTE> work;
  try {
    work.assign(total, 0);
  } catch (...) {
    return 0;
  }
  QuarterTurn(data, work.data(), bytesPerLine, lines, size, clockwise);
  // The turn cannot run in place, since writing a pixel would overwrite one not yet read; the
  // result is copied back once complete.
  memcpy(data, work.data(), total);
  return 1;
}

}  // namespace

void InvertBytes(BYTE* data, int bytesPerLine, int lines) {
  size_t total = static_cast<size_t>(bytesPerLine) * lines;
  for (size_t i = 0; i < total; ++i) data[i] = static_cast<BYTE>(~data[i]);
}

int MirrorLines(BYTE* data, int bytesPerLine, int lines, int pixelCode) {
  int size = PixelBytes(pixelCode);
  for (int i = 0; i < lines; ++i) {
    BYTE* line = data + static_cast<size_t>(i) * bytesPerLine;
    if (size == 0) {
      ReverseBitsOfBytes(line, bytesPerLine);
    } else {
      ReversePixels(line, bytesPerLine / size, size);
    }
  }
  return 1;
}

// Whole lines change places, so the pixel format does not matter and the last parameter is
// ignored.
int FlipLines(BYTE* data, int bytesPerLine, int lines, int) {
  for (int i = 0, j = lines - 1; i < j; ++i, --j) {
    BYTE* a = data + static_cast<size_t>(i) * bytesPerLine;
    BYTE* b = data + static_cast<size_t>(j) * bytesPerLine;
    for (int k = 0; k < bytesPerLine; ++k) std::swap(a[k], b[k]);
  }
  return 1;
}

// Reversing the strip as one run of pixels mirrors each line and swaps the line order in one pass,
// with no work buffer.
int RotateHalf(BYTE* data, int bytesPerLine, int lines, int pixelCode) {
  int size = PixelBytes(pixelCode);
  int total = bytesPerLine * lines;
  if (size == 0) {
    ReverseBitsOfBytes(data, total);
  } else {
    ReversePixels(data, total / size, size);
  }
  return 1;
}

int RotateLines(BYTE* data, int bytesPerLine, int lines, int pixelCode) {
  return Turn(data, bytesPerLine, lines, pixelCode, true);
}

int RotateLinesReverse(BYTE* data, int bytesPerLine, int lines, int pixelCode) {
  return Turn(data, bytesPerLine, lines, pixelCode, false);
}

// After a quarter turn the strip has one line for each former pixel.
int RotateAndFlip(BYTE* data, int bytesPerLine, int lines, int pixelCode) {
  int size = PixelBytes(pixelCode);
  // Line art returns 1 without being turned or flipped; a failed turn returns 0 before the flip,
  // which would otherwise use the wrong line length.
  if (size == 0 || !RotateLines(data, bytesPerLine, lines, pixelCode)) return size == 0 ? 1 : 0;
  // Lines "abc", "def" end as "fc", "eb", "da".
  return FlipLines(data, lines * size, bytesPerLine / size, pixelCode);
}

int RotateAndMirror(BYTE* data, int bytesPerLine, int lines, int pixelCode) {
  int size = PixelBytes(pixelCode);
  if (size == 0 || !RotateLines(data, bytesPerLine, lines, pixelCode)) return size == 0 ? 1 : 0;
  // The mirror needs the new line length too: "abc", "def" end as "ad", "be", "cf", rows and
  // columns exchanged.
  return MirrorLines(data, lines * size, bytesPerLine / size, pixelCode);
}

// Orientations 1, 3, 6 and 7 exchange width and height except for line art; an unlisted value
// leaves the strip as it is and counts as success.
int TransformStrip(int orientation, BYTE* data, int bytesPerLine, int lines, int pixelCode) {
  switch (orientation) {
    case 1: return RotateLines(data, bytesPerLine, lines, pixelCode);
    case 2: return RotateHalf(data, bytesPerLine, lines, pixelCode);
    case 3: return RotateLinesReverse(data, bytesPerLine, lines, pixelCode);
    case 4: return MirrorLines(data, bytesPerLine, lines, pixelCode);
    case 5: return FlipLines(data, bytesPerLine, lines, pixelCode);
    case 6: return RotateAndFlip(data, bytesPerLine, lines, pixelCode);
    case 7: return RotateAndMirror(data, bytesPerLine, lines, pixelCode);
    default: return 1;
  }
}
