// TsyUiNT's library start and end and its spooler entries DevQueryPrintEx,
// DrvConvertDevMode, DrvDeviceCapabilities, DrvDocumentEvent,
// DrvPrinterEvent and the two property-sheet entries. No C++ exception leaves an entry: each ends in a failure
// answer instead.
#include <windows.h>
#include <winspool.h>
#include <winddiui.h>

#include <cstring>

#include "common/devmode.h"
#include "driverui/capabilities.h"
#include "driverui/ddi_ui.h"
#include "driverui/devmode_ops.h"
#include "driverui/guarded_alloc.h"
#include "driverui/library.h"
#include "driverui/printer_info.h"
#include "driverui/property_sheets.h"
#include "driverui/spooler_events.h"
#include "launcher/launcher.h"

using namespace driverui;

namespace {

// With CDM_DRIVER_DEFAULT the size is tested first, before the printer is opened, and the input
// record is never used. A caller passing *size = 0 in that mode therefore gets 1288 and
// ERROR_INSUFFICIENT_BUFFER even with a null output. In other modes the input must pass validation
// before the size is looked at.
BOOL ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  const ModelData* model = Library().model;
  // The size is checked before it is written.
  if (!size || !model) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if ((mode & CDM_DRIVER_DEFAULT) && *size < kExtDevModeWSize) {
    *size = kExtDevModeWSize;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  PrinterHandle printer;
  if (!printer.OpenW(printerName, PRINTER_ACCESS_USE)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!(mode & CDM_DRIVER_DEFAULT) && !PassesValidation(*model, in)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!out) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (*size < kExtDevModeWSize) {
    *size = kExtDevModeWSize;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  auto* result = reinterpret_cast<EXTDEVMODEW*>(out);
  // The record already in the output buffer is the base that the input is merged into, so it has
  // to be valid itself. Validation may also correct fields in it.
  if ((mode & CDM_CONVERT) && !ValidateExtDevmodeW(*model, result)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // This mode wins over the merging modes when flags are combined. The record is built locally and
  // copied whole; the answer of the printer read is not tested, so an unreadable printer does not
  // fail the call.
  if (mode & CDM_DRIVER_DEFAULT) {
    EXTDEVMODEW dm;
    InitExtDevmodeW(*model, &dm);
    ReadPrinterExtDevmodeW(*model, &dm, printer.get());
    memcpy(out, &dm, sizeof dm);
  } else {
    if (mode & CDM_CONVERT351) SetExtDevmodeWSizes(result);
    MergeIntoExtDevmodeW(*model, result, in);
  }
  *size = kExtDevModeWSize;
  return TRUE;
}

}  // namespace

extern "C" {

// The allocator is handed to the launcher before AttachLibrary runs. If attaching fails, Windows
// refuses the load and calls again with DLL_PROCESS_DETACH, so DetachLibrary has to cope with a
// partly built state.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
    // The launcher's memory comes from the library's own allocator.
    SetLauncherAllocator([](SIZE_T size) { return GuardedAlloc(static_cast<DWORD>(size)); }, GuardedFree);
    return AttachLibrary(module);
  }
  if (reason == DLL_PROCESS_DETACH) DetachLibrary();
  return TRUE;
}

// Every job is reported as printable without looking at the request.
BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO*) { return TRUE; }

// The lock is a critical section, which the same thread may enter again, so code below this call
// can still use the guarded allocator.
BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  try {
    LibraryLock lock;  // the paper list is read throughout
    return ConvertDevMode(printerName, in, out, size, mode);
  } catch (...) {
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), FALSE;
  }
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) {
  const ModelData* model = Library().model;
  // The failure answer is -1, which the caller sees as 0xFFFFFFFF in the DWORD.
  if (!model) return static_cast<DWORD>(-1);
  try {
    LibraryLock lock;
    return DeviceCapabilitiesOf(*model, printer, device, index, output, devMode);
  } catch (...) {
    return static_cast<DWORD>(-1);
  }
}

// No lock is taken here: preparing a device mode takes it itself, after the printer has been read,
// and the ink events run without it.
int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  try {
    return DocumentEvent(printer, dc, event, inSize, in, outSize, out);
  } catch (...) {
    return DOCUMENTEVENT_FAILURE;
  }
}

// The lock is not held around the sheet's code; DriverPage::LaunchProperties takes it for its
// conversions.
LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  try {
    return DocumentPropertySheets(info, param);
  } catch (...) {
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), -1;
  }
}

LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  try {
    return DevicePropertySheets(info, param);
  } catch (...) {
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), -1;
  }
}

BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM param) {
  try {
    return PrinterEvent(printerName, event, flags, param);
  } catch (...) {
    return FALSE;
  }
}

#if defined(K940_DRIVERUI_TEST_SWITCHES)
// Test builds only: the allocator's live blocks.
int WINAPI DriverUiLiveBlocksForTest() { return LiveGuardedBlocks(); }
#endif

}  // extern "C"
