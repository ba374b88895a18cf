// The raw scan file the data source writes before a second pass over a
// scan's data ("nalotmp.xxx" for one job, "nalobtch.xxx" for the union of a
// batch), and the record through which it hands the open file to the
// scanner library with the window (the mode block's word at byte 20 points
// to it; the window block's source byte is 1). The library then delivers
// the window's lines from the file instead of the glass.
#pragma once

#include <windows.h>

#pragma pack(push, 1)
struct RawScanHeader {
  char magic[4];         // "NALO", no terminator
  DWORD pixelCode;       // of the window; a three-pass scan (5) is written as 6
  DWORD channelByte;     // byte 8 of the window block
  DWORD bitsPerSample;
  DWORD baseResolution;  // of the device
  DWORD left, top;       // of the window, in device units
  DWORD bytesPerLine;
  DWORD lines;           // the lines follow the header, top line first
  DWORD xResolution, yResolution;
};
#pragma pack(pop)
static_assert(sizeof(RawScanHeader) == 44);

struct TemporaryFileRecord {
  DWORD size;  // 48
  HANDLE file;
  BYTE rest[40];
};
static_assert(sizeof(TemporaryFileRecord) == 48);

inline constexpr size_t kModeTemporaryFileRecord = 20;  // the mode block's word pointing to the record
