// CHyperLink: a static text with a text colour, font and background of its
// own (the pages' titles and the button bar's help line). A click on it
// opens its text with the shell when its dialog gives it SS_NOTIFY.
#pragma once

#include "platform/classlib/classlib.h"

class CHyperLink : public CStatic {
 public:
  CHyperLink();
  ~CHyperLink() override;

  // Each setter returns the control, so calls can be chained.
  CHyperLink& SetLinkText(LPCSTR text);
  CHyperLink& SetTextColor(COLORREF color);
  CHyperLink& SetFontBold(BOOL bold);
  CHyperLink& SetFontItalic(BOOL italic);
  // A character height in logical units (the font's height is its negative).
  CHyperLink& SetFontSize(int height);
  CHyperLink& SetFontName(LPCSTR face);
  CHyperLink& SetBkColor(COLORREF color);

  const LOGFONTA& GetLogFont() const { return m_logFont; }
  COLORREF GetTextColor() const { return m_textColor; }

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSysColorChange();
  DECLARE_MESSAGE_MAP()

 private:
  void RebuildFont();
  void Redraw();

  COLORREF m_textColor;
  HBRUSH m_backBrush = nullptr;
  HBRUSH m_faceBrush = nullptr;
  LOGFONTA m_logFont = {};
  HFONT m_font = nullptr;
};
