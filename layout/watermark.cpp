// Watermark mask and drawing. Two raster operations put the exact watermark
// colour on the mask's set pixels whatever lies below: OR with white, then
// XOR with the colour's complement. Every other pixel is left alone.
#include "layout/watermark.h"

#include <cmath>
#include <cstring>

#include "layout/size_helpers.h"

namespace layout {
namespace {

constexpr double kPi = 3.14159;  // as the renderer has always turned text
// The two patterns are each other's inverse. Applied to alternate rows, they keep every other
// pixel, shifted by one from row to row.
constexpr DWORD kScreenEven = 0x55555555;
constexpr DWORD kScreenOdd = 0xAAAAAAAA;

HFONT CreateTurnedFont(const LOGFONTA& font, short angle) {
  LOGFONTA lf = font;
  // GDI takes both angles in tenths of a degree, so 30 degrees become 300.
  lf.lfEscapement = lf.lfOrientation = angle * 10;
  return CreateFontIndirectA(&lf);
}

// Text extent measured with a turned font selected into dc.
bool MeasureTurned(HDC dc, const char* text, const LOGFONTA& font, short angle, SIZE* extent) {
  HFONT f = CreateTurnedFont(font, angle);
  if (!f) return false;
  HGDIOBJ old = SelectObject(dc, f);
  const bool ok = GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), extent) != 0;
  SelectObject(dc, old);
  DeleteObject(f);
  return ok;
}

void SetMaskColours(HDC maskDc, COLORREF on) {
  // Entry 0 stays black, so clear mask pixels have no effect in either OR or XOR.
  RGBQUAD table[2] = {};
  table[1].rgbRed = GetRValue(on);
  table[1].rgbGreen = GetGValue(on);
  table[1].rgbBlue = GetBValue(on);
  SetDIBColorTable(maskDc, 0, 2, table);
}

}  // namespace

// acos gives angles from 0 to half a turn only, so y must not be negative on entry. Results are
// cut towards zero: (100, 0) turned by 90 gives (0, -99), since kPi is slightly short and the
// length comes out just below 100. The zero vector returns early because it would divide by a
// length of 0.
void RotateVector(POINT& point, short angle) {
  if (point.x == 0 && point.y == 0) return;
  const LONG squares = point.x * point.x + point.y * point.y;
  const double r = std::sqrt(static_cast<double>(squares));
  const double phi = std::acos(point.x / r) - angle * 0.005555555555555556 * kPi;
  point.x = static_cast<LONG>(r * std::cos(phi));
  point.y = static_cast<LONG>(r * std::sin(phi));
}

CDWatermarkRenderer::~CDWatermarkRenderer() { DropMask(); }

// The old bitmap goes back into the DC before the mask is deleted, as GDI requires. SetUp also
// calls this when it fails halfway, so each handle is checked, and all fields are reset for the
// next mask.
void CDWatermarkRenderer::DropMask() {
  if (m_maskDc) {
    if (m_oldMaskBitmap) SelectObject(m_maskDc, m_oldMaskBitmap);
    DeleteDC(m_maskDc);
  }
  if (m_mask) DeleteObject(m_mask);
  m_maskDc = nullptr;
  m_oldMaskBitmap = nullptr;
  m_mask = nullptr;
  m_bits = nullptr;
  m_width = m_height = m_wordsPerRow = 0;
}

// An earlier mask is dropped first, so after a failure Draw finds none and does nothing. The DC is
// kept but not owned, and must still be valid when Draw runs.
BOOL CDWatermarkRenderer::SetUp(HDC dc, const char* text, const LOGFONTA& font, COLORREF colour,
                                short angle, const RECT& page) {
  DropMask();
  m_dc = dc;
  m_colour = colour;
  m_page = page;
  if (!dc || !text || !*text) return FALSE;

  // The turned text's bounding box.
  SIZE textSize;
  if (!MeasureTurned(dc, text, font, angle, &textSize)) return FALSE;
  POINT corners[4] = {{0, 0}, {textSize.cx, 0}, {textSize.cx, textSize.cy}, {0, textSize.cy}};
  // Starting from 0 is right because the corner (0, 0) stays in place when turned. Text of 100x20
  // at 90 degrees spans x from 0 to 20 and y from -99 to 0, a box of 20x99.
  LONG minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (POINT& c : corners) {
    RotateVector(c, angle);
    if (c.x < minX) minX = c.x;
    if (c.x > maxX) maxX = c.x;
    if (c.y < minY) minY = c.y;
    if (c.y > maxY) maxY = c.y;
  }
  const SIZE pageSize = GetRectSize(page);
  // The mask is never larger than the page, so longer text loses both ends once it is centred.
  const LONG w = (maxX - minX) < pageSize.cx ? (maxX - minX) : pageSize.cx;
  const LONG h = (maxY - minY) < pageSize.cy ? (maxY - minY) : pageSize.cy;
  if (w <= 0 || h <= 0) return FALSE;

  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = w;
  info.header.biHeight = h;  // bottom-up
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.header.biXPelsPerMeter = 72;
  info.header.biYPelsPerMeter = 72;
  info.colours[1] = RGBQUAD{255, 255, 255, 0};
  void* bits = nullptr;
  m_mask = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!m_mask || !bits) {
    DropMask();
    return FALSE;
  }
  m_maskDc = CreateCompatibleDC(dc);
  if (!m_maskDc) {
    DropMask();
    return FALSE;
  }
  m_oldMaskBitmap = SelectObject(m_maskDc, m_mask);
  m_bits = static_cast<DWORD*>(bits);
  m_width = w;
  m_height = h;
  // One bit per pixel, rounded up to whole 32-bit words as DIB rows are: a width of 33 takes two.
  m_wordsPerRow = (w + 31) / 32;
  RECT all{0, 0, w, h};
  FillRect(m_maskDc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  // The text in white, centred on the mask.
  if (HFONT f = CreateTurnedFont(font, angle)) {
    HGDIOBJ oldFont = SelectObject(m_maskDc, f);
    SIZE extent;
    if (GetTextExtentPoint32A(m_maskDc, text, static_cast<int>(strlen(text)), &extent)) {
      // Text turns about its starting corner. Turning the diagonal gives the way from there to the
      // opposite corner, and stepping back half of it puts the text's middle on the mask's middle.
      POINT v{extent.cx, extent.cy};
      RotateVector(v, angle);
      const int oldMode = SetBkMode(m_maskDc, TRANSPARENT);
      SetTextColor(m_maskDc, RGB(255, 255, 255));
      TextOutA(m_maskDc, w / 2 - v.x / 2, h / 2 - v.y / 2, text, static_cast<int>(strlen(text)));
      SetBkMode(m_maskDc, oldMode);
    }
    SelectObject(m_maskDc, oldFont);
    DeleteObject(f);
  }
  // Text output may still be queued, and the loop below changes the bits directly.
  GdiFlush();

  // Every other text pixel, in a checkerboard.
  for (LONG row = 0; row < h; ++row) {
    DWORD* line = m_bits + row * m_wordsPerRow;
    const DWORD screen = (row % 2 == 0) ? kScreenEven : kScreenOdd;
    for (LONG word = 0; word < m_wordsPerRow; ++word) line[word] &= screen;
  }
  return TRUE;
}

void CDWatermarkRenderer::Draw() const {
  if (!m_mask || !m_dc || !m_maskDc) return;
  const SIZE page = GetRectSize(m_page);
  // The position comes from the whole page, not from the clipping, so every band places the mask
  // on the same spot.
  const LONG x = m_page.left + page.cx / 2 - m_width / 2;
  const LONG y = m_page.top + page.cy / 2 - m_height / 2;
  // Changing the colour table recolours the mask for each blit without touching its bits.
  SetMaskColours(m_maskDc, RGB(255, 255, 255));
  BitBlt(m_dc, x, y, m_width, m_height, m_maskDc, 0, 0, SRCPAINT);
  // For the colour (200, 30, 90) the complement is (55, 225, 165). The first blit left 255 in each
  // channel, and 255 XOR 55 = 200 brings back the exact red, with green and blue likewise.
  SetMaskColours(m_maskDc, RGB(255 - GetRValue(m_colour), 255 - GetGValue(m_colour),
                                255 - GetBValue(m_colour)));
  BitBlt(m_dc, x, y, m_width, m_height, m_maskDc, 0, 0, SRCINVERT);
}

}  // namespace layout
