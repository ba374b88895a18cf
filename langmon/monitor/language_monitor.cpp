// CVTSYMON's entries: the library entry, the three initialisation entries
// with their tables, the monitor's installation, and opening, closing and
// reading a port through the language monitor.
#include "langmon/monitor/language_monitor.h"

#include <cstring>
#include <new>

#include "common/clock.h"
#include "common/trace.h"
#include "langmon/usbport/usb_port_monitor.h"

namespace {

// The built-in port monitor's own tables, as its initialisation returned them.
Monitor9x g_own9x;
MONITOR* g_ownNT4 = nullptr;
Monitor2* g_own2000 = nullptr;

MONITOREX g_monitorEx;  // the NT 4.0 entry's table
Monitor2 g_monitor2;    // the Windows 2000 entry's table

constexpr DWORD kCloseWaitStep = 500;
// The status thread is given this many steps to end when its port closes.
constexpr int kCloseWaitSteps = 20;

// Handed to the spooler as an opaque handle and freed by LangMonShutdown. The assert holds for
// 32-bit pointers, 4 + 4 + 4 = 12 bytes; a 64-bit build would not compile.
struct MonitorHandle {
  char signature[4];
  PMONITORINIT init;
  DWORD reserved;
};
static_assert(sizeof(MonitorHandle) == 12);

// Must have run before the first use of the lock. lockReady makes a later initialisation call
// leave the section alone, since setting it up again could break a thread that is inside it.
void CreateMonitorLock() {
  MonitorState& m = Monitor();
  if (!m.lockReady) {
    InitializeCriticalSection(&m.lock);
    m.lockReady = true;
  }
}

// Keeps a private copy, so the caller's buffer may go away. A null or empty path or a failed
// allocation leaves the earlier path in place: the old block is freed only once the new one is
// filled.
void KeepRegistryPath(const char* path) {
  MonitorState& m = Monitor();
  if (!path || !*path) return;
  size_t n = strlen(path) + 1;
  char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n));
  if (!copy) return;
  memcpy(copy, path, n);
  if (m.registryPath) HeapFree(GetProcessHeap(), 0, m.registryPath);
  m.registryPath = copy;
}

// The 9x table's 13 entries in the record's shape (no AddPortEx, no Xcv).
void From9x(const Monitor9x& t, Monitor2* out) {
  *out = {};
  // 13 entries of 4 bytes give the 52 bytes. The entries that the 9x table lacks stay null from
  // the clearing above, so they need a test before a call.
  out->cbSize = kMonitor9xSize;
  out->pfnEnumPorts = AsEntry<decltype(out->pfnEnumPorts)>(t.pfnEnumPorts);
  out->pfnOpenPort = AsEntry<decltype(out->pfnOpenPort)>(t.pfnOpenPort);
  out->pfnOpenPortEx = AsEntry<decltype(out->pfnOpenPortEx)>(t.pfnOpenPortEx);
  out->pfnStartDocPort = AsEntry<decltype(out->pfnStartDocPort)>(t.pfnStartDocPort);
  out->pfnWritePort = t.pfnWritePort;
  out->pfnReadPort = t.pfnReadPort;
  out->pfnEndDocPort = t.pfnEndDocPort;
  out->pfnClosePort = t.pfnClosePort;
  out->pfnAddPort = AsEntry<decltype(out->pfnAddPort)>(t.pfnAddPort);
  out->pfnConfigurePort = AsEntry<decltype(out->pfnConfigurePort)>(t.pfnConfigurePort);
  out->pfnDeletePort = AsEntry<decltype(out->pfnDeletePort)>(t.pfnDeletePort);
  out->pfnGetPrinterDataFromPort =
      AsEntry<decltype(out->pfnGetPrinterDataFromPort)>(t.pfnGetPrinterDataFromPort);
  out->pfnSetPortTimeOuts = t.pfnSetPortTimeOuts;
}

// The NT 4.0 table's first 14 entries, which stand in the same order.
void FromNT4(const MONITOR& t, Monitor2* out) {
  *out = {};
  out->cbSize = kMonitorNT4Size;
  // The copy starts behind cbSize because MONITOR has no size field of its own: 14 pointers of 4
  // bytes make the 56 bytes.
  memcpy(&out->pfnEnumPorts, &t, kMonitorNT4Size);
}

void From2000(const Monitor2& t, Monitor2* out) {
  *out = {};
  DWORD size = t.cbSize < sizeof(Monitor2) ? t.cbSize : sizeof(Monitor2);
  memcpy(out, &t, size);
}

// The language monitor's own entries in the NT 4.0 and Windows 2000 tables
// (both name them alike).
template <class Table>
void SetLanguageEntries(Table& t) {
  // pfnOpenPort is not set here. Both callers set pfnOpenPortEx instead, the entry that receives
  // the port monitor's table along with the names.
  t.pfnStartDocPort = LangMonStartDocPort;
  t.pfnWritePort = LangMonWritePort;
  t.pfnReadPort = LangMonReadPort;
  t.pfnEndDocPort = LangMonEndDocPort;
  t.pfnClosePort = LangMonClosePort;
  t.pfnGetPrinterDataFromPort = LangMonGetPrinterDataFromPort;
}

// The built-in port monitor's port enumeration and administration entries.
template <class Table, class Own>
void CopyPortEntries(Table& t, const Own& own) {
  t.pfnEnumPorts = own.pfnEnumPorts;
  t.pfnSetPortTimeOuts = own.pfnSetPortTimeOuts;
  t.pfnAddPort = own.pfnAddPort;
  t.pfnAddPortEx = own.pfnAddPortEx;
  t.pfnDeletePort = own.pfnDeletePort;
  t.pfnConfigurePort = own.pfnConfigurePort;
}

// Returns null for a null text and for a failed allocation alike; the caller compares with its
// input to tell them apart, as OpenPortCommon does. The copy is freed with HeapFree.
LPWSTR CopyWide(LPCWSTR text) {
  if (!text) return nullptr;
  size_t n = (wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, n));
  if (copy) memcpy(copy, text, n);
  return copy;
}

// Process end: other threads are gone and other libraries may be unloaded
// already, so only this library's memory is given back.
void FreeMemoryOnly() {
  // Also ends a normal unload, where DllMain has already emptied the port list and just the
  // registry path is left. No lock is taken: at process end a killed thread could still own it.
  MonitorState& m = Monitor();
  for (MonitorPort* port = m.ports; port;) {
    MonitorPort* next = port->next;
    if (port->printerName) HeapFree(GetProcessHeap(), 0, port->printerName);
    delete port->packet;
    HeapFree(GetProcessHeap(), 0, port);
    port = next;
  }
  m.ports = nullptr;
  if (m.registryPath) HeapFree(GetProcessHeap(), 0, m.registryPath);
  m.registryPath = nullptr;
}

// Picks the port monitor's table, appends a new record to the list, then calls that table's open
// entry with the arguments its form expects. The search for the name and the insertion share one
// hold of the lock, so two callers cannot both add the same port.
BOOL OpenPortCommon(HANDLE monitorPort, LPCWSTR portName, LPCWSTR printerName, PHANDLE handle, void* table) {
  MonitorState& m = Monitor();
  if (!portName || !handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The device's own USB port goes to the built-in port monitor, whatever
  // port monitor the spooler hands over.
  HANDLE probe = nullptr;
  BOOL owned;
  if (m.ntMode) {
    owned = UsbMonOpenPort(const_cast<LPWSTR>(portName), &probe);
  } else {
    // In 9x mode the built-in monitor gets ANSI text in spite of the LPWSTR type. The conversion
    // may not touch the last byte, which stays zero, so the buffer is terminated even when the
    // name does not fit.
    char nameA[260] = "";
    WideCharToMultiByte(CP_ACP, 0, portName, -1, nameA, sizeof nameA - 1, nullptr, nullptr);
    owned = UsbMonOpenPort(reinterpret_cast<LPWSTR>(nameA), &probe);
  }
  if (owned) {
    UsbMonClosePort(probe);
    switch (m.form) {
      case MonitorForm::k9x: table = &g_own9x; break;
      case MonitorForm::kNT4: table = g_ownNT4; break;
      case MonitorForm::k2000: table = g_own2000; break;
    }
  }

  EnterCriticalSection(&m.lock);
  if (!table) {
    LeaveCriticalSection(&m.lock);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MonitorPort** tail = &m.ports;
  // Walks links rather than records, so at the end tail addresses the null link where the new
  // record goes. The compare ignores case: with USB001 open, a request for usb001 fails with
  // ERROR_BUSY.
  for (; *tail; tail = &(*tail)->next) {
    if (lstrcmpiW((*tail)->portName, portName) == 0) {
      LeaveCriticalSection(&m.lock);
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
  }
  DWORD nameBytes = static_cast<DWORD>((wcslen(portName) + 1) * sizeof(wchar_t));
  DWORD size = sizeof(MonitorPort) + nameBytes;
  // One block holds the record and, right behind it, the port name with its terminator. The
  // zeroing matters: FreePortRecord tests handles and pointers that may never have been set.
  auto* port = static_cast<MonitorPort*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
  LPWSTR printerCopy = CopyWide(printerName);
  // A null printer name is allowed, so a missing copy is a failure only when a name was given.
  // Either allocation may have worked alone, hence the separate tests before freeing.
  if (!port || (printerName && !printerCopy)) {
    if (port) HeapFree(GetProcessHeap(), 0, port);
    if (printerCopy) HeapFree(GetProcessHeap(), 0, printerCopy);
    LeaveCriticalSection(&m.lock);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  port->signature = kPortSignature;
  port->recordSize = size;
  port->portName = reinterpret_cast<LPWSTR>(port + 1);
  memcpy(port->portName, portName, nameBytes);
  port->printerName = printerCopy;
  // HeapAlloc runs no constructor, so the link object is built in place; without this, virtual
  // calls through it would find no function table.
  new (&port->link) PortPacketLink(port);
  port->packet = new (std::nothrow) DevicePacket;
  if (!port->packet) {
    if (printerCopy) HeapFree(GetProcessHeap(), 0, printerCopy);
    HeapFree(GetProcessHeap(), 0, port);
    LeaveCriticalSection(&m.lock);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (printerCopy) OpenPortPrinter(printerCopy, &port->printerHandle);
  *tail = port;
  SetPortFlags(port, kPortBidirectional);
  *handle = port;

  BOOL ok = FALSE;
  switch (m.form) {
    case MonitorForm::k2000:
      From2000(*static_cast<Monitor2*>(table), &port->portMonitor);
      ok = port->portMonitor.pfnOpenPort &&
           port->portMonitor.pfnOpenPort(monitorPort, const_cast<LPWSTR>(portName), &port->portHandle);
      break;
    case MonitorForm::kNT4: {
      const auto* nt4 = static_cast<MONITOR*>(table);
      FromNT4(*nt4, &port->portMonitor);
      // Called through the MONITOR type, not through the record: the record's pfnOpenPort takes a
      // leading monitor handle, which the NT 4.0 entry does not have.
      ok = nt4->pfnOpenPort && nt4->pfnOpenPort(const_cast<LPWSTR>(portName), &port->portHandle);
      break;
    }
    case MonitorForm::k9x: {
      const auto* t9x = static_cast<Monitor9x*>(table);
      From9x(*t9x, &port->portMonitor);
      char nameA[32] = "";
      WideCharToMultiByte(CP_ACP, 0, portName, -1, nameA, sizeof nameA - 1, nullptr, nullptr);
      ok = t9x->pfnOpenPort && t9x->pfnOpenPort(nameA, &port->portHandle);
      break;
    }
  }
  LeaveCriticalSection(&m.lock);
  if (!ok) {
    // Taken out again, so that a later open of the port is not refused as busy.
    DWORD error = GetLastError();
    *handle = nullptr;
    // Runs after the lock is released, as its contract asks, and after the error was saved, since
    // the closing calls in it could overwrite it.
    FreePortRecord(port);
    SetLastError(error ? error : ERROR_UNKNOWN_PORT);
  }
  return ok;
}

}  // namespace

MonitorState& Monitor() {
  static MonitorState state;
  return state;
}

void PortPacketLink::StorePrinterStatus(DWORD status) { port_->printerStatus = status; }
// The leading :: reaches the free function, which the member of the same name would otherwise
// hide.
void PortPacketLink::SetPortPrinterStatus(DWORD status) { ::SetPortPrinterStatus(port_, status); }
void PortPacketLink::SetPortJobStatus(DWORD status) { ::SetPortJobStatus(port_, status); }
void PortPacketLink::SetPortJob(DWORD command) { SetPortJobControl(port_, command); }
const wchar_t* PortPacketLink::PortPrinterName() { return port_->printerName ? port_->printerName : L""; }

// A thread may enter a critical section it already owns, so nested MonitorLocks do not block each
// other. CreateMonitorLock must have run first.
MonitorLock::MonitorLock() { EnterCriticalSection(&Monitor().lock); }
MonitorLock::~MonitorLock() { LeaveCriticalSection(&Monitor().lock); }

void FreePortRecord(MonitorPort* port) {
  MonitorState& m = Monitor();
  MonitorLock lock;
  // Unlinks through the pointer that leads to the record, so the first record needs no special
  // case. A record that is not in the list is freed all the same.
  for (MonitorPort** link = &m.ports; *link; link = &(*link)->next) {
    if (*link == port) {
      *link = port->next;
      break;
    }
  }
  ClosePortPrinter(port);
  if (port->printerName) HeapFree(GetProcessHeap(), 0, port->printerName);
  delete port->packet;
  if (port->inputView) UnmapViewOfFile(port->inputView);
  if (port->inputMapping) CloseHandle(port->inputMapping);
  // The status thread's events live as long as the record.
  if (port->wakeEvent) CloseHandle(port->wakeEvent);
  if (port->channelIdleEvent) CloseHandle(port->channelIdleEvent);
  HeapFree(GetProcessHeap(), 0, port);
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  MonitorState& m = Monitor();
  if (reason == DLL_PROCESS_ATTACH) {
    m.module = module;
    DisableThreadLibraryCalls(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    // Non-null when the process is ending, null when FreeLibrary unloads the library; ports are
    // closed properly only in the second case.
    if (reserved) {
      FreeMemoryOnly();
    } else {
      // The records are closed while the spooler functions are still bound.
      while (m.ports) LangMonClosePort(m.ports);
      // LangMonClosePort takes its record off the list whether or not the status thread ended, so
      // the loop above comes to an end.
      FreeSpoolerLibrary();
      FreeMemoryOnly();
    }
  }
  return TRUE;
}

BOOL WINAPI InstallMonitor() {
  using AddMonitorProc = BOOL(WINAPI*)(LPSTR, DWORD, LPBYTE);
  HMODULE winspool = LoadLibraryA("winspool.drv");
  if (!winspool) return FALSE;
  auto add = reinterpret_cast<AddMonitorProc>(reinterpret_cast<void*>(GetProcAddress(winspool, "AddMonitorA")));
  char path[MAX_PATH] = "";
  GetModuleFileNameA(Monitor().module, path, MAX_PATH);
  // The high bit of GetVersion is set on Windows 9x. There the environment is named outright;
  // elsewhere null stands for the current one.
  bool win9x = (GetVersion() & 0x80000000u) != 0;
  MONITOR_INFO_2A info = {const_cast<LPSTR>(kMonitorName), win9x ? const_cast<LPSTR>("Windows 4.0") : nullptr, path};
  BOOL ok = add && add(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  DWORD error = GetLastError();
  FreeLibrary(winspool);
  // A monitor that is already installed counts as success, while the last error still tells the
  // caller which case it was.
  if (!ok && (error == ERROR_ALREADY_EXISTS || error == ERROR_PRINT_MONITOR_ALREADY_INSTALLED)) ok = TRUE;
  SetLastError(error);
  return ok;
}

BOOL WINAPI LangMonInitialize9x(LPSTR registryPath, Monitor9x* table) {
  MonitorState& m = Monitor();
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m.ntMode = FALSE;
  m.form = MonitorForm::k9x;
  CreateMonitorLock();
  KeepRegistryPath(registryPath);
  *table = {};
  table->pfnOpenPortEx = AsEntry<decltype(table->pfnOpenPortEx)>(LangMonOpenPortExA);
  table->pfnStartDocPort = AsEntry<decltype(table->pfnStartDocPort)>(LangMonStartDocPort);
  table->pfnWritePort = LangMonWritePort;
  table->pfnReadPort = LangMonReadPort;
  table->pfnEndDocPort = LangMonEndDocPort;
  table->pfnClosePort = LangMonClosePort;
  table->pfnGetPrinterDataFromPort =
      AsEntry<decltype(table->pfnGetPrinterDataFromPort)>(LangMonGetPrinterDataFromPort);
  BindSpoolerFunctions(false);
  InitUsbPortMonitor9x(registryPath, &g_own9x);
  table->pfnEnumPorts = g_own9x.pfnEnumPorts;
  table->pfnSetPortTimeOuts = g_own9x.pfnSetPortTimeOuts;
  table->pfnAddPort = g_own9x.pfnAddPort;
  table->pfnDeletePort = g_own9x.pfnDeletePort;
  table->pfnConfigurePort = g_own9x.pfnConfigurePort;
  From9x(g_own9x, &m.builtin);
  return TRUE;
}

LPMONITOREX WINAPI LangMonInitializeNT4(LPWSTR registryPath) {
  MonitorState& m = Monitor();
  m.ntMode = TRUE;
  m.form = MonitorForm::kNT4;
  if (!registryPath || !*registryPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CreateMonitorLock();
  char pathA[MAX_PATH * 2] = "";
  WideCharToMultiByte(CP_ACP, 0, registryPath, -1, pathA, sizeof pathA - 1, nullptr, nullptr);
  KeepRegistryPath(pathA);
  BindSpoolerFunctions(true);
  LPMONITOREX own = InitUsbPortMonitorNT4(registryPath);
  g_ownNT4 = own ? &own->Monitor : nullptr;
  g_monitorEx = {};
  g_monitorEx.dwMonitorSize = kMonitorExSize;
  MONITOR& t = g_monitorEx.Monitor;
  t.pfnOpenPortEx = AsEntry<decltype(t.pfnOpenPortEx)>(LangMonOpenPortExA);
  SetLanguageEntries(t);
  // Without a table from the built-in monitor the call still succeeds: the language entries work
  // on the table handed over when a port is opened, while enumeration and administration stay
  // null.
  if (g_ownNT4) {
    CopyPortEntries(t, *g_ownNT4);
    FromNT4(*g_ownNT4, &m.builtin);
  }
  return &g_monitorEx;
}

Monitor2* WINAPI LangMonInitialize2000(PMONITORINIT init, PHANDLE monitorHandle) {
  MonitorState& m = Monitor();
  m.ntMode = TRUE;
  m.form = MonitorForm::k2000;
  if (!init || !monitorHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* handle = static_cast<MonitorHandle*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(MonitorHandle)));
  if (!handle) return nullptr;
  memcpy(handle->signature, "TSY", 4);
  handle->init = init;
  *monitorHandle = handle;
  CreateMonitorLock();
  BindSpoolerFunctions(true);
  g_own2000 = InitUsbPortMonitor2(init);
  g_monitor2 = {};
  g_monitor2.cbSize = sizeof(Monitor2);
  g_monitor2.pfnOpenPortEx = LangMonOpenPortEx;
  SetLanguageEntries(g_monitor2);
  g_monitor2.pfnShutdown = LangMonShutdown;
  if (g_own2000) {
    CopyPortEntries(g_monitor2, *g_own2000);
    // The Xcv entries are not in the NT 4.0 table, so they are copied here and not in the shared
    // CopyPortEntries.
    g_monitor2.pfnXcvOpenPort = g_own2000->pfnXcvOpenPort;
    g_monitor2.pfnXcvDataPort = g_own2000->pfnXcvDataPort;
    g_monitor2.pfnXcvClosePort = g_own2000->pfnXcvClosePort;
    From2000(*g_own2000, &m.builtin);
  }
  return &g_monitor2;
}

}  // extern "C"

VOID WINAPI LangMonShutdown(HANDLE monitor) {
  if (monitor) HeapFree(GetProcessHeap(), 0, monitor);
}

BOOL WINAPI LangMonOpenPortEx(HANDLE, HANDLE monitorPort, LPWSTR portName, LPWSTR printerName, PHANDLE handle,
                              Monitor2* portMonitor) {
  return OpenPortCommon(monitorPort, portName, printerName, handle, portMonitor);
}

BOOL WINAPI LangMonOpenPortExA(LPSTR portName, LPSTR printerName, PHANDLE handle, void* portMonitor) {
  if (Monitor().ntMode)  // the NT 4.0 spooler hands wide names through this entry
    return OpenPortCommon(nullptr, reinterpret_cast<LPCWSTR>(portName), reinterpret_cast<LPCWSTR>(printerName), handle,
                          portMonitor);
  // In 9x mode the names are ANSI and are widened here, as the record keeps wide names. A null
  // name is passed on as null, not as an empty buffer: a null port name has to be refused, and a
  // null printer name is allowed.
  wchar_t port[MAX_PATH] = L"", printer[MAX_PATH] = L"";
  if (portName) MultiByteToWideChar(CP_ACP, 0, portName, -1, port, MAX_PATH - 1);
  if (printerName) MultiByteToWideChar(CP_ACP, 0, printerName, -1, printer, MAX_PATH - 1);
  return OpenPortCommon(nullptr, portName ? port : nullptr, printerName ? printer : nullptr, handle, portMonitor);
}

// Stops the status thread, then closes the port monitor's handle, and frees the record last. Freed
// while the thread still runs, the record would be dead memory under it.
BOOL WINAPI LangMonClosePort(HANDLE handle) {
  auto* port = static_cast<MonitorPort*>(handle);
  if (!port || port->signature != kPortSignature) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool threadEnded = true;
  if (PortHas(port, kPortThreadAlive)) {
    // Cleared before the wake event is set, so that a thread leaving its wait finds the flag
    // already down.
    ClearPortFlags(port, kPortKeepPolling);
    if (PortHas(port, kPortStarted)) {
      ClearPortFlags(port, kPortStarted);
      if (port->portMonitor.pfnEndDocPort) port->portMonitor.pfnEndDocPort(port->portHandle);
    }
    if (port->wakeEvent) SetEvent(port->wakeEvent);
    // Bounded: a thread that does not end in time keeps its record.
    for (int step = 0; step < kCloseWaitSteps && PortHas(port, kPortThreadAlive); ++step) ClockSleep(kCloseWaitStep);
    threadEnded = !PortHas(port, kPortThreadAlive);
  }
  if (port->portMonitor.pfnClosePort) port->portMonitor.pfnClosePort(port->portHandle);
  if (threadEnded) {
    FreePortRecord(port);
  } else {
    TraceMessage("LangMonClosePort: status thread of %ls did not end; its record is kept", port->portName);
    // Unlinked although its memory is kept, so that the same port name can be opened again without
    // being refused as busy.
    MonitorLock lock;
    for (MonitorPort** link = &Monitor().ports; *link; link = &(*link)->next) {
      if (*link == port) {
        *link = port->next;
        break;
      }
    }
  }
  return TRUE;
}

BOOL WINAPI LangMonReadPort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD read) {
  auto* port = static_cast<MonitorPort*>(handle);
  // Reads are forwarded only on a started port; otherwise the call fails with a count of zero.
  if (PortHas(port, kPortStarted) && port->portMonitor.pfnReadPort)
    return port->portMonitor.pfnReadPort(port->portHandle, buffer, size, read);
  if (read) *read = 0;
  return FALSE;
}
