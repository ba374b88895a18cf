// The imaging kit calls the device services make on page images: a page is
// a packed bitmap in movable memory; the kit works on its own bitmap record,
// filled from a page and handed back as a new page. Saves and loads answer
// true only when the kit answered 1.
#pragma once

#include <windows.h>

#include <string>

#include "common/imagingkit/imagingkit_api.h"

namespace utility {

// A kit bitmap that frees itself.
class KitBitmap {
 public:
  KitBitmap() = default;
  ~KitBitmap();
  KitBitmap(const KitBitmap&) = delete;
  KitBitmap& operator=(const KitBitmap&) = delete;
  IMGKITBITMAP* get() { return &bitmap_; }

 private:
  IMGKITBITMAP bitmap_ = {};
};

// Fills `bitmap` from the page (its header, colour table and rows).
bool PageToKitBitmap(HGLOBAL page, KitBitmap& bitmap);
// A new page (the caller frees it), or null.
HGLOBAL KitBitmapToPage(KitBitmap& bitmap);
// `format`: kImgKitFormatBmp, kImgKitFormatJpeg (quality 127 unless given,
// at least 8 bits) or kImgKitFormatTiff.
bool SavePageFile(const std::string& path, HGLOBAL page, int format, int bitsPerPixel, int quality = -1);
// The file with its depth unchanged, blue-green-red rows.
bool LoadImageFile(const std::string& path, KitBitmap& bitmap);
bool CropKitBitmap(KitBitmap& bitmap, int left, int top, int width, int height);
// The first row (from the top) darker than the threshold; 0 when none.
int ContentTop(KitBitmap& bitmap, int threshold);

}  // namespace utility
