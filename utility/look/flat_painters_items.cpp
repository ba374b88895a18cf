// Painters of controls made of items, each with a hot item: headers (which
// also make their list view hot), toolbars and tab controls.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "utility/look/flat_look_hook.h"
#include "utility/look/flat_painters.h"

namespace {

// Draws headers, toolbars and tab controls item by item and records the item under the mouse in
// m_hotItem. IsNewHotTarget compares that record with a fresh ItemAt, so a move from one item to
// the next within the same window counts as a new target. Drawing therefore both shows and updates
// the hot state, and each drawing has to start from -1. Item rectangles arrive in client
// coordinates: the cursor is tested against them first, and only then are they shifted by
// ClientOffset for the drawing context.
constexpr int kTabAreaGrow = 4;
constexpr int kTabSideLoss = 2;
constexpr int kSelectedTabGrow = 2;

void FrameItem(HDC dc, const RECT& r, bool hot) {
  if (hot) {
    FrameRings2(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW);
  } else {
    FrameRings2(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE);
  }
}

void Fill(HDC dc, int left, int top, int right, int bottom, int colour) {
  // Empty or reversed rectangles are skipped, so callers can pass the sides of very small tabs
  // unchecked.
  if (right > left && bottom > top) FillSolid(dc, {left, top, right, bottom}, GetSysColor(colour));
}

}  // namespace

BOOL CFlatItemCtrl::IsNewHotTarget(POINT screen) {
  ScreenToClient(m_hWnd, &screen);
  // False only when this window is already the hot one and the item is unchanged. Two points
  // outside the items both give -1 and so count as the same target.
  return !(m_hWnd == CFlatLookHook::HotWindow() && ItemAt(screen) == m_hotItem);
}

bool CFlatItemCtrl::CursorIn(const RECT& clientRect) const {
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(m_hWnd, &cursor);
  return PtInRect(&clientRect, cursor) != FALSE;
}

// ---------------------------------------------------------------- header

int CFlatHeader::ItemAt(POINT client) {
  RECT area;
  GetClientRect(m_hWnd, &area);
  int x = area.left;
  const int count = static_cast<int>(SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    SendMessageA(m_hWnd, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    if (client.x >= x && client.x < x + item.cxy && client.y >= area.top && client.y < area.bottom) return i;
    x += item.cxy;
  }
  return -1;
}

void CFlatHeader::Draw(HDC dc, const RECT& rect) {
  const POINT offset = ClientOffset();
  // Kept before the reset below, because the list view is cooled only on the change from a hot
  // item to none.
  const int previousHot = m_hotItem;
  // The cursor must be in the parent's client area and in an item.
  POINT cursor;
  GetCursorPos(&cursor);
  HWND parent = GetParent(m_hWnd);
  RECT parentArea;
  GetClientRect(parent, &parentArea);
  POINT inParent = cursor;
  ScreenToClient(parent, &inParent);
  // A header can be wider than its list view when that scrolls sideways, so an item's rectangle
  // alone would also match a cursor beyond the list.
  const bool inside = PtInRect(&parentArea, inParent) != FALSE;
  m_hotItem = -1;
  const int count = static_cast<int>(SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0));
  int lastRight = 0;
  for (int order = 0; order < count; ++order) {
    // Items are visited from left to right as shown, which can differ from their index once
    // columns are dragged. m_hotItem keeps the index.
    int index = static_cast<int>(SendMessageA(m_hWnd, HDM_ORDERTOINDEX, order, 0));
    RECT item;
    if (!SendMessageA(m_hWnd, HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item))) continue;
    bool hot = inside && CursorIn(item);
    if (hot) m_hotItem = index;
    lastRight = std::max(lastRight, static_cast<int>(item.right));
    OffsetRect(&item, offset.x, offset.y);
    FrameItem(dc, item, hot);
  }
  RECT rest = rect;
  // The strip after the last item is framed as one cold item: items ending at 200 in a rectangle
  // ending at 260, with no offset, leave 200 to 260. Without items lastRight stays 0 and the strip
  // covers the whole header.
  rest.left = lastRight + offset.x;
  if (rest.left < rest.right) FrameItem(dc, rest, false);

  if (CFlatCtrl* list = CFlatLookHook::PainterOf(parent)) {
    if (m_hotItem >= 0) {
      list->m_state |= kHot;
      list->Redraw();
    } else if (previousHot >= 0) {
      list->m_state &= ~kHot;
      list->Redraw();
    }
  }
}

// ---------------------------------------------------------------- toolbar

LRESULT CFlatToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Draw only sets the hot item and never clears it, so the old one must be dropped before
  // painting starts.
  if (message == WM_PAINT || message == WM_NCPAINT) m_hotItem = -1;
  return CFlatCtrl::WindowProc(message, wParam, lParam);
}

namespace {

// Each button that is not a separator, with its rectangle (client coordinates).
template <class F>
void ForEachButton(HWND toolbar, F&& f) {
  const int count = static_cast<int>(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button = {};
    SendMessageA(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
    RECT r;
    // TB_GETITEMRECT fails for a hidden button, which is skipped just like a separator.
    if (button.fsStyle & BTNS_SEP || !SendMessageA(toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
    // The callback ends the walk by returning false; ItemAt does so at its first hit, Draw goes
    // through them all.
    if (!f(i, button, r)) return;
  }
}

}  // namespace

int CFlatToolBar::ItemAt(POINT client) {
  int found = -1;
  ForEachButton(m_hWnd, [&](int i, const TBBUTTON&, const RECT& r) {
    if (PtInRect(&r, client)) found = i;
    return found < 0;
  });
  return found;
}

void CFlatToolBar::Draw(HDC dc, const RECT&) {
  // The buttons of a flat toolbar get no frames, and m_hotItem is not set for them either.
  if (Style() & TBSTYLE_FLAT) return;
  const POINT offset = ClientOffset();
  ForEachButton(m_hWnd, [&](int i, const TBBUTTON& button, RECT r) {
    const bool under = CursorIn(r);
    if (under) m_hotItem = i;
    const bool down = (button.fsState & TBSTATE_CHECKED) != 0;
    // A disabled button under the mouse is still recorded as the hot item, so that m_hotItem
    // agrees with ItemAt, but it is drawn cold.
    const bool hot = under && (button.fsState & TBSTATE_ENABLED);
    OffsetRect(&r, offset.x, offset.y);
    if (down && hot) {
      FrameRings2(dc, r, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else if (down) {
      FrameRings2(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE);
    } else {
      FrameItem(dc, r, hot);
    }
    return true;
  });
}

// ---------------------------------------------------------------- tab control

LRESULT CFlatTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT || message == WM_NCPAINT) m_hotItem = -1;
  return CFlatCtrl::WindowProc(message, wParam, lParam);
}

int CFlatTab::ItemAt(POINT client) {
  TCHITTESTINFO hit = {client, 0};
  // TCM_HITTEST answers -1 when the point is on no tab, which matches the value for no hot item.
  return static_cast<int>(SendMessageA(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

namespace {

// Bits, so that a tab's outline can leave out the side facing the page and the one hidden by the
// selected tab.
enum Side { kTop = 1, kLeft = 2, kBottom = 4, kRight = 8 };

// Two lines a side, outer and inner; the top and left sides in the light
// colours with a light corner, the bottom and right sides in the dark ones.
void OutlineTab(HDC dc, const RECT& r, int sides, bool hot) {
  const int lightInner = hot ? COLOR_3DLIGHT : COLOR_BTNFACE;
  const int darkOuter = hot ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW;
  const int darkInner = hot ? COLOR_BTNSHADOW : COLOR_BTNFACE;
  if (sides & kTop) {
    Fill(dc, r.left, r.top, r.right, r.top + 1, COLOR_BTNHIGHLIGHT);
    Fill(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 2, lightInner);
  }
  if (sides & kLeft) {
    Fill(dc, r.left, r.top, r.left + 1, r.bottom, COLOR_BTNHIGHLIGHT);
    Fill(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 1, lightInner);
  }
  if (sides & kBottom) {
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, darkOuter);
    Fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, darkInner);
  }
  if (sides & kRight) {
    // The right side comes after the top and the bottom after the left, so the corners they share
    // end up dark; only the top left one is light.
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, darkOuter);
    Fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, darkInner);
  }
  if ((sides & kTop) && (sides & kLeft)) Fill(dc, r.left, r.top, r.left + 1, r.top + 1, COLOR_BTNHIGHLIGHT);
}

}  // namespace

void CFlatTab::Draw(HDC dc, const RECT&) {
  const LONG style = Style();
  if (style & TCS_BUTTONS) return;
  const bool vertical = (style & TCS_VERTICAL) != 0;
  // TCS_BOTTOM and TCS_RIGHT are the same bit; TCS_VERTICAL decides which of them is meant.
  const bool bottom = !vertical && (style & TCS_BOTTOM);
  const bool right = vertical && (style & TCS_RIGHT);
  // The side of each tab that touches the page: tabs at the top face it with their bottom edge. It
  // stays open in all the outlines.
  const int facing = vertical ? (right ? kLeft : kRight) : (bottom ? kTop : kBottom);
  const int leading = vertical ? kTop : kLeft, trailing = vertical ? kBottom : kRight;
  const POINT offset = ClientOffset();

  // The display area, grown, less 2 pixels on the tabs' side.
  RECT area;
  GetClientRect(m_hWnd, &area);
  // FALSE turns the client rectangle into the display area. If {0, 0, 200, 100} gives {4, 24, 196,
  // 96}, growing makes it {0, 20, 200, 100}, and tabs at the top then move its top to 22.
  SendMessageA(m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  InflateRect(&area, kTabAreaGrow, kTabAreaGrow);
  if (facing == kBottom) area.top += kTabSideLoss;
  if (facing == kTop) area.bottom -= kTabSideLoss;
  if (facing == kRight) area.left += kTabSideLoss;
  if (facing == kLeft) area.right -= kTabSideLoss;
  OffsetRect(&area, offset.x, offset.y);

  const int selected = static_cast<int>(SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0));
  RECT selectedRect = {};
  if (selected >= 0) {
    SendMessageA(m_hWnd, TCM_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&selectedRect));
    // The selected tab stands out by two pixels on each side, so it overlaps its neighbours: {2,
    // 2, 52, 20} becomes {0, 0, 54, 22}.
    InflateRect(&selectedRect, kSelectedTabGrow, kSelectedTabGrow);
    OffsetRect(&selectedRect, offset.x, offset.y);
  }
  // Right and bottom edges, with the gap where the selected tab joins.
  Fill(dc, area.right - 1, area.top, area.right, area.bottom, COLOR_BTNSHADOW);
  Fill(dc, area.left, area.bottom - 1, area.right, area.bottom, COLOR_BTNSHADOW);
  // These gaps must come after the edge lines, as they paint over part of them. Tabs at the top or
  // left need none, since no shadow line is drawn on their side of the page.
  if (right && selected >= 0) Fill(dc, area.right - 1, selectedRect.top, area.right, selectedRect.bottom, COLOR_BTNFACE);
  if (bottom && selected >= 0) Fill(dc, selectedRect.left, area.bottom - 1, selectedRect.right, area.bottom, COLOR_BTNFACE);
  FrameEdges(dc, area.left + 1, area.top + 1, area.right - area.left - 2, area.bottom - area.top - 2,
             GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));

  m_hotItem = -1;
  const int count = static_cast<int>(SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The selected tab is left for the end, so that its larger outline lies on top of its
    // neighbours.
    if (i == selected) continue;
    RECT r;
    if (!SendMessageA(m_hWnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
    const bool hot = CursorIn(r);
    if (hot) m_hotItem = i;
    int sides = (kTop | kLeft | kBottom | kRight) & ~facing;
    // The neighbours drop the side that the selected tab covers. With no selection, selected + 1
    // is 0 and would match the first tab, hence the second test; selected - 1 is then -2 and
    // matches no tab.
    if (i == selected + 1 && selected >= 0) sides &= ~leading;
    if (i == selected - 1) sides &= ~trailing;
    OffsetRect(&r, offset.x, offset.y);
    OutlineTab(dc, r, sides, hot);
  }
  if (selected >= 0) {
    RECT client = selectedRect;
    // selectedRect has already been shifted for drawing, so the shift is taken back before the
    // cursor test.
    OffsetRect(&client, -offset.x, -offset.y);
    const bool hot = CursorIn(client);
    if (hot) m_hotItem = selected;
    OutlineTab(dc, selectedRect, (kTop | kLeft | kBottom | kRight) & ~facing, hot);
    // Clears a strip two pixels wide at the window's left edge, where a selected first tab may
    // have reached with its extra two pixels. It is two rows taller than the selected tab, so 24
    // rows for a height of 22. With the first tab selected it would wipe out that tab's own edge.
    if (selected > 0 && !vertical) {
      RECT whole;
      GetWindowRect(m_hWnd, &whole);
      const int height = selectedRect.bottom - selectedRect.top + 2;
      const int wholeHeight = whole.bottom - whole.top;
      if (bottom) {
        Fill(dc, 0, wholeHeight - height, 2, wholeHeight, COLOR_BTNFACE);
      } else {
        Fill(dc, 0, 0, 2, height, COLOR_BTNFACE);
      }
    }
  }
}
