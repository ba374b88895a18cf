#include "scanner/dialogs/page_paint.h"

RECT Dlg_ItemRect(HWND dialog, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Dlg_PaintGradient(HDC dc, const RECT& strip, int right, int c) {
  const float step = (right - strip.left - 2) / 64.0f;
  float x = static_cast<float>(strip.left);
  int previous = strip.left;
  for (int k = 0; k <= 256; k += 4) {
    const int v = k > 255 ? 255 : k;
    x += step;
    const COLORREF colour = c == 1 ? RGB(v, 0, 0) : c == 2 ? RGB(0, v, 0) : c == 3 ? RGB(0, 0, v) : RGB(v, v, v);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT band = {previous - 1, strip.top, static_cast<int>(x) + 1, strip.bottom};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    previous = static_cast<int>(x);
  }
}

INT_PTR Dlg_LightGrey(WPARAM dc) {
  SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
}

POINT Dlg_MousePoint(LPARAM lParam) {
  return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

void Dlg_SetClassCursor(HWND dialog, HCURSOR cursor) {
  SetClassLongPtrA(dialog, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  SetCursor(cursor);
}
