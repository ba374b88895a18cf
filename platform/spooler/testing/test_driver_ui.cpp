// k940testui.dll: a driver user-interface library for the spooler stand-in's
// tests. Each entry writes one line with its arguments to the file named by
// the environment value K940_TESTUI_LOG and answers with fixed, recognisable
// records: a default device mode of DEVMODEW plus a private part that ends in
// the 8 bytes "K940TEST" (8 bytes long, or as many as K940_TESTUI_PRIVATE
// says; the input's copies, print quality and y resolution kept),
// a page that writes the output device mode when the sheet applies, the
// printer model's capabilities (test_driver_caps.h), and printer events that read and change the printer.
// Not a stand-in of anything: a tool of the tests.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <winddiui.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driverui/ddi_ui.h"
#include "platform/spooler/testing/test_driver_caps.h"

namespace {

constexpr char kExtra[8] = {'K', '9', '4', '0', 'T', 'E', 'S', 'T'};
constexpr int kPageTemplate = 100;
// The word of the private part that a caller may set to ask for the
// "Control" page group (in a private part that long enough).
constexpr DWORD kPageGroupRequestOffset = 34;

HINSTANCE g_module;

WORD PrivateSize() {
  char value[16] = {};
  DWORD n = GetEnvironmentVariableA("K940_TESTUI_PRIVATE", value, sizeof value);
  long size = n > 0 && n < sizeof value ? std::strtol(value, nullptr, 10) : 0;
  return size >= static_cast<long>(sizeof kExtra) && size < 4096 ? static_cast<WORD>(size) : sizeof kExtra;
}

LONG DevModeSize() { return sizeof(DEVMODEW) + PrivateSize(); }

// The input's request word, -1 when it has no private part of that length.
int PageGroupRequest(const DOCUMENTPROPERTYHEADER* h) {
  const DEVMODEW* in = (h->fMode & DM_IN_BUFFER) ? h->pdmIn : nullptr;
  if (!in || in->dmDriverExtra < kPageGroupRequestOffset + sizeof(WORD)) return -1;
  WORD word = 0;
  memcpy(&word, reinterpret_cast<const BYTE*>(in) + in->dmSize + kPageGroupRequestOffset, sizeof word);
  return word;
}

void Log(const wchar_t* format, ...) {
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"K940_TESTUI_LOG", path, MAX_PATH)) return;
  wchar_t line[1024];
  va_list args;
  va_start(args, format);
  _vsnwprintf(line, 1022, format, args);
  va_end(args);
  line[1022] = L'\0';
  wcscat(line, L"\n");
  char narrow[2048];
  int n = WideCharToMultiByte(CP_ACP, 0, line, -1, narrow, sizeof narrow, nullptr, nullptr);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (n > 1) WriteFile(file, narrow, n - 1, &written, nullptr);
  CloseHandle(file);
}

const wchar_t* Text(const wchar_t* s) { return s ? s : L"(null)"; }

void DefaultDevMode(DEVMODEW* dm, const wchar_t* printer, short orientation) {
  memset(dm, 0, DevModeSize());
  if (printer) lstrcpynW(dm->dmDeviceName, printer, 32);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = PrivateSize();
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm->dmOrientation = orientation;
  dm->dmPaperSize = DMPAPER_A4;
  memcpy(reinterpret_cast<BYTE*>(dm) + DevModeSize() - sizeof kExtra, kExtra, sizeof kExtra);
}

int Orientation(const DEVMODEW* dm) { return dm ? dm->dmOrientation : -1; }

// One sheet's state, from INIT to DESTROY.
struct Sheet {
  DOCUMENTPROPERTYHEADER* header = nullptr;
  bool applied = false;
};

INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    return TRUE;
  }
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrW(window, DWLP_USER));
    if (sheet) {
      sheet->applied = true;
      DOCUMENTPROPERTYHEADER* h = sheet->header;
      if (h && (h->fMode & DM_OUT_BUFFER) && h->pdmOut && h->cbOut >= static_cast<DWORD>(DevModeSize()))
        DefaultDevMode(h->pdmOut, h->pszPrinterName, DMORIENT_LANDSCAPE);
      Log(L"Page apply");
    }
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

LONG AddPage(PROPSHEETUI_INFO* info, Sheet* sheet) {
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof page;
  page.hInstance = g_module;
  page.pszTemplate = MAKEINTRESOURCEA(kPageTemplate);
  page.pfnDlgProc = PageProc;
  page.lParam = reinterpret_cast<LPARAM>(sheet);
  return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEA, reinterpret_cast<LPARAM>(&page), 0)
             ? 1
             : -1;
}

// Sheet reasons common to both entries.
LONG SheetReason(PROPSHEETUI_INFO* info, const wchar_t* what, DOCUMENTPROPERTYHEADER* header) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* sheet = new Sheet{header, false};
      info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
      info->Result = 1;
      return AddPage(info, sheet);
    }
    case PROPSHEETUI_REASON_DESTROY: {
      auto* sheet = reinterpret_cast<Sheet*>(info->UserData);
      info->Result = sheet && sheet->applied ? CPSUI_OK : CPSUI_CANCEL;
      Log(L"%ls destroy result=%u", what, static_cast<unsigned>(info->Result));
      delete sheet;
      info->UserData = 0;
      return 1;
    }
    default:
      return 1;
  }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  if (info) {
    auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (info->Reason == PROPSHEETUI_REASON_INIT)
      Log(L"DocumentSheet init printer=%ls mode=%lu cbOut=%lu request=%d", Text(h->pszPrinterName), h->fMode, h->cbOut,
          PageGroupRequest(h));
    return SheetReason(info, L"DocumentSheet", h);
  }
  auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
  Log(L"DocumentPropertySheets printer=%ls handle=%d mode=%lu cbOut=%lu in=%d", Text(h->pszPrinterName),
      h->hPrinter != nullptr, h->fMode, h->cbOut, (h->fMode & DM_IN_BUFFER) ? Orientation(h->pdmIn) : -1);
  if (h->fMode == 0) {
    h->cbOut = DevModeSize();
    return DevModeSize();
  }
  if (h->fMode & DM_OUT_BUFFER) {
    if (!h->pdmOut || h->cbOut < static_cast<DWORD>(DevModeSize())) return SetLastError(ERROR_INSUFFICIENT_BUFFER), -1;
    short orientation = DMORIENT_PORTRAIT;
    if ((h->fMode & DM_IN_BUFFER) && h->pdmIn && (h->pdmIn->dmFields & DM_ORIENTATION))
      orientation = h->pdmIn->dmOrientation;
    DefaultDevMode(h->pdmOut, h->pszPrinterName, orientation);
    // Copies, print quality and vertical resolution given in the input are
    // kept, as a driver merges them.
    const DEVMODEW* in = (h->fMode & DM_IN_BUFFER) ? h->pdmIn : nullptr;
    if (in && (in->dmFields & DM_COPIES)) h->pdmOut->dmCopies = in->dmCopies, h->pdmOut->dmFields |= DM_COPIES;
    if (in && (in->dmFields & DM_PRINTQUALITY)) {
      h->pdmOut->dmPrintQuality = in->dmPrintQuality, h->pdmOut->dmFields |= DM_PRINTQUALITY;
    }
    if (in && (in->dmFields & DM_YRESOLUTION)) {
      h->pdmOut->dmYResolution = in->dmYResolution, h->pdmOut->dmFields |= DM_YRESOLUTION;
    }
  }
  return IDOK;
}

LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM) {
  if (!info) return -1;
  auto* h = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (info->Reason == PROPSHEETUI_REASON_INIT)
    Log(L"DeviceSheet init printer=%ls handle=%d", Text(h->pszPrinterName), h->hPrinter != nullptr);
  return SheetReason(info, L"DeviceSheet", nullptr);
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) {
  Log(L"DeviceCapabilities printer=%ls handle=%d index=%u output=%d devmode=%d", Text(device), printer != nullptr,
      index, output != nullptr, Orientation(devMode));
  return ModelDeviceCapabilities(printer, device, index, output, devMode);
}

BOOL WINAPI DrvConvertDevMode(LPWSTR printer, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  Log(L"ConvertDevMode printer=%ls mode=%lu size=%ld in=%d", Text(printer), mode, size ? *size : -1L, in != nullptr);
  if (!size) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (*size < DevModeSize() || !out) {
    *size = DevModeSize();
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  if (!(mode & CDM_DRIVER_DEFAULT)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  DefaultDevMode(out, printer, DMORIENT_LANDSCAPE);
  *size = DevModeSize();
  return TRUE;
}

int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out) {
  Log(L"DocumentEvent handle=%d dc=%d event=%d inSize=%lu in=%d outSize=%lu out=%d", printer != nullptr,
      dc != nullptr, event, inSize, in != nullptr, outSize, out != nullptr);
  return event == DOCUMENTEVENT_STARTDOC ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
}

// INITIALIZE logs what the stored record holds and changes its comment;
// DELETE logs whether the printer is still there.
BOOL WINAPI DrvPrinterEvent(LPWSTR printer, int event, DWORD flags, LPARAM) {
  HANDLE h = nullptr;
  bool open = OpenPrinterW(printer, &h, nullptr);
  if (event == PRINTER_EVENT_INITIALIZE && open) {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + 1);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    if (GetPrinterW(h, 2, buffer.data(), needed, &needed)) {
      bool ours = info->pDevMode && info->pDevMode->dmDriverExtra == PrivateSize() &&
                  !memcmp(reinterpret_cast<BYTE*>(info->pDevMode) + info->pDevMode->dmSize + PrivateSize() - sizeof kExtra,
                          kExtra, sizeof kExtra);
      Log(L"PrinterEvent initialize printer=%ls port=%ls devmode=%ls flags=%lu", Text(printer),
          Text(info->pPortName), ours ? L"driver" : L"other", flags);
      info->pComment = const_cast<LPWSTR>(L"initialised by the driver");
      SetPrinterW(h, 2, buffer.data(), 0);
    }
  } else {
    Log(L"PrinterEvent %d printer=%ls listed=%d flags=%lu", event, Text(printer), open, flags);
  }
  if (open) ClosePrinter(h);
  return TRUE;
}

BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  Log(L"DevQueryPrintEx level=%u", info ? info->Level : 0u);
  return TRUE;
}

}  // extern "C"
