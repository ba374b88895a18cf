/*
 * Loads print monitors into the calling process and opens printer ports through them.
 * PortForPrinter reads the printer's record, finds the port monitor by asking the monitors for
 * their port lists, adds the driver's language monitor if one is named, opens the port and keeps
 * it for later calls. The Port functions then pass document calls to the function table that
 * matches the monitor's form. Monitors and open ports live in State() under its lock, but the Port
 * functions do not take it, so a HostedPort must not be used once ClosePortIfOpen or
 * ShutdownHosting has closed it.
 */
#include "platform/spooler/hosting.h"

#include <map>
#include <memory>

#include "common/seh_guard.h"
#include "platform/spooler/store.h"

namespace spooler {

namespace {

template <class Fn>
Fn ProcAs(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

// GetVersion sets its highest bit on the Windows 9x line and leaves it clear on the NT line.
bool Is9x() { return (GetVersion() & 0x80000000u) != 0; }
// The lowest byte is the major version: 4 counts as NT 4 here, 5 does not.
bool IsNT4() { return !Is9x() && LOBYTE(LOWORD(GetVersion())) < 5; }

// The registry functions a Windows 2000 monitor may call through its
// initialisation data: the stand-in serves none of them.
LONG WINAPI RegCreateKeyStub(HANDLE, LPCWSTR, DWORD, REGSAM, PSECURITY_ATTRIBUTES, PHANDLE, PDWORD, HANDLE) {
  return ERROR_NOT_SUPPORTED;
}
LONG WINAPI RegOpenKeyStub(HANDLE, LPCWSTR, REGSAM, PHANDLE, HANDLE) { return ERROR_NOT_SUPPORTED; }
LONG WINAPI RegCloseKeyStub(HANDLE, HANDLE) { return ERROR_NOT_SUPPORTED; }
LONG WINAPI RegDeleteKeyStub(HANDLE, LPCWSTR, HANDLE) { return ERROR_NOT_SUPPORTED; }
LONG WINAPI RegEnumKeyStub(HANDLE, DWORD, LPWSTR, PDWORD, PFILETIME, HANDLE) { return ERROR_NOT_SUPPORTED; }
LONG WINAPI RegQueryInfoKeyStub(HANDLE, PDWORD, PDWORD, PDWORD, PDWORD, PDWORD, PDWORD, PFILETIME, HANDLE) {
  return ERROR_NOT_SUPPORTED;
}
LONG WINAPI RegSetValueStub(HANDLE, LPCWSTR, DWORD, const BYTE*, DWORD, HANDLE) { return ERROR_NOT_SUPPORTED; }
LONG WINAPI RegDeleteValueStub(HANDLE, LPCWSTR, HANDLE) { return ERROR_NOT_SUPPORTED; }
LONG WINAPI RegEnumValueStub(HANDLE, DWORD, LPWSTR, PDWORD, PDWORD, PBYTE, PDWORD, HANDLE) {
  return ERROR_NOT_SUPPORTED;
}
LONG WINAPI RegQueryValueStub(HANDLE, LPCWSTR, PDWORD, PBYTE, PDWORD, HANDLE) { return ERROR_NOT_SUPPORTED; }

// Filled by position, so the stubs must stand in the order of the structure's members. It is
// static because monitors are given its address and may call through it at any later time.
MONITORREG g_monitorReg = {sizeof(MONITORREG), RegCreateKeyStub,  RegOpenKeyStub,     RegCloseKeyStub,
                           RegDeleteKeyStub,   RegEnumKeyStub,    RegQueryInfoKeyStub, RegSetValueStub,
                           RegDeleteValueStub, RegEnumValueStub,  RegQueryValueStub};

// What the process has loaded and opened. The maps own their objects, and everyone else holds
// plain pointers into them. HostedPort points at its monitors, so a monitor must outlive the ports
// opened through it.
struct HostState {
  // The thread that holds a critical section may enter it again, so a monitor that calls back in
  // while it is being started does not block itself.
  CRITICAL_SECTION lock;
  std::map<std::wstring, std::unique_ptr<LoadedMonitor>> monitors;  // by upper-case name; null: does not load
  std::map<std::wstring, std::unique_ptr<HostedPort>> ports;          // by upper-case port name
  // Start-up data handed to monitors, which may keep the pointer. ShutdownHosting leaves this list
  // alone.
  std::vector<std::unique_ptr<MONITORINIT>> inits;
  HostState() { InitializeCriticalSection(&lock); }
};

HostState& State() {
  static HostState* state = new HostState;  // never destroyed: monitors may call in at process end
  return *state;
}

// Holds the lock for the length of a scope. Functions whose names end in Locked do not take it
// themselves and expect the caller to have it.
class Locked {
 public:
  Locked() { EnterCriticalSection(&State().lock); }
  ~Locked() { LeaveCriticalSection(&State().lock); }
};

// Loads the library named by the monitor's key and starts it through the entry point that suits
// the running Windows. Every failure gives nullptr, which FindMonitorLocked remembers. Runs with
// the lock held, since it adds to State().inits.
std::unique_ptr<LoadedMonitor> LoadMonitor(const std::wstring& name) {
  Key key;
  std::wstring path = std::wstring(kMonitorsKey) + L"\\" + name;
  if (key.Open(HKEY_LOCAL_MACHINE, path) != ERROR_SUCCESS) return nullptr;
  std::wstring dll = key.String(L"Driver");
  if (dll.empty()) return nullptr;
  auto m = std::make_unique<LoadedMonitor>();
  m->name = name;
  m->module = LoadLibraryW(dll.c_str());
  if (!m->module) return nullptr;
  // Set only after a start call has returned with success, so a call that SehGuard cuts short
  // counts as a failure.
  bool ok = false;
  if (Is9x()) {
    using Init = BOOL(WINAPI*)(LPSTR, Monitor9x*);
    auto init = ProcAs<Init>(GetProcAddress(m->module, "InitializeMonitorEx"));
    // A named copy, because the entry point takes a writable string.
    std::string pathA = Narrow(path.c_str());
    if (init) SehGuard([&] { ok = init(pathA.data(), &m->table9x) != FALSE; });
    m->form = MonitorForm::k9x;
  } else {
    using Init2 = LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE);
    using Init = LPMONITOREX(WINAPI*)(LPWSTR);
    // On NT 4 the newer entry point is passed over even if the library exports it. Elsewhere it is
    // preferred, and the older one is used only when the newer is missing, not when the newer
    // fails.
    auto init2 = IsNT4() ? nullptr : ProcAs<Init2>(GetProcAddress(m->module, "InitializePrintMonitor2"));
    auto init = ProcAs<Init>(GetProcAddress(m->module, "InitializePrintMonitor"));
    if (init2) {
      auto data = std::make_unique<MONITORINIT>();
      data->cbSize = sizeof(MONITORINIT);
      // The process id merely serves as a handle value. The registry stubs ignore the handles they
      // are given.
      data->hSpooler = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentProcessId()));
      data->hckRegistryRoot = nullptr;
      data->pMonitorReg = &g_monitorReg;
      data->bLocal = TRUE;
      data->pszServerName = nullptr;
      LPMONITOR2 table = nullptr;
      SehGuard([&] { table = init2(data.get(), &m->handle); });
      if (table) {
        // The smaller size is copied, so a short table is not read past its end and a long one
        // does not overrun table2000. Entries a short table lacks are not written, and the null
        // tests before later calls depend on that.
        DWORD size = table->cbSize < sizeof(MONITOR2) ? table->cbSize : sizeof(MONITOR2);
        memcpy(&m->table2000, table, size);
        m->form = MonitorForm::k2000;
        ok = true;
      }
      // Kept even when the monitor gave no table, as it may already have stored the pointer.
      State().inits.push_back(std::move(data));
    } else if (init) {
      LPMONITOREX table = nullptr;
      SehGuard([&] { table = init(path.data()); });
      if (table) {
        // The same limit as for the newer table, here with the size the monitor states beside its
        // table.
        DWORD size = table->dwMonitorSize < sizeof(MONITOR) ? table->dwMonitorSize : sizeof(MONITOR);
        memcpy(&m->tableNT4, &table->Monitor, size);
        m->form = MonitorForm::kNT4;
        ok = true;
      }
    }
  }
  // The library is released only here, where the start failed. ShutdownHosting leaves started ones
  // loaded.
  if (!ok) {
    FreeLibrary(m->module);
    return nullptr;
  }
  return m;
}

// The ports one monitor offers, at level 2 (or 1 when it serves only that).
std::vector<PortDescription> MonitorPorts(LoadedMonitor* m) {
  std::vector<PortDescription> out;
  // Level 1 is tried only if level 2 fails, since the break at the end leaves after the first
  // level that works. The count stops at 0, so the unsigned level does not wrap.
  for (DWORD level = 2; level >= 1; --level) {
    DWORD needed = 0, count = 0;
    BOOL ok = FALSE;
    std::vector<BYTE> buf;
    // The list may grow between the size query and the fetch: ask again.
    for (int round = 0; round < 5; ++round) {
      // The first round offers a single byte and learns the size. Later rounds add 1024 bytes of
      // slack for a list that grows: a need of 300 gives a buffer of 1324.
      buf.assign(needed ? needed + 1024 : 1, 0);
      SehGuard([&] {
        switch (m->form) {
          case MonitorForm::k9x:
            ok = m->table9x.pfnEnumPorts &&
                 m->table9x.pfnEnumPorts(nullptr, level, buf.data(), buf.size(), &needed, &count);
            break;
          case MonitorForm::kNT4:
            ok = m->tableNT4.pfnEnumPorts &&
                 m->tableNT4.pfnEnumPorts(nullptr, level, buf.data(), buf.size(), &needed, &count);
            break;
          case MonitorForm::k2000:
            ok = m->table2000.pfnEnumPorts &&
                 m->table2000.pfnEnumPorts(m->handle, nullptr, level, buf.data(), buf.size(), &needed, &count);
            break;
        }
      });
      // A failure that does not ask for more room than was given has another cause, so repeating
      // the call would not help.
      if (ok || needed <= buf.size()) break;
    }
    if (!ok) continue;
    // The entries' strings lie in buf, so they are copied into the description before buf goes
    // away.
    for (DWORD i = 0; i < count; ++i) {
      PortDescription d;
      if (m->form == MonitorForm::k9x) {
        if (level == 2) {
          auto* info = reinterpret_cast<PORT_INFO_2A*>(buf.data()) + i;
          d = {Widen(info->pPortName), Widen(info->pMonitorName), Widen(info->pDescription), info->fPortType};
        } else {
          d.port = Widen(reinterpret_cast<PORT_INFO_1A*>(buf.data())[i].pName);
        }
      } else if (level == 2) {
        auto* info = reinterpret_cast<PORT_INFO_2W*>(buf.data()) + i;
        d = {info->pPortName ? info->pPortName : L"", info->pMonitorName ? info->pMonitorName : L"",
             info->pDescription ? info->pDescription : L"", info->fPortType};
      } else {
        auto* name = reinterpret_cast<PORT_INFO_1W*>(buf.data())[i].pName;
        d.port = name ? name : L"";
      }
      // Level 1 entries carry no monitor name, and level 2 entries may leave it empty.
      if (d.monitor.empty()) d.monitor = m->name;
      out.push_back(d);
    }
    break;
  }
  return out;
}

// Loads a monitor on first use. A failed load is stored as null and not tried again until
// ShutdownHosting empties the map. The upper-case key makes "LocalMon" and "LOCALMON" one entry.
LoadedMonitor* FindMonitorLocked(const std::wstring& name) {
  if (name.empty()) return nullptr;
  auto& monitors = State().monitors;
  std::wstring upper = Upper(name);
  auto it = monitors.find(upper);
  if (it == monitors.end()) it = monitors.emplace(upper, LoadMonitor(name)).first;
  return it->second.get();
}

std::vector<std::wstring> MonitorNames() {
  Key key;
  key.Open(HKEY_LOCAL_MACHINE, kMonitorsKey);
  return key.SubkeyNames();
}

// The monitor whose EnumPorts lists the port.
LoadedMonitor* PortMonitorLocked(const std::wstring& port) {
  // Loads monitors one after another until one lists the port, so the first match in key order
  // wins and the later monitors are not loaded by this search.
  for (const auto& name : MonitorNames()) {
    LoadedMonitor* m = FindMonitorLocked(name);
    if (!m) continue;
    for (const auto& d : MonitorPorts(m))
      if (SameText(d.port, port)) return m;
  }
  return nullptr;
}

}  // namespace

// A monitor counts as a language monitor when it offers OpenPortEx, the call that opens a port on
// top of another monitor. Only the table that belongs to form is looked at.
bool LoadedMonitor::IsLanguageMonitor() const {
  switch (form) {
    case MonitorForm::k9x: return table9x.pfnOpenPortEx != nullptr;
    case MonitorForm::kNT4: return tableNT4.pfnOpenPortEx != nullptr;
    case MonitorForm::k2000: return table2000.pfnOpenPortEx != nullptr;
  }
  return false;
}

bool LoadedMonitor::HasGetPrinterDataFromPort() const {
  switch (form) {
    case MonitorForm::k9x: return table9x.pfnGetPrinterDataFromPort != nullptr;
    case MonitorForm::kNT4: return tableNT4.pfnGetPrinterDataFromPort != nullptr;
    case MonitorForm::k2000: return table2000.pfnGetPrinterDataFromPort != nullptr;
  }
  return false;
}

// The monitor stays owned by State(), and the pointer is good until ShutdownHosting. Null means
// the name is empty or the monitor did not load.
LoadedMonitor* FindMonitor(const std::wstring& name) {
  Locked lock;
  return FindMonitorLocked(name);
}

// Asks the monitors anew on each call, so ports added since the last call appear. Monitors that do
// not load are left out.
std::vector<PortDescription> AllPorts() {
  Locked lock;
  std::vector<PortDescription> all;
  for (const auto& name : MonitorNames()) {
    LoadedMonitor* m = FindMonitorLocked(name);
    if (!m) continue;
    for (auto& d : MonitorPorts(m)) all.push_back(d);
  }
  return all;
}

// Gives the open port of a printer, opening it on first use. Ports are kept by port name, so
// printers on the same port share one handle. State() owns the result; on failure it is null and
// the last error is set.
HostedPort* PortForPrinter(const std::wstring& printer) {
  PrinterRecord record;
  if (!ReadPrinter(printer, &record)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  Locked lock;
  auto& ports = State().ports;
  std::wstring key = Upper(record.port);
  auto it = ports.find(key);
  if (it != ports.end()) return it->second.get();

  auto port = std::make_unique<HostedPort>();
  port->port = record.port;
  port->portMonitor = PortMonitorLocked(record.port);
  if (!port->portMonitor) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  std::wstring languageMonitor = DriverLanguageMonitor(record.driver);
  if (!languageMonitor.empty()) {
    // A language monitor that is named but unusable fails the call; the port is not opened without
    // it.
    port->languageMonitor = FindMonitorLocked(languageMonitor);
    if (!port->languageMonitor || !port->languageMonitor->IsLanguageMonitor()) {
      SetLastError(ERROR_UNKNOWN_PRINT_MONITOR);
      return nullptr;
    }
  }
  LoadedMonitor* lm = port->languageMonitor;
  LoadedMonitor* pm = port->portMonitor;
  BOOL ok = FALSE;
  // Cleared so that, after a failed open, the code below can tell whether the monitor set an error
  // of its own.
  SetLastError(ERROR_SUCCESS);
  if (lm) {
    // The language monitor is handed the port monitor's table in its own form's layout, so both
    // must be of the same form.
    if (lm->form != pm->form) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    switch (lm->form) {
      case MonitorForm::k9x: {
        // These narrow copies last only for the call, while the wide forms pass strings held by
        // the HostedPort or the record.
        std::string portA = Narrow(record.port.c_str()), printerA = Narrow(printer.c_str());
        ok = lm->table9x.pfnOpenPortEx(portA.data(), printerA.data(), &port->handle, &pm->table9x);
        break;
      }
      case MonitorForm::kNT4:
        ok = lm->tableNT4.pfnOpenPortEx(port->port.data(), record.name.data(), &port->handle, &pm->tableNT4);
        break;
      case MonitorForm::k2000:
        // OpenPortEx needs no null test here, because IsLanguageMonitor has already found it. This
        // form also takes both monitors' own handles.
        ok = lm->table2000.pfnOpenPortEx(lm->handle, pm->handle, port->port.data(), record.name.data(),
                                         &port->handle, &pm->table2000);
        break;
    }
  } else {
    switch (pm->form) {
      case MonitorForm::k9x: {
        std::string portA = Narrow(record.port.c_str());
        // A missing entry leaves ok FALSE and the last error clear, which ends as
        // ERROR_UNKNOWN_PORT below.
        ok = pm->table9x.pfnOpenPort && pm->table9x.pfnOpenPort(portA.data(), &port->handle);
        break;
      }
      case MonitorForm::kNT4:
        ok = pm->tableNT4.pfnOpenPort && pm->tableNT4.pfnOpenPort(port->port.data(), &port->handle);
        break;
      case MonitorForm::k2000:
        ok = pm->table2000.pfnOpenPort && pm->table2000.pfnOpenPort(pm->handle, port->port.data(), &port->handle);
        break;
    }
  }
  if (!ok) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  // Taken before the move empties port. The object itself stays where it is. Only opened ports are
  // stored, so a failed open is tried afresh on the next call.
  HostedPort* result = port.get();
  ports.emplace(key, std::move(port));
  return result;
}

namespace {

// Expects a port already taken out of the map, so that no later PortForPrinter can hand it out
// while it closes.
void ClosePortNow(HostedPort* port) {
  LoadedMonitor* m = port->through();
  switch (m->form) {
    case MonitorForm::k9x:
      if (m->table9x.pfnClosePort) m->table9x.pfnClosePort(port->handle);
      break;
    case MonitorForm::kNT4:
      if (m->tableNT4.pfnClosePort) m->tableNT4.pfnClosePort(port->handle);
      break;
    case MonitorForm::k2000:
      if (m->table2000.pfnClosePort) m->table2000.pfnClosePort(port->handle);
      break;
  }
}

}  // namespace

void ClosePortIfOpen(const std::wstring& name) {
  // Takes ownership under the lock and closes after the lock is released, so a slow close does not
  // hold up other callers. The HostedPort is destroyed on return, and pointers to it end with it.
  std::unique_ptr<HostedPort> port;
  {
    Locked lock;
    auto it = State().ports.find(Upper(name));
    if (it == State().ports.end()) return;
    port = std::move(it->second);
    State().ports.erase(it);
  }
  ClosePortNow(port.get());
}

void ShutdownHosting() {
  std::map<std::wstring, std::unique_ptr<HostedPort>> ports;
  std::map<std::wstring, std::unique_ptr<LoadedMonitor>> monitors;
  {
    // Swapping leaves both maps empty, so a later call loads and opens from the start.
    Locked lock;
    ports.swap(State().ports);
    monitors.swap(State().monitors);
  }
  // Ports go first, because closing them calls into the monitors that are shut down next.
  for (auto& [name, port] : ports) ClosePortNow(port.get());
  for (auto& [name, m] : monitors) {
    if (!m) continue;
    // pfnShutdown may be read only if the table the monitor supplied reaches past its offset; a
    // cbSize equal to that offset means the table ends just before it.
    if (m->form == MonitorForm::k2000 && m->table2000.cbSize > offsetof(MONITOR2, pfnShutdown) &&
        m->table2000.pfnShutdown)
      m->table2000.pfnShutdown(m->handle);
    // The module stays loaded: a monitor's own threads (a delayed close of
    // a port) may still be running in it.
  }
}

// Always builds a DOC_INFO_2. Its first three fields are those of DOC_INFO_1, so a monitor called
// with level 1 also finds what it expects.
BOOL PortStartDoc(HostedPort* port, const std::wstring& printer, DWORD jobId, DWORD level, const std::wstring& document,
                  const std::wstring& outputFile, const std::wstring& datatype, DWORD mode) {
  LoadedMonitor* m = port->through();
  if (m->form == MonitorForm::k9x) {
    if (!m->table9x.pfnStartDocPort) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
    std::string printerA = Narrow(printer.c_str()), docA = Narrow(document.c_str()),
                fileA = Narrow(outputFile.c_str()), typeA = Narrow(datatype.c_str());
    // Empty strings are passed as null, so the monitor sees "not given" instead of an empty name.
    DOC_INFO_2A info = {docA.empty() ? nullptr : docA.data(), fileA.empty() ? nullptr : fileA.data(),
                        typeA.empty() ? nullptr : typeA.data(), mode, jobId};
    return m->table9x.pfnStartDocPort(port->handle, printerA.data(), jobId, level, reinterpret_cast<BYTE*>(&info));
  }
  // Copies, because the monitor takes writable pointers. They live until the call returns.
  std::wstring p = printer, d = document, f = outputFile, t = datatype;
  DOC_INFO_2W info = {d.empty() ? nullptr : d.data(), f.empty() ? nullptr : f.data(), t.empty() ? nullptr : t.data(),
                      mode, jobId};
  auto fn = m->form == MonitorForm::kNT4 ? m->tableNT4.pfnStartDocPort : m->table2000.pfnStartDocPort;
  if (!fn) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  return fn(port->handle, p.data(), jobId, level, reinterpret_cast<BYTE*>(&info));
}

// Passes on one call and its result. The monitor may take fewer bytes than size, so the caller has
// to look at written and send the rest.
BOOL PortWrite(HostedPort* port, const BYTE* data, DWORD size, DWORD* written) {
  LoadedMonitor* m = port->through();
  auto fn = m->form == MonitorForm::k9x    ? m->table9x.pfnWritePort
            : m->form == MonitorForm::kNT4 ? m->tableNT4.pfnWritePort
                                           : m->table2000.pfnWritePort;
  if (!fn) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  return fn(port->handle, const_cast<BYTE*>(data), size, written);
}

// The monitor decides how long a read waits and how much it brings; read holds the count.
BOOL PortRead(HostedPort* port, BYTE* data, DWORD size, DWORD* read) {
  LoadedMonitor* m = port->through();
  auto fn = m->form == MonitorForm::k9x    ? m->table9x.pfnReadPort
            : m->form == MonitorForm::kNT4 ? m->tableNT4.pfnReadPort
                                           : m->table2000.pfnReadPort;
  if (!fn) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  return fn(port->handle, data, size, read);
}

BOOL PortEndDoc(HostedPort* port) {
  LoadedMonitor* m = port->through();
  auto fn = m->form == MonitorForm::k9x    ? m->table9x.pfnEndDocPort
            : m->form == MonitorForm::kNT4 ? m->tableNT4.pfnEndDocPort
                                           : m->table2000.pfnEndDocPort;
  if (!fn) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  return fn(port->handle);
}

// The test at the start covers all three forms, so the entries are called below without another
// null check.
BOOL PortGetPrinterData(HostedPort* port, const std::wstring& valueName, BYTE* out, DWORD outSize, DWORD* returned) {
  LoadedMonitor* m = port->through();
  if (!m->HasGetPrinterDataFromPort()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (m->form == MonitorForm::k9x) {
    std::string nameA = Narrow(valueName.c_str());
    // Control id 0 means the value is asked for by name. The cast of out only fits the signature:
    // the monitor's bytes reach the caller unconverted.
    return m->table9x.pfnGetPrinterDataFromPort(port->handle, 0, nameA.data(), nullptr, 0,
                                                reinterpret_cast<LPSTR>(out), outSize, returned);
  }
  std::wstring name = valueName;
  auto fn = m->form == MonitorForm::kNT4 ? m->tableNT4.pfnGetPrinterDataFromPort
                                         : m->table2000.pfnGetPrinterDataFromPort;
  return fn(port->handle, 0, name.data(), nullptr, 0, reinterpret_cast<LPWSTR>(out), outSize, returned);
}

}  // namespace spooler
