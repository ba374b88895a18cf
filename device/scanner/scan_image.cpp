// Scan lines of the test chart for one window: sampling at the window's
// resolution, grey or one channel, line art and dither, levels, the lookup
// table and samples of more than 8 bits.
#include "device/scanner/scan_image.h"

#include "device/scanner/raw_file_source.h"

#include <algorithm>
#include <cstring>

#include "device/scanner/test_chart.h"

namespace simdevice {

namespace {

// Also the value the block's own length field must hold; it counts the header alone, not the
// tables.
constexpr size_t kLookupHeaderLength = 8;

bool ValidBits(int bits) { return bits == 8 || bits == 10 || bits == 12; }

int EntryBytes(int entryBits) { return entryBits <= 8 ? 1 : 2; }

// Pairs 1, 2 and 3 are the ones RenderLine gives red, green and blue; any other channel value gets
// pair 0.
int LevelPairOfChannel(int channel) {
  switch (channel) {
    case 0x80: return 1;
    case 0x40: return 2;
    case 0x20: return 3;
    default: return 0;
  }
}

}  // namespace

// Needs 8 readable bytes and returns 0 for a header it does not accept. Three tables with 10-bit
// index and 12-bit entries give 8 + 3 * 1024 * 2 = 6152 bytes.
size_t LookupTable::BlockSize(const uint8_t* header) {
  DWORD length = 0;
  std::memcpy(&length, header, 4);
  int tables = header[4];
  if (length != kLookupHeaderLength || (tables != 1 && tables != 3) || header[5] > 3 || !ValidBits(header[6]) ||
      !ValidBits(header[7])) {
    return 0;
  }
  return kLookupHeaderLength + static_cast<size_t>(tables) * (size_t{1} << header[6]) * EntryBytes(header[7]);
}

// The block must hold as many bytes as BlockSize says. A refused block leaves the current table
// unchanged.
bool LookupTable::Parse(const uint8_t* block) {
  size_t size = BlockSize(block);
  if (size == 0) return false;
  tables = block[4];
  channel = block[5];
  indexBits = block[6];
  entryBits = block[7];
  bytes.assign(block, block + size);
  size_t count = static_cast<size_t>(tables) << indexBits;
  entries.resize(count);
  const uint8_t* p = block + kLookupHeaderLength;
  for (size_t i = 0; i < count; ++i) {
    // Two-byte entries arrive high byte first, the reverse of the order in which RenderLine writes
    // wide samples.
    entries[i] = EntryBytes(entryBits) == 1 ? p[i] : static_cast<uint16_t>(p[2 * i] << 8 | p[2 * i + 1]);
  }
  return true;
}

// Bit-packed lines round up to whole bytes, so 10 pixels take 2. Samples of 10 or 12 bits take two
// bytes each.
DWORD LineBytes(int pixelCode, int bits, int pixels) {
  if (pixels <= 0) return 0;
  DWORD sampleBytes = bits > 8 ? 2 : 1;
  switch (pixelCode) {
    case kPixelLineArt:
    case kPixelDithered:
      return (static_cast<DWORD>(pixels) + 7) / 8;
    case kPixelRgb:
      return 3 * sampleBytes * pixels;
    default:
      return sampleBytes * pixels;
  }
}

int ScanImage::PixelsPerLine() const { return chart::SampleCount(left, right, base, xResolution); }

int ScanImage::Lines() const { return chart::SampleCount(top, bottom, base, yResolution); }

// One sample through the levels of `levelPair`, then the lookup table,
// scaled to the window's bits.
uint16_t ScanImage::Sample(uint8_t value, int levelPair, int table) const {
  uint8_t v = chart::Levels(value, levels[levelPair][0], levels[levelPair][1]);
  if (lut.tables == 0) return static_cast<uint16_t>(bits > 8 ? v << (bits - 8) : v);
  // With a single table, all channels share it.
  if (table >= lut.tables) table = 0;
  // The 8-bit value is spread over the index range: 200 with a 10-bit index reads entry 800, and
  // table 1 starts at 1024. Parse admits no index below 8 bits, so the shift is not negative.
  uint32_t entry = lut.entries[(static_cast<size_t>(table) << lut.indexBits) + (static_cast<size_t>(v) << (lut.indexBits - 8))];
  int from = lut.entryBits;
  int to = bits > 8 ? bits : 8;
  // From 12 bits to 8, 4095 becomes 255; from 8 to 12, 255 becomes 4080, as the low bits are
  // filled with zeros.
  return static_cast<uint16_t>(from >= to ? entry >> (from - to) : entry << (to - from));
}

void ScanImage::RenderLine(int line, uint8_t* out) const {
  const int pixels = PixelsPerLine();
  const int y = chart::SamplePosition(top, line, base, yResolution);
  // The one-bit modes only set white bits, so black depends on this clearing.
  std::memset(out, 0, BytesPerLine());
  const bool wide = bits > 8;
  auto put = [&](uint8_t*& p, uint16_t sample) {
    *p++ = static_cast<uint8_t>(sample);
    if (wide) *p++ = static_cast<uint8_t>(sample >> 8);
  };
  uint8_t* p = out;
  for (int i = 0; i < pixels; ++i) {
    const int x = chart::SamplePosition(left, i, base, xResolution);
    chart::Rgb c = raw ? raw->At(x, y) : chart::At(x, y, page);
    switch (pixelCode) {
      case kPixelLineArt:
      case kPixelDithered: {
        uint8_t grey = chart::Grey(c, static_cast<uint8_t>(channel));
        bool white = pixelCode == kPixelLineArt ? grey >= threshold : chart::DitherWhite(grey, i, line);
        // Pixel 10 sets 0x20 in byte 1, leftmost pixel in the top bit.
        if (white) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        break;
      }
      case kPixelRgb: {
        put(p, Sample(c.r, 1, 0));
        put(p, Sample(c.g, 2, 1));
        put(p, Sample(c.b, 3, 2));
        break;
      }
      default: {  // grey, or one channel a pass
        // Of three tables a grey sample takes its channel's, the luminance green's.
        int table = 0;
        if (lut.tables == 3) {
          int pair = LevelPairOfChannel(channel);
          table = pair == 0 ? 1 : pair - 1;
        }
        // Levels come from pair 0 whichever channel is scanned; the channel only picks the table.
        put(p, Sample(chart::Grey(c, static_cast<uint8_t>(channel)), 0, table));
        break;
      }
    }
  }
}

void ScanImage::Render(DWORD offset, DWORD count, uint8_t* out) const {
  const DWORD lineBytes = BytesPerLine();
  if (lineBytes == 0) return;
  std::vector<uint8_t> line(lineBytes);
  while (count > 0) {
    DWORD index = offset / lineBytes;
    DWORD within = offset % lineBytes;
    // Lines are drawn whole into a scratch buffer because out may have room for only part of one.
    RenderLine(static_cast<int>(index), line.data());
    DWORD n = std::min(count, lineBytes - within);
    std::memcpy(out, line.data() + within, n);
    out += n;
    offset += n;
    count -= n;
  }
}

}  // namespace simdevice
