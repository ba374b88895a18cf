// The banding device context of the printer driver stand-in: its surface,
// capabilities, bands and escapes.
#include "platform/driver9x/banding_dc.h"

#include <cstring>

#include "platform/driver9x/real_gdi.h"

namespace driver9x {
namespace {

using print9x::BandInfo;
using print9x::BandRowBytes;

// Renders a page into a white DIB section on a memory DC and hands it out piece by piece.
// MakeSurface sizes the bitmap from the device mode; the caller draws through the DC while Escape
// steps NextBand, which clears and returns a rectangle, and DescribeBand, which copies that
// rectangle out of the bitmap into a mapped buffer. The band position is shared between those
// steps, so a band must be handed out before it can be described, and StartPage sets it back.
// Fixed buffers are kept by address until freed or until the DC goes.
constexpr BYTE kWhiteByte = 0xFF;  // white in every depth: 24-bit, grey ramp, black/white table

// The leftmost pixel is the highest bit: pixel 10 is in byte 1 under mask 0x20.
bool BitIsSet(const BYTE* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }
void SetBit(BYTE* row, int x, bool on) {
  const BYTE mask = static_cast<BYTE>(0x80 >> (x % 8));
  if (on) row[x / 8] |= mask; else row[x / 8] &= static_cast<BYTE>(~mask);
}

}  // namespace

std::unique_ptr<BandingDc> BandingDc::Create(const std::string& printer, const DEVMODEA* devMode,
                                             const Settings& settings) {
  // The constructor is private, so make_unique cannot be used. On a failed step below, the
  // destructor cleans up whatever was already made.
  std::unique_ptr<BandingDc> band(new BandingDc);
  band->m_printer = printer;
  band->m_dc = CreateCompatibleDC(nullptr);
  if (!band->m_dc) return nullptr;
  if (!band->MakeSurface(devMode, settings)) return nullptr;
  return band;
}

BandingDc::~BandingDc() {
  // Addresses are unmapped while the vectors behind them still exist; the members themselves are
  // destroyed only after this body.
  for (BandBuffer& b : m_buffers) UnmapFlat(b.address16);
  for (auto& [address, buffer] : m_fixedBuffers) UnmapFlat(address);
  DropSurface();
  if (m_dc) Gdi().DeleteDC(m_dc);
}

bool BandingDc::MakeSurface(const DEVMODEA* devMode, const Settings& settings) {
  m_setup = SetupFromDevMode(devMode, settings.marginX, settings.marginY);
  // The band size is taken over here, so a changed setting reaches an existing DC only at its next
  // Reset.
  m_bandUnits = settings.bandUnits ? settings.bandUnits : 128;
  // BITMAPINFO declares a single colour entry; this layout leaves room for the 256 an 8-bit
  // surface needs.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = m_setup.width;
  info.header.biHeight = -m_setup.height;  // top-down
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(m_setup.bitsPerPixel);
  info.header.biCompression = BI_RGB;
  if (m_setup.bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i)
      info.colours[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  } else if (m_setup.bitsPerPixel == 1) {
    // Entry 0 stays black from the zero initialisation, so a set bit means white and kWhiteByte
    // clears eight pixels at once.
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(m_dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  // The new bitmap is selected before the old one is deleted, because GDI does not delete a bitmap
  // still selected into a DC. Only the first call stores the DC's original bitmap, which
  // DropSurface needs to put back.
  HGDIOBJ previous = SelectObject(m_dc, bitmap);
  if (!m_stockBitmap) m_stockBitmap = previous;
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = bitmap;
  m_bits = static_cast<BYTE*>(bits);
  // Rows are addressed as m_bits + y * m_stride, so this must equal the DWORD-aligned row length
  // of the DIB section.
  m_stride = static_cast<int>(BandRowBytes(m_setup.width, m_setup.bitsPerPixel));
  memset(m_bits, kWhiteByte, static_cast<size_t>(m_stride) * m_setup.height);
  m_nextBand = 0;
  m_lastBandNumber = 0;
  return true;
}

void BandingDc::DropSurface() {
  if (m_dc && m_stockBitmap) SelectObject(m_dc, m_stockBitmap);
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_bits = nullptr;
}

// The handle survives a Reset, so whatever the caller set on it would survive too. Selecting stock
// objects also releases the caller's pen, brush and font, which can then be deleted.
void BandingDc::ResetAttributes() {
  SelectClipRgn(m_dc, nullptr);
  SetMapMode(m_dc, MM_TEXT);
  SetWindowOrgEx(m_dc, 0, 0, nullptr);
  SetViewportOrgEx(m_dc, 0, 0, nullptr);
  SetTextColor(m_dc, RGB(0, 0, 0));
  SetBkColor(m_dc, RGB(255, 255, 255));
  SetBkMode(m_dc, OPAQUE);
  SetROP2(m_dc, R2_COPYPEN);
  SetTextAlign(m_dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  SetStretchBltMode(m_dc, BLACKONWHITE);
  SetPolyFillMode(m_dc, ALTERNATE);
  SelectObject(m_dc, GetStockObject(BLACK_PEN));
  SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
  SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
}

bool BandingDc::Reset(const DEVMODEA* devMode, const Settings& settings) {
  ResetAttributes();
  return MakeSurface(devMode, settings);
}

// Writes *value only when it returns true; on false the caller asks gdi32 instead.
bool BandingDc::Caps(int index, int* value) const {
  const PageSetup& s = m_setup;
  switch (index) {
    case HORZRES: *value = s.width; return true;
    case VERTRES: *value = s.height; return true;
    case PHYSICALWIDTH: *value = s.physicalWidth; return true;
    case PHYSICALHEIGHT: *value = s.physicalHeight; return true;
    case PHYSICALOFFSETX: *value = s.offsetX; return true;
    case PHYSICALOFFSETY: *value = s.offsetY; return true;
    case LOGPIXELSX: *value = s.dpiX; return true;
    case LOGPIXELSY: *value = s.dpiY; return true;
    // Pixels to whole millimetres, rounded down: 2400 pixels at 300 dpi give 2400 * 254 / 3000 =
    // 203. The 64-bit product avoids overflow on wide pages.
    case HORZSIZE: *value = static_cast<int>(static_cast<LONGLONG>(s.width) * 254 / (10 * s.dpiX)); return true;
    case VERTSIZE: *value = static_cast<int>(static_cast<LONGLONG>(s.height) * 254 / (10 * s.dpiY)); return true;
    case BITSPIXEL: *value = s.bitsPerPixel; return true;
    case PLANES: *value = 1; return true;
    case NUMCOLORS: *value = s.bitsPerPixel == 1 ? 2 : s.bitsPerPixel == 8 ? 256 : -1; return true;
    case TECHNOLOGY: *value = DT_RASPRINTER; return true;
    case RASTERCAPS:
      *value = RC_BANDING | RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      return true;
    default: return false;
  }
}

// Rounds up so that a partial last band counts: 3000 rows in bands of 128 give 3127 / 128 = 24.
int BandingDc::BandCount() const {
  const int extent = m_setup.landscape ? m_setup.width : m_setup.height;
  return (extent + static_cast<int>(m_bandUnits) - 1) / static_cast<int>(m_bandUnits);
}

// The last band is cut at the page edge: with 3000 rows and 128 a band, index 23 covers rows 2944
// to 3000, 56 in all. Right and bottom are exclusive.
RECT BandingDc::BandRect(int index) const {
  const int b = static_cast<int>(m_bandUnits);
  if (m_setup.landscape) {
    const int left = index * b;
    return RECT{left, 0, left + b < m_setup.width ? left + b : m_setup.width, m_setup.height};
  }
  const int top = index * b;
  return RECT{0, top, m_setup.width, top + b < m_setup.height ? top + b : m_setup.height};
}

void BandingDc::PaintWhite(const RECT& area) {
  // GDI may still hold batched drawing; it has to land before the bits are written directly, or it
  // could appear on top of the white.
  GdiFlush();
  const int bpp = m_setup.bitsPerPixel;
  for (int y = area.top; y < area.bottom; ++y) {
    BYTE* row = m_bits + static_cast<size_t>(y) * m_stride;
    if (bpp == 1) {
      // Goes bit by bit because a landscape strip may start or end inside a byte, whose other
      // pixels belong to a neighbouring band.
      for (int x = area.left; x < area.right; ++x) SetBit(row, x, true);
    } else {
      const int bytes = bpp / 8;
      memset(row + area.left * bytes, kWhiteByte, static_cast<size_t>(area.right - area.left) * bytes);
    }
  }
}

void BandingDc::StartPage() {
  GdiFlush();
  memset(m_bits, kWhiteByte, static_cast<size_t>(m_stride) * m_setup.height);
  m_nextBand = 0;
  m_lastBandNumber = 0;
}

bool BandingDc::NextBand(RECT* out) {
  // The end of the page is reported as success with an empty rectangle, so callers must test the
  // rectangle and not just the result.
  if (m_nextBand >= BandCount()) {
    *out = RECT{0, 0, 0, 0};  // the page is done; the next call starts it again
    m_nextBand = 0;
    return true;
  }
  const RECT band = BandRect(m_nextBand);
  PaintWhite(band);
  m_lastBand = band;
  // Band numbers start at 1; 0 means no band has been handed out since the page or surface was
  // started, and DescribeBand then refuses.
  m_lastBandNumber = ++m_nextBand;
  *out = band;
  return true;
}

bool BandingDc::DescribeBand(BandInfo* info, const Settings& settings) {
  if (m_lastBandNumber == 0) return false;
  GdiFlush();
  const RECT& r = m_lastBand;
  const int bpp = m_setup.bitsPerPixel;
  const int width = r.right - r.left, rows = r.bottom - r.top;
  const DWORD rowBytes = BandRowBytes(width, bpp);

  // With overlap the two buffers alternate, so the previous band's address stays mapped while this
  // one is filled. Without it buffer 0 is reused and the previous address ends here.
  BandBuffer& buffer = m_buffers[settings.overlap ? m_nextBuffer : 0];
  m_nextBuffer ^= 1;
  // The old address goes first, since assign may move the vector's storage away from under the
  // mapping.
  UnmapFlat(buffer.address16);
  buffer.address16 = 0;
  buffer.bytes.assign(static_cast<size_t>(rowBytes) * rows, 0);

  bool hasData = false;
  for (int y = 0; y < rows; ++y) {
    const BYTE* source = m_bits + static_cast<size_t>(r.top + y) * m_stride;
    BYTE* dest = buffer.bytes.data() + static_cast<size_t>(y) * rowBytes;
    if (bpp == 1) {
      for (int x = 0; x < width; ++x) {
        // The strip is shifted so that its first column becomes bit 0 of the row, whatever bit it
        // had on the page.
        const bool on = BitIsSet(source, r.left + x);
        SetBit(dest, x, on);
        if (!on) hasData = true;
      }
    } else {
      const int bytes = bpp / 8;
      const BYTE* from = source + r.left * bytes;
      const size_t count = static_cast<size_t>(width) * bytes;
      memcpy(dest, from, count);
      // Stops looking at the first byte that is not white; the rows themselves are still copied in
      // full.
      for (size_t i = 0; i < count && !hasData; ++i) hasData = from[i] != kWhiteByte;
    }
  }
  buffer.address16 = MapFlat(buffer.bytes.data());

  *info = BandInfo{};
  info->hasData = hasData ? 1 : 0;
  info->bitsPerPixel = static_cast<DWORD>(bpp);
  info->address16 = buffer.address16;
  info->bufferSize = static_cast<DWORD>(buffer.bytes.size());
  info->left = r.left;
  info->top = r.top;
  info->right = r.right;
  info->bottom = r.bottom;
  // Overlap is flagged above the number itself: band 3 is reported as 0x10003.
  info->bandNumber = static_cast<DWORD>(m_lastBandNumber) | (settings.overlap ? 0x10000u : 0u);
  info->bandCount = static_cast<DWORD>(BandCount());
  // Faults alter only the finished description; the buffer and the band position stay correct.
  switch (settings.fault) {
    case kDriver9xWrongBandNumber: info->bandNumber += 1; break;
    case kDriver9xNullAddress: info->address16 = 0; break;
    case kDriver9xOversizeRect: info->bottom += m_setup.height; break;
    default: break;
  }
  return true;
}

// The job is shared so that a data write already under way can keep it alive after the document or
// the DC has ended.
void BandingDc::StartDocument(const std::string& name) { m_portJob = std::make_shared<PortJob>(m_printer, name); }

// The return value says whether the code is known, *result whether it worked. A known escape with
// bad arguments returns true with *result 0.
bool BandingDc::Escape(int code, int inSize, const void* in, int outSize, void* out, const Settings& settings,
                       int* result) {
  *result = 0;
  switch (code) {
    case QUERYESCSUPPORT: {
      if (!in || inSize < static_cast<int>(sizeof(int))) return true;
      int asked;
      memcpy(&asked, in, sizeof(asked));
      *result = (asked == print9x::kEscapeNextBand || asked == print9x::kEscapeGetBandInfo ||
                 asked == print9x::kEscapeWriteData || asked == print9x::kEscapeAllocFixedBuffer ||
                 asked == print9x::kEscapeFreeFixedBuffer)
                    ? 1
                    : 0;
      return true;
    }
    case print9x::kEscapeNextBand:
      // A negative outSize means the caller gave no size, as with plain Escape, so only a stated
      // size can be checked.
      if (!out || (outSize >= 0 && outSize < static_cast<int>(sizeof(RECT)))) return true;
      *result = NextBand(static_cast<RECT*>(out)) ? 1 : 0;
      return true;
    case print9x::kEscapeGetBandInfo: {
      if (!out || (outSize >= 0 && outSize < static_cast<int>(sizeof(BandInfo)))) return true;
      BandInfo info;
      if (!DescribeBand(&info, settings)) return true;
      memcpy(out, &info, sizeof(info));
      *result = 1;
      return true;
    }
    case print9x::kEscapeAllocFixedBuffer: {
      if (!in || inSize < 4 || !out || (outSize >= 0 && outSize < 4)) return true;
      DWORD size;
      memcpy(&size, in, sizeof(size));
      // Sizes from 1 to 65,536 bytes are accepted; 65,537 is refused.
      if (size == 0 || size > 0x10000) return true;
      auto buffer = std::make_unique<std::vector<BYTE>>(size, 0);
      const DWORD address = MapFlat(buffer->data());
      if (!address) return true;
      // Moving the pointer leaves the vector's storage where it is, so the mapped address stays
      // good.
      m_fixedBuffers[address] = std::move(buffer);
      memcpy(out, &address, sizeof(address));
      *result = 1;
      return true;
    }
    case print9x::kEscapeFreeFixedBuffer: {
      if (!in || inSize < 4) return true;
      DWORD address;
      memcpy(&address, in, sizeof(address));
      // Only addresses this DC allocated and has not yet freed are found, so a second free of the
      // same one gives 0.
      auto it = m_fixedBuffers.find(address);
      if (it == m_fixedBuffers.end()) return true;
      UnmapFlat(address);
      m_fixedBuffers.erase(it);
      *result = 1;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace driver9x
