/*
 * Forwards each spooler call to the winspool function of the same purpose and decides which
 * spooler the library talks to. Callers get a reference from CurrentInkSpooler() and call through
 * it. The choice rests on one global pointer, which SetInkSpooler() changes and which is null at
 * start, so winspool serves until another spooler is set.
 */
#include "inkutil/core/ink_spooler.h"

namespace {

class SystemSpooler final : public InkSpooler {
 public:
  BOOL OpenPrinter(const char* name, HANDLE* printer, PRINTER_DEFAULTSA* defaults) override {
    // The ANSI winspool functions take names as non-const char*, so the const of the interface is
    // cast away here and in the data calls below.
    return ::OpenPrinterA(const_cast<char*>(name), printer, defaults);
  }
  // The leading :: is needed: a bare ClosePrinter would find this method and call itself without
  // end.
  BOOL ClosePrinter(HANDLE printer) override { return ::ClosePrinter(printer); }
  BOOL GetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) override {
    return ::GetPrinterA(printer, level, buffer, size, needed);
  }
  BOOL EnumPrinters(DWORD flags, char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                    DWORD* returned) override {
    return ::EnumPrintersA(flags, name, level, buffer, size, needed, returned);
  }
  LONG DocumentProperties(HWND window, HANDLE printer, char* name, DEVMODEA* out, DEVMODEA* in,
                          DWORD mode) override {
    return ::DocumentPropertiesA(window, printer, name, out, in, mode);
  }
  DWORD GetPrinterData(HANDLE printer, const char* valueName, DWORD* type, BYTE* data, DWORD size,
                       DWORD* needed) override {
    return ::GetPrinterDataA(printer, const_cast<char*>(valueName), type, data, size, needed);
  }
  DWORD SetPrinterData(HANDLE printer, const char* valueName, DWORD type, const BYTE* data,
                       DWORD size) override {
    return ::SetPrinterDataA(printer, const_cast<char*>(valueName), type, const_cast<BYTE*>(data), size);
  }
  DWORD StartDocPrinter(HANDLE printer, DWORD level, BYTE* docInfo) override {
    return ::StartDocPrinterA(printer, level, docInfo);
  }
  BOOL StartPagePrinter(HANDLE printer) override { return ::StartPagePrinter(printer); }
  BOOL WritePrinter(HANDLE printer, const void* data, DWORD size, DWORD* written) override {
    return ::WritePrinter(printer, const_cast<void*>(data), size, written);
  }
  BOOL EndPagePrinter(HANDLE printer) override { return ::EndPagePrinter(printer); }
  BOOL EndDocPrinter(HANDLE printer) override { return ::EndDocPrinter(printer); }
};

SystemSpooler g_systemSpooler;
InkSpooler* g_spooler = nullptr;

}  // namespace

InkSpooler& CurrentInkSpooler() { return g_spooler ? *g_spooler : g_systemSpooler; }

// Only the pointer is kept, so the spooler must outlive its use here.
void SetInkSpooler(InkSpooler* spooler) { g_spooler = spooler; }
