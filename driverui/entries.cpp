// TsyUiNT's library start and end and its spooler entries DevQueryPrintEx,
// DrvConvertDevMode and DrvDeviceCapabilities. No C++ exception leaves an
// entry: each ends in a failure answer instead.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include "common/devmode.h"
#include "driverui/capabilities.h"
#include "driverui/ddi_ui.h"
#include "driverui/devmode_ops.h"
#include "driverui/guarded_alloc.h"
#include "driverui/library.h"

using namespace driverui;

namespace {

// The printer named, opened for this object's life.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(LPWSTR name) {
    if (name && !OpenPrinterW(name, &handle_, nullptr)) handle_ = nullptr;
  }
  ~OpenedPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// A caller's record that passes validation (checked in a copy, since
// validation corrects fields).
bool ValidCallerRecord(const ModelData& model, const DEVMODEW* dm) {
  if (!IsPrivateRecord(dm)) return false;
  EXTDEVMODEW copy;
  memcpy(&copy, dm, sizeof copy);
  return ValidateExtDevmodeW(model, &copy);
}

BOOL ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  const ModelData* model = Library().model;
  // The size is checked before it is written.
  if (!size || !model) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if ((mode & CDM_DRIVER_DEFAULT) && *size < kExtDevModeWSize) {
    *size = kExtDevModeWSize;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  OpenedPrinter printer(printerName);
  if (!printer.get()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!(mode & CDM_DRIVER_DEFAULT) && !ValidCallerRecord(*model, in)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!out) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (*size < kExtDevModeWSize) {
    *size = kExtDevModeWSize;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  auto* result = reinterpret_cast<EXTDEVMODEW*>(out);
  if ((mode & CDM_CONVERT) && !ValidateExtDevmodeW(*model, result)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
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

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
    return AttachLibrary(module);
  }
  if (reason == DLL_PROCESS_DETACH) DetachLibrary();
  return TRUE;
}

BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO*) { return TRUE; }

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
  if (!model) return static_cast<DWORD>(-1);
  try {
    LibraryLock lock;
    return DeviceCapabilitiesOf(*model, printer, device, index, output, devMode);
  } catch (...) {
    return static_cast<DWORD>(-1);
  }
}

}  // extern "C"
