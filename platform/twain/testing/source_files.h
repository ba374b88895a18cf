// Test support: where sources are installed for the manager stand-in (the
// Windows directory's twain_32 folder) and the folder of the test program,
// where the build puts FakeSource.ds.
#pragma once

#include <windows.h>

#include <string>

namespace twaintest {

inline std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

// The Windows directory's twain_32 folder (made when missing).
inline std::string SourceRoot() {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string root = std::string(windows) + "\\twain_32";
  CreateDirectoryA(root.c_str(), nullptr);
  return root;
}

// Copies the built FakeSource.ds to `relative` under the twain_32 folder.
inline bool InstallFakeSource(const std::string& relative) {
  return CopyFileA((ProgramFolder() + "\\FakeSource.ds").c_str(), (SourceRoot() + "\\" + relative).c_str(), FALSE) != 0;
}

}  // namespace twaintest
