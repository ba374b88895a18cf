// Bounded reading of a record's payload: every value the player takes from a
// record goes through here, so a record shorter than its flags and counts
// claim stops the reading instead of running past the record buffer.
#pragma once

#include <windows.h>

#include <cstring>

#include "common/spool_format.h"

class PayloadCursor {
 public:
  PayloadCursor(const BYTE* data, DWORD size) : data_(data), size_(size) {}

  // Pointer to the next n bytes and moves past them; null when fewer remain.
  const BYTE* Take(DWORD bytes) {
    if (bytes > size_ - at_) return nullptr;
    const BYTE* here = data_ + at_;
    at_ += bytes;
    return here;
  }
  template <class T>
  bool Get(T* value) {
    const BYTE* here = Take(sizeof(T));
    if (here) memcpy(value, here, sizeof(T));
    return here != nullptr;
  }
  bool S16(int* value) {
    short v;
    if (!Get(&v)) return false;
    *value = v;
    return true;
  }
  bool U16(int* value) {
    WORD v;
    if (!Get(&v)) return false;
    *value = v;
    return true;
  }
  bool Rect(RECT* rect) {
    SPOOL_RECT16 r;
    if (!Get(&r)) return false;
    *rect = RECT{r.left, r.top, r.right, r.bottom};
    return true;
  }
  bool Point(POINT* point) {
    int x, y;
    if (!S16(&x) || !S16(&y)) return false;
    *point = POINT{x, y};
    return true;
  }
  DWORD Remaining() const { return size_ - at_; }
  const BYTE* Here() const { return data_ + at_; }
  DWORD Offset() const { return at_; }

 private:
  const BYTE* data_;
  DWORD size_;
  DWORD at_ = 0;
};
