// The compiler may call memcpy, memmove, memset and memcmp for copies and
// clears of structures. The library links no C run time, so it brings them
// itself, built on its own byte helpers.
#include <stddef.h>

#include "graphics/grx_runtime.h"

extern "C" {

void* memcpy(void* dst, const void* src, size_t cb) {
  GrxCopy(dst, src, static_cast<DWORD>(cb));
  return dst;
}

void* memmove(void* dst, const void* src, size_t cb) {
  GrxCopy(dst, src, static_cast<DWORD>(cb));
  return dst;
}

void* memset(void* dst, int value, size_t cb) {
  GrxFill(dst, static_cast<BYTE>(value), static_cast<DWORD>(cb));
  return dst;
}

int memcmp(const void* a, const void* b, size_t cb) {
  const BYTE* x = static_cast<const BYTE*>(a);
  const BYTE* y = static_cast<const BYTE*>(b);
  for (size_t i = 0; i < cb; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

}  // extern "C"
