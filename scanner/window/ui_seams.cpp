// The helpers' seams (see ui_seams.h).
#include "scanner/window/ui_seams.h"

namespace {
int g_beeps;
// Tells whether g_clip counts: after a release the old rectangle stays in g_clip but is no longer
// handed out.
bool g_clipped;
RECT g_clip;
DiskFreeQuery g_diskQuery;
}  // namespace

void UI_Beep() {
  ++g_beeps;
  MessageBeep(static_cast<UINT>(-1));
}

int UI_BeepCount() { return g_beeps; }

BOOL UI_ClipCursor(const RECT* rect) {
  g_clipped = rect != nullptr;
  if (rect) g_clip = *rect;
  return ClipCursor(rect);
}

bool UI_LastClipRect(RECT* rect) {
  // After a release the caller's rectangle is left as it was; a null rect merely asks whether a
  // clip is on.
  if (g_clipped && rect) *rect = g_clip;
  return g_clipped;
}

void SetDiskFreeQuery(DiskFreeQuery query) { g_diskQuery = query; }

BOOL UI_QueryDiskFree(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                      DWORD* totalClusters) {
  // Until a replacement is set the pointer is null, which selects the system call.
  if (g_diskQuery) return g_diskQuery(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
  return GetDiskFreeSpaceA(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
}
