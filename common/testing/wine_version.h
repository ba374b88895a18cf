// Running a program of the build as if on another Windows version. Wine
// reports the version given in HKCU\Software\Wine\AppDefaults\<program>
// "Version" to that program only (win98, nt40, win2k, winxp, ...), so product
// code keeps asking GetVersion as it would on the real system.
#pragma once

#include <windows.h>
#include <string>

// Sets or (with an empty version) removes the version Wine reports to the
// program with this file name (no folder).
bool SetProgramWindowsVersion(const std::string& programFileName, const std::string& version);

// Starts a program with a command line and waits at most timeoutMs for it.
// True when it ended in time; its exit code goes to *exitCode.
bool RunProgram(const std::string& commandLine, DWORD timeoutMs, DWORD* exitCode);

// How many processes now run a program with this file name (no folder).
int CountProcesses(const std::string& programFileName);

// The folder of the running program, with a trailing backslash.
std::string ProgramFolder();
