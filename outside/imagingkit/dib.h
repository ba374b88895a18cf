// Packed bottom-up bitmaps in movable memory, as the imaging kit stand-in
// keeps them inside its bitmap record: making, reading pixels, converting
// between the depths the kit writes, and the one log line a call.
#pragma once

#include <windows.h>

#include <string>

#include "common/imagingkit/imagingkit_api.h"

namespace imagingkit {

bool IsKnownDepth(int bitsPerPixel);
int ColourCount(int bitsPerPixel);  // table entries: 2^bits up to 8 bits, else 0
int Stride(int width, int bitsPerPixel);

// A zeroed packed bitmap; `palette` (ColourCount entries) may be null for a
// grey ramp. Null when the size is bad or memory is short.
HGLOBAL MakeDib(int width, int height, int bitsPerPixel, const RGBQUAD* palette);

// Locked view of a packed bitmap.
class DibView {
 public:
  explicit DibView(HGLOBAL dib);
  ~DibView();
  DibView(const DibView&) = delete;
  DibView& operator=(const DibView&) = delete;
  bool ok() const { return header_ != nullptr; }
  BITMAPINFOHEADER* header() const { return header_; }
  RGBQUAD* palette() const { return reinterpret_cast<RGBQUAD*>(header_ + 1); }
  int width() const { return header_->biWidth; }
  int height() const { return header_->biHeight; }
  int bits() const { return header_->biBitCount; }
  // Row `y` counted from the top.
  BYTE* row(int y) const;
  // Blue, green, red of pixel (x, y).
  void Colour(int x, int y, BYTE* bgr) const;
  int Index(int x, int y) const;             // up to 8 bits a pixel
  void SetIndex(int x, int y, int value) const;

 private:
  HGLOBAL dib_;
  BITMAPINFOHEADER* header_ = nullptr;
  BYTE* bits_ = nullptr;
};

// Fills the record's fields from its packed bitmap.
void Describe(IMGKITBITMAP* bitmap);
// A copy of `dib` at `bitsPerPixel` (1: threshold at half luminance, 8:
// grey, 24: colour); the same depth copies. Null on failure.
HGLOBAL ConvertDib(HGLOBAL dib, int bitsPerPixel);
// The copy of `dib` that keeps rows top..top+height and columns
// left..left+width.
HGLOBAL CropDib(HGLOBAL dib, int left, int top, int width, int height);

// One line to the file K940_IMAGINGKIT_LOG names, when it names one.
void Log(const std::string& line);

}  // namespace imagingkit
