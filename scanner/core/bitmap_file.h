// The preview image kept between sessions as a BMP file: reading it into a
// packed DIB (header, colour table, bits in one movable global block),
// checking that it can serve as the preview, writing a packed DIB as a BMP
// file, and two small questions about DIB headers.
#pragma once

#include <windows.h>

// 1 when the open file holds a DIB that fits the scan area from the preview
// rectangle's origin; sets ATTR_PREVIEW_DPI and ATTR_PREVIEW_RECT and puts
// the file back at its start. 0 otherwise.
int CheckPreviewDibFile(HANDLE file);
// The file's DIB as a packed DIB, or null (the file then stays open). A
// 12-byte core header is widened to a 40-byte one with four-byte colours.
// Closes the file when it succeeds.
HGLOBAL ReadDibFromFile(HANDLE file);
// Opens the file, checks it as the preview and reads it; null on any failure
// (the file is closed either way).
HGLOBAL ReadDibFile(const char* path);
// 1 when the packed DIB was written with a file header, 0 otherwise (a file
// already there then stays as it was).
int WriteDibFile(const char* path, HGLOBAL dib);
// Frees the DIB (when there is one) and nulls the handle, then deletes the
// preview palette and clears ATTR_PREVIEW_PALETTE.
void FreePreviewDib(HGLOBAL* dib);
// Frees both colour-matched preview images (ATTR_MATCHED_PREVIEW_DIB) and
// clears them.
void FreeMatchedPreviews();

// Colour-table entries of a header (core = a 12-byte BITMAPCOREHEADER).
DWORD DibColorCount(const void* header, BOOL core);
// Bytes of one colour-table entry: 3 for a core header, else 4.
DWORD DibPaletteBytes(const void* header);
