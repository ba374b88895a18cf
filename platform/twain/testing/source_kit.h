// What the test data sources share (FakeSource.ds here, the settings
// utility's K940TestSource.ds and OtherSource.ds): the identity they start
// from, the notice to the source manager, a packed bitmap for a native
// transfer and the description of a memory strip. Test code, never shipped.
#pragma once

#include <windows.h>

#include <cstring>

#include "common/twain/twain_types.h"

namespace sourcekit {

// Version 1, protocol 1.9, the control and image groups, maker "K940 Tests".
inline void BaseIdentity(TW_IDENTITY* id, const char* family) {
  *id = TW_IDENTITY{};
  id->Version.MajorNum = 1;
  id->ProtocolMajor = 1;
  id->ProtocolMinor = 9;
  id->SupportedGroups = DG_CONTROL | DG_IMAGE;
  strcpy(id->Manufacturer, "K940 Tests");
  lstrcpynA(id->ProductFamily, family, sizeof id->ProductFamily);
}

// Hands `msg` (MSG_XFERREADY, MSG_CLOSEDSREQ) to the application through
// the loaded source manager's entry (ordinal 1).
inline TW_UINT16 NotifyManager(TW_IDENTITY* self, TW_IDENTITY* app, TW_UINT16 msg) {
  HMODULE manager = GetModuleHandleA("TWAIN_32.DLL");
  auto entry = manager ? reinterpret_cast<DSMENTRYPROC>(
                             reinterpret_cast<void*>(GetProcAddress(manager, MAKEINTRESOURCEA(1))))
                       : nullptr;
  return entry ? entry(self, app, DG_CONTROL, DAT_NULL, msg, nullptr) : TWRC_FAILURE;
}

// Bytes of one bitmap row, padded to four.
inline int DibStride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A movable packed bitmap of `colours` table entries, zeroed, its header
// filled and the block locked at `*header` (nullptr when there is no memory).
inline HGLOBAL NewDib(int width, int height, int bits, int colours, BITMAPINFOHEADER** header) {
  HGLOBAL dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + DibStride(width, bits) * height);
  *header = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
  if (*header == nullptr) return dib;
  (*header)->biSize = sizeof **header;
  (*header)->biWidth = width;
  (*header)->biHeight = height;
  (*header)->biPlanes = 1;
  (*header)->biBitCount = static_cast<WORD>(bits);
  (*header)->biClrUsed = colours;
  return dib;
}

// The strip just written: `rows` uncompressed rows of `stride` bytes from
// row `firstRow`, `columns` wide.
inline void DescribeStrip(TW_IMAGEMEMXFER* xfer, int stride, int columns, int firstRow, int rows) {
  xfer->Compression = TWCP_NONE;
  xfer->BytesPerRow = stride;
  xfer->Columns = columns;
  xfer->Rows = rows;
  xfer->XOffset = 0;
  xfer->YOffset = firstRow;
  xfer->BytesWritten = rows * stride;
}

}  // namespace sourcekit
