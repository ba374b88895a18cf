// Print processors of the spooler stand-in: registered per environment under
// ...\Print\Environments\<environment>\Print Processors\<name> (Driver: the
// file name), their files in the environment's print processor directory
// (the system folder for "Windows 4.0", spool\prtprocs\w32x86 below it for
// "Windows NT x86").
#pragma once

#include <windows.h>

#include <string>

namespace spooler {

// The environment of the running system: "Windows 4.0" on Windows 9x.
std::wstring CurrentEnvironment();
// The print processor directory of an environment (empty: the running
// system's); empty for an unknown environment.
std::wstring PrintProcessorDirectory(const std::wstring& environment);
// The full path of an installed print processor of the running system's
// environment; empty when none of that name is installed.
std::wstring PrintProcessorFile(const std::wstring& name);

}  // namespace spooler
