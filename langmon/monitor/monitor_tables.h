// The spooler's monitor tables in the shapes the three spoolers expect, where
// the platform header's differ: the Windows 9x table (13 entries, ANSI
// strings, 52 bytes) and the Windows 2000 MONITOR2 up to Shutdown (0x4C
// bytes). The NT 4.0 MONITOR / MONITOREX of winsplp.h fit as they are.
#pragma once

#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

struct Monitor9x {
  BOOL(WINAPI* pfnEnumPorts)(LPSTR name, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned);
  BOOL(WINAPI* pfnOpenPort)(LPSTR name, PHANDLE handle);
  BOOL(WINAPI* pfnOpenPortEx)(LPSTR port, LPSTR printer, PHANDLE handle, Monitor9x* portMonitor);
  BOOL(WINAPI* pfnStartDocPort)(HANDLE port, LPSTR printer, DWORD jobId, DWORD level, LPBYTE docInfo);
  BOOL(WINAPI* pfnWritePort)(HANDLE port, LPBYTE data, DWORD size, LPDWORD written);
  BOOL(WINAPI* pfnReadPort)(HANDLE port, LPBYTE data, DWORD size, LPDWORD read);
  BOOL(WINAPI* pfnEndDocPort)(HANDLE port);
  BOOL(WINAPI* pfnClosePort)(HANDLE port);
  BOOL(WINAPI* pfnAddPort)(LPSTR name, HWND window, LPSTR monitor);
  BOOL(WINAPI* pfnConfigurePort)(LPSTR name, HWND window, LPSTR port);
  BOOL(WINAPI* pfnDeletePort)(LPSTR name, HWND window, LPSTR port);
  BOOL(WINAPI* pfnGetPrinterDataFromPort)(HANDLE port, DWORD code, LPSTR valueName, LPSTR in, DWORD inSize, LPSTR out,
                                          DWORD outSize, LPDWORD returned);
  BOOL(WINAPI* pfnSetPortTimeOuts)(HANDLE port, LPCOMMTIMEOUTS timeouts, DWORD reserved);
};
static_assert(sizeof(Monitor9x) == 52);

struct Monitor2 {
  DWORD cbSize;
  BOOL(WINAPI* pfnEnumPorts)(HANDLE monitor, LPWSTR name, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
                             LPDWORD returned);
  BOOL(WINAPI* pfnOpenPort)(HANDLE monitor, LPWSTR name, PHANDLE handle);
  BOOL(WINAPI* pfnOpenPortEx)(HANDLE monitor, HANDLE monitorPort, LPWSTR port, LPWSTR printer, PHANDLE handle,
                              Monitor2* portMonitor);
  BOOL(WINAPI* pfnStartDocPort)(HANDLE port, LPWSTR printer, DWORD jobId, DWORD level, LPBYTE docInfo);
  BOOL(WINAPI* pfnWritePort)(HANDLE port, LPBYTE data, DWORD size, LPDWORD written);
  BOOL(WINAPI* pfnReadPort)(HANDLE port, LPBYTE data, DWORD size, LPDWORD read);
  BOOL(WINAPI* pfnEndDocPort)(HANDLE port);
  BOOL(WINAPI* pfnClosePort)(HANDLE port);
  BOOL(WINAPI* pfnAddPort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR monitorName);
  BOOL(WINAPI* pfnAddPortEx)(HANDLE monitor, LPWSTR name, DWORD level, LPBYTE buffer, LPWSTR monitorName);
  BOOL(WINAPI* pfnConfigurePort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR port);
  BOOL(WINAPI* pfnDeletePort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR port);
  BOOL(WINAPI* pfnGetPrinterDataFromPort)(HANDLE port, DWORD code, LPWSTR valueName, LPWSTR in, DWORD inSize,
                                          LPWSTR out, DWORD outSize, LPDWORD returned);
  BOOL(WINAPI* pfnSetPortTimeOuts)(HANDLE port, LPCOMMTIMEOUTS timeouts, DWORD reserved);
  BOOL(WINAPI* pfnXcvOpenPort)(HANDLE monitor, LPCWSTR object, ACCESS_MASK access, PHANDLE xcv);
  DWORD(WINAPI* pfnXcvDataPort)(HANDLE xcv, LPCWSTR dataName, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize,
                                PDWORD needed);
  BOOL(WINAPI* pfnXcvClosePort)(HANDLE xcv);
  VOID(WINAPI* pfnShutdown)(HANDLE monitor);
};
static_assert(sizeof(Monitor2) == 0x4C);

// An entry of one table shape put into a slot of another (the slots hold
// entries of the same calling convention; callers use the right shape).
template <class To, class From>
To AsEntry(From entry) {
  return reinterpret_cast<To>(reinterpret_cast<void*>(entry));
}

inline constexpr DWORD kMonitor9xSize = 52;   // the record's size member for a Windows 9x table
inline constexpr DWORD kMonitorNT4Size = 56;  // ... for an NT 4.0 table (14 entries)
inline constexpr DWORD kMonitorExSize = 0x44;
static_assert(sizeof(MONITOR) == kMonitorExSize);
