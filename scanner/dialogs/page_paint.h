// What the Enhancement dialog and its pages share: control rectangles in
// the dialog's client coordinates, the channel's gradient strip, the
// dialog's light-grey colours and the point of a mouse message.
#pragma once

#include <windows.h>

RECT Dlg_ItemRect(HWND dialog, int id);
// 65 bands of levels 0, 4, ..., 255 from strip.left to `right`, grey, red,
// green or blue for channel c.
void Dlg_PaintGradient(HDC dc, const RECT& strip, int right, int c);
// Transparent text on the light-grey stock brush (the brush to answer).
INT_PTR Dlg_LightGrey(WPARAM dc);
POINT Dlg_MousePoint(LPARAM lParam);
// The class pointer of the dialog (every window of its class shows it).
void Dlg_SetClassCursor(HWND dialog, HCURSOR cursor);
