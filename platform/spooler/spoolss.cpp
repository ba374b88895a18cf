// spoolss.dll: the spooler functions a monitor binds by name. A monitor runs
// beside the stand-in spooler in the same process, so each one hands over to
// the winspool.drv function of the same name.
#include <windows.h>
#include <winspool.h>

extern "C" {

BOOL WINAPI SplOpenPrinterA(LPSTR name, LPHANDLE h, LPPRINTER_DEFAULTSA d) { return OpenPrinterA(name, h, d); }
BOOL WINAPI SplOpenPrinterW(LPWSTR name, LPHANDLE h, LPPRINTER_DEFAULTSW d) { return OpenPrinterW(name, h, d); }
BOOL WINAPI SplClosePrinter(HANDLE h) { return ClosePrinter(h); }
BOOL WINAPI SplGetJobA(HANDLE h, DWORD id, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  return GetJobA(h, id, level, buf, size, needed);
}
BOOL WINAPI SplGetJobW(HANDLE h, DWORD id, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  return GetJobW(h, id, level, buf, size, needed);
}
BOOL WINAPI SplSetJobA(HANDLE h, DWORD id, DWORD level, LPBYTE info, DWORD command) {
  return SetJobA(h, id, level, info, command);
}
BOOL WINAPI SplSetJobW(HANDLE h, DWORD id, DWORD level, LPBYTE info, DWORD command) {
  return SetJobW(h, id, level, info, command);
}
BOOL WINAPI SplGetPrinterA(HANDLE h, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  return GetPrinterA(h, level, buf, size, needed);
}
BOOL WINAPI SplGetPrinterW(HANDLE h, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  return GetPrinterW(h, level, buf, size, needed);
}
BOOL WINAPI SplSetPrinterA(HANDLE h, DWORD level, LPBYTE info, DWORD command) {
  return SetPrinterA(h, level, info, command);
}
BOOL WINAPI SplSetPrinterW(HANDLE h, DWORD level, LPBYTE info, DWORD command) {
  return SetPrinterW(h, level, info, command);
}

}  // extern "C"
