// The page base: background, static colours and the focus sink.
#include "utility/ui/settings_page.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CSettingsPage, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_CREATE()
  ON_WM_CTLCOLOR()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CSettingsPage::CSettingsPage(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nTemplateId(nIDTemplate) {}

CSettingsPage::~CSettingsPage() {
  if (m_controlBrush) DeleteObject(m_controlBrush);
  m_controlBrush = nullptr;
  // The focus sink's window goes with its member, before the dialog's.
  m_focusSink.DestroyWindow();
}

COLORREF CSettingsPage::SetBackgroundColor(COLORREF color) {
  // The lock is released only if it was obtained, because Windows allows one locked window at a
  // time. The new colour shows at the next erase, as nothing is invalidated here.
  BOOL locked = m_hWnd && LockWindowUpdate();
  COLORREF previous = m_backgroundColor;
  m_backgroundColor = color;
  if (locked) UnlockWindowUpdate();
  return previous;
}

COLORREF CSettingsPage::SetControlColor(COLORREF color) {
  BOOL locked = m_hWnd && LockWindowUpdate();
  COLORREF previous = m_controlColor;
  m_controlColor = color;
  // The page owns this brush, and OnCtlColor hands it out, so the old one is deleted only as the
  // new one replaces it.
  if (m_controlBrush) DeleteObject(m_controlBrush);
  m_controlBrush = CreateSolidBrush(color);
  if (locked) UnlockWindowUpdate();
  return previous;
}

int CSettingsPage::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Returning -1 makes the window's creation fail, so the colours and the focus sink are set up
  // only after the base has succeeded.
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  SetBackgroundColor(utility::kPageColor);
  SetControlColor(utility::kPageColor);
  m_focusSink.Create("Hidden", WS_CHILD, CRect(0, 0, 10, 10), this, utility::kFocusSinkId);
  return 0;
}

BOOL CSettingsPage::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(client);
  pDC->FillSolidRect(client, m_backgroundColor);
  // TRUE reports the background as erased, so Windows does not paint it again with the class
  // brush.
  return TRUE;
}

void CSettingsPage::OnSize(UINT, int, int) { Default(); }

HBRUSH CSettingsPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (m_bColorStatics && nCtlColor == CTLCOLOR_STATIC) {
    // The text background and the brush must have the same colour, or the text would stand in a
    // box of its own within the static. Without a brush the base class's choice stays.
    pDC->SetBkColor(m_controlColor);
    if (m_controlBrush) brush = m_controlBrush;
  }
  return brush;
}

void CSettingsPage::OnMouseMove(UINT, CPoint) {
  // Any button, the hover buttons included, gives its focus to the sink.
  HWND focus = ::GetFocus();
  char className[16] = "";
  if (focus) ::GetClassNameA(focus, className, sizeof className);
  CWnd* object = focus ? CWnd::FromHandlePermanent(focus) : nullptr;
  // The class name finds plain buttons, and the runtime class finds button objects whose window
  // class has another name.
  bool isButton = lstrcmpiA(className, "Button") == 0 || (object && object->IsKindOf(RUNTIME_CLASS(CButton)));
  if (isButton && m_focusSink.m_hWnd && focus != m_focusSink.m_hWnd) m_focusSink.SetFocus();
  Default();
}
