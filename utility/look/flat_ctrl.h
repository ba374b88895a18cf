// The painter base of the flat look: one object subclasses one standard
// control and redraws its frame after the control has painted itself; thin
// light frames while idle, the sunken or raised frame while the mouse is over
// it or it has the focus. The frame primitives every painter shares.
#pragma once

#include <windows.h>

class CFlatCtrl {
 public:
  // State bits.
  static constexpr WORD kHot = 0x1;
  static constexpr WORD kShort = 0x2;     // frame rectangle under 30 pixels high
  static constexpr WORD kFocused = 0x4;
  static constexpr WORD kReadOnly = 0x8;
  static constexpr WORD kHotOrFocused = kHot | kFocused;
  static constexpr int kShortHeight = 30;

  CFlatCtrl() = default;
  CFlatCtrl(const CFlatCtrl&) = delete;
  CFlatCtrl& operator=(const CFlatCtrl&) = delete;

  // In slot order.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL IsNewHotTarget(POINT screen);
  virtual BOOL GetPaintDC(HDC* dc, RECT* rect);
  virtual void Draw(HDC dc, const RECT& rect);
  virtual BOOL HasFocus();
  virtual ~CFlatCtrl() = default;

  // Keeps the window's procedure and installs `proc`; Unsubclass puts it back.
  void Subclass(HWND window, WNDPROC proc);
  void Unsubclass();
  void Redraw();

  HWND m_hWnd = nullptr;
  WNDPROC m_oldProc = nullptr;
  WORD m_state = 0;
  WORD m_drawnState = 0;

 protected:
  LRESULT CallOld(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(m_oldProc, m_hWnd, message, wParam, lParam);
  }
  bool Hot() const { return (m_state & kHotOrFocused) != 0; }
  LONG Style() const { return GetWindowLongA(m_hWnd, GWL_STYLE); }
  // The plain frame: outer shadow/highlight, inner ring by state.
  void DrawPlainFrame(HDC dc, const RECT& rect);
  // The control's own scroll bars inside the frame.
  void DrawBuiltInScrollBars(HDC dc, const RECT& rect);
  // Where the client area's origin lies in the window rectangle.
  POINT ClientOffset() const;
};

// Frame primitives.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
void FrameEdges(HDC dc, int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
// System colour indexes: outer ring c1/c2, the ring inside c3/c4 (and c5/c6).
void FrameRings2(HDC dc, const RECT& rect, int c1, int c2, int c3, int c4);
void FrameRings3(HDC dc, const RECT& rect, int c1, int c2, int c3, int c4, int c5, int c6);

// A scroll bar in `rect` of a device context: the control itself (SB_CTL) or
// a built-in bar of another control (SB_HORZ, SB_VERT).
void DrawFlatScrollBar(HDC dc, const RECT& rect, HWND window, int bar, bool vertical, bool hot);
// Button frame of a scroll bar's arrows and thumb, a spin's halves.
void FrameButtonBox(HDC dc, const RECT& rect, bool hot);
