// Setting up the road test processor for a test program: installed as a
// print processor of the spooler stand-in, loaded from the processor folder
// and attached, with the libraries it loads, to the Windows 9x printer driver
// stand-in. The programs run as Windows 98; the capture monitor the tests
// read the ports through serves the spooler stand-in in its 9x form there.
#pragma once

#include <windows.h>

#include <winspool.h>

#include <string>
#include <vector>

#include "platform/driver9x/driver9x_testing.h"
#include "platform/driver9x/spool_writer.h"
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

// The driver's own spool file of solid pages; `output` names its document's output.
inline std::vector<BYTE> OwnSpoolFile(int pages, const std::string& output = "") {
  SpoolFileWriter w;
  EXTDEVMODE dm = DefaultDevMode9x();
  dm.dmPublic.dmPaperSize = DMPAPER_A5;
  dm.dmXDpi = dm.dmYDpi = 50;
  dm.dmPublic.dmBitsPerPel = 24;
  dm.dmColorType = 2;
  const DWORD devmode = w.DevMode(dm);
  w.DocInfo("Road document", output);
  w.EndFonts();
  const int width = 1480 * 50 / 254, height = 2100 * 50 / 254;
  for (int i = 0; i < pages; ++i) {
    PAGE_INFO info = {};
    info.physicalWidth = info.printableWidth = static_cast<short>(width);
    info.physicalHeight = info.printableHeight = static_cast<short>(height);
    info.xDpi = info.yDpi = 50;
    w.BeginPage(info, devmode);
    w.OpaqueRect(RECT{0, 0, width, height}, RGB(0, 0, 200));
    PAGE_SUMMARY summary = {};
    summary.bColor = 1;
    summary.dwVectorGraphics = 1;
    w.EndPage(summary);
  }
  return w.Finish();
}
