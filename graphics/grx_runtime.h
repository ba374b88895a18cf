// The driver links no C run time: memory comes from the process heap through
// GlobalAlloc, and the few byte helpers it needs are its own.
#pragma once

#include <windows.h>

// A fixed block of at least cb bytes (the size is rounded up to whole 4 KB
// granules); null when none is available. The memory is not cleared.
void* GrxAlloc(DWORD cb);
// Frees a block of GrxAlloc; null is ignored.
void GrxFree(void* p);

void GrxCopy(void* dst, const void* src, DWORD cb);
void GrxFill(void* dst, BYTE value, DWORD cb);
inline void GrxZero(void* dst, DWORD cb) { GrxFill(dst, 0, cb); }
