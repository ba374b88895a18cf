// TsyUiNT's allocator: every block carries a guard DWORD before and after
// the caller's bytes, and a table of at most 500 live blocks lets each
// allocation and release check every guard. Fresh blocks are filled with
// 0xBEEFBEEF (never assume zeroed memory), released ones with 0xDEADDEAD.
#pragma once

#include <windows.h>

namespace driverui {

inline constexpr DWORD kGuard = 0xF00DF00D;
inline constexpr DWORD kFreshFill = 0xBEEFBEEF;
inline constexpr DWORD kFreedFill = 0xDEADDEAD;
inline constexpr int kMaxGuardedBlocks = 500;

void* GuardedAlloc(DWORD size);
// A pointer the table does not hold is left alone.
void GuardedFree(void* block);
// Compares every live block's guards; a damaged one stops in an attached
// debugger and changes nothing else. The number of damaged blocks.
int CheckGuardedBlocks();
int LiveGuardedBlocks();

// The library's one lock: the block table, reads of the paper list and its
// rebuilding (LoadUserPapers).
class LibraryLock {
 public:
  LibraryLock();
  ~LibraryLock();
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
};

}  // namespace driverui
