// Two small helpers for code that asks the spooler: a list or record asked
// for by size first and fetched again when it grew in between (printers
// and jobs come and go while it is read), and a printer opened by name for
// as long as the object lives.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

namespace spooler_calls {

inline constexpr int kFetchAttempts = 3;

// fetch(buffer, size, &needed, &returned): size query, then the data.
template <typename Fetch>
bool FetchList(Fetch fetch, std::vector<BYTE>* data, DWORD* count) {
  for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
    DWORD needed = 0;
    *count = 0;
    fetch(nullptr, 0, &needed, count);
    if (needed == 0) return false;
    data->assign(needed, 0);
    if (fetch(data->data(), needed, &needed, count)) return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  }
  return false;
}

// Opened with no defaults; get() is null when the printer cannot be opened.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(const std::string& name) {
    if (!OpenPrinterA(const_cast<char*>(name.c_str()), &handle_, nullptr)) handle_ = nullptr;
  }
  ~OpenedPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace spooler_calls
