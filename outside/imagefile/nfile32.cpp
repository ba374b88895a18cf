// NFILE32.DLL stand-in: FileFormat keeps a started image per file handle,
// places the strips, and encodes the whole image into the file on finish.
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "common/scanlib/nfile32_api.h"
#include "outside/imagefile/image_encode.h"

namespace {

std::mutex g_lock;
// Images started but not yet finished, found by the caller's file handle. The handle serves only
// as a key until the finish writes through it.
std::map<HANDLE, std::unique_ptr<HeldImage>> g_images;

bool KindFits(WORD kind, WORD bits) {
  switch (kind) {
    case kImagePixelBw: return bits == 1;
    case kImagePixelGray:
    case kImagePixelPalette: return bits == 8;
    case kImagePixelRgb: return bits == 24;
    default: return false;
  }
}

// Checks the description and stores an empty image for the handle. A refused start stores nothing,
// and a new start on the same handle replaces the image held there.
LONG Start(HANDLE file, const ImageFileDescription* d) {
  if (d == nullptr || d->width < 1 || d->width > 65535 || d->height < 1 || d->height > 65535 ||
      !KindFits(d->pixelKind, d->bitsPerPixel) || d->colours > 256) {
    return kImageFileBadRecord;
  }
  if (d->format != kImageFileBmp && d->format != kImageFileTif && d->format != kImageFileJpg) {
    return kImageFileBadFormat;
  }
  auto image = std::make_unique<HeldImage>();
  image->width = d->width;
  image->height = d->height;
  image->kind = d->pixelKind;
  image->bits = d->bitsPerPixel;
  image->xDpi = d->xResolution;
  image->yDpi = d->yResolution;
  image->format = d->format;
  image->jpegOption = d->format == kImageFileJpg ? d->jpegOption : 0;
  image->rotation = d->rotation;
  // A supplied table is used for any kind; without one, or when it cannot be locked, line art and
  // grey get the table their kind implies.
  const auto* table = d->colourTable && d->colours ? static_cast<const RGBQUAD*>(GlobalLock(d->colourTable)) : nullptr;
  if (table != nullptr) {
    image->colours.assign(table, table + d->colours);
    GlobalUnlock(d->colourTable);
  } else if (d->pixelKind == kImagePixelBw) {
    image->colours = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (d->pixelKind == kImagePixelGray) {
    for (int i = 0; i < 256; ++i) image->colours.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
  }
  // A palette image has no implied table, and the encoders fall back on entry 0, so there must be
  // one.
  if (d->pixelKind == kImagePixelPalette && image->colours.empty()) return kImageFileBadRecord;
  // Ten pixels of 1 bit take (10 + 7) / 8 = 2 bytes. Pixels that no strip covers stay zero.
  image->rowBytes = (image->width * image->bits + 7) / 8;
  image->pixels.assign(static_cast<size_t>(image->rowBytes) * image->height, 0);
  std::lock_guard<std::mutex> hold(g_lock);
  g_images[file] = std::move(image);
  return 0;
}

// Positions count pixels, not bytes. A 1-bit pixel is cleared as well as set, so a later strip can
// overwrite an earlier one: toX = 10 changes mask 0x20 of byte 1.
void CopyPixel(const HeldImage& image, const BYTE* from, DWORD fromX, BYTE* to, DWORD toX) {
  if (image.bits == 1) {
    BYTE bit = (from[fromX / 8] >> (7 - fromX % 8)) & 1;
    BYTE mask = static_cast<BYTE>(0x80 >> (toX % 8));
    to[toX / 8] = static_cast<BYTE>(bit ? to[toX / 8] | mask : to[toX / 8] & ~mask);
  } else {
    const DWORD size = image.bits / 8;
    std::memcpy(to + toX * size, from + fromX * size, size);
  }
}

LONG Strip(HeldImage& image, const ImageFileStrip* s) {
  // Rows may be longer than needed but not shorter: 12 pixels of 24 bits need 36 bytes, so 38
  // passes.
  if (s == nullptr || s->bits == nullptr || s->bytesPerRow < (uint64_t{s->columns} * image.bits + 7) / 8) {
    return kImageFileBadRecord;
  }
  // The offset counts columns in a quarter turn and rows otherwise. Offset 4 with two columns then
  // fills x = 4 and 5, from row 0 down.
  const bool quarter = image.rotation == kImageRotationQuarter;
  // The strip's first row or column in the image; whatever falls outside is dropped.
  for (DWORD r = 0; r < s->rows; ++r) {
    const DWORD y = quarter ? r : s->offset + r;
    if (y >= image.height) break;
    const BYTE* from = s->bits + static_cast<size_t>(r) * s->bytesPerRow;
    BYTE* to = image.pixels.data() + static_cast<size_t>(y) * image.rowBytes;
    for (DWORD c = 0; c < s->columns; ++c) {
      const uint64_t x = quarter ? uint64_t{s->offset} + c : c;
      if (x >= image.width) break;
      CopyPixel(image, from, c, to, static_cast<DWORD>(x));
    }
  }
  return 0;
}

// Encodes everything before touching the file, so an image that cannot be encoded leaves the file
// as it was.
LONG Finish(HANDLE file, const HeldImage& image) {
  std::vector<BYTE> bytes;
  bool encoded = image.format == kImageFileBmp ? EncodeBmp(image, &bytes) : EncodeWithWic(image, &bytes);
  if (!encoded) return kImageFileWriteFailed;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return kImageFileWriteFailed;
  DWORD written = 0;
  // The file is cut at the end of the new bytes, so nothing longer that was there before remains
  // behind them.
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !SetEndOfFile(file)) {
    return kImageFileWriteFailed;
  }
  return 0;
}

LONG Run(DWORD action, HANDLE file, void* record) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return kImageFileBadRecord;
  if (action == kImageFileStart) return Start(file, static_cast<const ImageFileDescription*>(record));
  std::unique_ptr<HeldImage> finished;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_images.find(file);
    if (it == g_images.end()) return kImageFileNotStarted;
    // Copied under the lock, because the reference points into the map and a finish or a new start
    // would destroy the image.
    if (action == kImageFileStrip) return Strip(*it->second, static_cast<const ImageFileStrip*>(record));
    if (action != kImageFileFinish) return kImageFileBadRecord;
    // Taken out of the map first, so the slow encoding runs without the lock. The image is gone
    // even if the finish fails: a second finish gets kImageFileNotStarted.
    finished = std::move(it->second);
    g_images.erase(it);
  }
  return Finish(file, *finished);
}

}  // namespace

// Exceptions end here as result codes, since a caller across the DLL boundary cannot be expected
// to catch them. Running out of memory, likely with large images, has its own code.
extern "C" LONG NFILE32_CALL FileFormat(DWORD action, HANDLE file, void* record) {
  try {
    return Run(action, file, record);
  } catch (const std::bad_alloc&) {
    return kImageFileNoMemory;
  } catch (...) {
    return kImageFileBadRecord;
  }
}
