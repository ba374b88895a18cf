// The image the simulated scanner delivers for one scan window: the window
// block and lookup table as the set-window command carries them, checked and
// turned into scan lines of the test chart.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace simdevice {

// The lookup-table block: an 8-byte header (its length 8, the number of
// tables, the channel of a single table, index bits, entry bits) and the
// tables, one byte an entry up to 8 entry bits, else two, high byte first.
struct LookupTable {
  int tables = 0;        // 0: none
  int channel = 0;       // of a single table: 0 master, 1 red, 2 green, 3 blue
  int indexBits = 8;
  int entryBits = 8;
  std::vector<uint16_t> entries;  // tables x 2^indexBits
  std::vector<uint8_t> bytes;     // the block as sent, header included

  // Size of a block with this header, or 0 when the header is not one.
  static size_t BlockSize(const uint8_t* header);
  // Reads a block of BlockSize bytes; false when the header is not valid.
  bool Parse(const uint8_t* block);
};

// Pixel codes of the window block.
inline constexpr int kPixelLineArt = 0;
inline constexpr int kPixelDithered = 1;
inline constexpr int kPixelGrey = 2;
inline constexpr int kPixelOneChannel = 5;
inline constexpr int kPixelRgb = 6;

// Bytes of one delivered line.
DWORD LineBytes(int pixelCode, int bits, int pixels);

class RawFileImage;

struct ScanImage {
  int pixelCode = kPixelGrey;
  int bits = 8;
  int channel = 0;         // window byte 8
  int xResolution = 0, yResolution = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // device units
  int threshold = 0;       // line art: white from this grey on
  int levels[4][2] = {};   // highlight, shadow of master, red, green, blue
  int base = 1200;         // device units a inch
  int page = 0;            // 0 glass, 1.. feeder sheets
  LookupTable lut;
  const RawFileImage* raw = nullptr;  // lines from a raw scan file instead of the chart

  int PixelsPerLine() const;
  int Lines() const;
  DWORD BytesPerLine() const { return LineBytes(pixelCode, bits, PixelsPerLine()); }
  DWORD TotalBytes() const { return BytesPerLine() * static_cast<DWORD>(Lines()); }

  // Writes line `line` (0 = top) into `out` (BytesPerLine bytes).
  void RenderLine(int line, uint8_t* out) const;
  // Writes `count` bytes of the image from byte `offset` on.
  void Render(DWORD offset, DWORD count, uint8_t* out) const;

 private:
  uint16_t Sample(uint8_t value, int levelPair, int table) const;
};

}  // namespace simdevice
