// TsyUiNT's process-wide state: its own module, the string library named by
// CVVJTSY.INI, and the one ModelData instance, made at process attach and
// released at detach.
#pragma once

#include <windows.h>

#include <string>

#include "driverui/model_data.h"

namespace driverui {

inline constexpr char kIniFile[] = "CVVJTSY.INI";
inline constexpr char kIniSection[] = "TSYModules";

struct LibraryState {
  HMODULE module = nullptr;
  HMODULE strings = nullptr;
  ModelData* model = nullptr;  // in a GuardedAlloc block
};

LibraryState& Library();

// A value of CVVJTSY.INI's [TSYModules] (at most MAX_PATH - 1 characters),
// `fallback` when the file, the section or the key is missing.
std::string ModuleSetting(const std::string& ini, const char* key, const char* fallback = "");

// The string library: CVVJTSY.INI's TSY_STRRESOURCE_FILE from the driver
// folder's 2\, then its 3\, then the Windows folder's inf\CVVJTSY.INI naming
// a path; nullptr when none loads.
HMODULE LoadStringLibrary();

// False when the string library cannot be loaded or memory runs out.
bool AttachLibrary(HMODULE module);
void DetachLibrary();

}  // namespace driverui
