// What the scanner window's small dialogs share: their owner and module,
// the caption from a localised text, centring on the full-screen area, the
// light-grey colour answer, an edit field's text, and hiding the static
// controls that only mark where a dialog paints.
#pragma once

#include <windows.h>

#include <cstdio>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/loc_strings.h"

namespace dialog_basics {

inline HWND Owner() {
  HWND window = nullptr;
  GetAttribute(ATTR_MAIN_WND, &window);
  return window;
}

inline HINSTANCE Module() {
  HINSTANCE instance = nullptr;
  GetAttribute(ATTR_INSTANCE, &instance);
  return instance;
}

inline void CaptionFrom(HWND dialog, int textId) { SetLocWindowText(dialog, textId); }

// ((SM_CXFULLSCREEN - width) / 2, (SM_CYFULLSCREEN - height) / 2).
inline void CentreOnScreen(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXFULLSCREEN) - w) / 2,
               (GetSystemMetrics(SM_CYFULLSCREEN) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// WM_CTLCOLORBTN, WM_CTLCOLORDLG, WM_CTLCOLORSTATIC: transparent text
// background on the light-grey stock brush. Null for other messages.
inline INT_PTR ColourAnswer(UINT message, WPARAM wParam) {
  if (message != WM_CTLCOLORBTN && message != WM_CTLCOLORDLG && message != WM_CTLCOLORSTATIC) return 0;
  SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
}

// The default of the dialogs' procedures: the close box ends with 2, the
// colour messages as above, everything else unhandled.
inline INT_PTR CloseOrColour(HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_CLOSE) {
    EndDialog(dialog, 2);
    return TRUE;
  }
  return ColourAnswer(message, wParam);
}

// A modal dialog from the localised template `name`, owned by the scanner
// window; its result (-1 when the template cannot be had).
inline INT_PTR OpenModal(const char* name, DLGPROC procedure) {
  return LocDialogBox(Module(), name, Owner(), procedure);
}

inline void HideControl(HWND dialog, int id) { ShowWindow(GetDlgItem(dialog, id), SW_HIDE); }

// A control's rectangle in the dialog's client coordinates.
inline RECT ControlRect(HWND dialog, int id) {
  RECT r{};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline BOOL FieldModified(HWND dialog, int id) {
  return SendDlgItemMessageA(dialog, id, EM_GETMODIFY, 0, 0) != 0;
}

// Writes a field's text and puts the caret at its end.
inline void SetFieldCaretAtEnd(HWND dialog, int id, const char* text) {
  SetDlgItemTextA(dialog, id, text);
  int n = static_cast<int>(strlen(text));
  SendDlgItemMessageA(dialog, id, EM_SETSEL, n, n);
}

}  // namespace dialog_basics
