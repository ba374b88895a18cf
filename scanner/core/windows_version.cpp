// The Windows kind and version, from GetVersion and from GetVersionExA of
// the system directory's kernel32.dll.
#include "scanner/core/windows_version.h"

#include <cstdio>
#include <cstdlib>

namespace {

// GetVersionExA of the system's kernel32.dll. 0: the library cannot be
// loaded; -1: it has no GetVersionExA or the call fails; 1: `info` is filled.
int ReadSystemVersion(OSVERSIONINFOA* info) {
  char path[MAX_PATH];
  UINT n = GetSystemDirectoryA(path, MAX_PATH - 16);
  if (n == 0 || n >= MAX_PATH - 16) return 0;
  lstrcatA(path, "\\kernel32.dll");
  HMODULE kernel = LoadLibraryA(path);
  if (kernel == nullptr) return 0;
  using GetVersionExProc = BOOL(WINAPI*)(OSVERSIONINFOA*);
  auto getVersionEx =
      reinterpret_cast<GetVersionExProc>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetVersionExA")));
  *info = OSVERSIONINFOA{};
  info->dwOSVersionInfoSize = sizeof *info;  // 148 bytes
  int result = getVersionEx && getVersionEx(info) ? 1 : -1;
  FreeLibrary(kernel);
  return result;
}

double VersionNumber(DWORD major, DWORD minor) {
  char text[32];
  snprintf(text, sizeof text, "%d.%d", static_cast<int>(major), static_cast<int>(minor));
  return atof(text);
}

}  // namespace

int GetWindowsKind() {
  DWORD version = GetVersion();
  if (version == 0) return 2;
  if (version & 0x80000000u) {
    return VersionNumber(LOBYTE(LOWORD(version)), HIBYTE(LOWORD(version))) < 3.5 ? 1 : 2;
  }
  OSVERSIONINFOA info;
  if (ReadSystemVersion(&info) != 1) return 3;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 3 : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 2 : 1;
}

BOOL UI_IsWindows4OrLater() {
  int kind = GetWindowsKind();
  if (kind == 2) return TRUE;
  if (kind != 3) return FALSE;
  OSVERSIONINFOA info;
  return ReadSystemVersion(&info) == 1 && VersionNumber(info.dwMajorVersion, info.dwMinorVersion) > 3.9;
}
