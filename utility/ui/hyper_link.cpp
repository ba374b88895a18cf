// The link control's colours and font, applied when its parent asks for the
// colours of a static, and the shell call of a click.
#include "utility/ui/hyper_link.h"

#include <shellapi.h>

#include <cstring>

namespace {
constexpr LONG kBold = 700, kNormal = 400;
}

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_LBUTTONDOWN()
  ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CHyperLink::CHyperLink() : m_textColor(GetSysColor(COLOR_WINDOWTEXT)) {
  m_faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof m_logFont, &m_logFont);
  m_font = CreateFontIndirectA(&m_logFont);
}

CHyperLink::~CHyperLink() {
  if (m_font) DeleteObject(m_font);
  if (m_backBrush) DeleteObject(m_backBrush);
  if (m_faceBrush) DeleteObject(m_faceBrush);
}

void CHyperLink::Redraw() {
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CHyperLink::RebuildFont() {
  HFONT previous = m_font;
  m_font = CreateFontIndirectA(&m_logFont);
  // The static control paints with the font it was given after it asks its
  // parent for colours, so it gets ours too.
  if (m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  if (previous) DeleteObject(previous);
  Redraw();
}

CHyperLink& CHyperLink::SetLinkText(LPCSTR text) {
  if (m_hWnd) SetWindowText(text);
  return *this;
}

CHyperLink& CHyperLink::SetTextColor(COLORREF color) {
  m_textColor = color;
  Redraw();
  return *this;
}

CHyperLink& CHyperLink::SetFontBold(BOOL bold) {
  m_logFont.lfWeight = bold ? kBold : kNormal;
  RebuildFont();
  return *this;
}

CHyperLink& CHyperLink::SetFontItalic(BOOL italic) {
  m_logFont.lfItalic = italic ? TRUE : FALSE;
  RebuildFont();
  return *this;
}

CHyperLink& CHyperLink::SetFontSize(int height) {
  m_logFont.lfHeight = -height;
  RebuildFont();
  return *this;
}

CHyperLink& CHyperLink::SetFontName(LPCSTR face) {
  lstrcpynA(m_logFont.lfFaceName, face ? face : "", LF_FACESIZE);
  RebuildFont();
  return *this;
}

CHyperLink& CHyperLink::SetBkColor(COLORREF color) {
  if (m_backBrush) DeleteObject(m_backBrush);
  m_backBrush = CreateSolidBrush(color);
  return *this;
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_STATIC) return nullptr;
  pDC->SelectObject(CFont::FromHandle(m_font));
  pDC->SetTextColor(m_textColor);
  pDC->SetBkMode(TRANSPARENT);
  return m_backBrush ? m_backBrush : m_faceBrush;
}

void CHyperLink::OnLButtonDown(UINT, CPoint) {
  CString text;
  GetWindowText(text);
  // Text that is neither a document nor an address opens nothing.
  ShellExecuteA(nullptr, "open", text, nullptr, nullptr, SW_SHOWNORMAL);
  Default();
}

void CHyperLink::OnSysColorChange() {
  Default();
  if (m_faceBrush) DeleteObject(m_faceBrush);
  m_faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  Redraw();
}
