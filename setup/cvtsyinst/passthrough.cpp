// The exports that only hand their arguments to one system function, and
// the shell extension's registration.
#include "setup/cvtsyinst/install_common.h"

TSY_EXPORT TSY_FindWindow(const char* className, const char* windowName) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(FindWindowA(className, windowName)));
}

TSY_EXPORT TSY_SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return static_cast<int>(SendMessageA(window, message, wParam, lParam));
}

TSY_EXPORT TSY_CopyFile(const char* existing, const char* target) { return CopyFileA(existing, target, FALSE); }

TSY_EXPORT TSY_GetTickCount() { return static_cast<int>(GetTickCount()); }

TSY_EXPORT TSY_WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  return WritePrivateProfileStringA(section, key, value, file);
}

// A key written without a value is deleted.
TSY_EXPORT TSY_DeletePrivateProfileString(const char* section, const char* key, const char* file) {
  return WritePrivateProfileStringA(section, key, nullptr, file);
}

// 1 when the library loaded; its DllRegisterServer's answer is not used.
TSY_EXPORT TSY_CallDllRegisterServer(const char* path) {
  HMODULE library = LoadLibraryA(path);
  if (!library) {
    DebugPrint("Failed to load %s(%d)\n", path, static_cast<int>(GetLastError()));
    return 0;
  }
  using Register = HRESULT(WINAPI*)();
  auto entry = reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
  if (entry) entry();
  FreeLibrary(library);
  return 1;
}
