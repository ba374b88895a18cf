/*
 * Reads a printer's level 2 information into a byte vector and manages the handle such a read
 * needs. The ANSI and wide readers share one template, which asks for the size first and then for
 * the data. The strings lie in the same buffer as the structure, so pointers to them last only as
 * long as the vector.
 */
#include "driverui/printer_info.h"

namespace driverui {

namespace {

template <typename GetFn>
std::vector<BYTE> ReadLevel2(HANDLE printer, GetFn get) {
  // The information may grow between the size query and the read.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD needed = 0;
    get(printer, 2, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> bytes(needed);
    if (get(printer, 2, bytes.data(), needed, &needed)) return bytes;
    // Only a buffer that has become too small is worth another round; a different error ends the
    // read.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  }
  return {};
}

}  // namespace

std::vector<BYTE> ReadPrinterInfo2A(HANDLE printer) {
  if (!printer) return {};
  return ReadLevel2(printer, [](HANDLE p, DWORD level, BYTE* b, DWORD size, DWORD* needed) {
    return GetPrinterA(p, level, b, size, needed);
  });
}

std::vector<BYTE> ReadPrinterInfo2W(HANDLE printer) {
  if (!printer) return {};
  return ReadLevel2(printer, [](HANDLE p, DWORD level, BYTE* b, DWORD size, DWORD* needed) {
    return GetPrinterW(p, level, b, size, needed);
  });
}

bool PrinterHandle::OpenA(const char* name, ACCESS_MASK access) {
  // Without this, opening a second printer through the same object would leak the first handle.
  Close();
  PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
  if (!name || !OpenPrinterA(const_cast<char*>(name), &handle_, &defaults)) handle_ = nullptr;
  return handle_ != nullptr;
}

bool PrinterHandle::OpenW(const wchar_t* name, ACCESS_MASK access) {
  Close();
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
  if (!name || !OpenPrinterW(const_cast<wchar_t*>(name), &handle_, &defaults)) handle_ = nullptr;
  return handle_ != nullptr;
}

void PrinterHandle::Close() {
  if (handle_) ClosePrinter(handle_);
  handle_ = nullptr;
}

}  // namespace driverui
