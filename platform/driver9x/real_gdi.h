// gdi32's own entry points, taken by name, so the stand-in can hand on the
// calls of device contexts that are not its own (and is never caught by its
// own import rewriting), and the 16:16 mapping calls of kernel32.
#pragma once

#include <windows.h>

namespace driver9x {

struct RealGdi {
  HDC(WINAPI* CreateDCA)(LPCSTR, LPCSTR, LPCSTR, const DEVMODEA*);
  HDC(WINAPI* CreateDCW)(LPCWSTR, LPCWSTR, LPCWSTR, const DEVMODEW*);
  HDC(WINAPI* ResetDCA)(HDC, const DEVMODEA*);
  HDC(WINAPI* ResetDCW)(HDC, const DEVMODEW*);
  BOOL(WINAPI* DeleteDC)(HDC);
  int(WINAPI* GetDeviceCaps)(HDC, int);
  int(WINAPI* Escape)(HDC, int, int, LPCSTR, LPVOID);
  int(WINAPI* ExtEscape)(HDC, int, int, LPCSTR, int, LPSTR);
  int(WINAPI* StartDocA)(HDC, const DOCINFOA*);
  int(WINAPI* StartDocW)(HDC, const DOCINFOW*);
  int(WINAPI* EndDoc)(HDC);
  int(WINAPI* AbortDoc)(HDC);
  int(WINAPI* StartPage)(HDC);
  int(WINAPI* EndPage)(HDC);
  HDC(WINAPI* gdiPlaySpoolStream)(LPSTR, LPSTR, LPSTR, DWORD, LPDWORD, HDC);
};

const RealGdi& Gdi();

// kernel32's MapLS / UnMapLS: a 16:16 address for a flat pointer.
DWORD MapFlat(const void* pointer);
void UnmapFlat(DWORD address16);

}  // namespace driver9x
