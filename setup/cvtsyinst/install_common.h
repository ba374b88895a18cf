// What the installation support library's functions share: the suite's
// fixed names, the debugger trace and the module handle kept at attach.
#pragma once

#include <windows.h>

#include <string>

#define TSY_EXPORT extern "C" int __cdecl

inline constexpr char kModelName[] = "Corvane K940";
inline constexpr char kDriverFile9x[] = "CVVJ.drv";
inline constexpr char kHelpFile[] = "CVTSY.HLP";
inline constexpr char kEnvironment9x[] = "Windows 4.0";
inline constexpr char kEnvironmentNt[] = "Windows NT x86";
inline constexpr int kTextChars = 260;

// printf-style line to the debugger output (512 bytes at most).
void DebugPrint(const char* format, ...);

// The module, for the port dialogs' templates.
HINSTANCE InstallModule();

// %windir%\Inf\<name>.
std::string WindowsInfFile(const char* name);

// The part of a text after its last `separator`, blanks trimmed at both ends.
std::string TextAfterLast(const std::string& text, char separator);
std::string Trimmed(const std::string& text);
std::string Upper(std::string text);
