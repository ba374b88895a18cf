// Painters of buttons: push buttons (and push-like check boxes and radio
// buttons), check boxes with their 13-pixel box, radio buttons with their
// circle drawn pixel by pixel.
#include "utility/look/flat_painters.h"

namespace {

// Draws the borders of push buttons, check boxes and radio buttons from the live style, check
// state and enabled state. The two mark painters first look for BS_PUSHLIKE and hand such controls
// to CFlatPushButton::Draw; otherwise they place their mark with MarkTop and draw only that. All
// three share the push button's window procedure, which redraws after a change of text or check.
constexpr int kBoxSize = 13;
constexpr int kBoxBottomInset = 15;
// The circle's offsets run from 0 to 11, so 12 pixels from the right edge make it end exactly
// there.
constexpr int kRadioLeftTextInset = 12;
constexpr LRESULT kIndeterminate = BST_INDETERMINATE;

struct Offset {
  int x, y;
};

// Four arcs of the circle as offsets from its top left corner. No offset occurs in two tables, so
// the order of plotting does not matter, and the pixels in the middle are in none, which leaves
// the control's own dot alone.
constexpr Offset kOuterUpperLeft[] = {{1, 9}, {1, 8}, {0, 7}, {0, 6}, {0, 5}, {0, 4}, {1, 3}, {1, 2},
                                      {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 1}, {9, 1}};
constexpr Offset kInnerUpperLeft[] = {{2, 8}, {1, 7}, {1, 6}, {1, 5}, {1, 4}, {2, 3}, {2, 2},
                                      {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {9, 2}};
constexpr Offset kInnerLowerRight[] = {{2, 9},  {3, 9},  {4, 10}, {5, 10}, {6, 10}, {7, 10}, {8, 9},
                                       {9, 9},  {9, 8},  {10, 7}, {10, 6}, {10, 5}, {10, 4}, {9, 3}};
constexpr Offset kOuterLowerRight[] = {{2, 10}, {3, 10}, {4, 11}, {5, 11}, {6, 11},  {7, 11},  {8, 10}, {9, 10},
                                       {10, 9}, {10, 8}, {11, 7}, {11, 6}, {11, 5}, {11, 4}, {10, 3}, {10, 2}};

template <size_t N>
void Plot(HDC dc, int x, int y, const Offset (&points)[N], int colour) {
  COLORREF c = GetSysColor(colour);
  for (const Offset& p : points) SetPixel(dc, x + p.x, y + p.y, c);
}

// Top of the box or circle: centred, or after BS_TOP / before BS_BOTTOM.
int MarkTop(LONG style, const RECT& rect) {
  // BS_VCENTER is BS_TOP and BS_BOTTOM together, so each test must rule out the other bit. Neither
  // or both means centred: in a height of 20 the mark starts at (20 - 13) / 2 = 3.
  bool top = (style & BS_TOP) == BS_TOP, bottom = (style & BS_BOTTOM) == BS_BOTTOM;
  if (top && !bottom) return rect.top + 1;
  if (bottom && !top) return rect.bottom - kBoxBottomInset;
  return rect.top + (rect.bottom - rect.top - kBoxSize) / 2;
}

}  // namespace

LRESULT CFlatPushButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SETTEXT && message != BM_SETCHECK) return CFlatCtrl::WindowProc(message, wParam, lParam);
  // The old procedure stores the new check state first, because Draw asks for it with BM_GETCHECK.
  CallOld(message, wParam, lParam);
  Redraw();
  return 0;
}

void CFlatPushButton::Draw(HDC dc, const RECT& rect) {
  const bool hot = Hot();
  // The button type is a number and not a set of bits: BS_AUTOCHECKBOX is 3 and would pass a plain
  // test for BS_DEFPUSHBUTTON, which is 1. Hence the mask and the comparison.
  const bool isDefault = (Style() & BS_TYPEMASK) == BS_DEFPUSHBUTTON && IsWindowEnabled(m_hWnd);
  // Any state but unchecked counts as down, so an indeterminate push-like check box looks pressed
  // too. The default frame is chosen before this one, and this one before the hot frame.
  const bool down = SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) != 0;
  if (isDefault) {
    if (hot) {
      FrameRings3(dc, rect, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
                  COLOR_BTNSHADOW);
    } else {
      FrameRings3(dc, rect, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE,
                  COLOR_BTNFACE);
    }
  } else if (down) {
    if (hot) {
      FrameRings2(dc, rect, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DLIGHT);
    } else {
      FrameRings2(dc, rect, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE);
    }
  } else if (hot) {
    FrameRings3(dc, rect, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE,
                COLOR_BTNFACE);
  } else {
    FrameRings3(dc, rect, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE,
                COLOR_BTNFACE);
  }
}

void CFlatCheckBox::Draw(HDC dc, const RECT& rect) {
  const LONG style = Style();
  if (style & BS_PUSHLIKE) return CFlatPushButton::Draw(dc, rect);
  const int top = MarkTop(style, rect);
  const int left = (style & BS_LEFTTEXT) ? rect.right - kBoxSize : rect.left;
  const RECT box = {left, top, left + kBoxSize, top + kBoxSize};
  if (Hot()) {
    FrameRings2(dc, box, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE);
  } else if (!IsWindowEnabled(m_hWnd)) {
    FrameRings2(dc, box, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE);
  } else {
    // The inner ring has to match the inside of the box, which is not the plain window colour in
    // the indeterminate state.
    int inner = SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) == kIndeterminate ? COLOR_BTNHIGHLIGHT : COLOR_WINDOW;
    FrameRings2(dc, box, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, inner, inner);
  }
}

void CFlatRadioButton::Draw(HDC dc, const RECT& rect) {
  const LONG style = Style();
  if (style & BS_PUSHLIKE) return CFlatPushButton::Draw(dc, rect);
  const int y = MarkTop(style, rect);
  // With BS_LEFTTEXT and a right edge of 100, x is 88 and the circle fills columns 88 to 99.
  const int x = (style & BS_LEFTTEXT) ? rect.right - kRadioLeftTextInset : rect.left + 1;
  const bool enabled = IsWindowEnabled(m_hWnd) != FALSE;
  Plot(dc, x, y, kOuterUpperLeft, COLOR_BTNSHADOW);
  // Disabled is tested before hot, so a disabled button under the mouse stays pale.
  Plot(dc, x, y, kInnerUpperLeft, !enabled ? COLOR_BTNFACE : Hot() ? COLOR_3DDKSHADOW : COLOR_WINDOW);
  Plot(dc, x, y, kInnerLowerRight, COLOR_BTNFACE);
  Plot(dc, x, y, kOuterLowerRight, enabled ? COLOR_WINDOW : COLOR_BTNHIGHLIGHT);
}
