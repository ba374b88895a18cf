// Loads CVTSYMON.dll as the spooler of the Windows version Wine reports to
// this program would, and checks the table it gets; given a printer name,
// first prints a small job on it through the spooler stand-in (which then
// hosts the monitor in that version's form). Exit code 0 when all is right,
// else the number of the first wrong item.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "langmon/monitor/monitor_tables.h"

namespace {

template <class Fn>
Fn Proc(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

int Check9x(HMODULE m) {
  auto init = Proc<BOOL(WINAPI*)(LPSTR, Monitor9x*)>(m, "InitializeMonitorEx");
  if (!init) return 10;
  Monitor9x t;
  memset(&t, 0xCC, sizeof t);
  if (!init(const_cast<LPSTR>("System\\CurrentControlSet\\control\\Print\\Monitors\\Corvane K940 Language Monitor"),
            &t))
    return 11;
  if (t.pfnOpenPort) return 12;
  if (!t.pfnOpenPortEx || !t.pfnStartDocPort || !t.pfnWritePort || !t.pfnReadPort || !t.pfnEndDocPort ||
      !t.pfnClosePort || !t.pfnGetPrinterDataFromPort)
    return 13;
  if (!init(nullptr, &t)) return 14;  // an empty path is allowed on Windows 9x
  return 0;
}

int CheckNT4(HMODULE m) {
  auto init = Proc<LPMONITOREX(WINAPI*)(LPWSTR)>(m, "InitializePrintMonitor");
  if (!init) return 20;
  SetLastError(0);
  if (init(const_cast<LPWSTR>(L"")) || GetLastError() != ERROR_INVALID_PARAMETER) return 21;
  LPMONITOREX ex = init(const_cast<LPWSTR>(L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\K940"));
  if (!ex || ex->dwMonitorSize != 0x44) return 22;
  const MONITOR& t = ex->Monitor;
  if (t.pfnOpenPort || t.pfnXcvOpenPort || t.pfnXcvDataPort || t.pfnXcvClosePort) return 23;
  if (!t.pfnOpenPortEx || !t.pfnStartDocPort || !t.pfnWritePort || !t.pfnReadPort || !t.pfnEndDocPort ||
      !t.pfnClosePort || !t.pfnGetPrinterDataFromPort)
    return 24;
  return 0;
}

// The job's data: "probe job " and the version's name.
int PrintThroughSpooler(const char* printer, bool win9x) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(printer), &h, nullptr)) return 30;
  std::string data = std::string("probe job ") + (win9x ? "9x" : "nt4");
  DOC_INFO_2A doc = {const_cast<LPSTR>("probe"), nullptr, const_cast<LPSTR>("RAW"), 1, 0};
  int rc = 0;
  DWORD written = 0;
  if (!StartDocPrinterA(h, win9x ? 2 : 1, reinterpret_cast<BYTE*>(&doc)))
    rc = 31;
  else if (!WritePrinter(h, data.data(), static_cast<DWORD>(data.size()), &written) || written != data.size())
    rc = 32;
  if (!EndDocPrinter(h) && !rc) rc = 33;
  ClosePrinter(h);
  return rc;
}

// Opens the port through the monitor (with the capture monitor as the port
// monitor) and unloads the monitor with the port still open.
int UnloadWithOpenPort(const char* portName) {
  HMODULE monitor = LoadLibraryA("CVTSYMON.dll");
  HMODULE capture = LoadLibraryA("k940testmon.dll");
  if (!monitor || !capture) return 40;
  using Init2 = Monitor2*(WINAPI*)(PMONITORINIT, PHANDLE);
  MONITORINIT init = {sizeof init};
  HANDLE monitorHandle = nullptr, captureHandle = nullptr, port = nullptr;
  Monitor2* table = Proc<Init2>(monitor, "InitializePrintMonitor2")(&init, &monitorHandle);
  Monitor2* captureTable = Proc<Init2>(capture, "InitializePrintMonitor2")(&init, &captureHandle);
  if (!table || !captureTable) return 41;
  wchar_t name[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, portName, -1, name, MAX_PATH);
  if (!table->pfnOpenPortEx(monitorHandle, captureHandle, name, const_cast<LPWSTR>(L"unload probe"), &port,
                            captureTable))
    return 42;
  return FreeLibrary(monitor) ? 0 : 43;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && strcmp(argv[1], "--unload") == 0) return UnloadWithOpenPort(argv[2]);
  HMODULE m = LoadLibraryA("CVTSYMON.dll");
  if (!m) return 1;
  DWORD version = GetVersion();
  if (argc > 1) {
    int rc = PrintThroughSpooler(argv[1], (version & 0x80000000u) != 0);
    if (rc) {
      printf("probe print: %d (%lu)\n", rc, static_cast<unsigned long>(GetLastError()));
      return rc;
    }
  }
  int rc;
  if (version & 0x80000000u)
    rc = Check9x(m);
  else if (LOBYTE(LOWORD(version)) == 4)
    rc = CheckNT4(m);
  else
    rc = 2;
  printf("probe %lx: %d\n", static_cast<unsigned long>(version), rc);
  return rc;
}
