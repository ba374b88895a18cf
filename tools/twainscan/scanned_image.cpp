// DIBs of the scan test driver: built from each transfer's form, written as
// BMP files, summed.
#include "tools/twainscan/scanned_image.h"

#include <cstdio>
#include <cstring>

namespace {

// A zero biClrUsed stands for a full table, so an 8-bit header without a count gives 1 << 8 = 256
// entries and a 1-bit one gives 2. Deeper images have no palette to skip.
int PaletteEntries(const BITMAPINFOHEADER* h) {
  if (h->biBitCount > 8) return 0;
  return h->biClrUsed ? static_cast<int>(h->biClrUsed) : 1 << h->biBitCount;
}

}  // namespace

const BYTE* ScannedImage::Bits0() const {
  const BITMAPINFOHEADER* h = Header();
  return dib.data() + h->biSize + PaletteEntries(h) * sizeof(RGBQUAD);
}

// A positive biHeight means the bottom row is stored first, so y is flipped: with height 2, y 0
// reads stored row 1. y must lie in 0 to Height() - 1.
const BYTE* ScannedImage::Row(int y) const {
  bool bottomUp = Header()->biHeight > 0;
  return Bits0() + static_cast<size_t>(bottomUp ? Height() - 1 - y : y) * Stride();
}

RGBQUAD ScannedImage::Pixel(int x, int y) const {
  const BYTE* row = Row(y);
  const auto* palette = reinterpret_cast<const RGBQUAD*>(dib.data() + Header()->biSize);
  switch (Bits()) {
    // The leftmost pixel is the highest bit of its byte: x 10 reads byte 1 and shifts it by 5.
    case 1: return palette[(row[x / 8] >> (7 - x % 8)) & 1];
    case 8: return palette[row[x]];
    // 24-bit pixels are stored blue, green, red, which is also the field order of RGBQUAD.
    case 24: return RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default: return RGBQUAD{};
  }
}

bool ImageFromDibHandle(HGLOBAL dib, ScannedImage* image) {
  SIZE_T size = dib ? GlobalSize(dib) : 0;
  const BYTE* p = size ? static_cast<const BYTE*>(GlobalLock(dib)) : nullptr;
  if (p == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  // The whole block is copied, so the caller still owns the handle and may free it afterwards.
  image->dib.assign(p, p + size);
  GlobalUnlock(dib);
  return true;
}

bool ImageFromBmpFile(const std::string& path, ScannedImage* image) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<BYTE> bytes;
  BYTE buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M') {
    return false;
  }
  // Behind its file header a BMP is a packed DIB. bfOffBits is not read: the pixels are taken to
  // follow the palette directly, as WriteBmp lays them out.
  image->dib.assign(bytes.begin() + sizeof(BITMAPFILEHEADER), bytes.end());
  return true;
}

bool ImageFromRows(const TW_IMAGEINFO& info, const std::vector<BYTE>& rows, int bytesPerRow,
                   const TW_PALETTE8* palette, ScannedImage* image) {
  int width = info.ImageWidth, height = info.ImageLength, bits = info.BitsPerPixel;
  if (width <= 0 || height <= 0 || (bits != 1 && bits != 8 && bits != 24)) return false;
  if (rows.size() < static_cast<size_t>(bytesPerRow) * height) return false;
  int entries = bits == 24 ? 0 : 1 << bits;
  // DIB rows are padded to four bytes: 3 pixels of 8 bits give (24 + 31) / 32 * 4 = 4. This can
  // differ from bytesPerRow, the spacing of the incoming rows.
  int stride = (width * bits + 31) / 32 * 4;
  // The zero fill also sets the header fields not assigned below, among them the compression (0 is
  // uncompressed), and the row padding, which would otherwise make checksums over whole rows vary.
  image->dib.assign(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD) + static_cast<size_t>(stride) * height, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(image->dib.data());
  h->biSize = sizeof *h;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bits);
  auto* colours = reinterpret_cast<RGBQUAD*>(h + 1);
  for (int i = 0; i < entries; ++i) {
    if (info.PixelType == TWPT_PALETTE && palette) {
      colours[i] = RGBQUAD{palette->Colors[i].Channel3, palette->Colors[i].Channel2, palette->Colors[i].Channel1, 0};
    } else {
      BYTE v = static_cast<BYTE>(bits == 1 ? i * 255 : i);  // 1 bit: 1 is white
      colours[i] = RGBQUAD{v, v, v, 0};
    }
  }
  BYTE* bitsOut = reinterpret_cast<BYTE*>(colours + entries);
  int rowBytes = (width * bits + 7) / 8;
  for (int y = 0; y < height; ++y) {
    const BYTE* in = rows.data() + static_cast<size_t>(y) * bytesPerRow;
    BYTE* out = bitsOut + static_cast<size_t>(height - 1 - y) * stride;
    if (bits == 24) {
      for (int x = 0; x < width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    } else {
      memcpy(out, in, rowBytes);
    }
  }
  return true;
}

bool WriteBmp(const ScannedImage& image, const std::string& path) {
  if (image.dib.empty()) return false;
  const BITMAPINFOHEADER* h = image.Header();
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfSize = static_cast<DWORD>(sizeof file + image.dib.size());
  // With a full 8-bit palette this is 14 + 40 + 256 * 4 = 1078.
  file.bfOffBits = static_cast<DWORD>(sizeof file + (image.Bits0() - image.dib.data()));
  (void)h;
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = fwrite(&file, sizeof file, 1, f) == 1 && fwrite(image.dib.data(), image.dib.size(), 1, f) == 1;
  // fclose stands first so that the file is closed after a failed write too, and a failed flush
  // counts as a failure.
  return fclose(f) == 0 && ok;
}

uint32_t Crc32(const BYTE* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

const char* PixelTypeName(int pixelType) {
  switch (pixelType) {
    case TWPT_BW: return "bw";
    case TWPT_GRAY: return "gray";
    case TWPT_RGB: return "rgb";
    case TWPT_PALETTE: return "palette";
    default: return "other";
  }
}
