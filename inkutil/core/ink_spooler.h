// The spooler functions the ink library calls, behind one small interface.
// The library always goes through CurrentInkSpooler(); by default that is the
// system's winspool. A test can put a spooler of its own in place.
#pragma once

#include <windows.h>
#include <winspool.h>

class InkSpooler {
 public:
  virtual ~InkSpooler() = default;
  virtual BOOL OpenPrinter(const char* name, HANDLE* printer, PRINTER_DEFAULTSA* defaults) = 0;
  virtual BOOL ClosePrinter(HANDLE printer) = 0;
  virtual BOOL GetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) = 0;
  virtual BOOL EnumPrinters(DWORD flags, char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                            DWORD* returned) = 0;
  virtual LONG DocumentProperties(HWND window, HANDLE printer, char* name, DEVMODEA* out, DEVMODEA* in,
                                  DWORD mode) = 0;
  // Returns a Win32 error code, as the spooler does.
  virtual DWORD GetPrinterData(HANDLE printer, const char* valueName, DWORD* type, BYTE* data, DWORD size,
                               DWORD* needed) = 0;
  virtual DWORD SetPrinterData(HANDLE printer, const char* valueName, DWORD type, const BYTE* data,
                               DWORD size) = 0;
  virtual DWORD StartDocPrinter(HANDLE printer, DWORD level, BYTE* docInfo) = 0;
  virtual BOOL StartPagePrinter(HANDLE printer) = 0;
  virtual BOOL WritePrinter(HANDLE printer, const void* data, DWORD size, DWORD* written) = 0;
  virtual BOOL EndPagePrinter(HANDLE printer) = 0;
  virtual BOOL EndDocPrinter(HANDLE printer) = 0;
};

InkSpooler& CurrentInkSpooler();
// nullptr goes back to the system's spooler.
void SetInkSpooler(InkSpooler* spooler);
