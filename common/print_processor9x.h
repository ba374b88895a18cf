// What the Windows 9x spooler, its print processors and the 16-bit printer
// driver hand each other: the print processor's function table, the
// document data of a job, the DOC_INFO_2 modes of the reading and channel
// handles, and the driver's private escapes with the band description.
#pragma once

#include <windows.h>

#include <cstddef>

namespace print9x {

// The spooler's print-processor table: five entries in this order.
using EnumDatatypesFn = BOOL(WINAPI*)(LPSTR name, LPSTR processorName, DWORD level, LPBYTE datatypes,
                                      DWORD size, LPDWORD needed, LPDWORD returned);
using OpenFn = HANDLE(WINAPI*)(LPSTR printerName);
struct DocumentData;
using PrintFn = BOOL(WINAPI*)(HANDLE processor, DocumentData* document);
using CloseFn = BOOL(WINAPI*)(HANDLE processor);
using ControlFn = BOOL(WINAPI*)(HANDLE processor, DWORD command, DWORD reserved, LPSTR a, LPSTR b);

struct PrintProcessorTable {
  EnumDatatypesFn enumDatatypes;
  OpenFn open;
  PrintFn print;
  CloseFn close;
  ControlFn control;
};
static_assert(sizeof(PrintProcessorTable) == 20);

using InitializePrintProcessorFn = BOOL(WINAPI*)(PrintProcessorTable* table, DWORD size);

// Control commands.
enum : DWORD { kControlPause = 1, kControlResume = 2, kControlCancel = 3 };

// _PRINTPROCESSORDOCUMENTDATA: 32 bytes; the fields print processors read.
struct DocumentData {
  DWORD reserved0;
  LPSTR datatype;      // +4
  DWORD reserved8;
  LPSTR document;      // +12
  DWORD jobId;         // +16
  LPSTR outputFile;    // +20, NULL when the job goes to the port
  LPSTR spoolFile;     // +24
  LPSTR separatorFile; // +28, NULL when none
};
static_assert(sizeof(DocumentData) == 32);
static_assert(offsetof(DocumentData, datatype) == 4);
static_assert(offsetof(DocumentData, document) == 12);
static_assert(offsetof(DocumentData, jobId) == 16);
static_assert(offsetof(DocumentData, outputFile) == 20);
static_assert(offsetof(DocumentData, spoolFile) == 24);
static_assert(offsetof(DocumentData, separatorFile) == 28);

// DOC_INFO_2 dwMode values of the 9x spooler.
enum : DWORD {
  kDocInfoChannelWrite = 2,  // write to the job's port without a new job
  kDocInfoReadSpoolJob = 3,  // read the spooled data of JobId
};

// The 16-bit printer driver's escapes.
enum : int {
  kEscapeNextBand = 3,
  kEscapeGetBandInfo = 15001,
  kEscapeWriteData = 15002,
  kEscapeAllocFixedBuffer = 15004,
  kEscapeFreeFixedBuffer = 15005,
};

// The largest piece one kEscapeWriteData call takes.
inline constexpr DWORD kWriteDataPiece = 65520;

// The driver's description of the band it rendered last.
struct BandInfo {
  DWORD hasData;     // non-zero when the band holds any drawing
  DWORD bitsPerPixel;  // 1, 8 or 24
  DWORD address16;   // segment:offset of the band buffer
  DWORD bufferSize;  // bytes
  LONG left, top, right, bottom;  // band rectangle, device pixels
  DWORD bandNumber;  // low word: from 1; high word: non-zero when no wait is needed
  DWORD bandCount;   // bands on the page
};
static_assert(sizeof(BandInfo) == 40);
static_assert(offsetof(BandInfo, address16) == 8);
static_assert(offsetof(BandInfo, left) == 16);
static_assert(offsetof(BandInfo, bandNumber) == 32);
static_assert(offsetof(BandInfo, bandCount) == 36);

// Bytes of one row of a band buffer: padded to 4 bytes.
inline DWORD BandRowBytes(LONG width, DWORD bitsPerPixel) {
  return ((static_cast<DWORD>(width) * bitsPerPixel + 31) / 32) * 4;
}

}  // namespace print9x
