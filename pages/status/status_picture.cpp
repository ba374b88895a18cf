// Loading, checking, reading and drawing the status pictures. A picture is
// checked once, as it is loaded, against the bytes actually read: the header
// size, the sizes and bit count it claims, the colour table and every row
// must lie inside the block, so no later read can run past it.
#include "pages/status/status_picture.h"

#include <climits>
#include <cstring>
#include <initializer_list>

namespace status_texts {

namespace {

constexpr WORD kBitmapSignature = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;

struct Layout {
  LONG width, height;
  WORD bits;
  DWORD compression;
  DWORD tableOffset;   // from the start of the picture
  DWORD tableEntries;  // colours in the table
  DWORD bitsOffset;    // first row
  DWORD rowBytes;
};

// The picture's layout, or false when it does not fit into `size` bytes.
// The colour table follows the header (whatever its size); bit-field masks
// stand between them only for the 40-byte header, whose masks are not part
// of it; for 1, 4 and 8 bits the table holds the colours used, or all.
bool ReadLayout(const BYTE* picture, SIZE_T size, Layout* layout) {
  if (!picture || size < kInfoHeaderSize) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, picture, sizeof header);
  if (header.biSize < kInfoHeaderSize || header.biSize > size) return false;
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == LONG_MIN) return false;
  switch (header.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) return false;
  if (header.biCompression == BI_BITFIELDS && header.biBitCount != 16 && header.biBitCount != 32) return false;

  ULONGLONG offset = header.biSize;
  if (header.biCompression == BI_BITFIELDS && header.biSize == kInfoHeaderSize) offset += 12;
  ULONGLONG entries = header.biClrUsed;
  if (header.biBitCount <= 8) {
    ULONGLONG full = 1ull << header.biBitCount;
    if (entries == 0 || entries > full) entries = full;
  }
  ULONGLONG tableOffset = offset;
  offset += entries * 4;
  ULONGLONG rowBytes = ((static_cast<ULONGLONG>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  ULONGLONG rows = header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight) : header.biHeight;
  if (offset > size || rowBytes * rows > size - offset) return false;
  layout->width = header.biWidth;
  layout->height = header.biHeight;
  layout->bits = header.biBitCount;
  layout->compression = header.biCompression;
  layout->tableOffset = static_cast<DWORD>(tableOffset);
  layout->tableEntries = static_cast<DWORD>(entries);
  layout->bitsOffset = static_cast<DWORD>(offset);
  layout->rowBytes = static_cast<DWORD>(rowBytes);
  return true;
}

COLORREF TableColour(const BYTE* picture, const Layout& layout, DWORD index) {
  if (index >= layout.tableEntries) return kNoColour;
  const BYTE* entry = picture + layout.tableOffset + index * 4;  // blue, green, red
  return RGB(entry[2], entry[1], entry[0]);
}

COLORREF PixelOf(const BYTE* picture, const Layout& layout, int x, int y) {
  LONG height = layout.height < 0 ? -layout.height : layout.height;
  if (x < 0 || y < 0 || x >= layout.width || y >= height) return RGB(255, 255, 255);
  LONG row = layout.height > 0 ? height - y - 1 : y;
  const BYTE* line = picture + layout.bitsOffset + static_cast<SIZE_T>(row) * layout.rowBytes;
  const BYTE* byte = line + static_cast<SIZE_T>(x) * layout.bits / 8;
  switch (layout.bits) {
    case 1: return TableColour(picture, layout, (*byte >> (7 - x % 8)) & 1);
    case 4: return TableColour(picture, layout, x % 2 ? (*byte & 0x0F) : (*byte >> 4));
    case 8: return TableColour(picture, layout, *byte);
    case 24: return RGB(byte[2], byte[1], byte[0]);
    default: return kNoColour;
  }
}

// GDI objects of one drawing, each deleted at the end.
struct MemoryDc {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  MemoryDc(HDC like, HBITMAP made) : dc(CreateCompatibleDC(like)), bitmap(made) {
    if (dc && bitmap) old = SelectObject(dc, bitmap);
  }
  ~MemoryDc() {
    if (dc && old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  bool ok() const { return dc && bitmap && old; }
};

void DrawTransparent(HDC dc, const BYTE* picture, const Layout& layout, const RECT& rect) {
  const auto* info = reinterpret_cast<const BITMAPINFO*>(picture);
  const BYTE* bits = picture + layout.bitsOffset;
  int width = layout.width;
  int height = layout.height < 0 ? -layout.height : layout.height;
  int destWidth = rect.right - rect.left, destHeight = rect.bottom - rect.top;

  MemoryDc image(dc, CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS));
  if (!image.ok()) return;
  // The key as the device shows it: the first key pixel from the top, read back.
  COLORREF key = kTransparentKey;
  bool found = false;
  for (int y = 0; y < height && !found; ++y)
    for (int x = 0; x < width && !found; ++x)
      if (PixelOf(picture, layout, x, y) == kTransparentKey) {
        key = GetPixel(image.dc, x, y);
        found = true;
      }

  MemoryDc mask(dc, CreateBitmap(width, height, 1, 1, nullptr));
  MemoryDc inverse(dc, CreateBitmap(width, height, 1, 1, nullptr));
  MemoryDc canvas(dc, CreateCompatibleBitmap(dc, destWidth, destHeight));
  if (!mask.ok() || !inverse.ok() || !canvas.ok()) return;
  SetBkColor(image.dc, key);
  BitBlt(mask.dc, 0, 0, width, height, image.dc, 0, 0, SRCCOPY);  // key pixels set
  BitBlt(inverse.dc, 0, 0, width, height, mask.dc, 0, 0, NOTSRCCOPY);

  // Monochrome sources land as the text colour (0) and background colour (1).
  for (HDC target : {canvas.dc, image.dc}) {
    SetTextColor(target, RGB(0, 0, 0));
    SetBkColor(target, RGB(255, 255, 255));
    SetStretchBltMode(target, COLORONCOLOR);
  }
  BitBlt(canvas.dc, 0, 0, destWidth, destHeight, dc, rect.left, rect.top, SRCCOPY);
  StretchBlt(canvas.dc, 0, 0, destWidth, destHeight, mask.dc, 0, 0, width, height, SRCAND);
  BitBlt(image.dc, 0, 0, width, height, inverse.dc, 0, 0, SRCAND);  // key pixels black
  StretchBlt(canvas.dc, 0, 0, destWidth, destHeight, image.dc, 0, 0, width, height, SRCPAINT);
  BitBlt(dc, rect.left, rect.top, destWidth, destHeight, canvas.dc, 0, 0, SRCCOPY);
}

}  // namespace

bool IsUsablePicture(const BYTE* picture, SIZE_T size) {
  Layout layout;
  return ReadLayout(picture, size, &layout);
}

HGLOBAL LoadStatusPicture(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  HGLOBAL picture = nullptr;
  BITMAPFILEHEADER header;
  DWORD read = 0;
  if (ReadFile(file, &header, kFileHeaderSize, &read, nullptr) && read == kFileHeaderSize &&
      header.bfType == kBitmapSignature && header.bfSize > kFileHeaderSize) {
    DWORD size = header.bfSize - kFileHeaderSize;
    // Never more than the file holds: a header may claim any size.
    DWORD fileSize = GetFileSize(file, nullptr);
    if (fileSize != INVALID_FILE_SIZE && size <= fileSize - kFileHeaderSize) {
      picture = GlobalAlloc(GMEM_FIXED, size);
      if (picture && (!ReadFile(file, picture, size, &read, nullptr) || read != size ||
                      !IsUsablePicture(static_cast<const BYTE*>(picture), size))) {
        GlobalFree(picture);
        picture = nullptr;
      }
    }
  }
  CloseHandle(file);
  return picture;
}

COLORREF GetDibPixel(HGLOBAL picture, int x, int y) {
  Layout layout;
  const auto* bytes = static_cast<const BYTE*>(picture);
  if (!ReadLayout(bytes, picture ? GlobalSize(picture) : 0, &layout)) return RGB(255, 255, 255);
  return PixelOf(bytes, layout, x, y);
}

void DrawStatusPicture(HDC dc, HGLOBAL picture, const RECT& rect) {
  Layout layout;
  const auto* bytes = static_cast<const BYTE*>(picture);
  if (!dc || !ReadLayout(bytes, picture ? GlobalSize(picture) : 0, &layout)) return;
  int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  if (PixelOf(bytes, layout, 0, 0) == kTransparentKey) {
    DrawTransparent(dc, bytes, layout, rect);
  } else {
    LONG height = layout.height < 0 ? -layout.height : layout.height;
    StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, layout.width, height,
                  bytes + layout.bitsOffset, reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS, SRCCOPY);
  }
  SetStretchBltMode(dc, oldMode);
}

}  // namespace status_texts
