// File and registry helpers shared by test programs.
#include "common/testing/test_files.h"

#include <fstream>
#include <sstream>

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteBytes(const std::string& path, const void* bytes, size_t size) {
  // Share mode 0 makes the open fail while another handle to the file is in use.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
  // CloseHandle comes first in the condition so that the file is closed even when the write
  // failed.
  return CloseHandle(file) && ok;
}

void ClearFolder(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // The directory test also skips the "." and ".." entries.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + data.cFileName).c_str());
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

void DeleteTree(HKEY parent, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[300];
  DWORD length = sizeof name;
  // Asks for index 0 each time: once a subkey is deleted the next one takes its place, and a
  // rising index would skip some.
  while (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    DeleteTree(key, name);
    // RegEnumKeyExA replaced the buffer size with the length of the name, so it is set back for
    // the next call.
    length = sizeof name;
  }
  RegCloseKey(key);
  // RegDeleteKeyA refuses a key that still has subkeys on Windows NT, hence the children first.
  RegDeleteKeyA(parent, path.c_str());
}
