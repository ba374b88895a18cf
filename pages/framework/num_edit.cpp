// The numeric edit and its spin control.
#include "pages/framework/num_edit.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Turns spin clicks into steps of a real number that is held as the edit's text and nowhere else.
// The spin control looks up its buddy on each call and forwards range, delta and position to it; a
// click goes through OnDeltaPos to ChangeValue, which reads the text, adds the steps, clamps and
// writes back. Setting the range or the delta does not rewrite the text, so a position is set
// after them.
constexpr int kSpinRange = 1000;
constexpr int kSpinMiddle = 500;
}  // namespace

IMPLEMENT_DYNAMIC(CNumEdit, CEdit)

BEGIN_MESSAGE_MAP(CNumEdit, CEdit)
END_MESSAGE_MAP()

BOOL CNumEdit::IsValid() {
  CString text;
  GetWindowText(text);
  double value = atof(text);  // no number: 0
  if (value >= m_dMin && value <= m_dMax) return TRUE;
  m_bBelowMin = value < m_dMin;
  return FALSE;
}

double CNumEdit::GetValue() {
  // In the range -5 to 10 the text "abc" passes IsValid as 0, but sscanf reads nothing and the
  // result stays -5.
  double value = m_dMin;
  if (IsValid()) {
    CString text;
    GetWindowText(text);
    sscanf(text, "%lf", &value);  // a text that is no number leaves the lower bound
  }
  return value;
}

BOOL CNumEdit::SetValue(double value) {
  if (value > m_dMax || value < m_dMin) return FALSE;
  CString text;
  text.Format(GetFormat(value), value);
  SetWindowText(text);
  return TRUE;
}

void CNumEdit::ChangeValue(int steps) {
  double value = GetValue() + steps * m_dDelta;
  // Clamped here because SetValue refuses a value outside the range and would leave the old text.
  if (value > m_dMax) value = m_dMax;
  if (value < m_dMin) value = m_dMin;
  SetValue(value);
}

CString CNumEdit::GetFormat(double value) {
  // Six significant digits at most, so 0.30000000000000004 counts as 0.3.
  CString shown;
  shown.Format("%G", value);
  int point = shown.Find('.');
  if (point >= 0) {
    // "0.95" is 4 long with its point at index 1, so it has 4 - 1 - 1 = 2 decimals and the format
    // becomes "%.2f"; a later 1 then shows as "1.00".
    int decimals = shown.GetLength() - point - 1;
    if (decimals > m_nDecimals) m_nDecimals = (BYTE)decimals;
  }
  CString format;
  format.Format("%%.%df", m_nDecimals);
  return format;
}

IMPLEMENT_DYNAMIC(CNumSpinCtrl, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CNumSpinCtrl, CSpinButtonCtrl)
  ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDeltaPos)
END_MESSAGE_MAP()

CNumEdit* CNumSpinCtrl::NumBuddy() const {
  CWnd* buddy = GetBuddy();
  return buddy && buddy->IsKindOf(RUNTIME_CLASS(CNumEdit)) ? static_cast<CNumEdit*>(buddy) : nullptr;
}

void CNumSpinCtrl::SetDelta(double delta) {
  if (CNumEdit* edit = NumBuddy()) edit->SetDelta(delta);
}

double CNumSpinCtrl::GetDelta() {
  CNumEdit* edit = NumBuddy();
  return edit ? edit->GetDelta() : 0.0;
}

CWnd* CNumSpinCtrl::SetBuddy(CWnd* pBuddy) {
  CWnd* previous = FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, (WPARAM)pBuddy->GetSafeHwnd())));
  if (pBuddy && pBuddy->IsKindOf(RUNTIME_CLASS(CNumEdit))) static_cast<CNumEdit*>(pBuddy)->SetValue(0.0);
  return previous;
}

CWnd* CNumSpinCtrl::GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

void CNumSpinCtrl::GetRange(double& lower, double& upper) {
  lower = upper = 0.0;
  if (CNumEdit* edit = NumBuddy()) edit->GetRange(lower, upper);
}

void CNumSpinCtrl::SetRange(double lower, double upper) {
  // The control's own range is 0 to 1000 whatever the bounds are; the real bounds go to the edit.
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM(kSpinRange, 0));
  if (CNumEdit* edit = NumBuddy()) edit->SetRange(lower, upper);
}

double CNumSpinCtrl::GetPos() {
  CNumEdit* edit = NumBuddy();
  return edit ? edit->GetValue() : 0.0;
}

void CNumSpinCtrl::SetPos(double value) {
  SendMessage(UDM_SETPOS, 0, MAKELPARAM(kSpinMiddle, 0));
  if (CNumEdit* edit = NumBuddy()) edit->SetValue(value);
}

void CNumSpinCtrl::OnDeltaPos(NMHDR* pNMHDR, LRESULT* pResult) {
  // Position 999 with delta 1 meets 999 >= 1000 - 1 and becomes 500, while position 2 stays.
  auto* updown = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Keep the carrier position away from its ends.
  if (updown->iPos <= updown->iDelta || updown->iPos >= kSpinRange - updown->iDelta) updown->iPos = kSpinMiddle;
  if (CNumEdit* edit = NumBuddy()) edit->ChangeValue(updown->iDelta);
  *pResult = 0;
}
