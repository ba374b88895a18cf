// UninstRunner: starts the suite's uninstaller, the command of its uninstall
// entry. Exit code 7 when it was started, 6 when there is no entry, a value
// is missing or the program does not start.
#include <windows.h>

#include <string>

namespace {

constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";
constexpr int kValueBytes = 260;
constexpr int kStarted = 7;
constexpr int kNotStarted = 6;

std::string ReadValue(HKEY key, const char* name) {
  char value[kValueBytes + 1] = {};
  DWORD bytes = kValueBytes;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS) return {};
  return value;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return kNotStarted;
  std::string displayName = ReadValue(key, "DisplayName");
  std::string command = ReadValue(key, "UninstallString");
  RegCloseKey(key);
  if (displayName.empty() || command.empty()) return kNotStarted;
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return kNotStarted;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return kStarted;
}
