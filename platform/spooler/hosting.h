// Monitors and ports inside the calling process. The Windows spooler hosts
// its monitors in one service process; the stand-in hosts them in each
// process that prints or asks for printer data, loading each monitor once and
// opening each port once per process. A monitor is initialised through the
// entry the running system's spooler would use: InitializeMonitorEx on
// Windows 9x, InitializePrintMonitor on NT 4.0, InitializePrintMonitor2 (or
// else InitializePrintMonitor) on Windows 2000 and later.
#pragma once

#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <string>
#include <vector>

namespace spooler {

// The Windows 9x spooler's monitor table: 13 entries with ANSI strings.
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

enum class MonitorForm { k9x, kNT4, k2000 };

struct LoadedMonitor {
  std::wstring name;
  HMODULE module = nullptr;
  MonitorForm form = MonitorForm::k2000;
  HANDLE handle = nullptr;  // the Windows 2000 form's monitor handle
  Monitor9x table9x{};
  MONITOR tableNT4{};
  MONITOR2 table2000{};
  bool IsLanguageMonitor() const;
  bool HasGetPrinterDataFromPort() const;
};

struct PortDescription {
  std::wstring port, monitor, description;
  DWORD type = 0;
};

// The monitor of this name, loaded and initialised on first use; nullptr when
// it is not installed or does not load.
LoadedMonitor* FindMonitor(const std::wstring& name);
// The ports of every installed monitor that loads.
std::vector<PortDescription> AllPorts();

// A port opened for printers: through the printer's language monitor when
// its driver names one, else straight at the port monitor.
struct HostedPort {
  std::wstring port;
  LoadedMonitor* portMonitor = nullptr;
  LoadedMonitor* languageMonitor = nullptr;
  HANDLE handle = nullptr;
  LoadedMonitor* through() const { return languageMonitor ? languageMonitor : portMonitor; }
};

// The port of the printer, opened on first use. nullptr with the last error
// set when it cannot be opened.
HostedPort* PortForPrinter(const std::wstring& printer);
// Closes the port when it is open in this process (a printer was deleted).
void ClosePortIfOpen(const std::wstring& port);
// Closes every port and shuts the monitors down (their modules stay loaded).
void ShutdownHosting();

// The port calls, in the form of the monitor that serves the port.
BOOL PortStartDoc(HostedPort* port, const std::wstring& printer, DWORD jobId, DWORD level, const std::wstring& document,
                  const std::wstring& outputFile, const std::wstring& datatype, DWORD mode);
BOOL PortWrite(HostedPort* port, const BYTE* data, DWORD size, DWORD* written);
BOOL PortRead(HostedPort* port, BYTE* data, DWORD size, DWORD* read);
BOOL PortEndDoc(HostedPort* port);
BOOL PortGetPrinterData(HostedPort* port, const std::wstring& valueName, BYTE* out, DWORD outSize, DWORD* returned);

}  // namespace spooler
