// Spooler functions the stand-in does not serve. Wine's own libraries that a
// test process may load (common dialogs, GDI, the PostScript driver, ...)
// import them from winspool.drv, so each exists and fails with
// ERROR_NOT_SUPPORTED: never a silent success.
#include <windows.h>
#include <winspool.h>

namespace {

BOOL Unsupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

extern "C" {

// Declared here: the headers at hand lack them.
BOOL WINAPI SeekPrinter(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD, BOOL);
LPWSTR WINAPI StartDocDlgW(HANDLE, DOCINFOW*);

BOOL WINAPI AddJobW(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD) { return Unsupported(); }
BOOL WINAPI AddPortW(LPWSTR, HWND, LPWSTR) { return Unsupported(); }
BOOL WINAPI AddPrintProvidorW(LPWSTR, DWORD, LPBYTE) { return Unsupported(); }
LONG WINAPI AdvancedDocumentPropertiesW(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW) { return Unsupported(), -1; }
BOOL WINAPI ConfigurePortW(LPWSTR, HWND, LPWSTR) { return Unsupported(); }
BOOL WINAPI DeletePortW(LPWSTR, HWND, LPWSTR) { return Unsupported(); }
BOOL WINAPI DeletePrintProvidorW(LPWSTR, LPWSTR, LPWSTR) { return Unsupported(); }
BOOL WINAPI EnumMonitorsW(LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) { return Unsupported(); }
DWORD WINAPI EnumPrinterDataExA(HANDLE, LPCSTR, LPBYTE, DWORD, LPDWORD, LPDWORD) { return ERROR_NOT_SUPPORTED; }
BOOL WINAPI EnumPrinterDriversW(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) { return Unsupported(); }
DWORD WINAPI GetPrinterDataExA(HANDLE, LPCSTR, LPCSTR, LPDWORD, LPBYTE, DWORD, LPDWORD) { return ERROR_NOT_SUPPORTED; }
BOOL WINAPI IsValidDevmodeW(PDEVMODEW, size_t) { return Unsupported(); }
BOOL WINAPI ResetPrinterW(HANDLE, LPPRINTER_DEFAULTSW) { return Unsupported(); }
BOOL WINAPI SeekPrinter(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD, BOOL) { return Unsupported(); }
LPWSTR WINAPI StartDocDlgW(HANDLE, DOCINFOW*) { return Unsupported(), nullptr; }
BOOL WINAPI XcvDataW(HANDLE, PCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD) { return Unsupported(); }

}  // extern "C"
