// The status pictures: Windows bitmap files loaded as packed bitmaps into
// fixed global memory, checked whole before use, read pixel by pixel, and
// drawn with 0x008000 as the transparent colour when their top-left pixel
// has it.
#pragma once

#include <windows.h>

namespace status_texts {

inline constexpr COLORREF kTransparentKey = RGB(0, 128, 0);
inline constexpr COLORREF kNoColour = 0xFFFFFFF;  // matches no colour

// The packed bitmap of the file (without its 14-byte file header) in fixed
// global memory, or NULL when the file is missing, not a bitmap file,
// shorter than its header says, or its header, colour table or rows do not
// lie inside it. The caller frees it with GlobalFree.
HGLOBAL LoadStatusPicture(const char* path);

// The same check for a packed bitmap in memory (size bytes).
bool IsUsablePicture(const BYTE* picture, SIZE_T size);

// The pixel at (x, y), y counted from the top: its colour, white outside the
// picture or for a compression other than none and bit fields, kNoColour
// for 16 and 32 bits.
COLORREF GetDibPixel(HGLOBAL picture, int x, int y);

// Draws the whole picture stretched into the rectangle.
void DrawStatusPicture(HDC dc, HGLOBAL picture, const RECT& rect);

}  // namespace status_texts
