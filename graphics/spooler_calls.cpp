/*
 * Sends printer writes and printer-data reads through a table of function pointers, falling back
 * to the spooler where an entry is null, and builds a size-checked DWORD read on top.
 */
#include "graphics/spooler_calls.h"

#include <winspool.h>

GrxSpoolerCalls g_GrxSpoolerCalls;

BOOL GrxWritePrinter(HANDLE printer, const void* data, DWORD cb, DWORD* written) {
  LPVOID buffer = const_cast<void*>(data);
  if (g_GrxSpoolerCalls.writePrinter) return g_GrxSpoolerCalls.writePrinter(printer, buffer, cb, written);
  return WritePrinter(printer, buffer, cb, written);
}

DWORD GrxGetPrinterData(HANDLE printer, const wchar_t* name, DWORD* type, void* data, DWORD cb,
                        DWORD* needed) {
  LPWSTR value = const_cast<LPWSTR>(name);
  LPBYTE out = static_cast<LPBYTE>(data);
  if (g_GrxSpoolerCalls.getPrinterData)
    return g_GrxSpoolerCalls.getPrinterData(printer, value, type, out, cb, needed);
  return GetPrinterDataW(printer, value, type, out, cb, needed);
}

bool GrxReadPrinterDword(HANDLE printer, const wchar_t* name, DWORD* value) {
  DWORD type = 0, needed = 0, read = 0;
  if (GrxGetPrinterData(printer, name, &type, &read, sizeof(read), &needed) != ERROR_SUCCESS) return false;
  // A shorter value also returns ERROR_SUCCESS, so the size has to be compared too. On either
  // failure *value keeps what it held.
  if (needed != sizeof(read)) return false;
  *value = read;
  return true;
}
