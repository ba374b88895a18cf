// The printer driver's user-interface library (the driver's "Configuration
// File") inside the calling process, as the Windows spooler's client side
// loads it: once a process, never released, its entries found by name. Every
// entry may be missing; a driver that names no configuration file has none.
#pragma once

#include <windows.h>

#include <string>

#include "driverui/ddi_ui.h"

namespace spooler {

struct DriverUi {
  HMODULE module = nullptr;
  PFN_DrvDocumentPropertySheets documentPropertySheets = nullptr;
  PFN_DrvDevicePropertySheets devicePropertySheets = nullptr;
  PFN_DrvDeviceCapabilities deviceCapabilities = nullptr;
  PFN_DrvConvertDevMode convertDevMode = nullptr;
  PFN_DrvDocumentEvent documentEvent = nullptr;
  PFN_DrvPrinterEvent printerEvent = nullptr;
  PFN_DevQueryPrintEx devQueryPrintEx = nullptr;
};

// The user-interface library of the driver, or of the printer's driver;
// nullptr when the driver names none or it does not load.
const DriverUi* DriverUiOfDriver(const std::wstring& driver);
const DriverUi* DriverUiOfPrinter(const std::wstring& printer);

// The name of the printer a handle was opened on; empty for a bad handle.
std::wstring PrinterNameOf(HANDLE printer);

// Tells every top-level window that the list of printers changed
// (WM_WININICHANGE "devices"), waiting at most a second for each.
void BroadcastDevicesChanged();

}  // namespace spooler
