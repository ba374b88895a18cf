// The preview's rulers (see rulers.h).
#include "scanner/window/rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/helpers.h"
#include "scanner/window/preview.h"
#include "scanner/window/preview_math.h"

namespace {

// Draws the preview's two rulers and their red position marks through one window procedure,
// RulerProc, with the state picked by window class. WM_CREATE makes the pens, font and strips,
// then sends the unit message, whose SetUnit needs the resolution and zoom already stored. Later
// messages change extent, zoom or unit and ask for a repaint. OnMark moves the marks without a
// repaint by putting back the pixels saved under them, so SaveMarks has to come before DrawMarks
// each time.
constexpr float kPerDeviceUnit = 0.00083333335f;

// State of a ruler class, not of a window: two windows of the same class would share it.
struct Ruler {
  bool horizontal;
  int d = 28;
  // p is the pixels between two whole ticks at zoom factor 1; Paint multiplies it by z. At 96
  // pixels an inch it is 96 for inches and about 37.8 for cm.
  float p = 28, half = 14;
  LONG labelStep = 1;
  const char* abbreviation = "in";
  LONG unit = 2019;
  int z = 1, k = 1;
  // Bed length along the ruler in screen pixels at zoom factor 1: 10200 device units at 96 pixels
  // an inch give 816.
  float extent = 0;
  HPEN grey = nullptr, lightGrey = nullptr, red = nullptr;
  HFONT font = nullptr;
  LONG marks[2] = {0, 0};
  HGLOBAL strips[2] = {nullptr, nullptr};
};
Ruler g_x{true};
Ruler g_y{false};

Ruler& Of(HWND w) {
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  return lstrcmpA(name, "UI_Y_RULER") == 0 ? g_y : g_x;
}

int ZoomFactor() {
  const LONG zoom = GetAttrInt(ATTR_ZOOM);
  return zoom / 100 > 0 ? zoom / 100 : 1;
}

// The ruler's thickness T (across) and length (along).
int Thickness(const Ruler& r, HWND w) {
  RECT c;
  GetClientRect(w, &c);
  return r.horizontal ? c.bottom : c.right;
}

int Length(const Ruler& r, HWND w) {
  RECT c;
  GetClientRect(w, &c);
  return r.horizontal ? c.right : c.bottom;
}

// Where the scale's zero lies along the ruler when the preview is not scrolled.
int Inset(const Ruler& r) { return r.horizontal ? GetAttrInt(ATTR_RULER_SIZE) - 1 : 4; }

// A vertical (or horizontal) line at `at` from `a` to `b`.
void Segment(HDC dc, bool vertical, int at, int a, int b) {
  // LineTo leaves out its end pixel, so b is one past the last pixel drawn: end + 1 includes end,
  // and -1, drawn backwards, includes 0.
  MoveToEx(dc, vertical ? at : a, vertical ? a : at, nullptr);
  LineTo(dc, vertical ? at : b, vertical ? b : at);
}

// A line across the ruler at `at` along it (ticks, marks), or along it at
// `at` across (frame lines), from `a` to `b`.
void Across(HDC dc, const Ruler& r, int at, int a, int b) { Segment(dc, r.horizontal, at, a, b); }
void Along(HDC dc, const Ruler& r, int at, int a, int b) { Segment(dc, !r.horizontal, at, a, b); }

// Needs d and z set. An unknown unit returns before anything is stored, so the old unit stays
// complete.
void SetUnit(Ruler& r, LONG unit, LONG pixels) {
  float p = static_cast<float>(r.d);
  LONG step = 1;
  const char* abbreviation = "in";
  switch (unit) {
    case 2019: break;
    case 2020: p = r.d * 0.39370078f; abbreviation = "cm"; break;
    case 2021: p = r.d * 0.39370078f; step = 10; abbreviation = "mm"; break;
    case 2022: step = pixels > 0 ? pixels : 1; abbreviation = "px"; break;
    case 2023: step = 6; abbreviation = "pc"; break;
    case 2024: step = 72; abbreviation = "pt"; break;
    default: return;
  }
  r.unit = unit;
  r.p = p;
  r.half = p / 2;
  r.labelStep = step;
  r.abbreviation = abbreviation;
  r.k = UI_RulerLabelInterval(r.z, unit);
}

HPEN StockPen(int object) { return static_cast<HPEN>(GetStockObject(object)); }

void WriteLabel(HDC dc, const Ruler& r, int tick, LONG label) {
  char digits[16];
  const int n = snprintf(digits, sizeof digits, "%ld", label);
  // Digits stand 7 pixels apart, about centred on the tick: 12 at tick 100 starts at 94, its
  // second digit at 101. On the vertical ruler they run downwards. The white pass goes first, a
  // pixel off, so that the black one lies over it.
  const int start = tick - 3 * n;
  for (int pass = 0; pass < 2; ++pass) {
    SetTextColor(dc, pass == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    for (int i = 0; i < n; ++i) {
      const int along = start + 7 * i + (pass == 0 ? 1 : 0);
      if (r.horizontal) {
        TextOutA(dc, along, pass == 0 ? 1 : 0, &digits[i], 1);
      } else {
        TextOutA(dc, pass == 0 ? 2 : 1, along, &digits[i], 1);
      }
    }
  }
}

// The colours under the marks, kept to put back when they move.
void SaveMarks(HDC dc, Ruler& r, int t) {
  // Both strips are read before either mark is drawn, so marks that coincide still save the
  // scale's own colours.
  for (int i = 0; i < 2; ++i) {
    auto* strip = r.strips[i] ? static_cast<COLORREF*>(GlobalLock(r.strips[i])) : nullptr;
    if (strip == nullptr) continue;
    for (int a = 0; a < t; ++a) strip[a] = r.horizontal ? GetPixel(dc, r.marks[i], a) : GetPixel(dc, a, r.marks[i]);
    GlobalUnlock(r.strips[i]);
  }
}

void RestoreMarks(HDC dc, Ruler& r, int t) {
  for (int i = 1; i >= 0; --i) {
    auto* strip = r.strips[i] ? static_cast<COLORREF*>(GlobalLock(r.strips[i])) : nullptr;
    if (strip == nullptr) continue;
    for (int a = 0; a < t; ++a) {
      // GetPixel gives CLR_INVALID outside the clipping region, and OnCreate fills the strips with
      // it, so a move before the first paint writes nothing.
      if (strip[a] == CLR_INVALID) continue;
      if (r.horizontal) {
        SetPixel(dc, r.marks[i], a, strip[a]);
      } else {
        SetPixel(dc, a, r.marks[i], strip[a]);
      }
    }
    GlobalUnlock(r.strips[i]);
  }
}

void DrawMarks(HDC dc, const Ruler& r, int t) {
  HGDIOBJ old = SelectObject(dc, r.red);
  for (LONG m : r.marks) Across(dc, r, m, 0, t);
  SelectObject(dc, old);
}

void Paint(HWND w) {
  Ruler& r = Of(w);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const int t = Thickness(r, w), length = Length(r, w), inset = Inset(r);
  r.z = ZoomFactor();
  r.k = UI_RulerLabelInterval(r.z, r.unit);
  HWND preview = GetParent(w);
  const int s = preview ? GetScrollPos(preview, r.horizontal ? SB_HORZ : SB_VERT) : 0;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE));
  if (HBITMAP picture = LoadBitmapA(instance, MAKEINTRESOURCEA(r.horizontal ? 903 : 904))) {
    BITMAP info = {};
    GetObjectA(picture, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(picture);
  }
  const float unitPixels = r.z * r.p;
  // First whole tick at or before the scrolled edge. With 192 pixels a unit and a scroll of 500, b
  // is 2 and x is inset - 116; that tick and its half tick at inset - 20 are skipped, and tick 3
  // appears at inset + 76.
  LONG b = unitPixels > 0 ? static_cast<LONG>(std::floor(s / unitPixels)) : 0;
  float x = unitPixels * b - s + inset;
  // The scale stops at the bed's end or the window's, whichever comes first: with an inset of 20,
  // a length of 600 and 716 bed pixels left after scrolling, end is 600.
  const int end = std::min(length - inset, static_cast<int>(std::floor(r.z * r.extent - s))) + inset;
  HGDIOBJ oldPen = SelectObject(dc, StockPen(BLACK_PEN));
  // Frame lines.
  if (r.horizontal) {
    Along(dc, r, t - 1, inset, end + 1);
    SelectObject(dc, r.lightGrey);
    Along(dc, r, 1, end, -1);
    SelectObject(dc, StockPen(WHITE_PEN));
    Along(dc, r, 0, end, -1);
    Across(dc, r, 0, 0, t - 1);
  } else {
    SelectObject(dc, r.grey);
    Along(dc, r, t - 2, inset, end + 1);
    SelectObject(dc, StockPen(BLACK_PEN));
    Along(dc, r, t - 1, inset, end + 1);
    SelectObject(dc, StockPen(WHITE_PEN));
    Along(dc, r, 0, 0, end + 1);
  }
  HGDIOBJ oldFont = SelectObject(dc, r.font);
  SetBkMode(dc, TRANSPARENT);
  const int shortTick = (t / 2 * 2) / 3;
  if (r.horizontal) {
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 1, 1, r.abbreviation, static_cast<int>(strlen(r.abbreviation)));
  }
  if (unitPixels > 0) {
    while (x <= end) {
      const int tick = static_cast<int>(x);
      if (x >= inset) {
        const LONG label = r.labelStep * b;
        // Horizontal ticks run down to the bottom; the vertical ruler's to its right side.
        const int from = r.horizontal ? (label == 0 ? t - 9 - t / 2 : t + 1 - t / 2) : (label == 0 ? t - t / 2 - 10 : t - t / 2);
        const int to = r.horizontal ? (label == 0 ? t + 1 : t - 1) : (label == 0 ? t : t - 1);
        SelectObject(dc, StockPen(BLACK_PEN));
        Across(dc, r, tick, from, to);
        // k counts ticks, not label values: in mm at zoom factor 1 it is 5 and labelStep is 10, so
        // the numbers are 50, 100, 150.
        if (b % r.k == 0) {
          SelectObject(dc, StockPen(WHITE_PEN));
          Across(dc, r, tick + 1, from, to);
          if (label != 0) WriteLabel(dc, r, tick, label);
        }
      }
      // x keeps its fraction and is cut to a pixel only for drawing, so a spacing such as 37.8
      // does not drift along the ruler.
      x += unitPixels / 2;
      if (x >= inset && x <= end) {
        SelectObject(dc, StockPen(BLACK_PEN));
        const int from = r.horizontal ? t - shortTick + 1 : t - shortTick;
        Across(dc, r, static_cast<int>(x), from, t - 1);
      }
      x += unitPixels / 2;
      ++b;
    }
  }
  // The end of the scale.
  SelectObject(dc, r.grey);
  Across(dc, r, end, r.horizontal ? t - 2 : t - 2, -1);
  SelectObject(dc, StockPen(BLACK_PEN));
  Across(dc, r, end + 1, t - 1, -1);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  // The repaint has covered the old marks, so the strips are read anew from the fresh scale before
  // the marks return at their last positions.
  SaveMarks(dc, r, t);
  DrawMarks(dc, r, t);
  EndPaint(w, &ps);
}

void OnMark(HWND w, WPARAM wParam, LPARAM lParam) {
  Ruler& r = Of(w);
  const int t = Thickness(r, w);
  HDC dc = GetDC(w);
  // Has to run while marks still holds the old positions; later the saved pixels would land in the
  // wrong place.
  RestoreMarks(dc, r, t);
  LONG first = static_cast<LONG>(wParam), second = static_cast<LONG>(lParam);
  if (!r.horizontal) {
    // Shifts the position so that t falls on the vertical inset of 4: with t = 20, 50 becomes 34.
    first = first - t + 4;
    second = second - t + 4;
  }
  r.marks[0] = first;
  r.marks[1] = second;
  SaveMarks(dc, r, t);
  DrawMarks(dc, r, t);
  ReleaseDC(w, dc);
}

void OnCreate(HWND w) {
  Ruler& r = Of(w);
  r.grey = CreatePen(PS_SOLID, 1, 0x8C8C8C);
  r.lightGrey = r.horizontal ? CreatePen(PS_SOLID, 1, 0xC8C8C8) : nullptr;
  r.red = CreatePen(PS_SOLID, 1, 0x0000FF);
  r.font = CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Small Fonts");
  const int t = std::max(Thickness(r, w), 1);
  for (HGLOBAL& strip : r.strips) {
    strip = GlobalAlloc(GMEM_MOVEABLE, sizeof(COLORREF) * t);
    if (auto* p = strip ? static_cast<COLORREF*>(GlobalLock(strip)) : nullptr) {
      std::fill(p, p + t, CLR_INVALID);
      GlobalUnlock(strip);
    }
  }
  r.marks[0] = r.marks[1] = 0;
  r.d = Prev_DisplayResolution();
  r.z = ZoomFactor();
  r.extent = r.d * static_cast<float>(GetAttrInt(r.horizontal ? ATTR_MAX_WIDTH : ATTR_MAX_HEIGHT)) * kPerDeviceUnit;
  const LONG pixels = GetAttrInt(ATTR_SCAN_PIXELS);
  // Sent, not posted, so SetUnit has run before WM_CREATE returns. ATTR_SCAN_PIXELS packs the
  // horizontal pixels an inch in the low word, the vertical in the high word.
  SendMessageA(w, UIM_RULER_UNIT, GetAttrInt(ATTR_UNIT), r.horizontal ? LOWORD(pixels) : HIWORD(pixels));
}

void OnDestroy(HWND w) {
  Ruler& r = Of(w);
  for (HGDIOBJ* o : {reinterpret_cast<HGDIOBJ*>(&r.grey), reinterpret_cast<HGDIOBJ*>(&r.lightGrey),
                     reinterpret_cast<HGDIOBJ*>(&r.red), reinterpret_cast<HGDIOBJ*>(&r.font)}) {
    // Paint and DrawMarks select the previous objects back, so none of these is still in use by a
    // device context.
    if (*o) DeleteObject(*o);
    *o = nullptr;
  }
  for (HGLOBAL& strip : r.strips) {
    if (strip) GlobalFree(strip);
    strip = nullptr;
  }
}

LRESULT RulerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Ruler& r = Of(w);
  switch (message) {
    case WM_CREATE: OnCreate(w); return 0;
    case WM_DESTROY: OnDestroy(w); return 0;
    case UIM_RULER_EXTENT:
      r.extent = r.d * static_cast<float>(static_cast<LONG>(wParam)) * kPerDeviceUnit;
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case UIM_RULER_ZOOM:
      // Lasts only until the next paint, which reads ATTR_ZOOM again, so the attribute has to hold
      // the new zoom as well.
      r.z = static_cast<int>(wParam) / 100 > 0 ? static_cast<int>(wParam) / 100 : 1;
      r.k = UI_RulerLabelInterval(r.z, r.unit);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case UIM_RULER_UNIT:
      SetUnit(r, static_cast<LONG>(wParam), static_cast<LONG>(lParam));
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case UIM_RULER_MARK: OnMark(w, wParam, lParam); return 0;
    case WM_PAINT: Paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
      if (r.horizontal && LOWORD(lParam) <= 14 && HIWORD(lParam) < 11) SetCursor(UI_LoadCursor(750));
      return 0;
    case WM_LBUTTONUP:
      if (r.horizontal && LOWORD(lParam) <= 14 && HIWORD(lParam) < 15) Dialogs().Dlg_CustomUnit();
      return 0;
    default: return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace

// The result counts ticks: points at zoom factor 1 give 2, so with a labelStep of 72 the numbers
// are 144, 288; at factor 2 each inch is labelled.
int UI_RulerLabelInterval(int z, LONG unit) {
  switch (unit) {
    case 2020: return z == 1 ? 5 : 1;
    case 2021: return z == 1 ? 5 : z == 2 ? 2 : 1;
    case 2022:
    case 2024: return z == 1 ? 2 : 1;
    default: return 1;
  }
}

LRESULT CALLBACK UI_XRulerWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return RulerProc(w, message, wParam, lParam);
}

LRESULT CALLBACK UI_YRulerWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return RulerProc(w, message, wParam, lParam);
}
