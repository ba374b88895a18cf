/*
 * Collects drawn pages in memory and prints them as one document. Callers draw in dots of the
 * device mode (dots_), while pages are built at the road's resolution (dpi_), so each rectangle is
 * converted between the two. Begin fixes dots_, StartDocument empties the page list, StartPage
 * adds a page that DrawImage fills, and EndDocument hands the list to the road. The page items
 * only point at their bitmaps, which bitmaps_ keeps until End frees them.
 */
#include "tools/utilitydemo/road_print_target.h"

namespace {

// A4 at 300 dpi, the road's page.
constexpr LONG kA4Width300 = 2480, kA4Height300 = 3508;

// Multiplies in 64 bits so the product cannot overflow a LONG, then truncates: 2480 at 300 dpi
// becomes 4960 at 600.
LONG Scaled(LONG value, int to, int from) { return static_cast<LONG>(static_cast<long long>(value) * to / from); }

// The colour of pixel (x, y), counted from the top, of a packed bitmap of
// 1, 4, 8, 24 or 32 bits.
RGBQUAD PixelOf(const BITMAPINFO* info, const BYTE* bits, LONG x, LONG y) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Rows are padded to whole 32-bit words: 630 pixels of 24 bits need 1890 bytes and take 1892.
  const LONG stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
  // A negative height marks a top-down bitmap; otherwise the bottom row is stored first and y is
  // flipped.
  const BYTE* row = bits + (h.biHeight < 0 ? y : height - 1 - y) * stride;
  switch (h.biBitCount) {
    case 24:
    case 32: {
      const BYTE* p = row + x * (h.biBitCount / 8);
      return RGBQUAD{p[0], p[1], p[2], 0};
    }
    case 8: return info->bmiColors[row[x]];
    case 4: return info->bmiColors[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
    // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
    case 1: return info->bmiColors[(row[x / 8] >> (7 - x % 8)) & 1];
    default: return RGBQUAD{255, 255, 255, 0};
  }
}

}  // namespace

bool RoadPrintTarget::Begin(const std::string&, const DEVMODEA& mode) {
  // Negative print qualities are the DMRES_ grades, not dots per inch, so they fall back to 600
  // like a missing field.
  dots_ = (mode.dmFields & DM_PRINTQUALITY) && mode.dmPrintQuality > 0 ? mode.dmPrintQuality : 600;
  result_ = {};
  error_.clear();
  return true;
}

int RoadPrintTarget::DeviceCaps(int index) {
  switch (index) {
    case PHYSICALWIDTH:
    case HORZRES: return Scaled(kA4Width300, dots_, 300);
    case PHYSICALHEIGHT:
    case VERTRES: return Scaled(kA4Height300, dots_, 300);
    case LOGPIXELSX:
    case LOGPIXELSY: return dots_;
    default: return 0;  // the offsets: the road prints the whole page
  }
}

bool RoadPrintTarget::StartDocument(const std::string& name) {
  title_.assign(name.begin(), name.end());
  pages_.clear();
  return true;
}

bool RoadPrintTarget::StartPage() {
  pages_.push_back(printroad::Page{
      printroad::DevMode(Scaled(kA4Width300, dpi_, 300), Scaled(kA4Height300, dpi_, 300), dpi_, 24, false), {}});
  return true;
}

bool RoadPrintTarget::DrawImage(const RECT& target, const RECT& source, const BITMAPINFO* info, const void* bits) {
  if (pages_.empty()) return false;
  // With dots_ 600 and dpi_ 300, a left edge of 1200 lands on dot 600.
  const LONG left = Scaled(target.left, dpi_, dots_), top = Scaled(target.top, dpi_, dots_);
  const LONG width = Scaled(target.right - target.left, dpi_, dots_);
  const LONG height = Scaled(target.bottom - target.top, dpi_, dots_);
  const LONG fromWidth = source.right - source.left, fromHeight = source.bottom - source.top;
  if (width <= 0 || height <= 0 || fromWidth <= 0 || fromHeight <= 0) return true;  // nothing to see
  SURFOBJ* bitmap = HostCreateBitmap(width, height, BMF_24BPP, TRUE);
  if (!bitmap) return false;
  // Recorded at once, so End frees the bitmap whatever happens to the page.
  bitmaps_.push_back(bitmap);
  // Each dot takes the source pixel under its centre.
  for (LONG y = 0; y < height; ++y) {
    BYTE* row = static_cast<BYTE*>(bitmap->pvScan0) + y * bitmap->lDelta;
    // Doubling both sides gives the centre in whole numbers: 10 source rows onto 4 take rows 1, 3,
    // 6 and 8. As 2y + 1 stays below 2 * height, the row never leaves the source.
    const LONG sy = source.top + Scaled(2 * y + 1, fromHeight, 2 * height);
    for (LONG x = 0; x < width; ++x) {
      const LONG sx = source.left + Scaled(2 * x + 1, fromWidth, 2 * width);
      const RGBQUAD c = PixelOf(info, static_cast<const BYTE*>(bits), sx, sy);
      row[3 * x] = c.rgbBlue;
      row[3 * x + 1] = c.rgbGreen;
      row[3 * x + 2] = c.rgbRed;
    }
  }
  HostPageItem blit = {};
  blit.kind = kHostBlit;
  blit.rect = {left, top, left + width, top + height};
  blit.bitmap = bitmap;
  pages_.back().items.push_back(blit);
  return true;
}

bool RoadPrintTarget::EndDocument() {
  // A document without pages succeeds without printing, and result_ stays as Begin reset it.
  if (pages_.empty()) return true;
  return road_.Print(pages_, title_.c_str(), &result_, &error_);
}

void RoadPrintTarget::End() {
  // The pages go first because their items point at the bitmaps. Clearing both lists lets the
  // destructor call End again without freeing anything twice.
  pages_.clear();
  for (SURFOBJ* bitmap : bitmaps_) HostFreeObject(bitmap);
  bitmaps_.clear();
}
