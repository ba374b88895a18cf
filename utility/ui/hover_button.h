// CHoverButton: an owner-drawn button painted from bitmap resources with a
// bold Arial caption. It takes the focus when the pointer moves over it,
// which shows its focus picture and puts its help text into a companion
// window (the button bar's help line) until the focus goes.
#pragma once

#include "platform/classlib/classlib.h"

class CHoverButton : public CButton {
 public:
  CHoverButton() = default;
  ~CHoverButton() override;

  // Bitmap resources for the normal, pressed, focus and disabled states (0:
  // none; the normal one is required). 1 when every one asked for loaded;
  // 0 when the normal one is missing (then nothing else is done) or another
  // one is. An owner-drawn button takes the normal picture's size.
  BOOL LoadBitmaps(UINT normal, UINT pressed = 0, UINT focus = 0, UINT disabled = 0);
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  CString m_strHelpText;         // shown in the companion while focused
  CWnd* m_pCompanion = nullptr;  // where the help text goes, or none
  COLORREF m_textColor = RGB(100, 100, 100);
  int m_nFontSize = 10;  // points

  bool HasCaptionFont() const { return m_font != nullptr; }

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

 private:
  void Free();
  void ShowHelp(const char* text);

  HBITMAP m_normal = nullptr;
  HBITMAP m_pressed = nullptr;
  HBITMAP m_focus = nullptr;
  HBITMAP m_disabled = nullptr;
  HPALETTE m_palette = nullptr;
  HFONT m_font = nullptr;
};
