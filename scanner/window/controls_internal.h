// What the control files share.
#pragma once

#include <windows.h>

namespace controls {

// A picture's size (0 x 0 when it cannot be loaded).
SIZE PictureSize(int id);
// A picture at its own size with its top-left at (x, y), key colour transparent.
void DrawPicture(HDC dc, int id, int x, int y);
// A picture stretched to the rectangle, key colour transparent.
void DrawPictureStretched(HDC dc, int id, const RECT& rect);
// Text without its "&"; the mnemonic's index in the result (-1 none).
int StripMnemonic(const char* text, char* out, int size);
// A caption in black, or embossed (white copy one pixel right and down,
// 0x808080 over it) when disabled; the mnemonic underlined.
void DrawCaption(HDC dc, HWND control, const RECT& rect, UINT format, COLORREF colour);
void SendEvent(HWND control);
// What every class does with WM_ENABLE (repaint) and WM_CLOSE (destroy);
// true when the message was one of them.
bool Common(HWND control, UINT message, LRESULT* result);
HFONT UiFont();

LRESULT CALLBACK SliderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MenuButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ChoiceListProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace controls
