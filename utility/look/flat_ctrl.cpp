// The painter base: its window procedure, the redraw with its skip rule, the
// plain frame with the control's own scroll bars, and the frame primitives.
#include "utility/look/flat_ctrl.h"

#include <algorithm>

#include "utility/look/flat_look_hook.h"

namespace {

// Paints a flat frame over a control that otherwise keeps its own behaviour. Subclass diverts the
// window's messages to a procedure that leads to WindowProc, which passes them to the old
// procedure and calls Redraw when the look may have changed. Redraw obtains a device context,
// brings the focus and size bits of m_state up to date and calls Draw, unless m_drawnState shows
// that the active frame is already there. The free functions below do the drawing and keep no
// state.
constexpr int kClientEdgeWithBorder = 3;  // a client edge plus an extra border
// GetVersion sets its top bit on the Windows 95 family and leaves it clear on NT.
constexpr int kWin9xFlag = 0x80000000;
constexpr int kSmallestThumbNt = 8;

COLORREF Sys(int index) { return GetSysColor(index); }

}  // namespace

// An opaque text call without text fills the rectangle in the background colour, so no brush has
// to be made and freed. The old colour is put back for the caller.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  COLORREF old = SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

// The top and left edges stop one pixel short, so the bottom-right colour owns the two shared
// corners: at width 10 the top edge covers x 0 to 8 and the right edge x 9. An empty size draws
// nothing, which lets the ring functions shrink a small rectangle without checking.
void FrameEdges(HDC dc, int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight) {
  if (width <= 0 || height <= 0) return;
  FillSolid(dc, {x, y, x + width - 1, y + 1}, topLeft);
  FillSolid(dc, {x, y, x + 1, y + height - 1}, topLeft);
  FillSolid(dc, {x + width - 1, y, x + width, y + height}, bottomRight);
  FillSolid(dc, {x, y + height - 1, x + width, y + height}, bottomRight);
}

void FrameRings2(HDC dc, const RECT& r, int c1, int c2, int c3, int c4) {
  int w = r.right - r.left, h = r.bottom - r.top;
  FrameEdges(dc, r.left, r.top, w, h, Sys(c1), Sys(c2));
  FrameEdges(dc, r.left + 1, r.top + 1, w - 2, h - 2, Sys(c3), Sys(c4));
}

void FrameRings3(HDC dc, const RECT& r, int c1, int c2, int c3, int c4, int c5, int c6) {
  FrameRings2(dc, r, c1, c2, c3, c4);
  FrameEdges(dc, r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4, Sys(c5), Sys(c6));
}

void FrameButtonBox(HDC dc, const RECT& rect, bool hot) {
  if (hot) {
    FrameRings2(dc, rect, COLOR_BTNFACE, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  } else {
    FrameRings2(dc, rect, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE);
  }
}

// Arrows at both ends, then the thumb where the scroll information puts it.
void DrawFlatScrollBar(HDC dc, const RECT& rect, HWND window, int bar, bool vertical, bool hot) {
  const int start = vertical ? rect.top : rect.left;
  const int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  auto box = [&](int from, int size) {
    return vertical ? RECT{rect.left, from, rect.right, from + size} : RECT{from, rect.top, from + size, rect.bottom};
  };
  int arrow = GetSystemMetrics(SM_CXHSCROLL);
  // A bar too short for two full arrows is split between them: length 20 with 17-pixel arrows
  // gives 10 each.
  if (length < 2 * arrow) arrow = length / 2;
  const int smallestThumb = (GetVersion() & kWin9xFlag) ? GetSystemMetrics(SM_CXHSCROLL) / 2 : kSmallestThumbNt;
  FrameButtonBox(dc, box(start, arrow), hot);
  FrameButtonBox(dc, box(start + length - arrow, arrow), hot);

  const bool builtIn = bar != SB_CTL;
  // A disabled scroll bar control keeps its arrows but gets no thumb.
  if (!builtIn && !IsWindowEnabled(window)) return;
  SCROLLINFO info = {sizeof info, SIF_ALL};
  if (!GetScrollInfo(window, bar, &info)) return;
  // Both ends of the range count, so 0 to 99 is 100. With a page of 10 and a track of 166 the
  // thumb is 17 long; at position 90, the last one, the offset is 149 and the thumb ends exactly
  // at the track's end.
  const int range = info.nMax - info.nMin + 1;
  if (range <= 0) return;
  const int track = length - 2 * arrow;
  if (track <= 0) return;
  int thumb = info.nPage ? std::max(MulDiv(static_cast<int>(info.nPage), track, range), smallestThumb)
                         : GetSystemMetrics(SM_CXHTHUMB);
  // When the thumb does not fit, a built-in bar shows none, while a scroll bar control lets it
  // fill the track.
  if (thumb >= track) {
    if (builtIn) return;
    thumb = track;
  }
  int offset = 0;
  if (static_cast<int>(info.nPage) == range) {
    thumb -= 1;
  } else if (range - static_cast<int>(info.nPage) > 0) {
    // The divisor is the number of positions the bar can really reach; a page larger than the
    // range skips this and leaves the thumb at the start.
    offset = MulDiv(info.nPos - info.nMin, track - thumb, range - static_cast<int>(info.nPage));
  }
  if (thumb > 0) FrameButtonBox(dc, box(start + arrow + offset, thumb), hot);
}

// ---------------------------------------------------------------- CFlatCtrl

void CFlatCtrl::Subclass(HWND window, WNDPROC proc) {
  // The handle and the old procedure are stored before the new one goes in, because CallOld needs
  // both from the first message on.
  m_hWnd = window;
  m_oldProc = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
  SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(proc));
}

void CFlatCtrl::Unsubclass() {
  if (m_hWnd && m_oldProc) SetWindowLongA(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG>(m_oldProc));
}

LRESULT CFlatCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw();
      return CallOld(message, wParam, lParam);
    case WM_ENABLE:
    case WM_PAINT:
    case WM_NCPAINT:
      // The control paints first, since its own frame would otherwise cover the flat one.
      CallOld(message, wParam, lParam);
      Redraw();
      return 0;
    case WM_NCDESTROY: {
      HWND window = m_hWnd;
      // The old procedure must run while this object still exists, because CallOld reads its
      // members. After ReleaseControl no member may be touched.
      CallOld(message, wParam, lParam);
      CFlatLookHook::ReleaseControl(window);  // deletes this painter
      return 0;
    }
    default:
      return CallOld(message, wParam, lParam);
  }
}

BOOL CFlatCtrl::IsNewHotTarget(POINT) { return m_hWnd != CFlatLookHook::HotWindow(); }

BOOL CFlatCtrl::GetPaintDC(HDC* dc, RECT* rect) {
  *dc = GetWindowDC(m_hWnd);
  GetWindowRect(m_hWnd, rect);
  // A window device context has its origin at the window's corner, so the screen rectangle is
  // moved to 0, 0.
  OffsetRect(rect, -rect->left, -rect->top);
  return *dc != nullptr;
}

void CFlatCtrl::Draw(HDC dc, const RECT& rect) {
  DrawPlainFrame(dc, rect);
  DrawBuiltInScrollBars(dc, rect);
}

BOOL CFlatCtrl::HasFocus() { return GetFocus() == m_hWnd; }

void CFlatCtrl::Redraw() {
  HDC dc = nullptr;
  RECT rect;
  if (!GetPaintDC(&dc, &rect)) return;
  if (GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
    // With that extra border the frame moves in by one pixel on each side.
    if (ClientOffset().x == kClientEdgeWithBorder) InflateRect(&rect, -1, -1);
  }
  // Only the focus and size bits are worked out afresh; kHot and kReadOnly are set elsewhere and
  // must survive.
  WORD state = m_state & ~(kFocused | kShort);
  if (HasFocus()) state |= kFocused;
  if (rect.bottom - rect.top < kShortHeight) state |= kShort;
  m_state = state;
  // Drawing is skipped only if the control was hot and still is, or was focused and still is.
  // Gaining focus while hot changes nothing visible, as Hot() accepts either bit. An idle control
  // is drawn every time.
  bool unchanged = ((m_drawnState & kHot) && (state & kHot)) || ((m_drawnState & kFocused) && (state & kFocused));
  if (!unchanged) Draw(dc, rect);
  m_drawnState = m_state;
  // The window is asked of the device context, so an override of GetPaintDC may return one that
  // belongs to another window.
  ReleaseDC(WindowFromDC(dc), dc);
}

POINT CFlatCtrl::ClientOffset() const {
  RECT window;
  GetWindowRect(m_hWnd, &window);
  POINT origin = {0, 0};
  ClientToScreen(m_hWnd, &origin);
  return {origin.x - window.left, origin.y - window.top};
}

void CFlatCtrl::DrawPlainFrame(HDC dc, const RECT& rect) {
  int inner1 = COLOR_3DLIGHT, inner2 = COLOR_3DLIGHT;
  // The order decides: hot or focused wins over disabled or read-only, and those win over short.
  if (Hot()) {
    inner1 = COLOR_3DDKSHADOW;
  } else if (!IsWindowEnabled(m_hWnd) || (m_state & kReadOnly)) {
    inner1 = inner2 = COLOR_BTNFACE;
  } else if (m_state & kShort) {
    inner1 = COLOR_BTNHIGHLIGHT;
  }
  FrameRings2(dc, rect, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, inner1, inner2);
}

void CFlatCtrl::DrawBuiltInScrollBars(HDC dc, const RECT& rect) {
  LONG style = Style();
  bool vertical = (style & WS_VSCROLL) != 0, horizontal = (style & WS_HSCROLL) != 0;
  if (!vertical && !horizontal) return;
  const int thick = GetSystemMetrics(SM_CXHSCROLL), edge = GetSystemMetrics(SM_CXEDGE);
  // With both bars present each stops short of the corner square. For a 100 by 80 window,
  // thickness 17 and edge 2, the vertical bar ends at y 61 and the horizontal one at x 81.
  const int corner = vertical && horizontal ? thick : 0;
  if (vertical) {
    RECT bar = {rect.right - edge - thick, rect.top + edge, rect.right - edge, rect.bottom - edge - corner};
    DrawFlatScrollBar(dc, bar, m_hWnd, SB_VERT, true, Hot());
  }
  if (horizontal) {
    RECT bar = {rect.left + edge, rect.bottom - edge - thick, rect.right - edge - corner, rect.bottom - edge};
    DrawFlatScrollBar(dc, bar, m_hWnd, SB_HORZ, false, Hot());
  }
}
