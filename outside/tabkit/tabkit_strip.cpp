// The tab strip ("SoftelActiveTab") and the page frame
// ("Softel_TabbedControl", control 405 of a tabbed dialog's template): the
// strip lies over the edge of control 405, the page area is the rest of it.
#include "outside/tabkit/tabkit_internal.h"

namespace tabkit {
namespace {

constexpr int kFrameInset = 3;
// The current tab sticks out by this much, and the strip is made taller by the same amount to hold
// it.
constexpr int kCurrentRise = 2;

TABKIT_STATE* StripState(HWND strip) { return static_cast<TABKIT_STATE*>(GetPropA(strip, MAKEINTATOM(StripAtom()))); }

// With bit 0 of style set the tabs lie above the page, otherwise below it.
bool RowsAbove(const TABKIT_STATE* state) { return (state->style & 1) != 0; }

// The frame control's rectangle in the dialog's client coordinates.
RECT FrameRect(HWND dialog) {
  RECT r;
  HWND frame = GetDlgItem(dialog, TABKIT_PAGE_CONTROL);
  if (frame == nullptr) {
    GetClientRect(dialog, &r);
    return r;
  }
  GetWindowRect(frame, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Paints through an off-screen bitmap kept in the state and remade when the strip's size differs
// from it. FreeState releases both the DC and the bitmap.
void PaintStrip(HWND strip, TABKIT_STATE* state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(strip, &ps);
  RECT client;
  GetClientRect(strip, &client);
  int w = client.right, h = client.bottom;
  BITMAP size = {};
  if (state->offscreenBitmap) GetObjectA(state->offscreenBitmap, sizeof size, &size);
  if (state->offscreen == nullptr) state->offscreen = CreateCompatibleDC(dc);
  if (state->offscreenBitmap == nullptr || size.bmWidth != w || size.bmHeight != h) {
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w > 0 ? w : 1, h > 0 ? h : 1);
    // The new bitmap is selected first, since the old one can't be deleted while it is in the DC.
    SelectObject(state->offscreen, bitmap);
    if (state->offscreenBitmap) DeleteObject(state->offscreenBitmap);
    state->offscreenBitmap = bitmap;
  }
  HDC off = state->offscreen;
  FillRect(off, &client, state->background);
  // The page frame's edge along the strip; the current tab covers it.
  HGDIOBJ oldPen = SelectObject(off, RowsAbove(state) ? state->lightPen : state->shadowPen);
  int y = RowsAbove(state) ? h - 1 : 0;
  MoveToEx(off, 0, y, nullptr);
  LineTo(off, w, y);
  SelectObject(off, oldPen);
  // The current tab is drawn last because it can overlap the next row: with tab 1 of 3 current,
  // the order is 0, 2, 1.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < state->tabCount; ++i) {
      if ((i == state->current) != (pass == 1)) continue;
      Steps().drawTab(state, off, i % state->tabsPerRow, i / state->tabsPerRow, i, &ps.rcPaint);
    }
  }
  // Tabs outside rcPaint may have been skipped, leaving bare background in the bitmap; the paint
  // DC clips the copy to the update region, so none of that shows.
  BitBlt(dc, 0, 0, w, h, off, 0, 0, SRCCOPY);
  EndPaint(strip, &ps);
}

}  // namespace

// Works from normalFont, so TakeFonts comes first. With a text height of 13, tabHeight is 23 and
// two rows make a strip of 2 * 23 + 2 = 48 pixels.
void PlaceStrip(TABKIT_STATE* state) {
  RECT frame = FrameRect(state->dialog);
  TEXTMETRICA metrics = {};
  HDC dc = GetDC(state->dialog);
  HGDIOBJ old = SelectObject(dc, state->normalFont);
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(state->dialog, dc);
  state->tabHeight = metrics.tmHeight + 10;
  int stripHeight = state->rows * state->tabHeight + kCurrentRise;
  int width = frame.right - frame.left;
  int stripTop = RowsAbove(state) ? frame.top : frame.bottom - stripHeight;
  if (state->strip) {
    SetWindowPos(state->strip, HWND_TOP, frame.left, stripTop, width, stripHeight, SWP_NOACTIVATE);
  }
  state->pageArea = frame;
  InflateRect(&state->pageArea, -kFrameInset, -kFrameInset);
  if (RowsAbove(state)) {
    state->pageArea.top = frame.top + stripHeight + kFrameInset;
  } else {
    state->pageArea.bottom = stripTop - kFrameInset;
  }
  // Whole pixels only: 400 wide at 3 a row gives 133 each and leaves 1 unused at the right.
  int tabWidth = width / state->tabsPerRow;
  for (int i = 0; i < state->tabCount; ++i) {
    TABKIT_TAB& tab = state->tabs[i];
    int position = i % state->tabsPerRow;
    tab.row = i / state->tabsPerRow;
    tab.rect.left = position * tabWidth;
    tab.rect.right = tab.rect.left + tabWidth;
    // Row 0 lies next to the page in both styles. In a 48-pixel strip above the page it spans 25
    // to 48 and row 1 spans 2 to 25, with 2 pixels left for the current tab's rise; below the page
    // they start at 0 and 23.
    tab.rect.top = RowsAbove(state) ? stripHeight - (tab.row + 1) * state->tabHeight : tab.row * state->tabHeight;
    tab.rect.bottom = tab.rect.top + state->tabHeight;
  }
}

// The first hit wins. The current tab grows towards rows with higher indexes, so where rectangles
// overlap it is found first, matching what is drawn on top.
int TabAt(const TABKIT_STATE* state, POINT point) {
  for (int i = 0; i < state->tabCount; ++i) {
    RECT r;
    Tabs_TabRect(state, i, &r);
    if (PtInRect(&r, point)) return i;
  }
  return -1;
}

LRESULT CALLBACK StripProc(HWND strip, UINT message, WPARAM wParam, LPARAM lParam) {
  TABKIT_STATE* state = StripState(strip);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (state == nullptr) break;
      PaintStrip(strip, state);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (state == nullptr) break;
      POINT point = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int index = TabAt(state, point);
      // SwitchTo may close the dialog and free the state, so nothing after it may use the state.
      if (index >= 0 && state->tabs[index].enabled) SwitchTo(state, index);
      return 0;
    }
  }
  return DefWindowProcA(strip, message, wParam, lParam);
}

// The page frame lets clicks through to the page's controls and draws only
// its edges (the strip draws the edge along the tabs).
LRESULT CALLBACK PageFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(frame, &ps);
      RECT r;
      GetClientRect(frame, &r);
      UINT edges = BF_LEFT | BF_RIGHT | BF_TOP | BF_BOTTOM;
      if (TABKIT_STATE* state = Tabs_GetState(GetParent(frame))) {
        int stripHeight = state->rows * state->tabHeight + kCurrentRise;
        if (RowsAbove(state)) {
          // The frame starts on the strip's last pixel row, where PaintStrip draws the missing
          // edge.
          r.top += stripHeight - 1;
          edges &= ~BF_TOP;
        } else {
          r.bottom -= stripHeight - 1;
          edges &= ~BF_BOTTOM;
        }
      }
      DrawEdge(dc, &r, EDGE_RAISED, edges);
      EndPaint(frame, &ps);
      return 0;
    }
  }
  return DefWindowProcA(frame, message, wParam, lParam);
}

}  // namespace tabkit

using namespace tabkit;

void Tabs_TabRect(const TABKIT_STATE* state, int index, RECT* rect) {
  if (index < 0 || index >= state->tabCount) {
    SetRectEmpty(rect);
    return;
  }
  *rect = state->tabs[index].rect;
  if (index != state->current) return;
  // Grows away from the page: a top of 25 becomes 23.
  if (RowsAbove(state)) {
    rect->top -= kCurrentRise;
  } else {
    rect->bottom += kCurrentRise;
  }
}

void Tabs_DrawTabFrame(const TABKIT_STATE* state, HDC dc, const RECT* rect) {
  RECT r = *rect;
  FillRect(dc, &r, state->background);
  // These are the last pixels inside the rectangle. LineTo leaves out its end point, which is why
  // some ends below go one pixel further.
  int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
  HGDIOBJ old = SelectObject(dc, state->lightPen);
  // The side facing the page gets no line, so the current tab runs into it.
  if (RowsAbove(state)) {
    MoveToEx(dc, l, b, nullptr);
    LineTo(dc, l, t + 2);
    LineTo(dc, l + 2, t);
    LineTo(dc, rt - 1, t);
    SelectObject(dc, state->shadowPen);
    LineTo(dc, rt, t + 1);
    LineTo(dc, rt, b + 1);
    SelectObject(dc, state->darkPen);
    MoveToEx(dc, rt - 1, t + 1, nullptr);
    LineTo(dc, rt - 1, b + 1);
  } else {
    MoveToEx(dc, l, t, nullptr);
    LineTo(dc, l, b - 2);
    SelectObject(dc, state->shadowPen);
    LineTo(dc, l + 2, b);
    LineTo(dc, rt - 1, b);
    LineTo(dc, rt, b - 2);
    LineTo(dc, rt, t - 1);
    SelectObject(dc, state->darkPen);
    MoveToEx(dc, rt - 1, t, nullptr);
    LineTo(dc, rt - 1, b - 1);
  }
  SelectObject(dc, old);
}
