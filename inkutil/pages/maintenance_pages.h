// The maintenance pages: raw device data held as "PRINTERDATA" resources of
// the ink resource library (CVVJRES.DLL), sent unchanged as one-page RAW
// jobs; and the system's own test page when the library has none.
#pragma once

#include <windows.h>

enum class InkPage { Alignment, Cleaning, Test };

// Bit (1 << type) set for each INKCART_TYPE installed in the printer.
using InstalledTypes = unsigned;

// The resource library loaded as a data file: the name in HKLM
// "Software\Corvane\<driver>" value "InkUtil Resources", else "CVVJRES.DLL";
// when that name does not load, the same name in the printer driver folder
// (with the driver's version folder on Windows NT; the version is read on
// printer, 3 when it cannot be). Null when neither loads.
HMODULE LoadResourceLibrary(const char* driverName, HANDLE printer);

// The resource name to use for the page with these cartridges, and the one
// taken when it is missing (null: no page then).
struct PageResourceNames {
  const char* name;
  const char* fallback;
};
PageResourceNames PageResourceNamesFor(InkPage page, InstalledTypes installed);

// A copy of the page's bytes (free it with FreePageBuffer). Nonzero when a
// non-empty copy was made.
BOOL LoadPageResource(InkPage page, InstalledTypes installed, const char* driverName, HANDLE printer, BYTE** data,
                      DWORD* length);
void FreePageBuffer(BYTE* data);

// Sends the bytes as a one-page RAW job named jobName. With wait on Windows
// 9x, returns only once no job of that name is left in the queue. 1 when
// every byte was written.
int SendRawJob(const char* printerName, const void* data, DWORD length, const char* jobName, BOOL wait);

// The system's test page for the printer: on Windows NT rundll32 with the
// printer-interface entry, on Windows 9x rundll32 driving the system's
// test-page dialog (with hookModule, the library holding HookMessageProc,
// watching the process on Windows 95 and 98). 1 when the program started.
int PrintSystemTestPage(const char* printerName, HMODULE hookModule);

// The program and command line that start the system's test page; false for
// a printer name that cannot be quoted safely on the command line (a quote,
// a control character, or a trailing backslash that would escape the
// closing quote). rundll32 is always named by its full system-folder path.
bool BuildSystemTestPageCommand(const char* printerName, bool windows9x, char* program, size_t programSize,
                                char* commandLine, size_t commandLineSize);

// Test-page automation on Windows 95 and 98: the watcher thread and the
// window-procedure hook it puts into the test-page process.
DWORD WINAPI TestPageWatcher(void* parameter);
LRESULT CALLBACK HookMessageProc(int code, WPARAM wParam, LPARAM lParam);
