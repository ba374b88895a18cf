/*
 * Reads two text values from one fixed HKLM key and runs the second as a command line.
 * StartUninstaller fills its entry through ReadUninstallEntry and goes on only when both texts are
 * non-empty, so a missing value stops it just as an unreadable key does.
 */
#include "setup/common/uninstall_entry.h"

namespace setup {

namespace {

constexpr DWORD kValueBytes = 260;

std::string ReadValue(HKEY key, const char* name) {
  // The extra byte stays zero and ends a value stored without its terminator.
  char value[kValueBytes + 1] = {};
  DWORD bytes = kValueBytes;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS) return {};
  return value;
}

}  // namespace

bool ReadUninstallEntry(UninstallEntry* entry) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  entry->displayName = ReadValue(key, "DisplayName");
  entry->uninstallString = ReadValue(key, "UninstallString");
  RegCloseKey(key);
  return true;
}

bool StartUninstaller() {
  UninstallEntry entry;
  if (!ReadUninstallEntry(&entry) || entry.displayName.empty() || entry.uninstallString.empty()) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, entry.uninstallString.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace setup
