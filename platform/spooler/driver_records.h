// Printer drivers as the stand-in keeps them: the values of each driver's key
// (store.h) and the driver folder their bare file names live in. The driver
// folder's root is the system folder's spool\drivers, or the folder named by
// the environment value K940_PRINTER_DRIVER_DIR, so a test program can have
// a driver folder of its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace spooler {

inline constexpr wchar_t kNtEnvironment[] = L"Windows NT x86";
inline constexpr DWORD kDriverVersion = 3;

// The driver folder of an environment leaf ("w32x86", "win40"), made when
// missing.
std::wstring DriverFolder(const wchar_t* leaf);

// A driver's files with bare names resolved to "<driver folder>\3\<name>";
// full paths are kept as they are.
struct DriverRecord {
  std::wstring name, driverPath, configFile, dataFile, helpFile, monitor, datatype;
  std::vector<std::wstring> dependentFiles;
};
bool ReadDriver(const std::wstring& driver, DriverRecord* record);

}  // namespace spooler
