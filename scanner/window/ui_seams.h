// Seams of the scanner window's helpers: calls a test must see or steer
// without a real beep, a real pointer clip or a real disk.
#pragma once

#include <windows.h>

// MessageBeep(-1), counted.
void UI_Beep();
int UI_BeepCount();

// ClipCursor, with the rectangle kept: under Wine the pointer is not held,
// so what the window asked for is read back from here.
BOOL UI_ClipCursor(const RECT* rect);
// The last rectangle asked for; false when the clip was released.
bool UI_LastClipRect(RECT* rect);

// Free space of a drive root ("X:\") as GetDiskFreeSpaceA gives it;
// a test puts its own in place (nullptr: the real call).
using DiskFreeQuery = BOOL (*)(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                               DWORD* freeClusters, DWORD* totalClusters);
void SetDiskFreeQuery(DiskFreeQuery query);
BOOL UI_QueryDiskFree(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                      DWORD* totalClusters);
