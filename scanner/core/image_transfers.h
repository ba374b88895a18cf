// The consumers of the scan data reader: the native transfer (one packed
// DIB for the application), the file transfer (that DIB as a BMP file) and
// the saving of a job that names its own file (strips streamed to the
// image-file library NFILE32.DLL).
#pragma once

#include <windows.h>

#include "common/twain/twain_types.h"

// The memory transfer size the source prefers (DAT_SETUPMEMXFER).
inline constexpr DWORD kPreferredMemXferSize = 60000;

// The preview scan into ATTR_PREVIEW_DIB, painted band by band; 1 success.
int Prescan();
// TWRC_XFERDONE with the DIB in *dib; otherwise *dib is null.
TW_UINT16 NativeTransfer(HGLOBAL* dib);
// TWRC_XFERDONE when the BMP file was written whole, else TWRC_FAILURE.
TW_UINT16 FileTransfer(const char* path);
// 1 when the current job's image was written to `path`; a failed or
// cancelled save leaves no file.
int SaveJobImage(const char* path);
