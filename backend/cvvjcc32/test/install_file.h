// Files of the tests. InstallFileIfDifferent puts a file of the build where a
// test needs it. Several test programs run
// at once and may load the installed file while another installs it: an
// equal file is left alone, and a new one replaces the old by a rename.
#pragma once

#include <windows.h>

#include <string>

inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(f);
  return bytes;
}

inline bool InstallFileIfDifferent(const std::string& from, const std::string& to) {
  std::string wanted = ReadWholeFile(from);
  if (wanted.empty()) return false;
  if (ReadWholeFile(to) == wanted) return true;
  // The new copy is written under a name made for it in the same folder: a
  // process id is no such name, as programs side by side run in Wine
  // machines of their own, which hand out the same ids.
  const std::string folder = to.substr(0, to.find_last_of('\\') + 1);
  char temp[MAX_PATH];
  if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "new", 0, temp)) return false;
  if (CopyFileA(from.c_str(), temp, FALSE) && MoveFileExA(temp, to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(temp);
  return ReadWholeFile(to) == wanted;  // another program put the same file there
}

// Removes a folder of the test's own with the files in it (best effort: a
// file still open stays).
inline void RemoveFolderWithFiles(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}
