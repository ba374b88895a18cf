// The ink RPC server's questions to the system's spooler.
#include "rpcserver/server_spooler.h"

#include <windows.h>
#include <winspool.h>

#include <new>

namespace {

// A fetch after a size query can find the list grown in between (printers
// come and go while the server runs): ask again a few times.
constexpr int kEnumerationTries = 4;

// Answers from the system's spooler, mostly in two calls: one without a buffer to learn the size,
// one to fetch. The object holds no data, and each printer handle is closed within the method that
// opened it.
class SystemSpooler : public ServerSpooler {
 public:
  bool LocalPrinters(std::vector<std::string>* names) override {
    // Names are added only after a successful fetch, so a false result leaves the list empty.
    names->clear();
    for (int attempt = 0; attempt < kEnumerationTries; ++attempt) {
      DWORD needed = 0, count = 0;
      if (EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &count)) return true;  // none
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
      std::vector<BYTE> buffer(needed);
      if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, buffer.data(), needed, &needed, &count)) {
        // The list outgrew the buffer between the two calls; the next turn asks for the size
        // afresh. After four such turns the enumeration counts as failed.
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) continue;
        return false;
      }
      const auto* printers = reinterpret_cast<const PRINTER_INFO_1A*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        // An entry without a name ends the list.
        if (!printers[i].pName || !printers[i].pName[0]) break;
        names->push_back(printers[i].pName);
      }
      return true;
    }
    return false;
  }

  // NotRead stands until a fetch succeeds, covering both a missing size and a failed second call.
  // The caller's driver is filled only on the way to Read.
  DriverRead PrinterDriver(const std::string& printer, ServerDriverInfo* driver) override {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &handle, &defaults)) return DriverRead::NotOpened;
    DriverRead result = DriverRead::NotRead;
    DWORD needed = 0;
    GetPrinterDriverA(handle, nullptr, 3, nullptr, 0, &needed);
    if (needed) {
      // The non-throwing new lets a lack of memory be reported as NoMemory instead of leaving as
      // an exception.
      BYTE* buffer = new (std::nothrow) BYTE[needed];
      if (!buffer) {
        result = DriverRead::NoMemory;
      } else {
        if (GetPrinterDriverA(handle, nullptr, 3, buffer, needed, &needed)) {
          const auto* info = reinterpret_cast<const DRIVER_INFO_3A*>(buffer);
          driver->name = info->pName ? info->pName : "";
          driver->dependentFiles.clear();
          // The files lie one after another, each with its terminator, and an empty string ends
          // them. In "A.DLL", "B.DLL", "" each step moves 6 characters, 5 for the name and 1 for
          // its zero. A null list gives no files.
          for (const char* file = info->pDependentFiles; file && *file; file += lstrlenA(file) + 1)
            driver->dependentFiles.push_back(file);
          result = DriverRead::Read;
        }
        delete[] buffer;
      }
    }
    ClosePrinter(handle);
    return result;
  }

  bool Printing(const std::string& printer) override {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &handle, &defaults)) return false;
    bool printing = false;
    DWORD needed = 0;
    GetPrinterA(handle, 2, nullptr, 0, &needed);
    if (needed) {
      std::vector<BYTE> buffer(needed);
      if (GetPrinterA(handle, 2, buffer.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        // Status is a set of bits, so the printing bit is tested alone. A paused printer with 3
        // waiting jobs but without that bit does not count as printing.
        printing = info->cJobs != 0 && (info->Status & PRINTER_STATUS_PRINTING) != 0;
      }
    }
    ClosePrinter(handle);
    return printing;
  }
};

}  // namespace

ServerSpooler& SystemServerSpooler() {
  static SystemSpooler spooler;
  return spooler;
}
