// Filling the caller's buffer the way the spooler's Get and Enum calls do:
// fixed records from the start of the buffer, strings and device modes
// packed from its end downwards. Each fill runs twice: once to measure, once
// to write when the buffer is large enough.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace spooler {

class Packer {
 public:
  Packer(BYTE* buf, DWORD size, bool wide) : buf_(buf), end_(size), wide_(wide) {}

  // Room for the next fixed record, or nullptr while measuring.
  BYTE* Fixed(DWORD size) {
    BYTE* p = buf_ ? buf_ + fixed_ : nullptr;
    fixed_ += size;
    return p;
  }
  // A string in the caller's character set; nullptr for an empty text and
  // while measuring.
  void* String(const std::wstring& text);
  void* Bytes(const void* data, DWORD size);
  DWORD needed() const { return fixed_ + packed_; }
  bool wide() const { return wide_; }

 private:
  BYTE* buf_;
  DWORD end_;
  bool wide_;
  DWORD fixed_ = 0, packed_ = 0;
};

// Runs fill(packer) to measure and, when the buffer holds it, to write.
// Spooler result: TRUE, or FALSE with ERROR_INSUFFICIENT_BUFFER. An answer of
// no bytes (an empty list) succeeds without a buffer, as on Windows.
template <class Fill>
BOOL PackInto(BYTE* buf, DWORD size, DWORD* needed, bool wide, Fill fill) {
  Packer measure(nullptr, 0, wide);
  fill(measure);
  if (needed) *needed = measure.needed();
  if (measure.needed() == 0) return TRUE;
  if (!buf || measure.needed() > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write(buf, size, wide);
  fill(write);
  return TRUE;
}

// DEVMODE in the other character set; empty input gives empty output.
std::vector<BYTE> DevModeWtoA(const std::vector<BYTE>& w);
std::vector<BYTE> DevModeAtoW(const DEVMODEA* a);
std::vector<BYTE> CopyDevModeW(const DEVMODEW* w);

}  // namespace spooler
