// The suite's uninstall entry (HKLM ...\Uninstall\{2e6fa914-...}) and the
// start of the uninstaller it names.
#pragma once

#include <windows.h>

#include <string>

namespace setup {

inline constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";

struct UninstallEntry {
  std::string displayName;      // at most 260 bytes; empty when missing
  std::string uninstallString;  // the uninstaller's command line
};

// False when the key cannot be opened.
bool ReadUninstallEntry(UninstallEntry* entry);

// Starts the uninstaller when the entry has both values: the uninstall
// string is the command line as the setup wrote it (running it is the job);
// the process is not waited for. False when there is nothing to start or it
// does not start.
bool StartUninstaller();

}  // namespace setup
