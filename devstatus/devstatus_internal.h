// What the parts of the device status library share: the application object
// with the progress block and the print processor library, the job state
// kept between calls, and the steps of one status read.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "common/devstatus.h"
#include "common/job_status.h"
#include "platform/classlib/classlib.h"

// TSYGetPrintProcessorJobStatus@12 of CVHVPLIB: the job status of the job its
// print processor despools for the printer; nonzero on success.
using TSYGetPrintProcessorJobStatusFn = BOOL(WINAPI*)(LPCSTR printerName, TSYJobStatus* status, DWORD size);

class VEVOVurOvuredOre : public CWinApp {
 public:
  VEVOVurOvuredOre();
  BOOL InitInstance() override;
  int ExitInstance() override;

  HANDLE progressMapping() const { return m_hMapping; }
  // TSYGetPrintProcessorJobStatus of "<system folder>\CVhvplib.dll", loaded
  // at the first need; NULL when it is missing.
  TSYGetPrintProcessorJobStatusFn PrintProcessorJobStatus();

 private:
  HANDLE m_hMapping = nullptr;
  HMODULE m_hPrintProcessor = nullptr;
  bool m_printProcessorTried = false;
};

VEVOVurOvuredOre& StatusApp();

namespace devstatus {

struct SystemVersion {
  bool is9x;
  DWORD major;
};
SystemVersion CurrentVersion();

// The job state kept between calls, for the whole process.
struct KeptJobState {
  DWORD lastJobId = 0;
  DWORD totalPages = 0;
  DWORD startTick = 0;
  LONG percent = 0;
  int callCounter = 0;
};
KeptJobState& Kept();

// The progress of the chosen job by platform, into the record.
void ComputeJobProgress(HANDLE printer, const char* printerName, const PRINTER_INFO_2A& info, const JOB_INFO_2A& job,
                        DEVSTATUS* status);
// ORs the status table bits of the record's printer and job status in.
void MapStatusBits(DEVSTATUS* status);

}  // namespace devstatus
