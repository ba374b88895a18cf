/*
 * Holds at most one loaded module per object and reads its strings. Load drops the previous module
 * first, and every string read ends in LoadTextFrom, which turns a null module or missing string
 * into an empty text and 0.
 */
#include "common/string_library.h"

ResourceLibrary::~ResourceLibrary() { Free(); }

bool ResourceLibrary::Load(const char* fileName, bool asDataFile) {
  Free();
  module_ = LoadLibraryExA(fileName, nullptr, asDataFile ? LOAD_LIBRARY_AS_DATAFILE : 0);
  return module_ != nullptr;
}

void ResourceLibrary::Free() {
  if (module_) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

int ResourceLibrary::LoadText(UINT id, char* buf, int size) const {
  return LoadTextFrom(module_, id, buf, size);
}

std::string ResourceLibrary::Text(UINT id) const {
  char buf[1024];
  int n = LoadText(id, buf, sizeof buf);
  return std::string(buf, n);
}

int LoadTextFrom(HMODULE module, UINT id, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  buf[0] = '\0';
  if (!module) return 0;
  int n = LoadStringA(module, id, buf, size);
  if (n <= 0) {
    buf[0] = '\0';
    return 0;
  }
  buf[size - 1] = '\0';
  return n < size ? n : size - 1;
}

std::string HelpFilePath() {
  char dir[MAX_PATH];
  UINT n = GetSystemDirectoryA(dir, MAX_PATH);
  // On a short buffer the call returns the size it needs, so n >= MAX_PATH is a failure too; the
  // bare file name is then returned.
  if (n == 0 || n >= MAX_PATH) return kHelpFileName;
  std::string path(dir, n);
  path += '\\';
  path += kHelpFileName;
  return path;
}
