// An image as the scan test driver received it: a packed DIB (header,
// palette, bottom-up rows), whatever the transfer was; written as a BMP,
// summed with CRC-32 and compared with the simulated scanner's chart.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/twain/twain_types.h"

struct ScannedImage {
  std::vector<BYTE> dib;  // BITMAPINFOHEADER, palette, bits
  int pixelType = -1;     // TWPT_
  double xDpi = 0, yDpi = 0;

  const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()); }
  int Width() const { return dib.empty() ? 0 : Header()->biWidth; }
  int Height() const { return dib.empty() ? 0 : std::abs(static_cast<int>(Header()->biHeight)); }
  int Bits() const { return dib.empty() ? 0 : Header()->biBitCount; }
  int Stride() const { return (Width() * Bits() + 31) / 32 * 4; }
  const BYTE* Bits0() const;
  // Row y counted from the top.
  const BYTE* Row(int y) const;
  // The colour of pixel (x, y) through the palette for indexed images.
  RGBQUAD Pixel(int x, int y) const;
};

// A packed DIB from a global handle (native transfer); empty when unreadable.
bool ImageFromDibHandle(HGLOBAL dib, ScannedImage* image);
// A BMP file's DIB (file transfer).
bool ImageFromBmpFile(const std::string& path, ScannedImage* image);
// Top-down rows as the memory transfer delivers them (RGB in R, G, B order).
bool ImageFromRows(const TW_IMAGEINFO& info, const std::vector<BYTE>& rows, int bytesPerRow,
                   const TW_PALETTE8* palette, ScannedImage* image);
bool WriteBmp(const ScannedImage& image, const std::string& path);
uint32_t Crc32(const BYTE* data, size_t size);
const char* PixelTypeName(int pixelType);
