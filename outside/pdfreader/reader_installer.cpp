// ar505enu.exe: the PDF reader's installer as DocOpener meets it. It shows a
// window of class "InstallShield_Win" titled "Acrobat Reader 5.0 Setup",
// puts AcroRd32.exe (found beside it) into the reader folder (K940_READER_DIR,
// else "Reader" beside it), registers version 5.0 with its InstallPath,
// associates the extension K940_READER_EXT names with the reader, notes its
// run in installer.log beside it and ends after about a second.
#include <windows.h>

#include <string>

namespace {

constexpr char kWindowClass[] = "InstallShield_Win";
constexpr char kWindowTitle[] = "Acrobat Reader 5.0 Setup";
constexpr char kVersionKey[] = "Software\\Adobe\\Acrobat Reader\\5.0\\InstallPath";
constexpr char kProgId[] = "K940Reader.Document";
constexpr UINT kLifetimeMs = 1000;

std::string Variable(const char* name) {
  char value[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? value : "";
}

void SetDefault(HKEY root, const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

void Install(const std::string& own) {
  std::string reader = Variable("K940_READER_DIR");
  if (reader.empty()) reader = own + "Reader";
  CreateDirectoryA(reader.c_str(), nullptr);
  std::string program = reader + "\\AcroRd32.exe";
  CopyFileA((own + "AcroRd32.exe").c_str(), program.c_str(), FALSE);
  SetDefault(HKEY_LOCAL_MACHINE, kVersionKey, reader);
  std::string extension = Variable("K940_READER_EXT");
  if (!extension.empty()) {
    SetDefault(HKEY_CLASSES_ROOT, extension, kProgId);
    std::string command = kProgId;
    command += "\\shell\\open\\command";
    SetDefault(HKEY_CLASSES_ROOT, command, "\"" + program + "\" \"%1\"");
  }
  HANDLE log = CreateFileA((own + "installer.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, "installed\n", 10, &written, nullptr);
    CloseHandle(log);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string own = path;
  own.resize(own.find_last_of('\\') + 1);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA(kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 120,
                              nullptr, nullptr, instance, nullptr);
  Install(own);
  if (!window) return 1;
  SetTimer(window, 1, kLifetimeMs, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
