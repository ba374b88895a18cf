// TsyUiNT's document and printer events: the device mode prepared for each
// new device context, the start-of-document ink check, the ink data and ink
// usage exchanged with the graphics driver through its private escapes, the
// page colour summary, and the printer installation work of the printer
// events.
#pragma once

#include <windows.h>

#include "common/ink/ink_records.h"

namespace driverui {

// The graphics driver's private escapes.
inline constexpr int ESCAPE_SET_CANCEL_FLAG = 0x44000000;
inline constexpr int ESCAPE_QUERY_INK_DATA = 0x44000001;
inline constexpr int ESCAPE_GET_BAND_COUNT = 0x44000002;
inline constexpr int ESCAPE_GET_CURRENT_BAND = 0x44000003;
inline constexpr int ESCAPE_SET_INK_INFO = 0x61000006;
inline constexpr int ESCAPE_SET_ALIGNMENT = 0x61000007;
inline constexpr int ESCAPE_GET_INK_USAGE = 0x61007987;
inline constexpr int ESCAPE_PAGE_COLOR_SUMMARY = 0x55000000;

// The input of ESCAPE_PAGE_COLOR_SUMMARY.
struct PageColorSummary {
  DWORD reserved[2];
  const DWORD* pageFlags;  // one a page
  DWORD pageCount;
  const void* layout;   // the job's tag_DMLayout
  void* devMode;        // the job's EXTDEVMODEW
};
static_assert(sizeof(PageColorSummary) == 24);

// Page flag bits of a page colour summary.
enum : DWORD {
  kPageBlackOnly = 0x4,
  kPageColorTypeMono = 0x8,
  kPageColorTypePhoto = 0x10,
  kPageFlagsDefined = 0x1F,
};

// Texts of the string library shown by the events.
inline constexpr UINT kTextPrinterOffline = 1112;
inline constexpr UINT kTextNotInstalledBySetup = 1124;

// "BandSize": a quarter of the physical memory, at most 32 MB.
DWORD BandSizeForMemory(ULONGLONG totalPhysical);
// Writes "BandSize" for this machine's memory; nothing when the printer
// does not open for administration.
void WriteBandSize(LPWSTR printerName);

int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out);
// DOCUMENTEVENT_ESCAPE: 0 for another escape, 1 when the summary was
// applied, -1 for an input that is short, malformed or faults.
int HandlePageColorSummary(const void* in, ULONG inSize);

BOOL CheckPrinterBeforeDoc(HANDLE printer);
BOOL CheckInkCartridges(const char* printerName, DWORD attributes);
void SendInkDataToGraphics(HANDLE printer, HDC dc);
void ReportInkUsage(HANDLE printer, HDC dc);

BOOL PrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM param);
// Starts CVTSYSRV.EXE from the driver folder's 3\, else its 2\ (full path as
// the program, quoted as the first argument); not waited for.
bool StartRpcServer();

// The ink library, loaded for one operation and released with this object;
// every entry may be missing.
class InkLibrary {
 public:
  InkLibrary();
  ~InkLibrary();
  InkLibrary(const InkLibrary&) = delete;
  InkLibrary& operator=(const InkLibrary&) = delete;

  int (*getAlignmentInfo)(_ALIGNINFO*) = nullptr;
  int (*getInkInfo)(_INKINFO*) = nullptr;
  int (*getCachedInkInfo)(_INKINFO*) = nullptr;
  int (*isCartConfigValidForPrinting)(_INKINFO&) = nullptr;
  int (*setDefaultDevice)(const char*) = nullptr;
  int (*updateInkUsage)(_INKDOTUSAGE*) = nullptr;

 private:
  HMODULE module_ = nullptr;
};

#if defined(K940_DRIVERUI_TEST_SWITCHES)
// Test builds only: the ink check believes the caller is the system account.
extern "C" void WINAPI DriverUiRunsAsSystemForTest(BOOL asSystem);
#endif

}  // namespace driverui
