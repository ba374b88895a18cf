// Two small holders of TsyUiNT, both kept in GuardedAlloc blocks:
// DualString, a text held as ANSI and as wide characters, converted with the
// ANSI code page on demand; GrowBuffer, bytes whose storage only grows.
#pragma once

#include <windows.h>

namespace driverui {

class DualString {
 public:
  DualString() = default;
  explicit DualString(const wchar_t* text) { SetWide(text); }
  explicit DualString(const char* text) { SetAnsi(text); }
  ~DualString();
  DualString(const DualString&) = delete;
  DualString& operator=(const DualString&) = delete;

  // Assigning one form replaces its buffer when too small and makes the
  // other form stale. False when memory runs out (the text is then empty).
  bool SetWide(const wchar_t* text);
  bool SetAnsi(const char* text);
  // Text `id` of the string library (up to 260 characters), as wide text.
  bool Load(HMODULE strings, UINT id);

  // The text in either form, converted when stale; "" when none or when
  // memory runs out.
  const wchar_t* Wide();
  const char* Ansi();

 private:
  enum : BYTE { kWideValid = 1, kAnsiValid = 2 };
  BYTE valid_ = 0;
  wchar_t* wide_ = nullptr;
  DWORD wideCapacity_ = 0;  // characters
  char* ansi_ = nullptr;
  DWORD ansiCapacity_ = 0;  // bytes
};

class GrowBuffer {
 public:
  GrowBuffer() = default;
  ~GrowBuffer();
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // A larger size than the capacity allocates exactly that size and keeps
  // the used bytes; a smaller one only changes the used size. False, with
  // the buffer as it was, when memory runs out.
  bool SetSize(DWORD size);
  DWORD size() const { return used_; }
  DWORD capacity() const { return capacity_; }
  BYTE* data() { return data_; }

 private:
  DWORD used_ = 0, capacity_ = 0;
  BYTE* data_ = nullptr;
};

}  // namespace driverui
