// Data exchange between dialog controls and fields, with the library's
// standard validation messages. A failure shows its message, puts the focus on
// the control (an edit's text selected) and marks the exchange failed; the
// exchange functions after it do nothing.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/classlib/dialog.h"

// One exchange object passes through a dialog's sequence of DDX and DDV calls, and its direction
// flag decides whether they load controls from fields or save controls into fields. DDX calls
// record the control they touch, and a DDV call relies on that record, so it must directly follow
// the DDX call for its control. Parse and range errors show a message before the focus moves,
// while a missing control only sets the failed flag. Fields saved before a failure keep their new
// values.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  // Recorded even when null, so that Fail does not act on the control of an earlier exchange.
  m_hWndLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND control = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  m_bFailed = TRUE;
  // With no control recorded, the exchange still counts as failed but the focus stays put.
  if (!m_hWndLastControl) return;
  if (m_bEditLastControl) {
    ::SetFocus(m_hWndLastControl);
    ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  } else {
    ::SetFocus(m_hWndLastControl);
  }
}

namespace {

// The guard at the head of the exchanges: the first failure silences later ones, so the user sees
// one message at a time.
bool Skip(CDataExchange* pDX) { return !pDX || pDX->m_bFailed; }

// The control for an exchange; a missing one fails the exchange.
HWND Prepare(CDataExchange* pDX, int nIDC, bool edit) {
  HWND control = edit ? pDX->PrepareEditCtrl(nIDC) : pDX->PrepareCtrl(nIDC);
  // Sets the flag directly, not through Fail, as there is no control to focus and no message to
  // show.
  if (!control) pDX->m_bFailed = TRUE;
  return control;
}

// Sets a control's text only when it differs, so a load does not fire
// EN_CHANGE into handlers that load again.
void SetTextIfChanged(HWND control, LPCSTR text) {
  CString current;
  CWnd::FromHandle(control)->GetWindowText(current);
  if (current.Compare(text) != 0) ::SetWindowTextA(control, text);
}

CString ControlText(HWND control) {
  CString text;
  CWnd::FromHandle(control)->GetWindowText(text);
  return text;
}

// Picks the text by the number of arguments: two fill a range message, one a limit message, none
// loads the plain string.
void FailWith(CDataExchange* pDX, UINT id, LPCSTR arg1 = nullptr, LPCSTR arg2 = nullptr) {
  CString text;
  if (arg2) {
    AfxFormatString2(text, id, arg1, arg2);
  } else if (arg1) {
    AfxFormatString1(text, id, arg1);
  } else {
    text.LoadString(id);
  }
  AfxMessageBox(text, MB_ICONEXCLAMATION, id);
  // Comes after the message box closes, so the focus ends on the faulty control.
  pDX->Fail();
}

// A whole signed number with optional blanks around it.
bool ParseLong(const CString& text, long long* value) {
  const char* p = text;
  char* end = nullptr;
  // strtoll sets errno only on error, so a stale ERANGE would reject a good number.
  errno = 0;
  long long v = strtoll(p, &end, 10);
  // end == p means no digits were found, as with an empty edit. ERANGE means the number does not
  // fit a long long.
  if (end == p || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything left after the trailing blanks rejects the text: " 12 " gives 12, "12x" and "1.5"
  // fail.
  if (*end) return false;
  *value = v;
  return true;
}

// Follows ParseLong's rule on leftovers: a number must be present and only blanks may follow it.
bool ParseDouble(const CString& text, double* value) {
  const char* p = text;
  char* end = nullptr;
  double v = strtod(p, &end);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  *value = v;
  return true;
}

// Parsing in long long lets one body check both int and unsigned limits before narrowing: for a
// UINT, "-1" is below 0 and "4294967296" is above the maximum, so neither wraps. The format must
// match T. On failure the field keeps its old value.
template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, long long low, long long high, const char* format) {
  if (Skip(pDX)) return;
  HWND control = Prepare(pDX, nIDC, true);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) {
    long long parsed = 0;
    if (!ParseLong(ControlText(control), &parsed) || parsed < low || parsed > high) {
      FailWith(pDX, AFX_IDP_PARSE_INT);
      return;
    }
    value = static_cast<T>(parsed);
  } else {
    char text[32];
    snprintf(text, sizeof text, format, value);
    SetTextIfChanged(control, text);
  }
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // An object that already has a window is left alone, so the same exchange can run again for
  // later loads and saves without subclassing twice.
  if (Skip(pDX) || rControl.m_hWnd) return;
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!control || !rControl.SubclassWindow(control)) pDX->m_bFailed = TRUE;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (Skip(pDX)) return;
  HWND control = Prepare(pDX, nIDC, true);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) {
    value = ControlText(control);
  } else {
    SetTextIfChanged(control, value);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeInteger(pDX, nIDC, value, INT_MIN, INT_MAX, "%d"); }

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeInteger(pDX, nIDC, value, 0, UINT_MAX, "%u"); }

void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
  // A wider copy lets the shared code check the short's range: "40000" exceeds 32767 and fails. On
  // failure or a load, wide still holds the original, so the last line changes nothing.
  int wide = value;
  ExchangeInteger(pDX, nIDC, wide, SHRT_MIN, SHRT_MAX, "%d");
  value = static_cast<short>(wide);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  if (Skip(pDX)) return;
  HWND control = Prepare(pDX, nIDC, true);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) {
    double parsed = 0;
    if (!ParseDouble(ControlText(control), &parsed)) {
      FailWith(pDX, AFX_IDP_PARSE_REAL);
      return;
    }
    value = parsed;
  } else {
    char text[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 shows as "0.1", not
    // "0.10000000000000001".
    snprintf(text, sizeof text, "%.*g", 15, value);
    SetTextIfChanged(control, text);
  }
}

namespace {
// A control whose value one message reads and another writes (in wParam,
// or in lParam after a TRUE wParam).
void ExchangeByMessage(CDataExchange* pDX, int nIDC, int& value, UINT get, UINT set, bool valueInLParam) {
  if (Skip(pDX)) return;
  HWND control = Prepare(pDX, nIDC, false);
  if (!control) {
    return;
  } else if (pDX->m_bSaveAndValidate) {
    // The reply is stored as it comes, without a range check or message.
    value = (int)::SendMessageA(control, get, 0, 0);
  } else if (valueInLParam) {
    ::SendMessageA(control, set, TRUE, value);
  } else {
    ::SendMessageA(control, set, (WPARAM)value, 0);
  }
}
}  // namespace

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  ExchangeByMessage(pDX, nIDC, value, BM_GETCHECK, BM_SETCHECK, false);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  if (Skip(pDX)) return;
  HWND first = Prepare(pDX, nIDC, false);
  if (!first) return;
  // Stays -1 if no button in the group is checked. On a load, -1 matches no index and clears them
  // all.
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group runs from the first button up to the next control that starts a group.
  int index = 0;
  // Follows the sibling order, which is the dialog's tab order, so reordering controls changes the
  // stored numbers.
  for (HWND button = first; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
    if (button != first && (::GetWindowLongA(button, GWL_STYLE) & WS_GROUP)) break;
    // Other controls inside the group are skipped without using an index: for radio, label, radio,
    // the second radio is 1.
    if ((::SendMessageA(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) == 0) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

// With no selection a save stores CB_ERR (-1), and loading -1 clears the selection again.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  ExchangeByMessage(pDX, nIDC, index, CB_GETCURSEL, CB_SETCURSEL, false);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  ExchangeByMessage(pDX, nIDC, value, TBM_GETPOS, TBM_SETPOS, true);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (Skip(pDX)) return;
  if (!pDX->m_bSaveAndValidate) {
    // On a load the edit itself is told the limit, so typing stops there. The save check below
    // still covers text set by other means.
    if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
      ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
    }
    return;
  }
  // A length equal to nChars passes.
  if (value.GetLength() > nChars) {
    char limit[16];
    snprintf(limit, sizeof limit, "%d", nChars);
    FailWith(pDX, AFX_IDP_PARSE_STRING_SIZE, limit);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  // Both ends are allowed. The field already holds the rejected value here, since the DDX call
  // before stored it.
  if (Skip(pDX) || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  char low[16], high[16];
  snprintf(low, sizeof low, "%d", minVal);
  snprintf(high, sizeof high, "%d", maxVal);
  FailWith(pDX, AFX_IDP_PARSE_INT_RANGE, low, high);
}

// Kept apart from the int version so that values above INT_MAX compare and print as unsigned.
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (Skip(pDX) || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  char low[16], high[16];
  snprintf(low, sizeof low, "%u", minVal);
  snprintf(high, sizeof high, "%u", maxVal);
  FailWith(pDX, AFX_IDP_PARSE_INT_RANGE, low, high);
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  // Written as "inside the range" so that a NaN, for which both comparisons are false, is
  // rejected.
  if (Skip(pDX) || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  char low[32], high[32];
  snprintf(low, sizeof low, "%g", minVal);
  snprintf(high, sizeof high, "%g", maxVal);
  FailWith(pDX, AFX_IDP_PARSE_REAL_RANGE, low, high);
}
