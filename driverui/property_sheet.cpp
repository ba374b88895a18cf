// DrvDocumentPropertySheets and DrvDevicePropertySheets, and the sheet
// object that lives from the sheet's start to its end.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <new>

#include "driverui/devmode_ops.h"
#include "driverui/guarded_alloc.h"
#include "driverui/library.h"
#include "driverui/property_sheets.h"

namespace driverui {

namespace {

bool RunsOnWindowsXp() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // True for version 5.1 alone; 5.0 and 5.2 do not match.
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 5 &&
         version.dwMinorVersion == 1;
}

// The document properties without a sheet: the size, or the record.
LONG DocumentPropertiesWithoutSheet(DOCUMENTPROPERTYHEADER* header) {
  const ModelData* model = Library().model;
  if (!header || !model) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  // Mode 0 asks only how large a record the caller must provide.
  if (header->fMode == 0) {
    header->cbOut = kExtDevModeWSize;
    return kExtDevModeWSize;
  }
  EXTDEVMODEW dm;
  {
    LibraryLock lock;
    // The calls work on the same record one after the other: the model's defaults, then the
    // printer, then the caller's record if there is one. The caller's must come last to have the
    // final say.
    InitExtDevmodeW(*model, &dm);
    ReadPrinterExtDevmodeW(*model, &dm, header->hPrinter);
    if ((header->fMode & DM_IN_BUFFER) && header->pdmIn) MergeIntoExtDevmodeW(*model, &dm, header->pdmIn);
  }
  if (header->fMode & DM_OUT_BUFFER) {
    if (header->cbOut < kExtDevModeWSize || !header->pdmOut) return SetLastError(ERROR_INSUFFICIENT_BUFFER), -1;
    std::memcpy(header->pdmOut, &dm, sizeof dm);
    header->pdmOut->dmDriverVersion = 0x400;
  }
  return 1;
}

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the focus; other messages get its
// default handling.
INT_PTR CALLBACK PlaceholderProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

// Needs Library().model to be set, which DocumentPropertySheets checks before it builds the
// object.
DriverPropertySheet::DriverPropertySheet(DOCUMENTPROPERTYHEADER* header, PROPSHEETUI_INFO* info)
    : setup_(this), summary_(this) {
  const ModelData* model = Library().model;
  LibraryLock lock;
  InitExtDevmodeW(*model, &working_);
  // The destructor reports this flag to the sheet, so a sheet opened without permission starts out
  // as OK and others start as cancelled.
  result_ = (header->fMode & DM_NOPERMISSION) ? TRUE : FALSE;
  printerName_.SetWide(header->pszPrinterName);
  printer_ = header->hPrinter;
  sheetHandle_ = info->hComPropSheet;
  callback_ = info->pfnComPropSheet;
  ReadPrinterExtDevmodeW(*model, &working_, printer_);
  if (header->pszPrinterName) CopyDeviceName(&working_, header->pszPrinterName);
  if ((header->fMode & DM_IN_BUFFER) && header->pdmIn) MergeIntoExtDevmodeW(*model, &working_, header->pdmIn);

  if (header->pdmOut) {
    // pdmIn is read only when it equals pdmOut, which is known not to be null here. The record's
    // own size, dmSize plus dmDriverExtra, then shows whether a full record fits.
    const bool sameRecord = header->pdmIn == header->pdmOut &&
                            static_cast<DWORD>(header->pdmIn->dmSize) + header->pdmIn->dmDriverExtra >=
                                kExtDevModeWSize;
    // Decides whether ReadBackDevmode may write to the caller's record. DM_USER_DEFAULT is enough
    // by itself, while DM_OUT_BUFFER also needs a large enough cbOut, a cbOut of 0 on Windows XP,
    // or one full-sized record used for both input and output.
    if ((header->fMode & DM_USER_DEFAULT) ||
        ((header->fMode & DM_OUT_BUFFER) &&
         (header->cbOut >= kExtDevModeWSize || (header->cbOut == 0 && RunsOnWindowsXp()) || sameRecord)))
      out_ = header->pdmOut;
  }
}

DriverPropertySheet::~DriverPropertySheet() {
  if (callback_)
    callback_(sheetHandle_, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(sheetHandle_),
              result_ ? CPSUI_OK : CPSUI_CANCEL);
  setup_.DeleteFrom();
  summary_.DeleteFrom();
}

bool DriverPropertySheet::AddPage() {
  if (summary_.Available()) return summary_.AddTo(sheetHandle_, callback_);
  return setup_.AddTo(sheetHandle_, callback_);
}

void DriverPropertySheet::ReadBackDevmode(const char* exchangeFile) {
  if (!out_) return;
  const ModelData* model = Library().model;
  if (!model) return;
  LibraryLock lock;
  // A missing or short file leaves the working record as it was.
  HANDLE file = exchangeFile && exchangeFile[0]
                    ? CreateFileA(exchangeFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                    : INVALID_HANDLE_VALUE;
  if (file != INVALID_HANDLE_VALUE) {
    EXTDEVMODE exchanged;
    DWORD read = 0;
    if (ReadFile(file, &exchanged, sizeof exchanged, &read, nullptr) && read == sizeof exchanged)
      ExtDevmodeToWide(*model, &working_, exchanged);
    CloseHandle(file);
  }
  // Rebuilds the paper list in place, so the lock taken above must still be held.
  const_cast<ModelData*>(model)->LoadUserPapers();
  readBack_ = true;
  // Copied even when no exchange file was read; the caller then gets the working record as it
  // stood.
  std::memcpy(out_, &working_, sizeof working_);
}

LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  if (!info) return DocumentPropertiesWithoutSheet(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param));
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
      if (!header || !Library().model) return 0;
      if (header->fMode & DM_IN_BUFFER) ClearCallerBackEndBanding(header->pdmIn);
      void* block = GuardedAlloc(sizeof(DriverPropertySheet));
      if (!block) return 0;
      // Placement new in a guarded block means the sheet must be taken down by an explicit
      // destructor call and GuardedFree, as the destroy case does, and not by delete.
      auto* sheet = new (block) DriverPropertySheet(header, info);
      info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
      sheet->AddPage();
      info->Result = 1;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      auto* sheet = reinterpret_cast<DriverPropertySheet*>(info->UserData);
      // Read before the destructor runs, since the flag is reached through the sheet. A null
      // UserData counts as cancelled.
      info->Result = sheet && *sheet->resultFlag() ? CPSUI_OK : CPSUI_CANCEL;
      if (sheet) {
        sheet->~DriverPropertySheet();
        GuardedFree(sheet);
      }
      // Cleared so that a repeated destroy call finds no sheet and frees nothing twice.
      info->UserData = 0;
      return 1;
    }
    default:
      info->Result = 0;
      return 1;
  }
}

LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM) {
  if (!info) return 1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      // The page the printer properties need so the printer counts as
      // installed; it shows dialog 101 (a page without a template never shows).
      PROPSHEETPAGEA page;
      std::memset(&page, 0, sizeof page);
      page.dwSize = PROPSHEETPAGEA_V2_SIZE;
      page.hInstance = Library().module;
      page.pszTemplate = MAKEINTRESOURCEA(kDialogPlaceholderPage);
      page.pfnDlgProc = &PlaceholderProc;
      // What the callback returns for the page is kept in UserData; Result is 1 whatever it was.
      info->UserData = static_cast<ULONG_PTR>(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEA,
                                                                     reinterpret_cast<LPARAM>(&page), 0));
      info->Result = 1;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      info->Result = 1;
      return 1;
    default:
      info->Result = 0;
      return 1;
  }
}

}  // namespace driverui
