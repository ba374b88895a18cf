// The manual-duplex instruction sheet: the caller's text in large type,
// wrapped to the sheet's width, and two arrows that show which way the
// printed sheets go back into the printer. Drawn from the DC's own size and
// resolution; upside down the text is turned half round and the arrows
// point up.
#include <cstring>
#include <initializer_list>

#include "layout/layout_processor.h"

namespace {

constexpr int kFontUnitsAt300Dpi = 64;
constexpr int kPenDivisor = 75;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Draws one arrow: a shaft from (x, from) to the tip (x, tip) and an open
// head whose base lies `head` pixels back towards the shaft.
void DrawArrow(HDC dc, int x, int from, int tip, int head, int halfBase) {
  MoveToEx(dc, x, from, nullptr);
  LineTo(dc, x, head);
  MoveToEx(dc, x, tip, nullptr);
  LineTo(dc, x - halfBase, head);
  LineTo(dc, x + halfBase, head);
  LineTo(dc, x, tip);
}

}  // namespace

BOOL CLayoutProcessor::RenderDuplexInstructionPage(HDC dc, char* text, int upsideDown) {
  if (!dc || !text) return FALSE;
  const int W = GetDeviceCaps(dc, HORZRES);
  const int H = GetDeviceCaps(dc, VERTRES);
  const int dx = GetDeviceCaps(dc, LOGPIXELSX);
  const int dy = GetDeviceCaps(dc, LOGPIXELSY);

  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetWindowExtEx(dc, W, H, nullptr);
  SetViewportExtEx(dc, W, H, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetTextColor(dc, RGB(0, 0, 0));
  SetROP2(dc, R2_COPYPEN);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_CENTER);

  LOGFONTA lf = {};
  GetObjectA(GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
  strcpy(lf.lfFaceName, "MS Sans Serif");
  lf.lfHeight = dy * kFontUnitsAt300Dpi / 300;
  lf.lfWidth = 0;
  lf.lfEscapement = lf.lfOrientation = upsideDown ? 1800 : 0;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  HFONT font = CreateFontIndirectA(&lf);
  if (font) SelectObject(dc, font);

  // The text, line by line, broken after white space where it can be.
  const int x = W / 2;
  int y = (H - 4 * dy < H / 2) ? H - 4 * dy : H / 2;
  int limit = W - 4 * dx;
  if (limit < 2 * dx) limit = 2 * dx;
  const char* rest = text;
  while (*rest) {
    const int length = static_cast<int>(strlen(rest));
    int fit = 0;
    SIZE extent = {};
    GetTextExtentExPointA(dc, rest, length, limit, &fit, nullptr, &extent);
    int take = length;
    if (fit < length) {
      take = 0;
      for (int i = fit - 1; i >= 0; --i) {
        if (IsBlank(rest[i])) {
          take = i + 1;
          break;
        }
      }
      if (take == 0) take = fit > 0 ? fit : 1;
    }
    ExtTextOutA(dc, x, y, 0, nullptr, rest, take, nullptr);
    SIZE line = {};
    GetTextExtentPoint32A(dc, rest, take, &line);
    rest += take;
    while (*rest && IsBlank(*rest)) ++rest;
    y += (upsideDown ? -2 : 2) * line.cy;
  }

  // Arrows at both sides.
  HPEN pen = CreatePen(PS_SOLID, dy / kPenDivisor, RGB(0, 0, 0));
  if (pen) SelectObject(dc, pen);
  const int b = dx / 4;
  for (int ax : {dx, W - dx}) {
    if (upsideDown)
      DrawArrow(dc, ax, H - dy, 2 * dy, 2 * dy + dy / 2, b);
    else
      DrawArrow(dc, ax, dy, H - 2 * dy, H - 2 * dy - dy / 2, b);
  }

  RestoreDC(dc, saved);
  if (pen) DeleteObject(pen);
  if (font) DeleteObject(font);
  return TRUE;
}
