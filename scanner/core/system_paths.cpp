// The Windows and current directories as the data source sees them.
#include "scanner/core/system_paths.h"

#include <windows.h>

namespace {

// Empty means no override is set.
std::string g_windowsOverride;
std::string g_currentOverride;

}  // namespace

std::string WindowsDirectory() {
  if (!g_windowsOverride.empty()) return g_windowsOverride;
  char folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(folder, sizeof folder);
  // With a buffer too small the call returns the size it needs, not a copied length, so this test
  // catches that as well as failure; JoinPath then yields the bare name.
  if (n == 0 || n >= sizeof folder) return std::string();
  return folder;
}

std::string CurrentDirectory() {
  if (!g_currentOverride.empty()) return g_currentOverride;
  char folder[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  if (n == 0 || n >= sizeof folder) return std::string();
  return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  std::string path = folder;
  // back() needs the empty check above; "C:\" with "a.ini" gives "C:\a.ini", and a trailing
  // forward slash is kept too.
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path + name;
}

void SetWindowsDirectoryOverride(const std::string& folder) { g_windowsOverride = folder; }
void SetCurrentDirectoryOverride(const std::string& folder) { g_currentOverride = folder; }
