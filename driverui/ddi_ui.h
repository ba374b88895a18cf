// The records and entry types through which the spooler (and GDI's client
// side) talks to a printer driver's user-interface library. The toolchain's
// headers lack them; these are our own, with every size pinned, shared by
// TsyUiNT and by the spooler stand-in that calls it.
#pragma once

#include <windows.h>
#include <compstui.h>

#include <cstddef>

// DocumentProperties modes beyond the DM_ ones the system headers carry.
#ifndef DM_ADVANCED
#define DM_ADVANCED 0x10
#endif
#ifndef DM_NOPERMISSION
#define DM_NOPERMISSION 0x20
#endif
#ifndef DM_USER_DEFAULT
#define DM_USER_DEFAULT 0x40
#endif

// DrvConvertDevMode modes.
inline constexpr DWORD CDM_CONVERT = 1;
inline constexpr DWORD CDM_CONVERT351 = 2;
inline constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// DEVICEPROPERTYHEADER.Flags: the caller may not change the printer.
inline constexpr WORD DPS_NOPERMISSION = 1;

// The parameter of DrvDocumentPropertySheets: directly when it is called
// without a sheet, as the sheet information's lParamInit with one.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
};
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 28);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 20);

// The sheet information's lParamInit of DrvDevicePropertySheets.
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
static_assert(sizeof(DEVICEPROPERTYHEADER) == 12);

struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};
static_assert(sizeof(DEVQUERYPRINT_INFO) == 24);

// The seven entries, looked up by these names.
using PFN_DrvDocumentPropertySheets = LONG(WINAPI*)(PROPSHEETUI_INFO* info, LPARAM param);
using PFN_DrvDevicePropertySheets = LONG(WINAPI*)(PROPSHEETUI_INFO* info, LPARAM param);
using PFN_DrvDeviceCapabilities = DWORD(WINAPI*)(HANDLE printer, LPWSTR deviceName, WORD index, void* output,
                                                 DEVMODEW* devMode);
using PFN_DrvConvertDevMode = BOOL(WINAPI*)(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
using PFN_DrvDocumentEvent = int(WINAPI*)(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize,
                                          void* out);
using PFN_DrvPrinterEvent = BOOL(WINAPI*)(LPWSTR printerName, int event, DWORD flags, LPARAM param);
using PFN_DevQueryPrintEx = BOOL(WINAPI*)(DEVQUERYPRINT_INFO* info);

// The common property-sheet interface (compstui.dll, bound by name): a sheet
// callback and the entry that runs a sheet of them.
using PFN_PropSheetUI = LONG(CALLBACK*)(PROPSHEETUI_INFO* info, LPARAM param);
using PFN_CommonPropertySheetUIW = LONG(WINAPI*)(HWND owner, PFN_PropSheetUI callback, LPARAM param, DWORD* result);
