// Painters of the text controls: edits (with a spin beside them), the edit of
// a simple combo box, combo boxes, date-time pickers and IP address fields.
#include <windows.h>

#include <commctrl.h>

#include "utility/look/flat_look_hook.h"
#include "utility/look/flat_painters.h"

namespace {

// Draws edits, combo boxes, date-time pickers and IP address fields, mostly by adding to the base
// painter's frame. Several of these are made of more than one window, so the code looks at
// neighbours, children or the parent to find the focus and the area to frame. An edit and its spin
// share one border: the edit widens its frame over the spin and draws part of it in the spin's own
// context, while CFlatSpin::Draw adds the rest.
constexpr int kComboEditGrow = 3;
constexpr UINT kEditSetFocus = EN_SETFOCUS;    // 0x100
constexpr UINT kEditKillFocus = EN_KILLFOCUS;  // 0x200

// A null window gives false, so BuddySpin can pass on the result of GetWindow when the edit is the
// last sibling. The comparison ignores case.
bool IsClass(HWND window, const char* name) {
  char className[65] = {};
  return window && GetClassNameA(window, className, sizeof className) && lstrcmpiA(className, name) == 0;
}

}  // namespace

// ---------------------------------------------------------------- edit

HWND CFlatEdit::BuddySpin() const {
  HWND next = GetWindow(m_hWnd, GW_HWNDNEXT);
  if (!IsClass(next, UPDOWN_CLASSA)) return nullptr;
  // The spin after this edit may serve another control, so it is asked for its buddy.
  return reinterpret_cast<HWND>(SendMessageA(next, UDM_GETBUDDY, 0, 0)) == m_hWnd ? next : nullptr;
}

LRESULT CFlatEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_ENABLE) return CFlatCtrl::WindowProc(message, wParam, lParam);
  CallOld(message, wParam, lParam);
  Redraw();
  // The spin takes its colours from the buddy's enabled state, so it must be painted again after
  // the edit has changed.
  if (HWND spin = BuddySpin()) SendMessageA(spin, WM_PAINT, 0, 0);
  return 0;
}

void CFlatEdit::Draw(HDC dc, const RECT& rect) {
  RECT frame = rect;
  HWND spin = BuddySpin();
  LONG spinStyle = spin ? GetWindowLongA(spin, GWL_STYLE) : 0;
  if (spin && (spinStyle & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
    RECT spinRect;
    GetWindowRect(spin, &spinRect);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    const int width = spinRect.right - spinRect.left, height = spinRect.bottom - spinRect.top;
    if (spinStyle & UDS_ALIGNRIGHT) {
      // With a spin 18 wide and an edge of 2, the frame's right side moves out by 16 pixels.
      frame.right += width - edge;
    } else {
      frame.left -= width - edge;
    }
    // The edit's frame goes on over the spin: its top line in the spin's own context.
    int colour = !IsWindowEnabled(m_hWnd) ? COLOR_BTNFACE : Hot() ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
    if (HDC spinDc = GetWindowDC(spin)) {
      // For the same spin this fills columns 1 to 14 of row 1. A spin on the left also gets column
      // 1 over its height, as the outer side of the shared border.
      FillSolid(spinDc, {1, 1, width - edge - 1, 2}, GetSysColor(colour));
      if (spinStyle & UDS_ALIGNLEFT) FillSolid(spinDc, {1, 1, 2, height}, GetSysColor(colour));
      ReleaseDC(spin, spinDc);
    }
  }
  // Copied from the style at each drawing, since EM_SETREADONLY can change it while the edit
  // lives.
  if (Style() & ES_READONLY) {
    m_state |= kReadOnly;
  } else {
    m_state &= ~kReadOnly;
  }
  CFlatCtrl::Draw(dc, frame);
}

// The edit of a simple combo box draws around itself in its parent.
BOOL CFlatComboEdit::GetPaintDC(HDC* dc, RECT* rect) {
  HWND parent = GetParent(m_hWnd);
  *dc = GetWindowDC(parent);
  RECT parentRect;
  GetWindowRect(parent, &parentRect);
  GetWindowRect(m_hWnd, rect);
  // With the parent at (100, 200) and the edit at {103, 203, 200, 220}, the grown rectangle is
  // {100, 200, 203, 223}, and {0, 0, 103, 23} in the parent's window coordinates.
  InflateRect(rect, kComboEditGrow, kComboEditGrow);
  OffsetRect(rect, -parentRect.left, -parentRect.top);
  return *dc != nullptr;
}

// ---------------------------------------------------------------- combo box

LRESULT CFlatComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The inner edit sends its focus notice to the combo box as its parent; the combo box itself
  // gets no WM_SETFOCUS then.
  if ((message == WM_COMMAND && HIWORD(wParam) == kEditSetFocus) || (message == WM_LBUTTONUP && lParam == -1)) {
    Redraw();
  }
  return CFlatCtrl::WindowProc(message, wParam, lParam);
}

BOOL CFlatComboBox::HasFocus() {
  HWND focus = GetFocus();
  if (focus == m_hWnd) return TRUE;
  // The low two bits hold the combo box kind as a number, and CBS_DROPDOWNLIST (3) contains the
  // bit of CBS_DROPDOWN (2), hence the comparison. The check of focus keeps two null handles from
  // matching.
  return (Style() & 3) == CBS_DROPDOWN && focus && focus == GetWindow(m_hWnd, GW_CHILD);
}

void CFlatComboBox::Draw(HDC dc, const RECT& rect) {
  CFlatCtrl::Draw(dc, rect);
  RECT button = rect;
  InflateRect(&button, -2, -2);
  // For a rectangle {0, 0, 100, 22} and an arrow width of 17, the button is {81, 2, 98, 20}.
  button.left = button.right - GetSystemMetrics(SM_CXHSCROLL);
  if (!IsWindowEnabled(m_hWnd)) {
    FrameRings2(dc, button, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE);
  } else {
    FrameButtonBox(dc, button, Hot());
  }
}

void CFlatDateTime::Draw(HDC dc, const RECT& rect) {
  // With DTS_UPDOWN the picker has a spin instead of a drop-down button, so no button box is
  // drawn.
  if (Style() & DTS_UPDOWN) {
    CFlatCtrl::Draw(dc, rect);
  } else {
    CFlatComboBox::Draw(dc, rect);
  }
}

// ---------------------------------------------------------------- IP address

LRESULT CFlatIPAddress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (HIWORD(wParam) == kEditSetFocus || HIWORD(wParam) == kEditKillFocus)) Redraw();
  return CFlatCtrl::WindowProc(message, wParam, lParam);
}

BOOL CFlatIPAddress::HasFocus() {
  HWND focus = GetFocus();
  // The focus normally lies in one of the field edits, which are children of this window.
  return focus && (focus == m_hWnd || GetParent(focus) == m_hWnd);
}
