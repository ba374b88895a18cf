// The device status record and the two functions of the device status
// library CVGetSt.dll, as the user interfaces link them (target
// k940_devstatus_client). The record's offsets are fixed: other libraries and
// programs read it.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)
struct DEVSTATUS {
  DWORD dwJobId;                 // 0: no job reported
  char szDocumentName[260];      // ANSI, NUL-terminated
  DWORD dwTotalPages;
  DWORD dwPrintingPageNumber;    // from 1, never above dwTotalPages
  DWORD nPercentageCompleted;    // 0 to 100
  DWORD dwElapsedSeconds;
  DWORD dwPrintJobStatus;        // Status of JOB_INFO_2
  DWORD dwDeviceStatus;          // Status of PRINTER_INFO_2
  DWORD dwSoftware;              // the four status words
  DWORD dwHardware;
  DWORD dwWarn;
  DWORD dwSoftwareWarn;
  DWORD dwReserved[2];           // always 0
};
#pragma pack(pop)

static_assert(sizeof(DEVSTATUS) == 312);
static_assert(offsetof(DEVSTATUS, szDocumentName) == 4);
static_assert(offsetof(DEVSTATUS, dwTotalPages) == 264);
static_assert(offsetof(DEVSTATUS, dwPrintingPageNumber) == 268);
static_assert(offsetof(DEVSTATUS, nPercentageCompleted) == 272);
static_assert(offsetof(DEVSTATUS, dwElapsedSeconds) == 276);
static_assert(offsetof(DEVSTATUS, dwPrintJobStatus) == 280);
static_assert(offsetof(DEVSTATUS, dwDeviceStatus) == 284);
static_assert(offsetof(DEVSTATUS, dwSoftware) == 288);
static_assert(offsetof(DEVSTATUS, dwHardware) == 292);
static_assert(offsetof(DEVSTATUS, dwWarn) == 296);
static_assert(offsetof(DEVSTATUS, dwSoftwareWarn) == 300);

// cdecl, undecorated export names.
extern "C" {
// Fills the record (zeroed first in every case) for the printer named by its
// own name or its driver's name; nonzero when the printer was found and read.
int DEVSTATUS_GetStatusInfo(DEVSTATUS* status, const char* printerName);
// SetJob with the command (JOB_CONTROL_PAUSE, _RESUME, _CANCEL) on the job;
// 1 when the printer was opened, 0 when it was not.
int DEVSTATUS_JobControl(DWORD jobId, DWORD command, const char* printerName);
}
