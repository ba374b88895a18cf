/*
 * Gives the layout tests a bitmap they can draw on through GDI and read back pixel by pixel.
 * SheetParams ties a Sheet's DC and size to page rectangles and a layout, the processor draws
 * through that DC, and the search functions then scan the bitmap memory. The parameters carry only
 * the DC handle, so the Sheet must outlive any processor still using it. GDI may queue its
 * drawing, which is why the searches flush before they read.
 */
#include "layout/test/test_sheet.h"

#include <cstring>

namespace layout_test {

Sheet::Sheet(int width, int height) : m_width(width), m_height(height) {
  // DIB rows are padded to a multiple of four bytes: a width of 50 needs 150 bytes and takes 152.
  m_stride = (width * 3 + 3) & ~3;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height puts the top row first in memory, which the address calculation in Pixel
  // relies on.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_dc = CreateCompatibleDC(nullptr);
  m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  m_bits = static_cast<BYTE*>(bits);
  m_old = SelectObject(m_dc, m_bitmap);
  Fill(RGB(255, 255, 255));
}

Sheet::~Sheet() {
  // The bitmap can be deleted only once it is no longer selected into a DC.
  SelectObject(m_dc, m_old);
  DeleteObject(m_bitmap);
  DeleteDC(m_dc);
}

void Sheet::Fill(COLORREF colour, RECT r) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(m_dc, &r, brush);
  DeleteObject(brush);
  GdiFlush();
}

COLORREF Sheet::Pixel(int x, int y) const {
  const BYTE* p = m_bits + y * m_stride + x * 3;
  // A 24-bit DIB stores blue first, so the bytes are taken in reverse.
  return RGB(p[2], p[1], p[0]);
}

RECT Sheet::Find(COLORREF colour) const {
  GdiFlush();
  // The box starts inside out, so the first match sets all four sides. Right and bottom end one
  // past the last pixel, so a right of 0 can only mean no match.
  RECT box = {m_width, m_height, 0, 0};
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x)
      if (Pixel(x, y) == colour) {
        if (x < box.left) box.left = x;
        if (y < box.top) box.top = y;
        if (x + 1 > box.right) box.right = x + 1;
        if (y + 1 > box.bottom) box.bottom = y + 1;
      }
  if (box.right == 0) box = RECT{0, 0, 0, 0};
  return box;
}

RECT Sheet::FindOther(COLORREF colour, RECT area) const {
  GdiFlush();
  RECT box = {area.right, area.bottom, area.left, area.top};
  // An area need not start at 0, so its edges cannot signal an empty result and a flag is needed.
  bool any = false;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (Pixel(x, y) != colour) {
        any = true;
        if (x < box.left) box.left = x;
        if (y < box.top) box.top = y;
        if (x + 1 > box.right) box.right = x + 1;
        if (y + 1 > box.bottom) box.bottom = y + 1;
      }
  return any ? box : RECT{0, 0, 0, 0};
}

std::vector<BYTE> Sheet::Bytes() const {
  GdiFlush();
  return std::vector<BYTE>(m_bits, m_bits + m_stride * m_height);
}

BOOL SolidPages::RenderPage(UINT image, HDC dc) {
  // The index is noted before the range check, so images that draw nothing are recorded too.
  rendered.push_back(image);
  if (image >= m_colours.size()) return TRUE;
  RECT page = GetPrintParams()->GetPageRects()[image];
  HBRUSH brush = CreateSolidBrush(m_colours[image]);
  FillRect(dc, &page, brush);
  DeleteObject(brush);
  return TRUE;
}

tag_DMLayout PlainLayout() {
  tag_DMLayout l = {};
  l.dwSize = sizeof(l);
  l.Watermark.dwSize = sizeof(l.Watermark);
  l.Header.dwSize = sizeof(l.Header);
  l.Footer.dwSize = sizeof(l.Footer);
  l.Arrangement.dwSize = sizeof(l.Arrangement);
  l.Arrangement.dwPagesPerSheet = 1;
  l.Arrangement.dwPageGap = 0;
  return l;
}

CLayoutPrintParams SheetParams(const Sheet& sheet, std::vector<RECT> pages, const tag_DMLayout& layout,
                               UINT current, UINT total) {
  CLayoutPrintParams p;
  p.SetDC(sheet.dc());
  p.SetPhysicalPageRect(RECT{0, 0, sheet.width(), sheet.height()});
  p.SetPageRects(pages.data(), static_cast<UINT>(pages.size()));
  p.SetTotalPhysicalPages(total);
  p.SetCurrentPhysicalPage(current);
  p.SetLayout(layout);
  p.SetJobName("Quarterly report");
  return p;
}

void SetText(char (&field)[32], const char* text) {
  // Text of up to 31 characters leaves at least one zero byte at the end of the field.
  memset(field, 0, sizeof(field));
  strncpy(field, text, sizeof(field));
}

DMFont Font(const char* face, short height72) {
  DMFont f = {};
  f.lfHeight = height72;
  f.lfWeight = FW_BOLD;
  f.lfCharSet = ANSI_CHARSET;
  // One byte is held back, so the zeroed last byte still ends a long face name.
  strncpy(f.lfFaceName, face, sizeof(f.lfFaceName) - 1);
  return f;
}

}  // namespace layout_test
