/*
 * Reads a driver's registry key into a DriverRecord whose file names are ready to open. ReadDriver
 * takes the folder from DriverFolder, which creates it when missing, and sends each file name
 * through Resolve. Nothing is cached: the environment value and the key are read again on every
 * call.
 */
#include "platform/spooler/driver_records.h"

#include "platform/spooler/store.h"

namespace spooler {

namespace {

constexpr wchar_t kDriverDirValue[] = L"K940_PRINTER_DRIVER_DIR";

std::wstring DriverRoot() {
  wchar_t value[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(kDriverDirValue, value, MAX_PATH);
  // Zero means the value is unset or empty, and MAX_PATH or more means it did not fit. Both fall
  // back to the system folder.
  if (n > 0 && n < MAX_PATH) {
    // Trailing slashes are cut down to three characters at the least, so "D:\drv\" becomes
    // "D:\drv" while "D:\" keeps its slash.
    std::wstring root(value, n);
    while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
    CreateDirectoryW(root.c_str(), nullptr);
    return root;
  }
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring root = std::wstring(system) + L"\\spool";
  // CreateDirectoryW makes one level at a time, so the parent has to come first. A folder that
  // exists already makes the call fail, which does no harm.
  CreateDirectoryW(root.c_str(), nullptr);
  root += L"\\drivers";
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

// One separator or colon is enough, so a relative "sub\x.dll" also counts as full and is left
// unresolved.
bool IsFullPath(const std::wstring& file) {
  return file.find(L'\\') != std::wstring::npos || file.find(L'/') != std::wstring::npos ||
         file.find(L':') != std::wstring::npos;
}

std::wstring Resolve(const std::wstring& folder, const std::wstring& file) {
  // An empty name stays empty, so callers can still tell that the driver names no such file.
  if (file.empty() || IsFullPath(file)) return file;
  return folder + L"\\3\\" + file;
}

std::vector<std::wstring> MultiString(const Key& key, const wchar_t* name) {
  std::vector<std::wstring> out;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
    return out;
  // The two spare characters stay zero and end the list even if the stored value lacks its closing
  // NULs: 12 bytes give 6 + 2 characters.
  std::wstring text(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) !=
      ERROR_SUCCESS)
    return out;
  // An empty name ends the walk: "a\0b\0\0" gives "a" at 0 and "b" at 2, then stops at 4.
  for (size_t at = 0; at < text.size() && text[at];) {
    size_t end = text.find(L'\0', at);
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

std::wstring DriverFolder(const wchar_t* leaf) {
  std::wstring folder = DriverRoot() + L"\\" + leaf;
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

bool ReadDriver(const std::wstring& driver, DriverRecord* r) {
  Key key;
  // Without the check for an empty name the path would lead to the parent key instead of a driver.
  if (driver.empty() || key.Open(HKEY_LOCAL_MACHINE, std::wstring(kDriversKey) + L"\\" + driver) != ERROR_SUCCESS)
    return false;
  std::wstring folder = DriverFolder(L"w32x86");
  r->name = driver;
  r->driverPath = Resolve(folder, key.String(L"Driver"));
  r->configFile = Resolve(folder, key.String(L"Configuration File"));
  r->dataFile = Resolve(folder, key.String(L"Data File"));
  r->helpFile = Resolve(folder, key.String(L"Help File"));
  r->monitor = key.String(L"Monitor");
  r->datatype = key.String(L"Datatype");
  r->dependentFiles.clear();
  for (const auto& file : MultiString(key, L"Dependent Files")) r->dependentFiles.push_back(Resolve(folder, file));
  return true;
}

}  // namespace spooler
