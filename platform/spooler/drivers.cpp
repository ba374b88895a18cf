// Printer drivers and monitors added and removed as an installer does it: a
// driver with every DRIVER_INFO_3 field under its environment's Drivers key
// (Version-<n>), monitors under Monitors. Print processors: print_processors.cpp.
#include <windows.h>
#include <winspool.h>

#include "platform/spooler/store.h"

using namespace spooler;

namespace {

constexpr wchar_t kEnvironmentsKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments";
constexpr wchar_t kDefaultEnvironment[] = L"Windows NT x86";
// DeleteDriver goes through the versions 0 to this one, so a driver stored under a higher version
// would not be found.
constexpr DWORD kHighestVersion = 3;

// Lets a caller set the last error and return FALSE in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::wstring Environment(const std::wstring& given) { return given.empty() ? kDefaultEnvironment : given; }

std::wstring EnvironmentKey(const std::wstring& environment) {
  return std::wstring(kEnvironmentsKey) + L"\\" + Environment(environment);
}

// Version 3 of "X" in the default environment is kept under "Environments\Windows NT
// x86\Drivers\Version-3\X".
std::wstring DriverKey(const std::wstring& environment, DWORD version, const std::wstring& name) {
  return EnvironmentKey(environment) + L"\\Drivers\\Version-" + std::to_wstring(version) + L"\\" + name;
}

// Only an empty server name counts as local; even this machine's own name is refused.
bool Local(const std::wstring& server) { return server.empty(); }

// The environment's driver folder, as GetPrinterDriverDirectory gives it.
std::wstring EnvironmentDriverFolder(const std::wstring& environment) {
  wchar_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  std::wstring env = Environment(environment);
  // The size is given in bytes, not characters, which is why sizeof is right for the wide buffer.
  if (!GetPrinterDriverDirectoryW(nullptr, const_cast<wchar_t*>(env.c_str()), 1, reinterpret_cast<BYTE*>(folder),
                                  sizeof folder, &needed)) {
    return {};
  }
  return folder;
}

// Cuts after the last slash of either kind: "C:\a/b.dll" gives "b.dll", and a bare name comes back
// whole.
std::wstring FileName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Each name is kept with its NUL but the list's closing NUL is left off: "a\0b\0\0" comes back as
// the four characters "a\0b\0". A null list gives an empty string. AddDriver puts the closing NUL
// back.
std::wstring MultiString(const wchar_t* list) {
  std::wstring all;
  for (const wchar_t* p = list; p && *p; p += wcslen(p) + 1) all.append(p).push_back(L'\0');
  return all;
}

// The fields of DRIVER_INFO_3 as wide strings, whichever character set the caller used. Null
// pointers have become empty strings, and dependent holds NUL-ended names without the list's
// closing NUL.
struct DriverInfo {
  DWORD version = 0;
  std::wstring name, environment, driver, data, config, help, dependent, monitor, datatype;
};

// Registers a driver whose main file is already in the environment's driver folder. The files are
// not copied here, and only the main one is checked for.
BOOL AddDriver(const std::wstring& server, DWORD level, const DriverInfo& d) {
  if (!Local(server)) return Fail(ERROR_NOT_SUPPORTED);
  if (level != 3) return Fail(ERROR_INVALID_LEVEL);
  if (d.name.empty() || d.driver.empty()) return Fail(ERROR_INVALID_PARAMETER);
  std::wstring folder = EnvironmentDriverFolder(d.environment);
  if (GetFileAttributesW((folder + L"\\" + FileName(d.driver)).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  Key key;
  LONG rc = key.Create(HKEY_LOCAL_MACHINE, DriverKey(d.environment, d.version, d.name));
  if (rc != ERROR_SUCCESS) return Fail(rc);
  // Folders are dropped and bare names stored, which is the form ReadDriver resolves against the
  // driver folder when it reads a key.
  key.SetString(L"Driver", FileName(d.driver));
  key.SetString(L"Data File", FileName(d.data));
  key.SetString(L"Configuration File", FileName(d.config));
  key.SetString(L"Help File", FileName(d.help));
  key.SetString(L"Monitor", d.monitor);
  key.SetString(L"Datatype", d.datatype);
  key.SetDword(L"Version", d.version);
  // With two names, "a\0b\0" becomes "a\0b\0\0". With no names the value is a single NUL.
  std::wstring list = d.dependent + L'\0';  // ended by an empty name
  RegSetValueExW(key.get(), L"Dependent Files", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                 static_cast<DWORD>(list.size() * sizeof(wchar_t)));
  return TRUE;
}

// Works in three passes: look for the driver under every version, refuse if a printer uses it,
// then delete. Nothing is removed until both checks have passed.
BOOL DeleteDriver(const std::wstring& server, const std::wstring& environment, const std::wstring& name) {
  if (!Local(server)) return Fail(ERROR_NOT_SUPPORTED);
  bool found = false;
  for (DWORD version = 0; version <= kHighestVersion; ++version) {
    Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, DriverKey(environment, version, name)) == ERROR_SUCCESS) found = true;
  }
  if (!found) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  // Printers are looked at only when the driver is removed from the default environment. In
  // another environment the removal goes ahead even if a printer names a driver of the same name.
  if (SameText(Environment(environment), kDefaultEnvironment)) {
    for (const auto& printer : PrinterNames()) {
      PrinterRecord record;
      // A printer whose record cannot be read does not block the removal.
      if (ReadPrinter(printer, &record) && SameText(record.driver, name)) return Fail(ERROR_PRINTER_DRIVER_IN_USE);
    }
  }
  // The driver may be stored under just some of the four versions, so a delete that finds no key
  // is not treated as a failure.
  for (DWORD version = 0; version <= kHighestVersion; ++version) {
    DeleteKeyTree(HKEY_LOCAL_MACHINE, DriverKey(environment, version, name));
  }
  return TRUE;
}

BOOL DeleteMonitorCommon(const std::wstring& server, const std::wstring& name) {
  if (!Local(server)) return Fail(ERROR_NOT_SUPPORTED);
  // The empty name is stopped first, because its path would lead to the Monitors key itself and so
  // to every monitor.
  if (name.empty() || DeleteKeyTree(HKEY_LOCAL_MACHINE, std::wstring(kMonitorsKey) + L"\\" + name) != ERROR_SUCCESS) {
    return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
  }
  return TRUE;
}

// The two overloads of W, like those of MultiString, let FromInfo3 serve the ANSI and the wide
// structure with one body.
std::wstring W(const char* text) { return Widen(text); }
std::wstring W(const wchar_t* text) { return text ? text : L""; }

std::wstring MultiString(const char* list) {
  std::wstring all;
  // The step is counted in the caller's bytes, before widening, since a name's length may change
  // when it is converted.
  for (const char* p = list; p && *p; p += strlen(p) + 1) all.append(Widen(p)).push_back(L'\0');
  return all;
}

template <class Info>
DriverInfo FromInfo3(const Info* i) {
  DriverInfo d;
  d.version = i->cVersion;
  d.name = W(i->pName);
  d.environment = W(i->pEnvironment);
  d.driver = W(i->pDriverPath);
  d.data = W(i->pDataFile);
  d.config = W(i->pConfigFile);
  d.help = W(i->pHelpFile);
  d.dependent = MultiString(i->pDependentFiles);
  d.monitor = W(i->pMonitorName);
  d.datatype = W(i->pDefaultDataType);
  return d;
}

}  // namespace

extern "C" {

BOOL WINAPI AddPrinterDriverW(LPWSTR server, DWORD level, LPBYTE info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  return AddDriver(W(server), level, FromInfo3(reinterpret_cast<DRIVER_INFO_3W*>(info)));
}
BOOL WINAPI AddPrinterDriverA(LPSTR server, DWORD level, LPBYTE info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  return AddDriver(W(server), level, FromInfo3(reinterpret_cast<DRIVER_INFO_3A*>(info)));
}
// A null environment arrives as an empty string and so means the default environment.
BOOL WINAPI DeletePrinterDriverW(LPWSTR server, LPWSTR environment, LPWSTR name) {
  return DeleteDriver(W(server), W(environment), W(name));
}
BOOL WINAPI DeletePrinterDriverA(LPSTR server, LPSTR environment, LPSTR name) {
  return DeleteDriver(W(server), W(environment), W(name));
}
// The environment argument is ignored: monitors are kept under one key for all environments.
BOOL WINAPI DeleteMonitorW(LPWSTR server, LPWSTR, LPWSTR name) { return DeleteMonitorCommon(W(server), W(name)); }
BOOL WINAPI DeleteMonitorA(LPSTR server, LPSTR, LPSTR name) { return DeleteMonitorCommon(W(server), W(name)); }

}  // extern "C"
