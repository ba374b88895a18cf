// Making a test program run as another Windows version: programs of the
// Windows 9x print road run as Windows 98. Call RunAsWindowsVersion first
// thing in main: when Wine does not report the version to this program yet,
// it sets the program's version, starts the program once more with the same
// command line, waits for it and ends this process with its exit code. In
// the restarted program (or when the version is already reported) it
// returns true.
#pragma once

#include <string>

// version: "win98", "nt40", "win2k". False when the version could not be
// reached (the restarted program still saw another one); the caller then
// runs as it is and its version checks fail.
bool RunAsWindowsVersion(const std::string& version);

// Whether Wine reports this version to the running program.
bool RunningAsWindowsVersion(const std::string& version);
