// The two spooler functions the driver calls. Each goes to the spooler unless
// a test program has put its own function in place.
#pragma once

#include <windows.h>

struct GrxSpoolerCalls {
  BOOL(WINAPI* writePrinter)(HANDLE printer, LPVOID data, DWORD cb, LPDWORD written);
  DWORD(WINAPI* getPrinterData)(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD cb,
                                LPDWORD needed);
};

// Null members mean the spooler's own functions.
extern GrxSpoolerCalls g_GrxSpoolerCalls;

BOOL GrxWritePrinter(HANDLE printer, const void* data, DWORD cb, DWORD* written);
DWORD GrxGetPrinterData(HANDLE printer, const wchar_t* name, DWORD* type, void* data, DWORD cb,
                        DWORD* needed);
// A DWORD value of the printer's data; false when it cannot be read as one.
bool GrxReadPrinterDword(HANDLE printer, const wchar_t* name, DWORD* value);
