// DocumentProperties and PrinterProperties: the driver's property-sheet
// entries, called directly or, when the caller wants the user asked, inside
// a sheet of the common property-sheet interface (compstui.dll).
//
// compstui runs the sheet through a top callback of ours, which names the
// sheet and adds the driver's entry through a trampoline. Wine's compstui
// hands the caller no result, so the trampoline keeps the Result the driver
// sets at PROPSHEETUI_REASON_DESTROY, and that decides IDOK or IDCANCEL.
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "driverui/ddi_ui.h"
#include "platform/spooler/driverui_host.h"
#include "platform/spooler/packing.h"
#include "platform/spooler/store.h"

using namespace spooler;

namespace {

// lParamInit of the trampoline. The driver reads its header from the same
// address, so the header comes first.
struct SheetCall {
  union {
    DOCUMENTPROPERTYHEADER document;
    DEVICEPROPERTYHEADER device;
  } header;
  PFN_PropSheetUI entry = nullptr;
  std::wstring title;
  HWND parent = nullptr;
  ULONG_PTR result = CPSUI_CANCEL;
  bool destroyed = false;
};

LONG CALLBACK Trampoline(PROPSHEETUI_INFO* info, LPARAM param) {
  auto* call = reinterpret_cast<SheetCall*>(info->lParamInit);
  LONG answer = call->entry(info, param);
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    call->result = info->Result;
    call->destroyed = true;
  }
  return answer;
}

LONG CALLBACK TopCallback(PROPSHEETUI_INFO* info, LPARAM param) {
  auto* call = reinterpret_cast<SheetCall*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                 reinterpret_cast<LPARAM>(&Trampoline), reinterpret_cast<LPARAM>(call)))
        return -1;
      info->Result = 1;
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      header->Flags = PSUIHDRF_EXACT_PTITLE;
      // The header's text type follows the caller's UNICODE setting; compstui
      // reads it as wide text.
      header->pTitle = reinterpret_cast<decltype(header->pTitle)>(const_cast<wchar_t*>(call->title.c_str()));
      header->hWndParent = call->parent;
      header->hInst = GetModuleHandleW(nullptr);
      return 1;
    }
    default:
      return 1;
  }
}

// Runs the sheet; the driver's Result at its end, or -1 when no sheet ran.
LONG RunSheet(SheetCall* call) {
  static const auto run = reinterpret_cast<PFN_CommonPropertySheetUIW>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"compstui.dll"), "CommonPropertySheetUIW")));
  if (!run) return SetLastError(ERROR_NOT_SUPPORTED), -1;
  DWORD ignored = 0;
  LONG rc = run(call->parent, &TopCallback, reinterpret_cast<LPARAM>(call), &ignored);
  if (rc < 0) return -1;
  return call->destroyed && call->result == CPSUI_OK ? IDOK : IDCANCEL;
}

// A printer handle of the caller's, or one opened here by name and closed
// with this object.
class PrinterUse {
 public:
  PrinterUse(HANDLE handle, const std::wstring& name) : handle_(handle) {
    if (!handle_ && !name.empty() && OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &handle_, nullptr)) own_ = true;
    if (handle_) name_ = PrinterNameOf(handle_);
  }
  ~PrinterUse() {
    if (own_) ClosePrinter(handle_);
  }
  PrinterUse(const PrinterUse&) = delete;
  PrinterUse& operator=(const PrinterUse&) = delete;
  HANDLE handle() const { return handle_; }
  const std::wstring& name() const { return name_; }

 private:
  HANDLE handle_ = nullptr;
  bool own_ = false;
  std::wstring name_;
};

LONG DocumentPropertiesCommon(HWND window, HANDLE printer, const std::wstring& deviceName, DEVMODEW* out,
                              DEVMODEW* in, DWORD mode) {
  PrinterUse use(printer, deviceName);
  if (use.name().empty()) return SetLastError(ERROR_INVALID_HANDLE), -1;
  const DriverUi* ui = DriverUiOfPrinter(use.name());
  if (!ui || !ui->documentPropertySheets) return SetLastError(ERROR_NOT_SUPPORTED), -1;
  std::wstring name = use.name();
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, use.handle(), name.data(), nullptr, nullptr, 0, 0};
  // The caller gives no output size: it is the size the driver asks for.
  LONG size = ui->documentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
  if (mode == 0 || size <= 0) return size;
  header.pdmIn = in;
  header.pdmOut = out;
  header.cbOut = static_cast<DWORD>(size);
  header.fMode = mode;
  if (!(mode & DM_IN_PROMPT)) return ui->documentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
  SheetCall call;
  call.header.document = header;
  call.entry = ui->documentPropertySheets;
  call.title = name + L" Printing Preferences";
  call.parent = window;
  return RunSheet(&call);
}

BOOL PrinterPropertiesCommon(HWND window, HANDLE printer) {
  PrinterUse use(printer, std::wstring());
  if (use.name().empty()) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  const DriverUi* ui = DriverUiOfPrinter(use.name());
  if (!ui || !ui->devicePropertySheets) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  std::wstring name = use.name();
  SheetCall call;
  call.header.device = {sizeof(DEVICEPROPERTYHEADER), 0, use.handle(), name.data()};
  call.entry = ui->devicePropertySheets;
  call.title = name + L" Properties";
  call.parent = window;
  return RunSheet(&call) >= 0;
}

}  // namespace

extern "C" {

LONG WINAPI DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                DWORD mode) {
  return DocumentPropertiesCommon(window, printer, deviceName ? deviceName : L"", out, in, mode);
}

// The ANSI form: device modes converted on the way in and out. Its size
// answer (mode 0) is that of the driver's default record in ANSI form.
LONG WINAPI DocumentPropertiesA(HWND window, HANDLE printer, LPSTR deviceName, PDEVMODEA out, PDEVMODEA in,
                                DWORD mode) {
  std::wstring name = Widen(deviceName);
  LONG sizeW = DocumentPropertiesCommon(window, printer, name, nullptr, nullptr, 0);
  if (sizeW <= 0) return sizeW;
  bool wantOut = mode == 0 || ((mode & DM_OUT_BUFFER) && out);
  std::vector<BYTE> outW(wantOut ? sizeW : 0);
  std::vector<BYTE> inW;
  if ((mode & DM_IN_BUFFER) && in) {
    inW = DevModeAtoW(in);
    if (inW.empty()) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  }
  DWORD modeW = mode == 0 ? DM_OUT_BUFFER : mode;
  LONG rc = DocumentPropertiesCommon(window, printer, name, wantOut ? reinterpret_cast<DEVMODEW*>(outW.data()) : nullptr,
                                     inW.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(inW.data()), modeW);
  // A cancelled sheet leaves the caller's output as it was.
  if (rc < 0 || !wantOut || ((mode & DM_IN_PROMPT) && rc != IDOK)) return rc;
  std::vector<BYTE> outA = DevModeWtoA(outW);
  if (outA.empty()) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  if (mode == 0) return static_cast<LONG>(outA.size());
  memcpy(out, outA.data(), outA.size());
  return rc;
}

// The system exports the one name PrinterProperties; the A and W names are
// the same call (winspool.def).
BOOL WINAPI ServePrinterProperties(HWND window, HANDLE printer) { return PrinterPropertiesCommon(window, printer); }

}  // extern "C"
