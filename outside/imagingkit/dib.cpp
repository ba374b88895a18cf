// Packed bitmaps for the imaging kit stand-in: see dib.h.
#include "outside/imagingkit/dib.h"

#include <cstring>

namespace imagingkit {

// 16 bits a pixel is not in the list, so MakeDib refuses it even though Windows bitmaps allow it.
bool IsKnownDepth(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

int ColourCount(int bitsPerPixel) { return bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0; }

// Rounds each row up to whole 32-bit units, as packed bitmaps require. A row 37 pixels wide at 24
// bits holds 111 bytes and gets (888 + 31) / 32 * 4 = 112; at 1 bit it holds 5 bytes and gets 8.
int Stride(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

HGLOBAL MakeDib(int width, int height, int bitsPerPixel, const RGBQUAD* palette) {
  // Up to 64k pixels a side keeps every size below in range.
  if (!IsKnownDepth(bitsPerPixel) || width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
  int colours = ColourCount(bitsPerPixel);
  // The 1ull makes the product 64 bits wide: 65535 x 65535 at 32 bits is about 17 billion bytes,
  // which would overflow an int before the limit below could reject it.
  unsigned long long image = 1ull * Stride(width, bitsPerPixel) * height;
  unsigned long long size = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + image;
  if (size > 0x7fffffffull) return nullptr;
  // GHND gives movable memory filled with zeros, so header fields not set below, such as the
  // resolution, and all pixels start at 0.
  HGLOBAL dib = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
  if (!dib) return nullptr;
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  header->biSize = sizeof *header;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bitsPerPixel);
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(image);
  header->biClrUsed = colours;
  auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
  for (int i = 0; i < colours; ++i) {
    if (palette) {
      table[i] = palette[i];
    } else {
      // Spreads the entries evenly from black to white: 0 and 255 at 1 bit, steps of 17 at 4 bits,
      // and the index itself at 8 bits.
      BYTE grey = static_cast<BYTE>(i * 255 / (colours - 1));
      table[i] = RGBQUAD{grey, grey, grey, 0};
    }
  }
  GlobalUnlock(dib);
  return dib;
}

// Holds the memory locked for the life of the view, so the pointers stay valid. The rows are found
// behind a full colour table, the layout MakeDib writes, without looking at biClrUsed. A null
// handle or failed lock leaves ok() false, and then no other accessor may be used.
DibView::DibView(HGLOBAL dib) : dib_(dib) {
  header_ = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
  if (header_) bits_ = reinterpret_cast<BYTE*>(header_ + 1) + ColourCount(header_->biBitCount) * sizeof(RGBQUAD);
}

DibView::~DibView() {
  if (header_) GlobalUnlock(dib_);
}

// Rows are stored bottom-up, so the top row is the last in memory: with height 21, y = 0 is stored
// row 20.
BYTE* DibView::row(int y) const { return bits_ + static_cast<size_t>(height() - 1 - y) * Stride(width(), bits()); }

// The leftmost pixel sits in the highest bits of a byte. At 1 bit, x = 10 is byte 1, shifted down
// by 5; at 4 bits, even x is the high half.
int DibView::Index(int x, int y) const {
  const BYTE* r = row(y);
  switch (bits()) {
    case 8:
      return r[x];
    case 4:
      return (r[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    case 1:
      return (r[x / 8] >> (7 - x % 8)) & 1;
    default:
      return 0;
  }
}

void DibView::SetIndex(int x, int y, int value) const {
  BYTE* r = row(y);
  switch (bits()) {
    case 8:
      r[x] = static_cast<BYTE>(value);
      break;
    case 4: {
      int shift = x % 2 ? 0 : 4;
      // Clears only this pixel's half byte before setting it, so its neighbour in the same byte
      // survives.
      r[x / 2] = static_cast<BYTE>((r[x / 2] & ~(0x0F << shift)) | ((value & 0x0F) << shift));
      break;
    }
    case 1: {
      int shift = 7 - x % 8;
      r[x / 8] = static_cast<BYTE>((r[x / 8] & ~(1 << shift)) | ((value & 1) << shift));
      break;
    }
    default:
      break;
  }
}

void DibView::Colour(int x, int y, BYTE* bgr) const {
  // Up to 8 bits the pixel is an index into the colour table; above that it is the colour itself,
  // and the fourth byte of a 32-bit pixel is ignored.
  if (bits() <= 8) {
    const RGBQUAD& c = palette()[Index(x, y)];
    bgr[0] = c.rgbBlue, bgr[1] = c.rgbGreen, bgr[2] = c.rgbRed;
    return;
  }
  const BYTE* p = row(y) + x * (bits() / 8);
  bgr[0] = p[0], bgr[1] = p[1], bgr[2] = p[2];
}

// Must run after each change of Data so that the fields match it. Without a bitmap the sizes
// become 0, but the depth and colour order stay as they were.
void Describe(IMGKITBITMAP* bitmap) {
  DibView view(bitmap->Data);
  if (!view.ok()) {
    bitmap->Width = bitmap->Height = bitmap->BytesPerLine = 0;
    return;
  }
  bitmap->Width = view.width();
  bitmap->Height = view.height();
  bitmap->BitsPerPixel = view.bits();
  bitmap->BytesPerLine = Stride(view.width(), view.bits());
  bitmap->ColourOrder = kImgKitOrderBgr;
}

namespace {

// The weights add up to 1000 and the 500 rounds to nearest, so white gives exactly 255 and pure
// red gives 76.
int Luminance(const BYTE* bgr) { return (bgr[2] * 299 + bgr[1] * 587 + bgr[0] * 114 + 500) / 1000; }

}  // namespace

HGLOBAL ConvertDib(HGLOBAL dib, int bitsPerPixel) {
  DibView from(dib);
  if (!from.ok()) return nullptr;
  // Tested before the list of target depths, so 4 and 32-bit bitmaps can be copied though they
  // cannot be converted to. The whole block is copied, resolution and colour table included.
  if (bitsPerPixel == from.bits()) {
    SIZE_T size = GlobalSize(dib);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    std::memcpy(GlobalLock(copy), from.header(), size);
    GlobalUnlock(copy);
    return copy;
  }
  if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) return nullptr;
  RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  HGLOBAL out = MakeDib(from.width(), from.height(), bitsPerPixel, bitsPerPixel == 1 ? blackWhite : nullptr);
  DibView to(out);
  if (!to.ok()) return out;
  for (int y = 0; y < from.height(); ++y) {
    BYTE* row = to.row(y);
    for (int x = 0; x < from.width(); ++x) {
      BYTE bgr[3];
      from.Colour(x, y, bgr);
      if (bitsPerPixel == 24) {
        std::memcpy(row + 3 * x, bgr, 3);
      } else if (bitsPerPixel == 8) {
        row[x] = static_cast<BYTE>(Luminance(bgr));
      } else {
        // Luminance 128 and up becomes index 1, white in the table above; 127 and below becomes
        // black.
        to.SetIndex(x, y, Luminance(bgr) >= 128 ? 1 : 0);
      }
    }
  }
  return out;
}

HGLOBAL CropDib(HGLOBAL dib, int left, int top, int width, int height) {
  DibView from(dib);
  // Subtracting the size instead of adding it to the offset avoids overflow with huge arguments.
  // Cutting 20 columns from column 10 of a 20-wide bitmap fails because 10 > 0.
  if (!from.ok() || left < 0 || top < 0 || width <= 0 || height <= 0 || left > from.width() - width ||
      top > from.height() - height) {
    return nullptr;
  }
  HGLOBAL out = MakeDib(width, height, from.bits(), from.bits() <= 8 ? from.palette() : nullptr);
  DibView to(out);
  if (!to.ok()) return out;
  to.header()->biXPelsPerMeter = from.header()->biXPelsPerMeter;
  to.header()->biYPelsPerMeter = from.header()->biYPelsPerMeter;
  for (int y = 0; y < height; ++y) {
    // Pixels of whole bytes can be copied a row at a time. Below 8 bits the left edge may fall
    // inside a byte, so each pixel is moved by its index.
    if (from.bits() >= 8) {
      int bytes = from.bits() / 8;
      std::memcpy(to.row(y), from.row(top + y) + left * bytes, static_cast<size_t>(width) * bytes);
    } else {
      for (int x = 0; x < width; ++x) to.SetIndex(x, y, from.Index(left + x, top + y));
    }
  }
  return out;
}

void Log(const std::string& line) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("K940_IMAGINGKIT_LOG", path, sizeof path);
  // 0 means the variable is not set or is empty; a value of the buffer size or more means the path
  // did not fit. Both turn logging off.
  if (n == 0 || n >= sizeof path) return;
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace imagingkit
