// The image-file library NFILE32.DLL, as the data source binds it from the
// Windows folder to save a job's image in the job's file format. The data
// source calls it; the stand-in in outside/imagefile/ implements it. Both
// sides include this header.
//
// One entry, __stdcall, exported under its plain name:
//   LONG FileFormat(DWORD action, HANDLE file, void* record), 0 = success.
// The caller creates the file (read and write) and keeps the handle; a save
// is action 1 with an ImageFileDescription, action 2 with an ImageFileStrip
// for every strip, then action 3 with a zeroed 32-bit value. Nothing is in
// the file before action 3 succeeds.
#pragma once

#include <windows.h>

#include <cstddef>

#define NFILE32_CALL WINAPI

inline constexpr char kImageFileLibraryFile[] = "NFILE32.DLL";
inline constexpr char kImageFileEntryName[] = "FileFormat";

enum ImageFileAction : DWORD {
  kImageFileStart = 1,
  kImageFileStrip = 2,
  kImageFileFinish = 3,
};

// File formats, as a job names them.
enum ImageFileKind : DWORD {
  kImageFileBmp = 0,
  kImageFileTif = 1,
  kImageFilePcx = 2,
  kImageFilePsd = 3,
  kImageFileTga = 4,
  kImageFileJpg = 5,
};

// Pixel kinds (the TWAIN pixel types the data source delivers).
inline constexpr WORD kImagePixelBw = 0;       // 1 bit, 0 black
inline constexpr WORD kImagePixelGray = 1;     // 8 bits
inline constexpr WORD kImagePixelPalette = 2;  // 8 bits through the colour table
inline constexpr WORD kImagePixelRgb = 3;      // 24 bits, red, green, blue
inline constexpr WORD kImagePixelCmyk = 4;
inline constexpr WORD kImagePixelOther = 0xFFFF;

// How strips are placed: 0 rows in order (row offset), 1 turned a quarter
// (the strip is a band of columns; its offset is a column offset), 2 turned
// half or flipped (rows, by row offset).
inline constexpr DWORD kImageRotationNone = 0;
inline constexpr DWORD kImageRotationQuarter = 1;
inline constexpr DWORD kImageRotationHalf = 2;

#pragma pack(push, 4)

// Action 1.
struct ImageFileDescription {
  char fileName[MAX_PATH];
  DWORD width;         // of the image as saved
  DWORD height;
  WORD pixelKind;      // kImagePixel*
  WORD bitsPerPixel;   // 1, 8 or 24
  DWORD xResolution;   // dpi
  DWORD yResolution;
  DWORD colours;       // entries of colourTable
  HGLOBAL colourTable; // four bytes an entry: blue, green, red, 0; null without one
  DWORD format;        // ImageFileKind
  DWORD jpegOption;    // 1 (finest) to 5 (smallest) for JPEG, else 0
  DWORD rotation;      // kImageRotation*
};
static_assert(offsetof(ImageFileDescription, width) == MAX_PATH);
static_assert(sizeof(ImageFileDescription) == MAX_PATH + 40);

// Action 2. Rows top-down, bytesPerRow apart; pixels as the description
// says. With kImageRotationQuarter the strip's rows are whole image rows
// (rows = the image height) and its columns start at column `offset`.
struct ImageFileStrip {
  DWORD bytesPerRow;
  DWORD columns;
  DWORD rows;
  DWORD offset;
  const BYTE* bits;
};
static_assert(sizeof(ImageFileStrip) == 20);

#pragma pack(pop)

using FileFormatProc = LONG(NFILE32_CALL*)(DWORD action, HANDLE file, void* record);

// Results other than 0.
inline constexpr LONG kImageFileBadRecord = 1;     // a null or impossible record
inline constexpr LONG kImageFileBadFormat = 2;     // a format the library does not write
inline constexpr LONG kImageFileNoMemory = 3;
inline constexpr LONG kImageFileNotStarted = 4;    // a strip or finish without a start
inline constexpr LONG kImageFileWriteFailed = 5;
