// What the Enhancement dialog and its pages share: control rectangles in
// the dialog's client coordinates, the dialog's light-grey colours and the
// point of a mouse message.
#pragma once

#include <windows.h>

RECT Dlg_ItemRect(HWND dialog, int id);
// Transparent text on the light-grey stock brush (the brush to answer).
INT_PTR Dlg_LightGrey(WPARAM dc);
POINT Dlg_MousePoint(LPARAM lParam);
// The class pointer of the dialog (every window of its class shows it).
void Dlg_SetClassCursor(HWND dialog, HCURSOR cursor);
