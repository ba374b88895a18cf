// Reads a bitmap resource as it is stored (a BITMAPINFOHEADER, its colour
// table, then the bits), makes a palette of the colour table and a device
// bitmap of the bits through that palette.
#include "utility/ui/dib_resource.h"

#include <vector>

#include "platform/classlib/classlib.h"

namespace utility {

namespace {

// Turns a packed bitmap resource into a device bitmap and, on request, a palette. LoadDibResource
// works out where the colour table ends and the bits begin, has PaletteOf copy the table, and
// creates the bitmap with that palette realised in the context. On success the caller owns both
// handles; on failure it gets an empty result.
constexpr WORD kPaletteVersion = 0x300;

HPALETTE PaletteOf(const BITMAPINFO* info, int colors) {
  std::vector<BYTE> block(sizeof(LOGPALETTE) + colors * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = kPaletteVersion;
  logical->palNumEntries = static_cast<WORD>(colors);
  for (int i = 0; i < colors; ++i) {
    const RGBQUAD& c = info->bmiColors[i];
    // Copied field by field, since RGBQUAD stores blue first and PALETTEENTRY red first.
    logical->palPalEntry[i] = {c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
  }
  return CreatePalette(logical);
}

}  // namespace

bool LoadDibResource(UINT id, HDC dc, bool withPalette, DibResource& out) {
  out = DibResource{};
  LPCSTR name = MAKEINTRESOURCEA(id);
  HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_BITMAP));
  HRSRC found = module ? FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_BITMAP)) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* info = loaded ? static_cast<const BITMAPINFO*>(LockResource(loaded)) : nullptr;
  if (!info || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER& header = info->bmiHeader;

  int colors = header.biBitCount <= 8 ? 1 << header.biBitCount : 0;
  // A table shorter than the depth allows says so in biClrUsed.
  int tableEntries = header.biClrUsed ? static_cast<int>(header.biClrUsed) : colors;
  if (header.biCompression == BI_BITFIELDS) tableEntries = 3;
  // An 8-bit bitmap with biClrUsed 20 and a 40-byte header has its bits at 40 + 20 * 4 = 120.
  const BYTE* bits = reinterpret_cast<const BYTE*>(info) + header.biSize + tableEntries * sizeof(RGBQUAD);

  HDC screen = nullptr;
  if (!dc) dc = screen = GetDC(nullptr);
  HPALETTE palette = nullptr;
  HPALETTE previous = nullptr;
  // Above 8 bits colors is 0, so a table stored there is skipped over but makes no palette.
  int entries = tableEntries < colors ? tableEntries : colors;
  if (withPalette && entries > 0) {
    palette = PaletteOf(info, entries);
    if (palette) {
      previous = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
  }
  HBITMAP bitmap = CreateDIBitmap(dc, &header, CBM_INIT, bits, info, DIB_RGB_COLORS);
  // The palette must leave the context here, because the caller will own and delete it.
  if (previous) SelectPalette(dc, previous, FALSE);
  if (screen) ReleaseDC(nullptr, screen);
  if (!bitmap) {
    if (palette) DeleteObject(palette);
    return false;
  }
  out.bitmap = bitmap;
  out.palette = palette;
  out.width = header.biWidth;
  // A negative height marks a top-down bitmap: -48 is reported as 48.
  out.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  out.colors = palette ? entries : 0;
  return true;
}

}  // namespace utility
