// Driver9x.dll: the stand-in of the Windows 9x 16-bit printer driver's
// printing side (see README.md). A module is attached by rewriting its
// gdi32 imports; device contexts created on the spooler's printers then
// band like the driver's, and the other calls go on to gdi32.
//
// The functions below the attach calls are for tests: band size, overlap,
// margins, faults to inject, what the driver was given and counters.
#pragma once

#include <windows.h>

#ifdef DRIVER9X_BUILD
#define DRIVER9X_API extern "C" __declspec(dllexport)
#else
#define DRIVER9X_API extern "C" __declspec(dllimport)
#endif

// Rewrites the module's gdi32 imports of the calls the driver takes over.
// Idempotent. FALSE for a module that is not a loaded image.
DRIVER9X_API BOOL WINAPI Driver9xAttach(HMODULE module);
// The module and every module it imports (recursively) that was not loaded
// from the Windows folder.
DRIVER9X_API BOOL WINAPI Driver9xAttachTree(HMODULE module);

// Rows (portrait) or columns (landscape) of one band; 0 gives the default 128.
DRIVER9X_API void WINAPI Driver9xSetBandSize(UINT units);
// With overlap the driver says no wait is needed for a band's dump (two
// band buffers take turns).
DRIVER9X_API void WINAPI Driver9xSetOverlap(BOOL overlap);
// Unprintable margins at the left and right, and at the top and bottom, in
// thousandths of an inch (125 each when not set).
DRIVER9X_API void WINAPI Driver9xSetMargins(UINT horizontal, UINT vertical);

enum Driver9xFault : DWORD {
  kDriver9xNoFault = 0,
  kDriver9xWrongBandNumber = 1,  // band description with the next band's number
  kDriver9xNullAddress = 2,      // band description without a buffer address
  kDriver9xOversizeRect = 3,     // band rectangle reaching beyond the page
  kDriver9xPlayNullDc = 4,       // gdiPlaySpoolStream answers no DC
  kDriver9xPlayOverCount = 5,    // gdiPlaySpoolStream reports more bytes than offered
};
DRIVER9X_API void WINAPI Driver9xSetFault(DWORD fault);

// Bytes written to the DC with the data escape (kept after the DC is
// deleted, until Driver9xReset or a new DC with the same handle). Copies at
// most size bytes; returns the whole log's size.
DRIVER9X_API DWORD WINAPI Driver9xOutputLog(HDC dc, BYTE* buffer, DWORD size);
// The spool-stream records gdiPlaySpoolStream consumed for a job, as given.
DRIVER9X_API DWORD WINAPI Driver9xSpoolStreamLog(DWORD jobId, BYTE* buffer, DWORD size);

struct Driver9xCounters {
  DWORD dcsCreated;
  DWORD resets;
  DWORD documents;
  DWORD pages;
  DWORD bandsHandedOut;
  DWORD bandInfos;
  DWORD fixedBuffers;   // live
  DWORD spoolStreamCalls;
};
DRIVER9X_API void WINAPI Driver9xGetCounters(Driver9xCounters* counters);
// Settings back to their defaults; logs and counters cleared.
DRIVER9X_API void WINAPI Driver9xReset();
