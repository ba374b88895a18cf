// TSYJobStatus: the print processor's 420-byte job status record, copied
// into other processes' buffers and read by the status library. A format:
// every field's offset is pinned.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)
struct TSYJobStatus {
  DWORD dwJobId;
  DWORD dwNetworkJobId;
  DWORD dwFlags;  // bit 0 cancelled, bit 1 paused
  DWORD dwNumLogicalPages;
  DWORD dwCurPage;
  DWORD dwNumLogicalPagesPrinted;
  DWORD dwTotalPhysicalPages;
  DWORD dwCurPhysPage;
  DWORD dwNumPhysicalPagesPrinted;
  DWORD dwNumBands;
  DWORD dwCurBand;
  DWORD dwBytesWritten;
  DWORD PercentComplete;
  DWORD dwCopies;
  DWORD dwCurCopy;
  SYSTEMTIME stStartTime;  // UTC
  DWORD dwDuplexPass;
  DWORD bCollate;
  DWORD bDuplex;
  DWORD bReverseOrder;
  DWORD bBooklet;
  char szPortName[32];
  char szPrinterName[32];
  char szDocumentName[260];
};
#pragma pack(pop)

enum : DWORD { kJobStatusCancelled = 0x1, kJobStatusPaused = 0x2 };

static_assert(sizeof(TSYJobStatus) == 420);
static_assert(offsetof(TSYJobStatus, dwNumBands) == 36);
static_assert(offsetof(TSYJobStatus, dwBytesWritten) == 44);
static_assert(offsetof(TSYJobStatus, PercentComplete) == 48);
static_assert(offsetof(TSYJobStatus, dwCopies) == 52);
static_assert(offsetof(TSYJobStatus, stStartTime) == 60);
static_assert(offsetof(TSYJobStatus, dwDuplexPass) == 76);
static_assert(offsetof(TSYJobStatus, bBooklet) == 92);
static_assert(offsetof(TSYJobStatus, szPortName) == 96);
static_assert(offsetof(TSYJobStatus, szPrinterName) == 128);
static_assert(offsetof(TSYJobStatus, szDocumentName) == 160);
