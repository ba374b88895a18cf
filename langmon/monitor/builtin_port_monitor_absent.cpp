// The built-in port monitor while the USB port monitor is not linked in: it
// owns no port, so every port goes to the port monitor the spooler hands
// over.
#include "langmon/monitor/builtin_port_monitor.h"

namespace {
MONITOREX g_nt4 = {kMonitorExSize, {}};
Monitor2 g_2000 = {sizeof(Monitor2)};
}  // namespace

BOOL WINAPI InitUsbPortMonitor9x(LPSTR, Monitor9x* table) {
  *table = {};
  return TRUE;
}
LPMONITOREX WINAPI InitUsbPortMonitorNT4(LPWSTR) { return &g_nt4; }
Monitor2* WINAPI InitUsbPortMonitor2(PMONITORINIT) { return &g_2000; }
BOOL WINAPI UsbMonOpenPort(LPWSTR, PHANDLE) {
  SetLastError(ERROR_UNKNOWN_PORT);
  return FALSE;
}
BOOL WINAPI UsbMonClosePort(HANDLE) { return TRUE; }
