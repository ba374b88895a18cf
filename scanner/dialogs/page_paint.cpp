/*
 * Small helpers that dialog procedures call with raw window or message data; rectangles and mouse
 * points come back in client coordinates, and no state is kept here.
 */
#include "scanner/dialogs/page_paint.h"

RECT Dlg_ItemRect(HWND dialog, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

INT_PTR Dlg_LightGrey(WPARAM dc) {
  SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
}

POINT Dlg_MousePoint(LPARAM lParam) {
  // The casts keep the sign, so a point left of or above the client area stays negative.
  return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

void Dlg_SetClassCursor(HWND dialog, HCURSOR cursor) {
  SetClassLongPtrA(dialog, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  SetCursor(cursor);
}
