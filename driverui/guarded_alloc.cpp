/*
 * Hands out memory between two guard values and records each live block in a fixed table. An
 * allocation or release first checks all recorded guards, then adds or removes its own entry. The
 * caller's pointer lies 4 bytes past the address GlobalAlloc gave, so it must be released with
 * GuardedFree and no other function. One critical section covers it all, and a thread that already
 * holds a LibraryLock may enter it again.
 */
#include "driverui/guarded_alloc.h"

namespace driverui {

namespace {

struct BlockEntry {
  BYTE* block;       // the allocation, first guard included
  DWORD requested;
  DWORD allocated;
};

BlockEntry g_blocks[kMaxGuardedBlocks];
int g_count = 0;

// Made on first use, never deleted: entries may run during process detach.
CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION* lock = [] {
    static CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    return &cs;
  }();
  return lock;
}

void Fill(BYTE* p, DWORD size, DWORD pattern) {
  for (DWORD i = 0; i + 4 <= size; i += 4) memcpy(p + i, &pattern, 4);
}

DWORD Read(const BYTE* p) {
  DWORD v;
  memcpy(&v, p, 4);
  return v;
}

int CheckLocked() {
  int damaged = 0;
  for (int i = 0; i < g_count; ++i) {
    const BlockEntry& e = g_blocks[i];
    if (Read(e.block) != kGuard || Read(e.block + e.allocated - 4) != kGuard) {
      ++damaged;
      if (IsDebuggerPresent()) DebugBreak();
    }
  }
  return damaged;
}

}  // namespace

LibraryLock::LibraryLock() { EnterCriticalSection(Lock()); }
LibraryLock::~LibraryLock() { LeaveCriticalSection(Lock()); }

// Null when the table is full, the size is too large for the rounding below, or Windows has no
// memory. For 5 bytes, (5 + 11) & ~3 gives 16: a guard, 5 bytes, 3 spare bytes and a guard.
void* GuardedAlloc(DWORD size) {
  LibraryLock lock;
  CheckLocked();
  if (g_count >= kMaxGuardedBlocks || size > 0x7FFFFFF0u) return nullptr;
  // Two guards, rounded down to whole DWORDs: the second guard ends the block.
  DWORD allocated = (size + 11) & ~3u;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, allocated));
  if (!block) return nullptr;
  // The fill covers the guard positions too, so the guards are written after it.
  Fill(block, allocated, kFreshFill);
  memcpy(block, &kGuard, 4);
  memcpy(block + allocated - 4, &kGuard, 4);
  g_blocks[g_count++] = {block, size, allocated};
  return block + 4;
}

void GuardedFree(void* pointer) {
  if (!pointer) return;
  LibraryLock lock;
  CheckLocked();
  BYTE* block = static_cast<BYTE*>(pointer) - 4;
  for (int i = 0; i < g_count; ++i) {
    if (g_blocks[i].block != block) continue;
    DWORD allocated = g_blocks[i].allocated;
    // Later entries move down, keeping the live ones contiguous from 0 to g_count - 1.
    for (int j = i; j + 1 < g_count; ++j) g_blocks[j] = g_blocks[j + 1];
    --g_count;
    Fill(block, allocated, kFreedFill);
    GlobalFree(block);
    return;
  }
}

int CheckGuardedBlocks() {
  LibraryLock lock;
  return CheckLocked();
}

int LiveGuardedBlocks() {
  LibraryLock lock;
  return g_count;
}

}  // namespace driverui
