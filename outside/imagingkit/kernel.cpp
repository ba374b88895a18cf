// LTKRN12n.dll stand-in: the imaging kit's bitmap record (make, fill from a
// packed bitmap, hand back as one, free, crop).
#include <cstring>
#include <string>

#include "outside/imagingkit/dib.h"

using namespace imagingkit;

namespace {

// Relies on the Size that ImgKitBitmapInit stores, so a record must go through Init before any
// other call here accepts it.
bool Usable(const IMGKITBITMAP* bitmap) { return bitmap && bitmap->Size >= sizeof(IMGKITBITMAP); }

}  // namespace

// Takes the size as an argument because the record may still hold garbage. It clears Data without
// freeing it, so a record that owns a bitmap must go through ImgKitBitmapFree first.
extern "C" int WINAPI ImgKitBitmapInit(IMGKITBITMAP* bitmap, UINT size, int bitsPerPixel) {
  if (!bitmap || size < sizeof(IMGKITBITMAP) || !IsKnownDepth(bitsPerPixel)) return kImgKitBadArgument;
  std::memset(bitmap, 0, sizeof *bitmap);
  bitmap->Size = sizeof *bitmap;
  bitmap->BitsPerPixel = bitsPerPixel;
  bitmap->ColourOrder = kImgKitOrderBgr;
  return kImgKitSuccess;
}

// Copies the header, its colour table and the rows at `bits`. The bitmap
// takes the header's depth.
extern "C" int WINAPI ImgKitBitmapFromDib(IMGKITBITMAP* bitmap, const BITMAPINFOHEADER* header, const void* bits) {
  if (!Usable(bitmap) || !header || !bits || header->biSize < sizeof(BITMAPINFOHEADER) ||
      header->biCompression != BI_RGB || header->biPlanes != 1) {
    return kImgKitBadArgument;
  }
  int depth = header->biBitCount;
  int colours = ColourCount(depth);
  // The table follows the header at biSize, not at sizeof, because longer header versions are
  // accepted too.
  const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
  RGBQUAD palette[256] = {};
  if (colours) {
    // A biClrUsed of 0 means a full table. With 16 used entries at 8 bits, 16 are copied and the
    // other 240 stay black.
    int used = header->biClrUsed && static_cast<int>(header->biClrUsed) < colours ? header->biClrUsed : colours;
    std::memcpy(palette, table, used * sizeof(RGBQUAD));
  }
  HGLOBAL dib = MakeDib(header->biWidth, header->biHeight, depth, colours ? palette : nullptr);
  // MakeDib returns null for bad arguments and for lack of memory alike, so the arguments are
  // looked at again to choose the error code.
  if (!dib) return IsKnownDepth(depth) && header->biWidth > 0 && header->biHeight > 0 ? kImgKitNoMemory : kImgKitBadArgument;
  {
    // The inner block ends the lock before the handle goes into the record.
    DibView view(dib);
    view.header()->biXPelsPerMeter = header->biXPelsPerMeter;
    view.header()->biYPelsPerMeter = header->biYPelsPerMeter;
    // The bottom row has the lowest address, so this points at the start of the pixel memory.
    // Source and copy share row order and padding, and one copy moves the whole image.
    std::memcpy(view.row(view.height() - 1), bits, view.header()->biSizeImage);
  }
  if (bitmap->Data) GlobalFree(bitmap->Data);
  bitmap->Data = dib;
  Describe(bitmap);
  Log("BitmapFromDib " + std::to_string(bitmap->Width) + "x" + std::to_string(bitmap->Height) + " " +
      std::to_string(depth) + " bits");
  return kImgKitSuccess;
}

// A packed bitmap in movable memory that the caller owns; null when empty.
extern "C" HGLOBAL WINAPI ImgKitBitmapToDib(const IMGKITBITMAP* bitmap) {
  if (!Usable(bitmap) || !bitmap->Data) return nullptr;
  DibView view(bitmap->Data);
  // Asking for the depth it already has makes ConvertDib copy the whole block, so the caller's
  // bitmap is independent of the record.
  return view.ok() ? ConvertDib(bitmap->Data, view.bits()) : nullptr;
}

// Size stays set, so the record can be filled again, and freeing it twice does no harm.
extern "C" int WINAPI ImgKitBitmapFree(IMGKITBITMAP* bitmap) {
  if (!Usable(bitmap)) return kImgKitBadArgument;
  if (bitmap->Data) GlobalFree(bitmap->Data);
  bitmap->Data = nullptr;
  Describe(bitmap);
  return kImgKitSuccess;
}

// An empty record, a rectangle outside the bitmap and a failed allocation all give
// kImgKitBadArgument and leave the record as it was.
extern "C" int WINAPI ImgKitBitmapCrop(IMGKITBITMAP* bitmap, int left, int top, int width, int height) {
  if (!Usable(bitmap)) return kImgKitBadArgument;
  HGLOBAL cropped = CropDib(bitmap->Data, left, top, width, height);
  Log("BitmapCrop " + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
      std::to_string(height) + (cropped ? "" : " refused"));
  if (!cropped) return kImgKitBadArgument;
  GlobalFree(bitmap->Data);
  bitmap->Data = cropped;
  Describe(bitmap);
  return kImgKitSuccess;
}
