// The device services' imaging kit calls (LTKRN12n, LTFIL12n, LTIMG12n,
// bound by ordinal at load time).
#include "utility/services/imaging_ops.h"

namespace utility {

namespace {

// Converts pages to the kit's bitmap record and runs the save, load, crop and content search on
// that record. Kit results are reduced to true or false, and KitBitmap frees the record on every
// way out.
constexpr int kJpegQuality = 127;

}  // namespace

KitBitmap::~KitBitmap() {
  // The record starts zeroed, so a Size other than 0 marks one that the kit has set up.
  if (bitmap_.Size) ImgKitBitmapFree(&bitmap_);
}

bool PageToKitBitmap(HGLOBAL page, KitBitmap& bitmap) {
  auto* header = page ? static_cast<BITMAPINFOHEADER*>(GlobalLock(page)) : nullptr;
  if (!header) return false;
  bool ok = false;
  if (header->biSize >= sizeof(BITMAPINFOHEADER) && GlobalSize(page) >= header->biSize) {
    // The rows follow the header and a colour table of 2^bits entries (up to
    // 8 bits a pixel).
    int colours = header->biBitCount <= 8 ? (header->biClrUsed ? header->biClrUsed : 1u << header->biBitCount) : 0;
    // With a 40-byte header, 8 bits and biClrUsed 0, the table has 256 entries of 4 bytes and the
    // rows start at 1064; at 24 bits there is no table and they start at 40.
    const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + colours * sizeof(RGBQUAD);
    ok = ImgKitBitmapInit(bitmap.get(), sizeof(IMGKITBITMAP), header->biBitCount) == kImgKitSuccess &&
         ImgKitBitmapFromDib(bitmap.get(), header, bits) == kImgKitSuccess;
  }
  GlobalUnlock(page);
  return ok;
}

HGLOBAL KitBitmapToPage(KitBitmap& bitmap) { return ImgKitBitmapToDib(bitmap.get()); }

bool SavePageFile(const std::string& path, HGLOBAL page, int format, int bitsPerPixel, int quality) {
  KitBitmap bitmap;
  if (!PageToKitBitmap(page, bitmap)) return false;
  IMGKITSAVEOPTIONS options;
  ImgKitDefaultSaveOptions(&options, sizeof options);
  options.PageNumber = 1;
  if (quality < 0) quality = format == kImgKitFormatJpeg ? kJpegQuality : 0;
  // JPEG has no 1-bit or 4-bit form, so such a request is raised to 8; 24 stays 24.
  if (format == kImgKitFormatJpeg && bitsPerPixel < 8) bitsPerPixel = 8;
  return ImgKitSaveFile(path.c_str(), bitmap.get(), format, bitsPerPixel, quality, &options) == kImgKitSuccess;
}

bool LoadImageFile(const std::string& path, KitBitmap& bitmap) {
  // A record already set up is reused; only a fresh one is initialised before the load.
  if (!bitmap.get()->Size && ImgKitBitmapInit(bitmap.get(), sizeof(IMGKITBITMAP), 24) != kImgKitSuccess) return false;
  return ImgKitLoadFile(path.c_str(), bitmap.get(), 0, kImgKitOrderBgr) == kImgKitSuccess;
}

bool CropKitBitmap(KitBitmap& bitmap, int left, int top, int width, int height) {
  return ImgKitBitmapCrop(bitmap.get(), left, top, width, height) == kImgKitSuccess;
}

// The result 0 also stands for a failed search, so callers cannot tell it from content in the
// first row.
int ContentTop(KitBitmap& bitmap, int threshold) {
  RECT content = {};
  if (ImgKitContentRect(bitmap.get(), &content, threshold) != kImgKitSuccess) return 0;
  return content.top;
}

}  // namespace utility
