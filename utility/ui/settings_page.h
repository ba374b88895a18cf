// CSettingsPage: the base of the settings dialog and its pages. It fills the
// page with the utility's background colour, colours its statics, and keeps
// an invisible focus sink that takes the focus from a hover button when the
// pointer moves onto the page's empty area (which clears the button's help
// text).
#pragma once

#include "platform/classlib/classlib.h"

namespace utility {
inline constexpr COLORREF kPageColor = RGB(198, 195, 206);
inline constexpr COLORREF kTitleColor = RGB(100, 101, 111);
inline constexpr UINT kFocusSinkId = 0xFFFF;
}  // namespace utility

class CSettingsPage : public CDialog {
 public:
  explicit CSettingsPage(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CSettingsPage() override;

  // Both return the previous colour; the control colour also gets a new brush.
  COLORREF SetBackgroundColor(COLORREF color);
  COLORREF SetControlColor(COLORREF color);

  UINT templateId() const { return m_nTemplateId; }
  HWND focusSink() const { return m_focusSink.m_hWnd; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  CButton m_focusSink;
  COLORREF m_backgroundColor = utility::kPageColor;
  COLORREF m_controlColor = utility::kPageColor;
  HBRUSH m_controlBrush = nullptr;
  BYTE m_bColorStatics = TRUE;  // the button bar keeps the statics' own colours
  UINT m_nTemplateId;
};
