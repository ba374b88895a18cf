// Bitmap resources loaded with the palette of their colour table: what the
// hover buttons and the pages' pictures share.
#pragma once

#include <windows.h>

namespace utility {

struct DibResource {
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;  // only for 8 bits per pixel or fewer, when asked for
  int width = 0;
  int height = 0;
  int colors = 0;  // entries of the colour table used for the palette; 0 above 8 bits
};

// Loads bitmap resource `id` from the program's resources. The palette is
// built when `withPalette` and the bitmap has a colour table; it is realised
// in `dc` (the screen's when null) while the bitmap is made, then the
// context's previous palette goes back. False when the resource is missing
// or the bitmap cannot be made (nothing is then held).
bool LoadDibResource(UINT id, HDC dc, bool withPalette, DibResource& out);

}  // namespace utility
