// Turning the current job into image data: the image information the
// application sees, and the scan data reader that reads the scan strip by
// strip from the device, converts the device's lines into the output pixel
// format, applies the tone tables and the orientation and reports progress.
#pragma once

#include <windows.h>

#include "common/twain/twain_types.h"

// Transfer phases.
inline constexpr int kXferRunning = 0;
inline constexpr int kXferFinished = 1;
inline constexpr int kXferCannotStart = 2;
inline constexpr int kXferEnded = 3;

struct ScanProgress {
  LONG linesPerPass = 0, linesRemaining = 0;
  LONG lineCounter = 0, lineCounterStart = 0;
  int passes = 1, passesRemaining = 1;
  LONG deviceBytesPerLine = 0;   // all passes
  LONG devicePixelsPerLine = 0, width = 0;
  LONG outputBytesPerLine = 0;
  int bitsPerSample = 8, pixelCode = 2;
  LONG xResolution = 0, yResolution = 0;
  int XferPhase = kXferRunning;
  LONG deviceBytesPerPass = 0;
  LONG scanMode = 0;
};
extern ScanProgress g_progress;

// Set when the device scan was ended; the end byte chosen for it.
extern BOOL ScanEndSent;
extern BYTE ScanEndByte;

// 0 with the current job's image information; 1 with the condition code set.
TW_UINT16 GetImageInfo(TW_IMAGEINFO* info);
// One strip into the record's memory: TWRC_SUCCESS (more follow),
// TWRC_XFERDONE, TWRC_FAILURE or TWRC_CANCEL.
TW_UINT16 ReadScanData(TW_IMAGEMEMXFER* xfer);
// Ends a device scan that was not ended yet (the end of a transfer).
void EndDeviceScan();
// Preview and Scan enabled again, the windows re-enabled, the preview told.
void EndTransfer();
LONG MapHighResolution(LONG dpi);
