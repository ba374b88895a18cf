// The printer information the events read: GetPrinter level 2 in a buffer
// of its own size.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace driverui {

// Empty when the printer cannot be read.
std::vector<BYTE> ReadPrinterInfo2A(HANDLE printer);
std::vector<BYTE> ReadPrinterInfo2W(HANDLE printer);

inline const PRINTER_INFO_2A* Info2A(const std::vector<BYTE>& bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2A*>(bytes.data());
}
inline const PRINTER_INFO_2W* Info2W(const std::vector<BYTE>& bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
}

// A printer opened by name with the given access, closed with the object.
class PrinterHandle {
 public:
  PrinterHandle() = default;
  ~PrinterHandle() { Close(); }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  bool OpenA(const char* name, ACCESS_MASK access);
  bool OpenW(const wchar_t* name, ACCESS_MASK access);
  void Close();
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace driverui
