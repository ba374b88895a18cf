#include "graphics/grx_runtime.h"

void* GrxAlloc(DWORD cb) {
  if (cb > 0xFFFFFFFFu - 4095) return nullptr;
  DWORD rounded = (cb + 4095) & ~4095u;
  if (rounded == 0) rounded = 4096;
  return GlobalAlloc(GMEM_FIXED, rounded);
}

void GrxFree(void* p) {
  if (p) GlobalFree(p);
}

// String instructions rather than loops, so that the compiler cannot turn the
// helpers back into calls of the run time's memcpy and memset.
void GrxCopy(void* dst, const void* src, DWORD cb) {
  if (dst <= src || static_cast<BYTE*>(dst) >= static_cast<const BYTE*>(src) + cb) {
    __asm__ volatile("rep movsb" : "+D"(dst), "+S"(src), "+c"(cb) : : "memory");
  } else {
    // Overlapping with the target above the source: copy from the end down.
    BYTE* d = static_cast<BYTE*>(dst) + cb - 1;
    const BYTE* s = static_cast<const BYTE*>(src) + cb - 1;
    __asm__ volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(cb) : : "memory");
  }
}

void GrxFill(void* dst, BYTE value, DWORD cb) {
  __asm__ volatile("rep stosb" : "+D"(dst), "+c"(cb) : "a"(value) : "memory");
}
