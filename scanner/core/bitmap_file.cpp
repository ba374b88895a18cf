#include "scanner/core/bitmap_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/whole_file.h"
#include "scanner/core/attributes.h"

namespace {

constexpr WORD kFileMagic = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoSize = 40;
constexpr DWORD kCoreSize = 12;
constexpr double kInchesPerMetre = 0.0254;

bool ReadExact(HANDLE file, void* buffer, DWORD size) {
  DWORD got = 0;
  return ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

LONG Position(HANDLE file) { return static_cast<LONG>(SetFilePointer(file, 0, nullptr, FILE_CURRENT)); }
void Seek(HANDLE file, LONG position) { SetFilePointer(file, position, nullptr, FILE_BEGIN); }

// Reads the optional file header at the current position. Without one the
// position goes back and the bits offset is 0. False when fewer than 14
// bytes are there.
bool ReadFileHeader(HANDLE file, LONG start, bool* present, DWORD* bitsOffset) {
  BYTE head[kFileHeaderSize];
  if (!ReadExact(file, head, sizeof head)) return false;
  WORD magic;
  std::memcpy(&magic, head, 2);
  *present = magic == kFileMagic;
  *bitsOffset = 0;
  if (*present) {
    std::memcpy(bitsOffset, head + 10, 4);
  } else {
    Seek(file, start);
  }
  return true;
}

LONG DpiOf(LONG pelsPerMetre) { return static_cast<LONG>(pelsPerMetre * kInchesPerMetre + 0.5); }

// Bytes of the bits of an uncompressed DIB, or false when they do not fit
// in 32 bits.
bool BitsSize(LONG width, LONG height, WORD bits, DWORD* size) {
  uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  uint64_t total = row * static_cast<uint64_t>(height);
  if (total > 0x7FFFFFFFu) return false;
  *size = static_cast<DWORD>(total);
  return true;
}

// What a file's header must hold before anything is allocated from it.
bool SaneHeader(const BITMAPINFOHEADER& h) {
  if (h.biWidth < 1 || h.biWidth > 65535 || h.biHeight < 1 || h.biHeight > 65535) return false;
  if (h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24) return false;
  return h.biClrUsed <= (1u << h.biBitCount);
}

}  // namespace

DWORD DibColorCount(const void* header, BOOL core) {
  WORD bits;
  if (core) {
    bits = static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
  } else {
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    if (info->biClrUsed != 0) return info->biClrUsed;
    bits = info->biBitCount;
  }
  return bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0;
}

DWORD DibPaletteBytes(const void* header) {
  return *static_cast<const DWORD*>(header) == kCoreSize ? 3 : 4;
}

int CheckPreviewDibFile(HANDLE file) {
  LONG start = Position(file);
  bool present = false;
  DWORD bitsOffset = 0;
  if (!ReadFileHeader(file, start, &present, &bitsOffset)) return 0;
  BITMAPINFOHEADER h;
  if (!ReadExact(file, &h, sizeof h) || h.biSize != kInfoSize || !SaneHeader(h)) return 0;
  if (h.biXPelsPerMeter == 0 || h.biXPelsPerMeter != h.biYPelsPerMeter) return 0;
  LONG dpi = DpiOf(h.biXPelsPerMeter);
  if (dpi <= 0) return 0;
  RECT rect{};
  GetAttribute(ATTR_PREVIEW_RECT, &rect);
  // In 1/1200 inch, exactly: the image's size from the origin within the area.
  int64_t width = int64_t{h.biWidth} * 1200 / dpi, height = int64_t{h.biHeight} * 1200 / dpi;
  if (int64_t{h.biWidth} * 1200 + int64_t{rect.left} * dpi > int64_t{GetAttrInt(ATTR_MAX_WIDTH)} * dpi) return 0;
  if (int64_t{h.biHeight} * 1200 + int64_t{rect.top} * dpi > int64_t{GetAttrInt(ATTR_MAX_HEIGHT)} * dpi) return 0;
  SetAttrInt(ATTR_PREVIEW_DPI, dpi);
  rect.right = static_cast<LONG>(width) + rect.left;
  rect.bottom = static_cast<LONG>(height) + rect.top;
  SetAttribute(ATTR_PREVIEW_RECT, &rect);
  Seek(file, 0);
  return 1;
}

HGLOBAL ReadDibFromFile(HANDLE file) {
  LONG start = Position(file);
  bool present = false;
  DWORD bitsOffset = 0;
  if (!ReadFileHeader(file, start, &present, &bitsOffset)) return nullptr;
  BYTE raw[kInfoSize];
  if (!ReadExact(file, raw, sizeof raw)) return nullptr;
  DWORD size;
  std::memcpy(&size, raw, 4);
  BITMAPINFOHEADER h{};
  bool core = size == kCoreSize;
  if (core) {
    BITMAPCOREHEADER c;
    std::memcpy(&c, raw, sizeof c);
    h.biSize = kInfoSize;
    h.biWidth = c.bcWidth;
    h.biHeight = c.bcHeight;
    h.biPlanes = c.bcPlanes;
    h.biBitCount = c.bcBitCount;
    h.biCompression = BI_RGB;
    h.biClrUsed = DibColorCount(&c, TRUE);
    SetFilePointer(file, -static_cast<LONG>(kInfoSize - kCoreSize), nullptr, FILE_CURRENT);
  } else if (size == kInfoSize) {
    std::memcpy(&h, raw, sizeof h);
    if (h.biClrUsed == 0) h.biClrUsed = DibColorCount(&h, FALSE);
  } else {
    return nullptr;
  }
  if (!SaneHeader(h)) return nullptr;
  // The size comes from the dimensions: a stored size could only be smaller
  // (short bits) or claim memory the image does not need.
  if (!BitsSize(h.biWidth, h.biHeight, h.biBitCount, &h.biSizeImage)) return nullptr;
  if (!core && DpiOf(h.biXPelsPerMeter) <= 0) return nullptr;  // a core header has no resolution

  DWORD colours = h.biClrUsed;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kInfoSize + 4 * colours + h.biSizeImage);
  if (block == nullptr) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (p == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, &h, sizeof h);
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(p + kInfoSize);
  bool ok = true;
  for (DWORD i = 0; ok && i < colours; ++i) {
    if (core) {
      RGBTRIPLE t;
      ok = ReadExact(file, &t, sizeof t);
      table[i] = RGBQUAD{t.rgbtBlue, t.rgbtGreen, t.rgbtRed, 0};
    }
  }
  if (!core && colours != 0) ok = ReadExact(file, table, 4 * colours);
  if (!ok) {
    GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  }
  if (present) Seek(file, start + static_cast<LONG>(bitsOffset));
  DWORD got = 0;
  ReadFile(file, p + kInfoSize + 4 * colours, h.biSizeImage, &got, nullptr);  // a short read is kept
  // Only the info header carries a resolution; a core file keeps the one set.
  if (!core) SetAttrInt(ATTR_PREVIEW_DPI, DpiOf(h.biXPelsPerMeter));
  GlobalUnlock(block);
  CloseHandle(file);
  return block;
}

HGLOBAL ReadDibFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (!CheckPreviewDibFile(file)) {
    CloseHandle(file);
    return nullptr;
  }
  HGLOBAL dib = ReadDibFromFile(file);
  if (dib == nullptr) CloseHandle(file);
  return dib;
}

int WriteDibFile(const char* path, HGLOBAL dib) {
  if (dib == nullptr) return 0;
  auto* p = static_cast<const BYTE*>(GlobalLock(dib));
  if (p == nullptr) return 0;
  const DWORD blockSize = static_cast<DWORD>(GlobalSize(dib));
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
  const DWORD fileSize = blockSize + kFileHeaderSize;
  const DWORD bitsOffset = h->biSize + 4 * DibColorCount(h, FALSE) + kFileHeaderSize;
  std::vector<BYTE> bytes(fileSize);
  std::memcpy(bytes.data(), &kFileMagic, 2);
  std::memcpy(bytes.data() + 2, &fileSize, 4);
  std::memcpy(bytes.data() + 10, &bitsOffset, 4);
  std::memcpy(bytes.data() + kFileHeaderSize, p, blockSize);
  GlobalUnlock(dib);
  // The kept preview is replaced only by one written whole: a cut file would
  // be read back as a preview with blank rows.
  return ReplaceWholeFile(path, bytes) ? 1 : 0;
}

void FreeMatchedPreviews() {
  for (HGLOBAL& matched : g_store.matchedPreview) {
    if (matched != nullptr) GlobalFree(matched);
    matched = nullptr;
  }
}

void FreePreviewDib(HGLOBAL* dib) {
  if (dib != nullptr && *dib != nullptr) {
    GlobalFree(*dib);
    *dib = nullptr;
  }
  HPALETTE palette = nullptr;
  GetAttribute(ATTR_PREVIEW_PALETTE, &palette);
  if (palette != nullptr) DeleteObject(palette);
  palette = nullptr;
  SetAttribute(ATTR_PREVIEW_PALETTE, &palette);
}
