// The two exports: the status of a printer's current job (the printer
// found by its name or its driver's name, the job chosen among its jobs)
// and the job commands.
#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/spooler_calls.h"
#include "devstatus/devstatus_internal.h"

namespace devstatus {

using spooler_calls::FetchList;

namespace {

// The printer whose name is the text, else the first whose driver is named
// so; empty when none (exact comparisons).
std::string ResolvePrinterName(const char* text) {
  std::vector<BYTE> data;
  DWORD count = 0;
  if (!FetchList(
          [](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, returned);
          },
          &data, &count))
    return "";
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(data.data());
  for (DWORD i = 0; i < count; ++i)
    if (printers[i].pPrinterName && std::strcmp(printers[i].pPrinterName, text) == 0) return printers[i].pPrinterName;
  for (DWORD i = 0; i < count; ++i)
    if (printers[i].pDriverName && std::strcmp(printers[i].pDriverName, text) == 0 && printers[i].pPrinterName)
      return printers[i].pPrinterName;
  return "";
}

bool IsCurrentUser(const char* user) {
  char name[257] = {};
  DWORD size = sizeof name;
  return user && GetUserNameA(name, &size) && lstrcmpiA(name, user) == 0;
}

// A printer on another machine reports the job being spooled (this user's
// on Windows 9x), else the one printing, else the first.
const JOB_INFO_2A& SelectStatusJob(const PRINTER_INFO_2A& printer, const JOB_INFO_2A* jobs, DWORD count,
                                   bool is9x) {
  if (printer.pPortName && std::strncmp(printer.pPortName, "\\\\", 2) == 0) {
    for (DWORD i = 0; i < count; ++i)
      if ((jobs[i].Status & JOB_STATUS_SPOOLING) && (!is9x || IsCurrentUser(jobs[i].pUserName))) return jobs[i];
  }
  for (DWORD i = 0; i < count; ++i)
    if (jobs[i].Status & JOB_STATUS_PRINTING) return jobs[i];
  return jobs[0];
}

int GetStatusInfo(DEVSTATUS* status, const char* text) {
  std::string name = ResolvePrinterName(text);
  const SystemVersion version = CurrentVersion();
  if (name.empty()) return 0;
  spooler_calls::OpenedPrinter printer(name);
  if (!printer.get()) return 0;
  std::vector<BYTE> infoData;
  DWORD ignored = 0;
  if (!FetchList(
          [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD*) {
            return GetPrinterA(printer.get(), 2, buffer, size, needed);
          },
          &infoData, &ignored))
    return 0;
  const auto& info = *reinterpret_cast<const PRINTER_INFO_2A*>(infoData.data());
  if (info.cJobs == 0) return 1;

  std::vector<BYTE> jobData;
  DWORD count = 0;
  const DWORD jobCount = info.cJobs;
  if (!FetchList(
          [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumJobsA(printer.get(), 0, jobCount, 2, buffer, size, needed, returned);
          },
          &jobData, &count) ||
      count == 0)
    return 0;
  const JOB_INFO_2A& job =
      SelectStatusJob(info, reinterpret_cast<const JOB_INFO_2A*>(jobData.data()), count, version.is9x);

  status->dwJobId = job.JobId;
  if (job.pDocument) lstrcpynA(status->szDocumentName, job.pDocument, sizeof status->szDocumentName);
  KeptJobState& kept = Kept();
  DWORD now = ClockNow();
  if (job.JobId != kept.lastJobId) {
    kept.lastJobId = job.JobId;
    kept.totalPages = job.TotalPages;
    kept.startTick = now;
    kept.percent = 0;
    kept.callCounter = 0;
  }
  status->dwTotalPages = kept.totalPages;
  status->dwPrintingPageNumber = job.PagesPrinted + 1 < status->dwTotalPages ? job.PagesPrinted + 1
                                                                             : status->dwTotalPages;
  status->dwElapsedSeconds = (now - kept.startTick) / 1000;
  status->dwPrintJobStatus = job.Status;
  status->dwDeviceStatus = info.Status;
  ComputeJobProgress(printer.get(), name.c_str(), info, job, status);
  MapStatusBits(status);
  return 1;
}

}  // namespace

KeptJobState& Kept() {
  static KeptJobState state;
  return state;
}

}  // namespace devstatus

// Exports: cdecl, plain names, in the library's own module state. Nothing
// thrown may leave them.
extern "C" int DEVSTATUS_GetStatusInfo(DEVSTATUS* status, const char* printerName) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (!status) return 0;
  std::memset(status, 0, sizeof *status);
  if (!printerName) return 0;
  try {
    return devstatus::GetStatusInfo(status, printerName);
  } catch (...) {
    std::memset(status, 0, sizeof *status);
    return 0;
  }
}

extern "C" int DEVSTATUS_JobControl(DWORD jobId, DWORD command, const char* printerName) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (!printerName) return 0;
  char name[256];
  lstrcpynA(name, printerName, sizeof name);
  HANDLE printer = nullptr;
  if (!OpenPrinterA(name, &printer, nullptr)) return 0;
  SetJobA(printer, jobId, 0, nullptr, command);
  ClosePrinter(printer);
  return 1;
}
