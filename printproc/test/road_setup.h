// Setting up the road test processor for a test program: installed as a
// print processor of the spooler stand-in, loaded from the processor folder
// and attached, with the libraries it loads, to the Windows 9x printer driver
// stand-in. (The programs run as the Windows NT they start as: the spooler
// stand-in serves Windows 9x only monitors of the 9x form, and the capture
// monitor the tests read the ports through has the Windows 2000 form.)
#pragma once

#include <windows.h>

#include <winspool.h>

#include <string>

#include "platform/driver9x/driver9x_testing.h"
#include "platform/spooler/testing/processor_testing.h"

inline constexpr wchar_t kRoadProcessor[] = L"K940 Road Test Processor";

inline bool InstallRoadProcessor() {
  if (!spooler_testing::InstallPrintProcessor(kRoadProcessor, L"k940roadpp.dll")) return false;
  wchar_t folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
    return false;
  HMODULE processor = LoadLibraryW((std::wstring(folder) + L"\\k940roadpp.dll").c_str());
  return processor && Driver9xAttachTree(processor);
}
