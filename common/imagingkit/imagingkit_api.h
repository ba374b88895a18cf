// The imaging kit's calls and records as the settings utility uses them:
// bitmaps of the kit (LTKRN12n.dll), image files (LTFIL12n.DLL) and the
// content search (LTIMG12n.dll). Every call is stdcall and is imported by
// ordinal only; the ordinals are given beside each declaration.
#pragma once

#include <windows.h>

#include <cstddef>

extern "C" {

// The kit's bitmap: a bottom-up packed bitmap in movable memory that the kit
// allocates and frees. The caller allocates the record itself (zeroed) and
// hands its size to ImgKitBitmapInit.
struct IMGKITBITMAP {
  UINT Size;          // sizeof(IMGKITBITMAP)
  int Width;
  int Height;
  int BitsPerPixel;   // 1, 4, 8, 24 or 32
  int BytesPerLine;   // padded to 4 bytes
  int ColourOrder;    // kImgKitOrderBgr
  HGLOBAL Data;       // BITMAPINFOHEADER, colour table, rows; null when empty
};
static_assert(sizeof(IMGKITBITMAP) == 28);

// Save options; ImgKitDefaultSaveOptions fills them.
struct IMGKITSAVEOPTIONS {
  UINT Size;        // sizeof(IMGKITSAVEOPTIONS)
  int PageNumber;   // 1 for a single-page file
  int Reserved[6];
};
static_assert(sizeof(IMGKITSAVEOPTIONS) == 32);

inline constexpr int kImgKitSuccess = 1;
inline constexpr int kImgKitFailure = -1;
inline constexpr int kImgKitBadArgument = -13;
inline constexpr int kImgKitNoMemory = -2;
inline constexpr int kImgKitFileError = -10;

// File kinds.
inline constexpr int kImgKitFormatTiff = 3;
inline constexpr int kImgKitFormatBmp = 6;
inline constexpr int kImgKitFormatJpeg = 10;

inline constexpr int kImgKitOrderBgr = 1;

// LTKRN12n.dll
int WINAPI ImgKitBitmapInit(IMGKITBITMAP* bitmap, UINT size, int bitsPerPixel);                   // @1
int WINAPI ImgKitBitmapFromDib(IMGKITBITMAP* bitmap, const BITMAPINFOHEADER* header, const void* bits);  // @2
HGLOBAL WINAPI ImgKitBitmapToDib(const IMGKITBITMAP* bitmap);                                     // @3
int WINAPI ImgKitBitmapFree(IMGKITBITMAP* bitmap);                                                // @4
int WINAPI ImgKitBitmapCrop(IMGKITBITMAP* bitmap, int left, int top, int width, int height);     // @5

// LTFIL12n.DLL
int WINAPI ImgKitDefaultSaveOptions(IMGKITSAVEOPTIONS* options, UINT size);  // @1
int WINAPI ImgKitSaveFile(const char* path, const IMGKITBITMAP* bitmap, int format, int bitsPerPixel, int quality,
                          const IMGKITSAVEOPTIONS* options);  // @2
int WINAPI ImgKitLoadFile(const char* path, IMGKITBITMAP* bitmap, int bitsPerPixel, int order);  // @3

// LTIMG12n.dll: the rows and columns whose luminance is below
// 255 - threshold somewhere.
int WINAPI ImgKitContentRect(const IMGKITBITMAP* bitmap, RECT* content, int threshold);  // @1

}  // extern "C"
