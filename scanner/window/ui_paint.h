// Painting helpers of the scanner window and its dialogs: pictures with a
// transparent key colour, and the grey-out pattern over disabled parts.
#pragma once

#include <windows.h>

// The key colour of every picture: its pixels let the background show.
constexpr COLORREF kPictureKeyColour = RGB(0, 128, 128);
// The monochrome pattern of UI_GreyOut.
constexpr int kGreyPatternBitmap = 106;

// Draws bitmap resource `bitmapId` (low 16 bits) of the data source's
// module centred in the rectangle, at its natural size or stretched to the
// rectangle, with the key colour transparent. 0 when the module, the
// bitmap or the device context is missing.
int UI_DrawTransparentBitmap(HDC dc, int left, int top, int right, int bottom, int bitmapId, BOOL naturalSize);

// Lays the grey-out pattern over the rectangle (one pixel larger on every
// side), ORed with what is there: the pattern's set bits in `background`,
// the others in `text`.
void UI_GreyOut(HDC dc, const RECT* rect, COLORREF background, COLORREF text);
