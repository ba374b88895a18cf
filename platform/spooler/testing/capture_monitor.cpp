// The capture monitor of the spooler stand-in's tests (k940testmon.dll), in
// the Windows 2000 form, and in the Windows 9x form as a port monitor only
// (for test programs that run as Windows 98). As a port monitor its ports (listed under
// HKLM "SOFTWARE\Corvane K940 Tests\Capture Ports", value = file) write each
// job's data to the port's file. As a language monitor it passes the data
// through to the port monitor it is given and writes one line per call to
// "<file>.log" (the port monitor logs its ClosePort as "PortClosed"); it
// answers the printer-data query "Test Query".
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kPortsKey[] = L"SOFTWARE\\Corvane K940 Tests\\Capture Ports";

// Reads the registry anew on each call. A null name, a missing key or value, a value over 260
// characters or one that is not REG_SZ gives an empty string, on which both open functions fail.
std::wstring PortFile(const wchar_t* port) {
  // One element more than the size given to the query: a registry string may lack its terminating
  // null, and the zero in the last element then ends the text.
  wchar_t file[MAX_PATH + 1] = L"";
  DWORD size = MAX_PATH * sizeof(wchar_t), type = 0;
  HKEY key;
  if (!port || RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  LONG rc = RegQueryValueExW(key, port, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  return file;
}

// Opens, appends and closes for each line, so a language port and the port below it can write to
// one log in turn. If the log cannot be opened, the line is dropped and the logged call goes on.
void Log(const std::wstring& file, const std::string& line) {
  HANDLE f = CreateFileW((file + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\n";
  DWORD n;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

// A null pointer gives an empty string, and each UTF-16 unit from 128 up becomes one '?', so the
// log stays plain ASCII.
std::string Narrow(const wchar_t* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s < 128 ? *s : '?');
  return out;
}

struct CapturePort {
  // Set only by CapOpenPortEx. The calls shared by both roles branch on it: forward to inner, or
  // work on the file themselves.
  bool language = false;
  std::wstring name, file, printer;
  // Valid only between a successful CapStartDocPort and CapEndDocPort; CapClosePort relies on the
  // invalid value to know that nothing is open.
  HANDLE out = INVALID_HANDLE_VALUE;  // port monitor: the open job file
  HANDLE inner = nullptr;             // language monitor: the port monitor's handle
  MONITOR2 portMonitor{};             // language monitor: the port monitor's table
};

std::vector<std::wstring> PortNames() {
  HKEY key;
  std::vector<std::wstring> names;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    wchar_t name[256];
    // The number of names found so far is also the index of the next value. len must go back to
    // 256 before each call, because the call replaces it with the length of the name it returned.
    for (DWORD len = 256; RegEnumValueW(key, static_cast<DWORD>(names.size()), name, &len, nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
         len = 256)
      names.emplace_back(name, len);
    RegCloseKey(key);
  }
  return names;
}

// The port list at level 1 or 2 in the caller's character set.
template <class Ch, class Info1, class Info2>
BOOL FillPorts(DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  *returned = 0;
  if (level != 1 && level != 2) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  const std::vector<std::wstring> names = PortNames();
  DWORD count = static_cast<DWORD>(names.size());
  static const wchar_t kMonitorName[] = L"K940 Capture Monitor", kDescription[] = L"Capture Port";
  DWORD fixed = level == 1 ? sizeof(Info1) : sizeof(Info2);
  // Room for one structure per port plus its strings with their nulls. In wide characters a port
  // "A:" takes 4 + 3 * 2 = 10 bytes at level 1, and 20 + 6 + 34 * 2 = 94 at level 2.
  DWORD total = 0;
  for (DWORD i = 0; i < count; ++i) {
    total += fixed + static_cast<DWORD>(names[i].size() + 1) * sizeof(Ch);
    if (level == 2) total += (lstrlenW(kMonitorName) + lstrlenW(kDescription) + 2) * sizeof(Ch);
  }
  *needed = total;
  // needed is already set here, so a caller can ask for the size with a null buffer and then call
  // again.
  if (!buf || size < total) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  // Structures grow from the front of the buffer while put places strings from its end downwards.
  // The size check above keeps the two from meeting: for "A:" at level 1 in 10 bytes, the
  // structure takes bytes 0 to 3 and the text 4 to 9.
  BYTE* end = buf + size;
  auto put = [&](const wchar_t* s) {
    const DWORD length = lstrlenW(s) + 1;
    end -= length * sizeof(Ch);
    Ch* out = reinterpret_cast<Ch*>(end);
    // In the ANSI form this keeps the low byte alone, so names round-trip through Cap9xOpenPort as
    // long as their characters are below 256.
    for (DWORD i = 0; i < length; ++i) out[i] = static_cast<Ch>(s[i]);
    return out;
  };
  for (DWORD i = 0; i < count; ++i) {
    if (level == 1) {
      reinterpret_cast<Info1*>(buf)[i].pName = put(names[i].c_str());
    } else {
      auto* info = reinterpret_cast<Info2*>(buf) + i;
      info->pPortName = put(names[i].c_str());
      info->pMonitorName = put(kMonitorName);
      info->pDescription = put(kDescription);
      info->fPortType = PORT_TYPE_WRITE;
      info->Reserved = 0;
    }
  }
  *returned = count;
  return TRUE;
}

BOOL WINAPI CapEnumPorts(HANDLE, LPWSTR, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  return FillPorts<wchar_t, PORT_INFO_1W, PORT_INFO_2W>(level, buf, size, needed, returned);
}

// The file path is fixed at open, so a later registry change does not move an open port. The file
// itself is not touched until CapStartDocPort. CapClosePort frees the object.
BOOL WINAPI CapOpenPort(HANDLE, LPWSTR name, PHANDLE handle) {
  std::wstring file = PortFile(name);
  if (file.empty()) return SetLastError(ERROR_UNKNOWN_PORT), FALSE;
  auto* port = new CapturePort;
  port->name = name;
  port->file = file;
  *handle = port;
  return TRUE;
}

BOOL WINAPI CapOpenPortEx(HANDLE, HANDLE monitorPort, LPWSTR name, LPWSTR printer, PHANDLE handle, MONITOR2* portMonitor) {
  std::wstring file = PortFile(name);
  if (!portMonitor || !portMonitor->pfnOpenPort || file.empty()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto* port = new CapturePort;
  port->language = true;
  port->name = name;
  port->file = file;
  port->printer = printer ? printer : L"";
  // Copied by value, so later calls do not depend on the caller's table staying in place.
  port->portMonitor = *portMonitor;
  // Opened before the log line is written: a port that fails to open leaves no OpenPortEx line and
  // no object behind.
  if (!portMonitor->pfnOpenPort(monitorPort, name, &port->inner)) {
    delete port;
    return FALSE;
  }
  Log(file, "OpenPortEx " + Narrow(name) + " " + Narrow(printer));
  *handle = port;
  return TRUE;
}

BOOL WINAPI CapStartDocPort(HANDLE handle, LPWSTR printer, DWORD job, DWORD level, LPBYTE info) {
  auto* port = static_cast<CapturePort*>(handle);
  if (port->language) {
    // Logged before forwarding, here and in the calls below, so the line shows that the call
    // arrived even if the port monitor then fails it.
    Log(port->file, "StartDocPort " + Narrow(printer) + " " + std::to_string(job) + " " + std::to_string(level));
    return port->portMonitor.pfnStartDocPort(port->inner, printer, job, level, info);
  }
  // Appending to an existing file makes successive jobs collect in one capture. Sharing for
  // reading alone lets a test read during a job, but makes a second start on the same file fail
  // while the first is open.
  port->out = CreateFileW(port->file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  return port->out != INVALID_HANDLE_VALUE;
}

BOOL WINAPI CapWritePort(HANDLE handle, LPBYTE data, DWORD size, LPDWORD written) {
  auto* port = static_cast<CapturePort*>(handle);
  if (port->language) {
    Log(port->file, "WritePort " + std::to_string(size));
    return port->portMonitor.pfnWritePort(port->inner, data, size, written);
  }
  return WriteFile(port->out, data, size, written, nullptr);
}

BOOL WINAPI CapReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read) {
  *read = 0;
  return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
}

BOOL WINAPI CapEndDocPort(HANDLE handle) {
  auto* port = static_cast<CapturePort*>(handle);
  if (port->language) {
    Log(port->file, "EndDocPort");
    return port->portMonitor.pfnEndDocPort(port->inner);
  }
  CloseHandle(port->out);
  // Without this reset CapClosePort would close the same handle a second time.
  port->out = INVALID_HANDLE_VALUE;
  return TRUE;
}

BOOL WINAPI CapClosePort(HANDLE handle) {
  auto* port = static_cast<CapturePort*>(handle);
  if (port->language) {
    Log(port->file, "ClosePort");
    // The inner port closes after the log line, so when it belongs to this monitor and has the
    // same file, "PortClosed" follows "ClosePort".
    port->portMonitor.pfnClosePort(port->inner);
  } else {
    // Covers a port closed in the middle of a job, without CapEndDocPort.
    if (port->out != INVALID_HANDLE_VALUE) CloseHandle(port->out);
    Log(port->file, "PortClosed");
  }
  delete port;
  return TRUE;
}

BOOL WINAPI CapGetPrinterDataFromPort(HANDLE handle, DWORD code, LPWSTR value, LPWSTR, DWORD, LPWSTR out, DWORD outSize,
                                   LPDWORD returned) {
  auto* port = static_cast<CapturePort*>(handle);
  *returned = 0;
  if (!port->language || code != 0 || !value || lstrcmpW(value, L"Test Query") != 0)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Log(port->file, "GetPrinterDataFromPort " + Narrow(value));
  // The answer is single-byte text without a terminating null, although the buffer is typed as
  // wide, and sizes count bytes: printer "P1" gives "answer:P1", 9 bytes.
  std::string answer = "answer:" + Narrow(port->printer.c_str());
  if (!out || outSize < answer.size()) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  memcpy(out, answer.data(), answer.size());
  *returned = static_cast<DWORD>(answer.size());
  return TRUE;
}

void WINAPI CapShutdown(HANDLE) {}

// Static, because InitializePrintMonitor2 hands out its address and the spooler calls through it
// afterwards.
MONITOR2 g_table;

// The Windows 9x spooler's monitor table (13 entries, ANSI strings); as a
// port monitor only, so OpenPortEx and the printer-data query stay empty.
struct Monitor9x {
  // The order of the entries is the binary layout the caller uses, so none may be moved. Unlike
  // the MONITOR2 form, this call takes no leading monitor handle.
  BOOL(WINAPI* pfnEnumPorts)(LPSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
  BOOL(WINAPI* pfnOpenPort)(LPSTR, PHANDLE);
  void* pfnOpenPortEx;
  BOOL(WINAPI* pfnStartDocPort)(HANDLE, LPSTR, DWORD, DWORD, LPBYTE);
  BOOL(WINAPI* pfnWritePort)(HANDLE, LPBYTE, DWORD, LPDWORD);
  BOOL(WINAPI* pfnReadPort)(HANDLE, LPBYTE, DWORD, LPDWORD);
  BOOL(WINAPI* pfnEndDocPort)(HANDLE);
  BOOL(WINAPI* pfnClosePort)(HANDLE);
  void* pfnAddPort;
  void* pfnConfigurePort;
  void* pfnDeletePort;
  void* pfnGetPrinterDataFromPort;
  void* pfnSetPortTimeOuts;
};
// 13 pointers of 4 bytes: the build stops if an entry is added or lost, or if the target is not
// 32-bit.
static_assert(sizeof(Monitor9x) == 52);

BOOL WINAPI Cap9xEnumPorts(LPSTR, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  return FillPorts<char, PORT_INFO_1A, PORT_INFO_2A>(level, buf, size, needed, returned);
}

BOOL WINAPI Cap9xOpenPort(LPSTR name, PHANDLE handle) {
  std::wstring wide;
  // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (const char* p = name; p && *p; ++p) wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return CapOpenPort(nullptr, wide.data(), handle);
}

// The ANSI printer name is dropped. CapStartDocPort uses the name for language ports, and a port
// opened through this table is never one.
BOOL WINAPI Cap9xStartDocPort(HANDLE handle, LPSTR, DWORD job, DWORD level, LPBYTE info) {
  return CapStartDocPort(handle, nullptr, job, level, info);
}

}  // namespace

extern "C" LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT, PHANDLE monitor) {
  g_table = {};
  g_table.cbSize = MONITOR2_SIZE_WIN2K;
  g_table.pfnEnumPorts = CapEnumPorts;
  g_table.pfnOpenPort = CapOpenPort;
  g_table.pfnOpenPortEx = CapOpenPortEx;
  g_table.pfnStartDocPort = CapStartDocPort;
  g_table.pfnWritePort = CapWritePort;
  g_table.pfnReadPort = CapReadPort;
  g_table.pfnEndDocPort = CapEndDocPort;
  g_table.pfnClosePort = CapClosePort;
  g_table.pfnGetPrinterDataFromPort = CapGetPrinterDataFromPort;
  g_table.pfnShutdown = CapShutdown;
  *monitor = reinterpret_cast<HANDLE>(&g_table);
  return &g_table;
}

extern "C" BOOL WINAPI Cap9xInitializeMonitorEx(LPSTR, void* tableBytes) {
  auto* table = static_cast<Monitor9x*>(tableBytes);
  if (!table) return FALSE;
  *table = {};
  table->pfnEnumPorts = Cap9xEnumPorts;
  table->pfnOpenPort = Cap9xOpenPort;
  table->pfnStartDocPort = Cap9xStartDocPort;
  // These four calls carry no strings and have the same signature in both forms, so the wide
  // versions serve directly.
  table->pfnWritePort = CapWritePort;
  table->pfnReadPort = CapReadPort;
  table->pfnEndDocPort = CapEndDocPort;
  table->pfnClosePort = CapClosePort;
  return TRUE;
}
