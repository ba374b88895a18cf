// The job entries and the printer-data entry of the language monitor, in
// their plain form: a job is started, written and ended at the port monitor
// as it comes, the device identification decides whether the port is
// bidirectional, and printer-data requests with a control code go to the
// port monitor. Job announcement, the status thread and the monitor
// commands build on these entries.
#include "langmon/monitor/language_monitor.h"

BOOL WINAPI LangMonStartDocPort(HANDLE handle, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
  auto* port = static_cast<MonitorPort*>(handle);
  if (PortHas(port, kPortJobActive)) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  SetPortFlags(port, kPortJobActive);
  if (!port->portMonitor.pfnStartDocPort ||
      !port->portMonitor.pfnStartDocPort(port->portHandle, printerName, jobId, level, docInfo)) {
    ClearPortFlags(port, kPortJobActive);
    return FALSE;
  }
  SetPortFlags(port, kPortStarted);
  port->jobAborted = FALSE;
  if (ReadDeviceId(port))
    SetPortFlags(port, kPortBidirectional);
  else
    ClearPortFlags(port, kPortBidirectional);
  port->jobId = jobId;
  return TRUE;
}

BOOL WINAPI LangMonWritePort(HANDLE handle, LPBYTE data, DWORD size, LPDWORD written) {
  auto* port = static_cast<MonitorPort*>(handle);
  if (written) *written = 0;
  if (!PortHas(port, kPortStarted) || !port->portMonitor.pfnWritePort) return FALSE;
  return port->portMonitor.pfnWritePort(port->portHandle, data, size, written);
}

BOOL WINAPI LangMonEndDocPort(HANDLE handle) {
  auto* port = static_cast<MonitorPort*>(handle);
  BOOL ok = TRUE;
  if (PortHas(port, kPortStarted)) {
    ClearPortFlags(port, kPortStarted);
    if (port->portMonitor.pfnEndDocPort) ok = port->portMonitor.pfnEndDocPort(port->portHandle);
  }
  ClearPortFlags(port, kPortJobActive);
  return ok;
}

BOOL WINAPI LangMonGetPrinterDataFromPort(HANDLE handle, DWORD code, LPWSTR valueName, LPWSTR in, DWORD inSize,
                                          LPWSTR out, DWORD outSize, LPDWORD returned) {
  auto* port = static_cast<MonitorPort*>(handle);
  if (returned) *returned = 0;
  if (code == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!PortHas(port, kPortStarted) || !PortHas(port, kPortBidirectional) ||
      !port->portMonitor.pfnGetPrinterDataFromPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (code == 7) SetPortFlags(port, kPortAbortWait);
  return port->portMonitor.pfnGetPrinterDataFromPort(port->portHandle, code, valueName, in, inSize, out, outSize,
                                                     returned);
}
