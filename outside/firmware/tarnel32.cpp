// Stand-in for the device maker's firmware updater Tarnel32.exe: it writes
// its command line to updater.log in the simulated device's folder
// (K940_DEVICE_DIR) and ends. Never shipped.
#include <windows.h>

#include <string>

int main() {
  char folder[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("K940_DEVICE_DIR", folder, sizeof folder);
  std::string path;
  if (n > 0 && n < sizeof folder) {
    path = std::string(folder) + "\\updater.log";
  } else {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    path = std::string(temp) + "K940Device\\updater.log";
  }
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::string line = std::string(GetCommandLineA()) + "\r\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
