// Loads CVTSYMON.dll as the spooler of the Windows version Wine reports to
// this program would, and checks the table it gets. Exit code 0 when the
// table is right, else the number of the first wrong item.
#include <windows.h>

#include <cstdio>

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

}  // namespace

int main() {
  HMODULE m = LoadLibraryA("CVTSYMON.dll");
  if (!m) return 1;
  DWORD version = GetVersion();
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
