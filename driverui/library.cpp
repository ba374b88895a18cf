/*
 * Keeps the state the whole driver library shares: its module handle, the string library and the
 * model tables built from the two. Attaching finds the string library through an ini setting and
 * then builds the model in a guarded block; a failure at either step releases what was loaded.
 * Detaching undoes this in reverse order.
 */
#include "driverui/library.h"

#include <winspool.h>

#include <new>
#include <string>

#include "driverui/guarded_alloc.h"

namespace driverui {

namespace {

constexpr char kStringLibraryKey[] = "TSY_STRRESOURCE_FILE";

}  // namespace

// A missing file or key gives the fallback, and a longer value is cut to MAX_PATH - 1 characters.
std::string ModuleSetting(const std::string& ini, const char* key, const char* fallback) {
  char value[MAX_PATH] = "";
  GetPrivateProfileStringA(kIniSection, key, fallback, value, MAX_PATH, ini.c_str());
  return value;
}

LibraryState& Library() {
  static LibraryState state;
  return state;
}

HMODULE LoadStringLibrary() {
  char folder[MAX_PATH] = "";
  DWORD needed = 0;
  if (GetPrinterDriverDirectoryA(nullptr, const_cast<LPSTR>("Windows NT x86"), 1, reinterpret_cast<BYTE*>(folder),
                                 MAX_PATH, &needed)) {
    // The first library that loads wins, with folder 2 tried before 3; a name that is set but
    // fails to load does not end the search.
    for (const char* sub : {"\\2\\", "\\3\\"}) {
      std::string dir = std::string(folder) + sub;
      std::string name = ModuleSetting(dir + kIniFile, kStringLibraryKey);
      if (name.empty()) continue;
      if (HMODULE strings = LoadLibraryA((dir + name).c_str())) return strings;
    }
  }
  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, MAX_PATH);
  // Here the setting is used as it stands, without the folder put in front.
  std::string path = ModuleSetting(std::string(windows) + "\\inf\\" + kIniFile, kStringLibraryKey);
  return path.empty() ? nullptr : LoadLibraryA(path.c_str());
}

bool AttachLibrary(HMODULE module) {
  LibraryState& s = Library();
  s.module = module;
  s.strings = LoadStringLibrary();
  if (!s.strings) return false;
  void* block = GuardedAlloc(sizeof(ModelData));
  if (!block) {
    FreeLibrary(s.strings);
    s.strings = nullptr;
    return false;
  }
  try {
    // The model is constructed in place in the guarded block, so it needs an explicit destructor
    // call and GuardedFree instead of delete.
    s.model = new (block) ModelData(module, s.strings);
  } catch (...) {
    GuardedFree(block);
    FreeLibrary(s.strings);
    s.strings = nullptr;
    return false;
  }
  return true;
}

void DetachLibrary() {
  LibraryState& s = Library();
  // The model goes before the string library it was built from. The null tests let this run after
  // a failed attach.
  if (s.model) {
    s.model->~ModelData();
    GuardedFree(s.model);
    s.model = nullptr;
  }
  if (s.strings) FreeLibrary(s.strings);
  s.strings = nullptr;
}

}  // namespace driverui
