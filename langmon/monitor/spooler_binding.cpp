// The spooler functions the monitor binds by name from SPOOLSS.DLL, and the
// port operations built on them.
#include <cstring>

#include "langmon/monitor/language_monitor.h"

namespace {

// A name the library does not export leaves the pointer null, so each port operation below tests
// its pointer before the call.
template <class Fn>
void Bind(HMODULE library, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

// The value of wide must agree with ntMode: OpenPortPrinter picks the type of its name string by
// ntMode and passes it to whichever variant was bound here. True means only that the library
// loaded; single functions may still be null. A repeated call keeps the loaded library and binds
// again.
bool BindSpoolerFunctions(bool wide) {
  MonitorState& m = Monitor();
  if (!m.spooler) m.spooler = LoadLibraryA("SPOOLSS.DLL");
  if (!m.spooler) return false;
  Bind(m.spooler, wide ? "GetJobW" : "GetJobA", &m.getJob);
  Bind(m.spooler, wide ? "SetJobW" : "SetJobA", &m.setJob);
  Bind(m.spooler, wide ? "SetPrinterW" : "SetPrinterA", &m.setPrinter);
  Bind(m.spooler, wide ? "GetPrinterW" : "GetPrinterA", &m.getPrinter);
  Bind(m.spooler, wide ? "OpenPrinterW" : "OpenPrinterA", &m.openPrinter);
  Bind(m.spooler, "ClosePrinter", &m.closePrinter);
  return true;
}

void FreeSpoolerLibrary() {
  MonitorState& m = Monitor();
  if (m.spooler) FreeLibrary(m.spooler);
  // Everything bound points into the unloaded library, so it is all cleared; the null tests then
  // turn later port operations into no-ops or failures.
  m.spooler = nullptr;
  m.getJob = nullptr;
  m.setJob = nullptr;
  m.setPrinter = nullptr;
  m.getPrinter = nullptr;
  m.openPrinter = nullptr;
  m.closePrinter = nullptr;
}

BOOL OpenPortPrinter(LPCWSTR printerName, HANDLE* handle) {
  MonitorState& m = Monitor();
  *handle = nullptr;
  if (!m.openPrinter || !printerName) return FALSE;
  if (m.ntMode) {
    PRINTER_DEFAULTSW defaults = {const_cast<LPWSTR>(L"RAW"), nullptr, PRINTER_ALL_ACCESS};
    if (m.openPrinter(const_cast<LPWSTR>(printerName), handle, &defaults)) return TRUE;
    // An account without administer rights is refused full access, but can still get a handle for
    // printing.
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    return m.openPrinter(const_cast<LPWSTR>(printerName), handle, &defaults);
  }
  char nameA[260] = "";
  // One byte is held back from the zeroed buffer, so the name stays terminated.
  WideCharToMultiByte(CP_ACP, 0, printerName, -1, nameA, sizeof nameA - 1, nullptr, nullptr);
  return m.openPrinter(nameA, handle, nullptr);
}

void ClosePortPrinter(MonitorPort* port) {
  if (port->printerHandle && Monitor().closePrinter) Monitor().closePrinter(port->printerHandle);
  port->printerHandle = nullptr;
}

// Tries the narrowest change first and stops at the first success: the control command outside NT
// mode, then level 6, which holds the status alone, then a level 2 record read, changed and
// written back whole.
void SetPortPrinterStatus(MonitorPort* port, DWORD status) {
  MonitorState& m = Monitor();
  HANDLE printer = port->printerHandle;
  if (!printer || !m.setPrinter) return;
  if (!m.ntMode && m.setPrinter(printer, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS)) return;
  PRINTER_INFO_6 info6 = {status};
  if (m.setPrinter(printer, 6, reinterpret_cast<LPBYTE>(&info6), 0)) return;
  if (!m.getPrinter) return;
  DWORD needed = 0;
  m.getPrinter(printer, 2, nullptr, 0, &needed);
  if (!needed) return;
  BYTE* buf = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed));
  if (!buf) return;
  if (m.getPrinter(printer, 2, buf, needed, &needed)) {
    // Status stands at the same place in the ANSI and the wide record.
    reinterpret_cast<PRINTER_INFO_2W*>(buf)->Status = status;
    m.setPrinter(printer, 2, buf, 0);
  }
  HeapFree(GetProcessHeap(), 0, buf);
}

// The caller owns the returned block and frees it with HeapFree on the process heap. With 300
// bytes needed and an extra of 64, 364 zeroed bytes are allocated, GetJob is offered 300, and size
// becomes 364.
BYTE* GetPortJob(HANDLE printer, DWORD jobId, DWORD level, DWORD extra, DWORD* size) {
  MonitorState& m = Monitor();
  if (size) *size = 0;
  if (jobId == 0 || !printer || !m.getJob) return nullptr;
  DWORD needed = 0;
  m.getJob(printer, jobId, level, nullptr, 0, &needed);
  if (!needed) return nullptr;
  DWORD total = needed + extra;
  // The sum can wrap: 0xFFFFFFF0 + 0x20 gives 0x10, too small for the record.
  if (total < needed) return nullptr;
  BYTE* buf = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, total));
  if (!buf) return nullptr;
  if (!m.getJob(printer, jobId, level, buf, needed, &needed)) {
    HeapFree(GetProcessHeap(), 0, buf);
    return nullptr;
  }
  if (size) *size = total;
  return buf;
}

void SetPortJobStatus(MonitorPort* port, DWORD status) {
  MonitorState& m = Monitor();
  BYTE* job = GetPortJob(port->printerHandle, port->jobId, 1, 0, nullptr);
  if (!job) return;
  // Status stands at the same place in the ANSI and the wide record.
  reinterpret_cast<JOB_INFO_1W*>(job)->Status = status;
  if (m.setJob) m.setJob(port->printerHandle, port->jobId, 1, job, 0);
  HeapFree(GetProcessHeap(), 0, job);
}

// Level 0 with no record makes SetJob apply the command alone and leave the job's other settings
// untouched.
BOOL SetPortJobControl(MonitorPort* port, DWORD command) {
  MonitorState& m = Monitor();
  if (!m.setJob || !port->printerHandle) return FALSE;
  return m.setJob(port->printerHandle, port->jobId, 0, nullptr, command);
}
