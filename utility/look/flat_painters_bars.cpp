// Painters of the ranged controls: spins (continuing their buddy's frame and
// handing it their hot state), scroll bars and trackbars.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "utility/look/flat_look_hook.h"
#include "utility/look/flat_painters.h"

namespace {

// Draws spins, scroll bars and trackbars in system colours, with stronger shades while a control
// is hot. The buddy of a spin and the channel and thumb of a trackbar are asked for at each
// drawing, so no layout is stored here. A spin and its buddy work as a pair: the spin reads the
// buddy painter's state to decide whether to draw its share of the border, then writes its own hot
// bit into that painter and has it redrawn. A trackbar draws its channel first, then a thumb that
// is either a plain box or a pointer.
constexpr int kSpinInset = 2;

// Both end points are included, hence the + 1: a line from (0, 1) to (19, 1) fills the rectangle
// {0, 1, 20, 2}, one pixel high. Only level or upright lines make sense, as a slanted pair would
// fill its whole bounding box.
void Line(HDC dc, int x1, int y1, int x2, int y2, int colour) {
  RECT r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
  FillSolid(dc, r, GetSysColor(colour));
}

}  // namespace

// ---------------------------------------------------------------- spin

void CFlatSpin::Draw(HDC dc, const RECT& rect) {
  const LONG style = Style();
  HWND buddy = reinterpret_cast<HWND>(SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0));
  CFlatCtrl* buddyPainter = CFlatLookHook::PainterOf(buddy);
  RECT r = rect;
  const bool aligned = buddy && (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT));
  // An aligned spin sits inside the buddy's border, so its buttons give up two pixels at the top,
  // the bottom and the outer side. The side touching the edit keeps its full width.
  if (aligned) {
    r.top += kSpinInset;
    r.bottom -= kSpinInset;
    if (style & UDS_ALIGNRIGHT) {
      r.right -= kSpinInset;
    } else {
      r.left += kSpinInset;
    }
    // A hot or focused buddy is left out here, because these pale lines would cut through its
    // stronger frame. They run one pixel inside the spin's edge: at a height of 20 they lie in
    // rows 1 and 18.
    if (buddyPainter && !(buddyPainter->m_state & kHotOrFocused)) {
      const bool buddyEnabled = IsWindowEnabled(buddy) != FALSE;
      const int upper = buddyEnabled ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE;
      const int lower = buddyEnabled ? COLOR_3DLIGHT : COLOR_BTNFACE;
      const int w = rect.right - rect.left, h = rect.bottom - rect.top;
      Line(dc, rect.left, rect.top + 1, rect.left + w - 1, rect.top + 1, upper);
      Line(dc, rect.left, rect.top + h - 2, rect.left + w - 1, rect.top + h - 2, lower);
      if (style & UDS_ALIGNLEFT) {
        Line(dc, rect.left + 1, rect.top + 1, rect.left + 1, rect.top + h - 2, upper);
      } else {
        Line(dc, rect.left + w - 2, rect.top + 1, rect.left + w - 2, rect.top + h - 2, lower);
      }
    }
  }
  // With a buddy, the buddy's enabled state decides and the spin's own is not looked at;
  // CFlatEdit::WindowProc relies on this when it has the spin repainted after WM_ENABLE.
  const bool enabled = IsWindowEnabled(buddy ? buddy : m_hWnd) != FALSE;
  const bool hot = Hot() && enabled;
  // Two halves; an odd middle line belongs to neither.
  RECT first = r, second = r;
  // A height of 19 gives halves of 9: the first covers rows 0 to 8, the second rows 10 to 18, and
  // row 9 stays free.
  if (style & UDS_HORZ) {
    int half = (r.right - r.left) / 2;
    first.right = r.left + half;
    second.left = r.right - half;
  } else {
    int half = (r.bottom - r.top) / 2;
    first.bottom = r.top + half;
    second.top = r.bottom - half;
  }
  FrameButtonBox(dc, first, hot);
  FrameButtonBox(dc, second, hot);

  // The partner (the buddy, else a subclassed parent) shows the spin's hover.
  HWND partner = buddyPainter ? buddy : GetParent(m_hWnd);
  CFlatCtrl* partnerPainter = CFlatLookHook::PainterOf(partner);
  if (partnerPainter && IsWindowEnabled(partner)) {
    // The bit is copied both ways, so the partner also goes cold when the spin does. A disabled
    // partner keeps its state and is not redrawn.
    if (m_state & kHot) {
      partnerPainter->m_state |= kHot;
    } else {
      partnerPainter->m_state &= ~kHot;
    }
    partnerPainter->Redraw();
  }
}

// ---------------------------------------------------------------- scroll bar

// The frame follows position and range changes that repaint the bar. The
// previous procedure's answer (the old position) is passed back.
LRESULT CFlatScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  bool redraw = (message == SBM_SETPOS && lParam && wParam) || (message == SBM_SETSCROLLINFO && wParam) ||
                message == SBM_SETRANGEREDRAW;
  if (!redraw) return CFlatCtrl::WindowProc(message, wParam, lParam);
  // The old procedure must run first, so that the bar holds its new position or range before the
  // frame is drawn again.
  LRESULT result = CallOld(message, wParam, lParam);
  Redraw();
  return result;
}

void CFlatScrollBar::Draw(HDC dc, const RECT& rect) {
  // SBS_HORZ is 0 and cannot be tested for, so the one SBS_VERT bit tells the direction.
  DrawFlatScrollBar(dc, rect, m_hWnd, SB_CTL, (Style() & SBS_VERT) != 0, Hot());
}

// ---------------------------------------------------------------- trackbar

namespace {

// The direction of the thumb's tip, which CFlatTrackBar::Draw picks from the style.
enum class Point { Down, Up, Right, Left };

// The thumb as a pointer: a pentagon whose faces towards the top and left
// take the upper colours, the others the lower ones.
void DrawPointer(HDC dc, RECT t, Point point, bool hot) {
  const int outerUpper = COLOR_BTNHIGHLIGHT, outerLower = hot ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW;
  const int innerUpper = hot ? COLOR_3DLIGHT : COLOR_BTNFACE, innerLower = hot ? COLOR_BTNSHADOW : COLOR_BTNFACE;
  auto draw = [&](RECT r, int upper, int lower) {
    // Lines need the last pixel itself, while a RECT ends one past it, hence the - 1 on the right
    // and bottom.
    const int l = r.left, tp = r.top, rt = r.right - 1, b = r.bottom - 1;
    const int cx = (l + rt) / 2, cy = (tp + b) / 2;
    POINT v[5];
    bool up[5];  // colour group of the edge from v[i] to v[i + 1]
    switch (point) {
      case Point::Down: {
        // The tip is as deep as half the thumb's width, which gives slopes of about 45 degrees. A
        // thumb {0, 0, 11, 21} has d = 5 and the corners (0, 0), (10, 0), (10, 15), (5, 20), (0,
        // 15).
        int d = (rt - l + 1) / 2;
        POINT p[5] = {{l, tp}, {rt, tp}, {rt, b - d}, {cx, b}, {l, b - d}};
        bool g[5] = {true, false, false, false, true};
        std::copy(p, p + 5, v), std::copy(g, g + 5, up);
        break;
      }
      case Point::Up: {
        int d = (rt - l + 1) / 2;
        POINT p[5] = {{l, b}, {rt, b}, {rt, tp + d}, {cx, tp}, {l, tp + d}};
        bool g[5] = {false, false, true, true, true};
        std::copy(p, p + 5, v), std::copy(g, g + 5, up);
        break;
      }
      case Point::Right: {
        int d = (b - tp + 1) / 2;
        POINT p[5] = {{l, tp}, {rt - d, tp}, {rt, cy}, {rt - d, b}, {l, b}};
        bool g[5] = {true, false, false, false, true};
        std::copy(p, p + 5, v), std::copy(g, g + 5, up);
        break;
      }
      case Point::Left: {
        int d = (b - tp + 1) / 2;
        POINT p[5] = {{rt, tp}, {l + d, tp}, {l, cy}, {l + d, b}, {rt, b}};
        bool g[5] = {true, true, true, false, false};
        std::copy(p, p + 5, v), std::copy(g, g + 5, up);
        break;
      }
    }
    HPEN upperPen = CreatePen(PS_SOLID, 1, GetSysColor(upper));
    HPEN lowerPen = CreatePen(PS_SOLID, 1, GetSysColor(lower));
    HGDIOBJ old = SelectObject(dc, upperPen);
    for (int i = 0; i < 5; ++i) {
      SelectObject(dc, up[i] ? upperPen : lowerPen);
      MoveToEx(dc, v[i].x, v[i].y, nullptr);
      // LineTo leaves out its end pixel, but the next edge starts there and draws it. The % 5
      // closes the outline, so each corner takes the colour of the edge that begins at it.
      LineTo(dc, v[(i + 1) % 5].x, v[(i + 1) % 5].y);
    }
    // A pen cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(upperPen);
    DeleteObject(lowerPen);
  };
  draw(t, outerUpper, outerLower);
  // The second outline lies one pixel further in. When cold, both its colours are the button face,
  // so only the outer outline shows.
  InflateRect(&t, -1, -1);
  draw(t, innerUpper, innerLower);
}

}  // namespace

void CFlatTrackBar::Draw(HDC dc, const RECT& rect) {
  (void)rect;
  const LONG style = Style();
  const POINT offset = ClientOffset();
  RECT channel = {}, thumb = {};
  SendMessageA(m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessageA(m_hWnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  OffsetRect(&channel, offset.x, offset.y);
  OffsetRect(&thumb, offset.x, offset.y);
  if (style & TBS_VERT) {
    // The channel is reported lying down: stand it up on the thumb's centre.
    const int length = channel.right - channel.left, width = channel.bottom - channel.top;
    const int centre = (thumb.left + thumb.right) / 2;
    int shift = (style & TBS_LEFT) ? 1 : (style & TBS_BOTH) ? 0 : -1;
    // With no offset, a channel reported as {8, 10, 108, 14} has length 100 and width 4. For a
    // thumb centred on 12 and TBS_LEFT it becomes {11, 8, 15, 108}.
    channel = {centre - width / 2 + shift, channel.left, centre - width / 2 + width + shift, channel.left + length};
  }
  const bool hot = Hot();
  FrameRings2(dc, channel, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, hot ? COLOR_3DDKSHADOW : COLOR_BTNFACE,
              hot ? COLOR_3DLIGHT : COLOR_BTNFACE);
  if (style & TBS_NOTHUMB) return;
  // DrawPointer only draws outlines, so the whole thumb box is filled beforehand, including the
  // corners outside the slanted edges.
  FillSolid(dc, thumb, GetSysColor(COLOR_BTNFACE));
  // Ticks on both sides leave no side for a tip to point to, so the thumb is a plain raised box.
  if (style & TBS_BOTH) {
    if (hot) {
      FrameRings2(dc, thumb, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW);
    } else {
      FrameRings2(dc, thumb, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE);
    }
    return;
  }
  Point point = Point::Down;
  // TBS_LEFT and TBS_TOP share one value, so TBS_VERT has to be tested first. TBS_RIGHT and
  // TBS_BOTTOM are 0 and are reached as the defaults.
  if (style & TBS_VERT) {
    point = (style & TBS_LEFT) ? Point::Left : Point::Right;
  } else if (style & TBS_TOP) {
    point = Point::Up;
  }
  DrawPointer(dc, thumb, point, hot);
}
