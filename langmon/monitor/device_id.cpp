// The device's IEEE 1284 identification, the port class and the monitor's
// time-out settings.
#include <cstring>

#include "langmon/monitor/language_monitor.h"

namespace {

constexpr DWORD kQueryDeviceId = 0x16000C;  // IOCTL_PAR_QUERY_DEVICE_ID
constexpr DWORD kQueryDeviceId9x = 17;
constexpr DWORD kDeviceIdBuffer = 1024;
constexpr DWORD kDeviceIdAsked = 512;

// key occurs in text, a ':' follows it before the end, at least one
// character follows the ':', and the characters there begin with value
// (compared without case over the value's length).
bool KeyMatches(const char* text, const char* key, const char* value) {
  const char* at = strstr(text, key);
  if (!at) return false;
  const char* colon = strchr(at + strlen(key), ':');
  if (!colon || colon[1] == '\0') return false;
  const char* rest = colon + 1;
  size_t n = strlen(value);
  return strlen(rest) >= n && _strnicmp(rest, value, n) == 0;
}

DWORD ReadTimeout(HKEY key, const char* name, DWORD fallback) {
  DWORD value = 0, size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof value)
    return fallback;
  return value;
}

}  // namespace

bool IsPacedPort(const MonitorPort* port) { return _wcsnicmp(port->portName, L"LPT", 3) != 0; }

BOOL CheckDeviceId(MonitorPort* port, const char* text) {
  bool maker = KeyMatches(text, "MFG", "Corvane") || KeyMatches(text, "MANUF", "Corvane");
  bool model = KeyMatches(text, "MDL", "K940") || KeyMatches(text, "MODEL", "K940");
  BOOL result = maker && model;
  if (KeyMatches(text, "CMD", "HKTNPA001")) {
    SetPortFlags(port, kPortPacketDevice);
    result = TRUE;
  } else {
    ClearPortFlags(port, kPortPacketDevice);
    if (KeyMatches(text, "CMD", "CNPAP")) result = TRUE;
  }
  SetPortFlags(port, kPortIdRead);
  return result;
}

BOOL ReadDeviceId(MonitorPort* port) {
  SetLastError(ERROR_SUCCESS);
  auto query = port->portMonitor.pfnGetPrinterDataFromPort;
  if (!query) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DWORD code = (Monitor().ntMode || IsPacedPort(port)) ? kQueryDeviceId : kQueryDeviceId9x;
  // The buffer is twice what the port monitor is told, so the text always
  // ends inside it.
  char id[kDeviceIdBuffer + 1] = {};
  DWORD returned = 0;
  if (query(port->portHandle, code, nullptr, nullptr, 0, reinterpret_cast<LPWSTR>(id), kDeviceIdAsked, &returned) &&
      returned != 0) {
    return CheckDeviceId(port, id);
  }
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_IO_DEVICE);
  return FALSE;
}

void ReadMonitorTimeouts() {
  MonitorState& m = Monitor();
  if (!m.registryPath) return;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, m.registryPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  m.errorTimeout = ReadTimeout(key, "ErrorTimeout", 1800000);
  m.abortTimeout = ReadTimeout(key, "AbortTimeout", 60000);
  m.idleTimeout = ReadTimeout(key, "IdleTimeout", 300000);
  RegCloseKey(key);
}
