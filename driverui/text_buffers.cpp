/*
 * Caches one text in two encodings and manages a reusable byte block. Setting either form of the
 * text marks the other stale, and a getter converts on demand from the form still valid, so after
 * a getter both can be valid at once. Returned pointers belong to the object and may dangle after
 * a later set, since Reserve can replace the buffer.
 */
#include "driverui/text_buffers.h"

#include <cstring>

#include "driverui/guarded_alloc.h"

namespace driverui {

namespace {

constexpr int kMaxLoadedText = 260;

// Makes `*buffer` hold at least `count` elements of `size` bytes.
template <class T>
bool Reserve(T** buffer, DWORD* capacity, DWORD count) {
  if (*buffer && *capacity >= count) return true;
  auto* fresh = static_cast<T*>(GuardedAlloc(count * sizeof(T)));
  if (!fresh) return false;
  // Freed only once the new block exists, so a failed allocation leaves the old buffer and
  // capacity intact. The old contents are not carried over; callers overwrite them.
  GuardedFree(*buffer);
  *buffer = fresh;
  *capacity = count;
  return true;
}

}  // namespace

DualString::~DualString() {
  GuardedFree(wide_);
  GuardedFree(ansi_);
}

bool DualString::SetWide(const wchar_t* text) {
  if (!text) text = L"";
  DWORD count = static_cast<DWORD>(wcslen(text) + 1);
  // Cleared before Reserve, so that on failure both getters return an empty string instead of the
  // previous text.
  valid_ = 0;
  if (!Reserve(&wide_, &wideCapacity_, count)) return false;
  memcpy(wide_, text, count * sizeof(wchar_t));
  valid_ = kWideValid;
  return true;
}

bool DualString::SetAnsi(const char* text) {
  if (!text) text = "";
  DWORD count = static_cast<DWORD>(strlen(text) + 1);
  valid_ = 0;
  if (!Reserve(&ansi_, &ansiCapacity_, count)) return false;
  memcpy(ansi_, text, count);
  valid_ = kAnsiValid;
  return true;
}

bool DualString::Load(HMODULE strings, UINT id) {
  wchar_t text[kMaxLoadedText + 1] = L"";
  if (strings) LoadStringW(strings, id, text, kMaxLoadedText + 1);
  return SetWide(text);
}

const wchar_t* DualString::Wide() {
  if (valid_ & kWideValid) return wide_;
  if (!(valid_ & kAnsiValid)) return L"";
  int count = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi_, -1, nullptr, 0);
  // The count includes the terminator, because the source length is -1. On failure the ANSI form
  // stays valid and a later call tries again.
  if (count <= 0 || !Reserve(&wide_, &wideCapacity_, static_cast<DWORD>(count))) return L"";
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi_, -1, wide_, count);
  valid_ |= kWideValid;
  return wide_;
}

const char* DualString::Ansi() {
  if (valid_ & kAnsiValid) return ansi_;
  if (!(valid_ & kWideValid)) return "";
  int count = WideCharToMultiByte(CP_ACP, 0, wide_, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0 || !Reserve(&ansi_, &ansiCapacity_, static_cast<DWORD>(count))) return "";
  WideCharToMultiByte(CP_ACP, 0, wide_, -1, ansi_, count, nullptr, nullptr);
  valid_ |= kAnsiValid;
  return ansi_;
}

GrowBuffer::~GrowBuffer() { GuardedFree(data_); }

bool GrowBuffer::SetSize(DWORD size) {
  if (size <= capacity_) {
    used_ = size;
    return true;
  }
  auto* fresh = static_cast<BYTE*>(GuardedAlloc(size));
  if (!fresh) return false;
  // Growing from 40 used bytes to 150 copies 40; the other 110 are not set here.
  if (used_) memcpy(fresh, data_, used_);
  GuardedFree(data_);
  data_ = fresh;
  capacity_ = used_ = size;
  return true;
}

}  // namespace driverui
