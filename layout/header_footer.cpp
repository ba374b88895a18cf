// Headers, footers and page borders of a sheet side. Header and footer texts
// carry placeholders that are expanded for every sheet: <DATE> and <TIME>
// (when the processor was made, the same on every sheet of a job), <PAGE#>,
// <#PAGES> and <JOBNAME>.
#include <cstdio>
#include <cstring>
#include <string>

#include "layout/layout_fields.h"
#include "layout/layout_processor.h"
#include "layout/size_helpers.h"

namespace {

constexpr UINT kExpandedTextBytes = 520;
// One less than a value buffer, leaving room for the terminating null.
constexpr size_t kMaxValue = 519;
constexpr int kThinBorder = 1;
constexpr int kThickBorder = 30;

// Case-insensitive match of an ASCII placeholder at text.
bool StartsWithPlaceholder(const char* text, const char* placeholder) {
  // Only a to z are folded, whatever the locale. Bytes from 0x80 up compare unchanged.
  auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
  for (; *placeholder; ++text, ++placeholder) {
    if (!*text) return false;
    if (upper(static_cast<unsigned char>(*text)) != upper(static_cast<unsigned char>(*placeholder)))
      return false;
  }
  return true;
}

}  // namespace

// Copies source into buffer, replacing placeholders on the way. The result is cut to fit and
// always ends in a null, because the buffer is zeroed first and at most bufferSize - 1 bytes are
// written.
void CLayoutProcessor::BuildHeaderFooterString(const char* source, char* buffer, UINT bufferSize,
                                               const char* jobName, UINT currentPage,
                                               UINT totalPages) {
  if (!buffer || bufferSize == 0) return;
  memset(buffer, 0, bufferSize);
  if (!source || !*source) return;

  char date[kMaxValue + 1] = {};
  char time[kMaxValue + 1] = {};
  // If the formatting fails for lack of room, the zeroed buffer matters only as a fallback: date
  // and time start out as empty strings.
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &m_LocalTime, nullptr, date, sizeof(date));
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &m_LocalTime, nullptr, time, sizeof(time));
  char page[16], pages[16];
  // currentPage counts from 0, so the first sheet prints 1; totalPages is printed as it is.
  snprintf(page, sizeof(page), "%u", currentPage + 1);
  snprintf(pages, sizeof(pages), "%u", totalPages);
  const std::string job = std::string(jobName ? jobName : "").substr(0, kMaxValue);

  struct Placeholder {
    const char* name;
    const char* value;
  } const placeholders[] = {
      {"<DATE>", date}, {"<TIME>", time}, {"<PAGE#>", page}, {"<#PAGES>", pages},
      {"<JOBNAME>", job.c_str()},
  };

  const size_t room = bufferSize - 1;
  size_t out = 0;
  const char* s = source;
  while (*s && out < room) {
    if (*s == '<') {
      const Placeholder* match = nullptr;
      for (const Placeholder& p : placeholders) {
        if (StartsWithPlaceholder(s, p.name)) {
          match = &p;
          break;
        }
      }
      if (match) {
        const size_t len = strlen(match->value);
        // A value goes in whole or not at all, and must leave at least one byte of room. With room
        // 519 and out 515, three bytes fit (518), while four (519) are dropped. The text after the
        // placeholder still follows.
        if (out + len < room) {  // else the value is dropped
          memcpy(buffer + out, match->value, len);
          out += len;
        }
        s += strlen(match->name);
        continue;
      }
    }
    // A double-byte character is copied as a pair, so its second byte is never taken for '<'. A
    // lead byte right before the null is copied alone, which keeps s from stepping past the end.
    const size_t step = (IsDBCSLeadByte(static_cast<BYTE>(*s)) && s[1]) ? 2 : 1;
    if (out + step > room) break;
    memcpy(buffer + out, s, step);
    out += step;
    s += step;
  }
}

// freeRect goes in as the area to draw in and comes out smaller by the header and footer bands.
// The temporary strings from FieldText live until each call ends, so their c_str() pointers stay
// valid during it.
void CLayoutProcessor::ProcessHeadersAndFooters(HDC dc, tag_DMLayout* layout, RECT* freeRect,
                                                UINT currentPage, UINT totalPages,
                                                const char* jobName) {
  if (!layout || !freeRect) return;
  char header[kExpandedTextBytes], footer[kExpandedTextBytes];
  BuildHeaderFooterString(layout::FieldText(layout->Header.szText).c_str(), header, sizeof(header),
                          jobName, currentPage, totalPages);
  BuildHeaderFooterString(layout::FieldText(layout->Footer.szText).c_str(), footer, sizeof(footer),
                          jobName, currentPage, totalPages);
  RenderHeaderFooterString(dc, freeRect, header, layout::WidenFont(layout->Header.lfFont),
                           layout->Header.crColor, layout->Header.dwAlignment, TRUE);
  RenderHeaderFooterString(dc, freeRect, footer, layout::WidenFont(layout->Footer.lfFont),
                           layout->Footer.crColor, layout->Footer.dwAlignment, FALSE);
}

// An empty text, or a font that cannot be made, draws nothing and leaves freeRect whole. The font
// is passed by value, so scaling it does not change the caller's.
void CLayoutProcessor::RenderHeaderFooterString(HDC dc, RECT* freeRect, const char* text,
                                                LOGFONTA font, COLORREF colour, DWORD alignment,
                                                BOOL atTop) {
  if (!dc || !freeRect || !text || !*text) return;
  ScaleFontToDPI(font, m_sizeDPI);
  HFONT newFont = CreateFontIndirectA(&font);
  if (!newFont) return;
  HGDIOBJ oldFont = SelectObject(dc, newFont);
  const int length = static_cast<int>(strlen(text));
  SIZE extent = {};
  GetTextExtentPoint32A(dc, text, length, &extent);
  const LONG width = freeRect->right - freeRect->left;

  LONG x;
  // With left 100, right 1100 and a text 300 wide, centred starts at 100 + 500 - 150 = 450 and
  // right-aligned at 800. Every other alignment value starts at 100.
  if (alignment == kAlignCentre)
    x = freeRect->left + width / 2 - extent.cx / 2;
  else if (alignment == kAlignRight)
    x = freeRect->right - extent.cx;
  else
    x = freeRect->left;
  // The point is the text's top left corner, which relies on the DC's default text alignment.
  const LONG y = atTop ? freeRect->top : freeRect->bottom - extent.cy;

  const COLORREF oldColour = SetTextColor(dc, colour);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, x, y, text, length);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  // The font must be out of the DC before it is deleted.
  SelectObject(dc, oldFont);
  DeleteObject(newFont);

  // Takes one and a half text heights: a text 40 high uses 60, leaving a gap of 20.
  if (atTop)
    freeRect->top += 3 * extent.cy / 2;
  else
    freeRect->bottom -= 3 * extent.cy / 2;
}

void CLayoutProcessor::RenderPageBorders(HDC dc, DWORD style, RECT rect) {
  if (!dc || (style != 1 && style != 2)) return;
  // The pen is centred on the line, so a thick border reaches about 15 units to either side of it.
  HPEN pen = CreatePen(PS_SOLID, style == 1 ? kThinBorder : kThickBorder, RGB(0, 0, 0));
  if (!pen) return;
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, R2_COPYPEN);
  MoveToEx(dc, rect.left, rect.top, nullptr);
  // Right and bottom lie just outside the rectangle, hence the - 1: (0, 0, 100, 50) has its far
  // corner at (99, 49). LineTo leaves out its end point, which the next line then draws.
  LineTo(dc, rect.right - 1, rect.top);
  LineTo(dc, rect.right - 1, rect.bottom - 1);
  LineTo(dc, rect.left, rect.bottom - 1);
  LineTo(dc, rect.left, rect.top);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
