// What the device is told before each scan: the job's device window, the
// window and mode blocks of the set-window request, and the lookup table
// that carries the tone curves; and the decision which tone work the device
// does and which the data source does on the lines afterwards.
#pragma once

#include <windows.h>

#include "common/scanlib/dll32_api.h"
#include "scanner/core/device_channel.h"

struct ScanJob;
struct SessionSettings;

// Acquisition modes.
inline constexpr int kAcquirePreview = 0;
inline constexpr int kAcquireSingle = 1;
inline constexpr int kAcquireBatch = 2;         // frame by frame
inline constexpr int kAcquireUnionToFile = 3;
inline constexpr int kAcquireJobToFile = 4;
inline constexpr int kAcquireFromUnionFile = 5;
inline constexpr int kAcquireFromJobFile = 6;

// The scan's globals the reader shares with the window builder.
struct ScanDecisions {
  int acquisitionMode = kAcquirePreview;
  BOOL softwareTone = FALSE;     // tone tables applied to the lines by the data source
  BOOL identityLevels = FALSE;   // levels neutral in the window, applied through the tables
  BYTE channelSelect = 0x80;     // pass channel of a three-pass scan: 0x80 red, 0x40 green, 0x20 blue
  HANDLE temporaryFile = nullptr;  // the open batch or raw file of modes 5 and 6
};
extern ScanDecisions g_scan;

// The job's window in device units at its output resolution.
void GetJobDeviceWindow(DeviceWindow* window, ScanJob* job);
// Fills the record's window and mode blocks and directory; the lookup
// table, when one is sent, is returned in *lookupTable (the caller frees it
// once the window was sent; the directory points into it while locked).
int BuildScanWindow(ScanWindowRecord* record, ScannerInfo* info, SessionSettings* session, ScanJob* job,
                    HGLOBAL* lookupTable);
// The lookup-table block for the window; null when it cannot be made.
HGLOBAL BuildDeviceLut(ScanWindowRecord* record, ScannerInfo* info, ScanJob* job, BOOL identityLevels);
// Unlocks and frees a table BuildScanWindow returned, and clears the directory's pointer.
void ReleaseDeviceLut(ScanWindowRecord* record, HGLOBAL* lookupTable);

// Little-endian fields of the blocks.
inline void PutBlockWord(BYTE* block, size_t offset, int value) {
  block[offset] = static_cast<BYTE>(value & 0xFF);
  block[offset + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
}
inline int BlockWord(const BYTE* block, size_t offset) { return block[offset] | (block[offset + 1] << 8); }
