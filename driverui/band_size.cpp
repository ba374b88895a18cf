// "BandSize", the graphics driver's band memory: a quarter of the physical
// memory, never above 32 MB.
#include <windows.h>
#include <winspool.h>

#include "driverui/printer_info.h"
#include "driverui/spooler_events.h"

namespace driverui {

namespace {
constexpr DWORD kMaxBandSize = 0x2000000;
}  // namespace

DWORD BandSizeForMemory(ULONGLONG totalPhysical) {
  ULONGLONG quarter = totalPhysical / 4;
  return quarter < kMaxBandSize ? static_cast<DWORD>(quarter) : kMaxBandSize;
}

void WriteBandSize(LPWSTR printerName) {
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  if (!GlobalMemoryStatusEx(&memory)) return;
  DWORD size = BandSizeForMemory(memory.ullTotalPhys);
  PrinterHandle printer;
  if (!printer.OpenW(printerName, PRINTER_ACCESS_ADMINISTER)) return;
  SetPrinterDataW(printer.get(), const_cast<wchar_t*>(L"BandSize"), REG_DWORD, reinterpret_cast<BYTE*>(&size),
                  sizeof size);
}

}  // namespace driverui
