// The chosen job's progress by platform (the graphics driver's band progress
// block, with the spooler's page count when the block has none, on Windows
// 2000 and later, the spooler's page count on NT 4.0, the
// print processor's job status on Windows 9x), the job following its
// printer's pause, and the status words from the printer and job status.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/job_progress.h"
#include "devstatus/devstatus_internal.h"

namespace devstatus {

namespace {

constexpr int kCallCycle = 4;  // the counter runs 0, 1, 2, 3, 0, ...

// Jobs this library paused because their printer was paused: only these are
// resumed when the printer goes on, so a job the user paused stays paused.
std::vector<std::pair<std::string, DWORD>>& PausedForPrinter() {
  static std::vector<std::pair<std::string, DWORD>> jobs;
  return jobs;
}

bool TakePausedForPrinter(const char* printer, DWORD jobId) {
  auto& jobs = PausedForPrinter();
  auto found = std::find(jobs.begin(), jobs.end(), std::make_pair(std::string(printer), jobId));
  if (found == jobs.end()) return false;
  jobs.erase(found);
  return true;
}

bool ReadJobStatus(HANDLE printer, DWORD jobId, DWORD* status) {
  DWORD needed = 0;
  GetJobA(printer, jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> data(needed);
  if (!GetJobA(printer, jobId, 2, data.data(), needed, &needed)) return false;
  *status = reinterpret_cast<const JOB_INFO_2A*>(data.data())->Status;
  return true;
}

void FollowPrinterPause(HANDLE printer, const char* printerName, const PRINTER_INFO_2A& info, DWORD jobId,
                        KeptJobState& kept) {
  DWORD status = 0;
  if (info.Status & PRINTER_STATUS_PAUSED) {
    if (ReadJobStatus(printer, jobId, &status) &&
        !(status & (JOB_STATUS_PAUSED | JOB_STATUS_DELETING | JOB_STATUS_DELETED | JOB_STATUS_PRINTED)) &&
        SetJobA(printer, jobId, 0, nullptr, JOB_CONTROL_PAUSE))
      PausedForPrinter().emplace_back(printerName, jobId);
    return;
  }
  if (kept.callCounter == 3) ++kept.percent;
  if (ReadJobStatus(printer, jobId, &status) && (status & JOB_STATUS_PAUSED) &&
      TakePausedForPrinter(printerName, jobId))
    SetJobA(printer, jobId, 0, nullptr, JOB_CONTROL_RESUME);
}

// Moves the kept percent into [lo, hi].
void Clamp(LONG lo, LONG hi, KeptJobState& kept) {
  if (kept.percent > hi)
    kept.percent = hi;
  else if (kept.percent < lo)
    kept.percent = lo;
}

void ProgressNT4(const JOB_INFO_2A& job, DEVSTATUS* status, KeptJobState& kept) {
  const DWORD total = status->dwTotalPages;
  if (total == 0) {
    kept.percent = 100;
  } else {
    const ULONGLONG printed = job.PagesPrinted;
    Clamp(static_cast<LONG>(std::min<ULONGLONG>(printed * 100 / total, 100000)),
          static_cast<LONG>(std::min<ULONGLONG>((printed + 1) * 100 / total, 100000)), kept);
  }
  if (kept.percent > 100) kept.percent = 100;
  status->nPercentageCompleted = static_cast<DWORD>(kept.percent);
}

// The graphics driver publishes the page and band it renders but never the
// document's page count: with none in the block the spooler's count of the
// job's pages stands in, the larger of the one first seen and the one now
// (a printer that prints at once starts before the last page is spooled).
void Progress2000(const JOB_INFO_2A& job, DEVSTATUS* status, KeptJobState& kept) {
  JobProgressBlock block = {};
  if (HANDLE mapping = StatusApp().progressMapping()) {
    if (auto* view = static_cast<JobProgressBlock*>(
            MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(JobProgressBlock)))) {
      block = *view;
      UnmapViewOfFile(view);
    }
  }
  const DWORD pageCount = block.dwPageCount != 0 ? block.dwPageCount : std::max(kept.totalPages, job.TotalPages);
  const ULONGLONG pages = pageCount, page = block.dwCurrentPage, bands = block.dwBandCount,
                  band = block.dwCurrentBand;
  if (bands != 0) {
    if (pages == 0) {
      kept.percent = 100;
    } else {
      const ULONGLONG whole = bands * pages;
      Clamp(static_cast<LONG>(std::min<ULONGLONG>((page * bands + band) * 100 / whole, 100000)),
            static_cast<LONG>(std::min<ULONGLONG>((page * bands + band + 1) * 100 / whole, 100000)), kept);
    }
    if (kept.percent > 100 || block.dwEndDoc == 1) kept.percent = 100;
  } else if (kept.callCounter == 3 && kept.percent > 0) {
    --kept.percent;  // takes back the raise of the pause step
  }
  status->nPercentageCompleted = static_cast<DWORD>(kept.percent);
  status->dwTotalPages = pageCount;
  status->dwPrintingPageNumber = std::min<DWORD>(block.dwCurrentPage + 1, pageCount);
}

void Progress9x(const char* printerName, const JOB_INFO_2A& job, DEVSTATUS* status) {
  TSYGetPrintProcessorJobStatusFn jobStatus = StatusApp().PrintProcessorJobStatus();
  if (!jobStatus) return;
  TSYJobStatus record = {};
  if (jobStatus(printerName, &record, sizeof record)) {
    SYSTEMTIME nowTime;
    GetSystemTime(&nowTime);
    FILETIME start, now;
    if (SystemTimeToFileTime(&record.stStartTime, &start) && SystemTimeToFileTime(&nowTime, &now)) {
      ULONGLONG from = (static_cast<ULONGLONG>(start.dwHighDateTime) << 32) | start.dwLowDateTime;
      ULONGLONG to = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
      status->dwElapsedSeconds = to > from ? static_cast<DWORD>((to - from) / 10000000) : 0;
    }
    status->nPercentageCompleted = record.PercentComplete;
    status->dwTotalPages = record.dwTotalPhysicalPages * record.dwCopies;
    status->dwPrintingPageNumber = std::min<DWORD>(record.dwNumPhysicalPagesPrinted + 1, status->dwTotalPages);
  } else if (job.TotalPages != 0) {
    status->nPercentageCompleted =
        static_cast<DWORD>(std::min<ULONGLONG>(static_cast<ULONGLONG>(job.PagesPrinted) * 100 / job.TotalPages, 100));
  }
}

struct StatusRow {
  DWORD value;
  int word;
  DWORD bits;
};

constexpr StatusRow g_PrinterStatusToDevmon[] = {
    {PRINTER_STATUS_ERROR, 0, 0x4000000},     {PRINTER_STATUS_PAPER_JAM, 1, 0x20000},
    {PRINTER_STATUS_PAPER_OUT, 1, 0x80},      {PRINTER_STATUS_PAPER_PROBLEM, 0, 0x100},
    {PRINTER_STATUS_OFFLINE, 0, 0x80000},     {PRINTER_STATUS_PRINTING, 1, 0x8},
    {PRINTER_STATUS_WARMING_UP, 2, 0x800000}, {PRINTER_STATUS_DOOR_OPEN, 1, 0x800},
    {PRINTER_STATUS_POWER_SAVE, 2, 0x1000000},
};

constexpr StatusRow g_JobStatusToDevmon[] = {
    {JOB_STATUS_PRINTING, 1, 0x8},
    {JOB_STATUS_OFFLINE, 0, 0x80000},
    {JOB_STATUS_PAPEROUT, 1, 0x80},
};

template <size_t N>
void ApplyRows(const StatusRow (&rows)[N], DWORD value, DWORD* words[4]) {
  for (const StatusRow& row : rows)
    if (row.value == value && row.word >= 0 && row.word < 4) *words[row.word] |= row.bits;
}

}  // namespace

void ComputeJobProgress(HANDLE printer, const char* printerName, const PRINTER_INFO_2A& info, const JOB_INFO_2A& job,
                        DEVSTATUS* status) {
  KeptJobState& kept = Kept();
  const SystemVersion version = CurrentVersion();
  if (version.is9x) {
    Progress9x(printerName, job, status);
  } else {
    FollowPrinterPause(printer, printerName, info, job.JobId, kept);
    if (version.major <= 4)
      ProgressNT4(job, status, kept);
    else
      Progress2000(job, status, kept);
  }
  kept.callCounter = (kept.callCounter + 1) % kCallCycle;
}

void MapStatusBits(DEVSTATUS* status) {
  DWORD* words[4] = {&status->dwSoftware, &status->dwHardware, &status->dwWarn, &status->dwSoftwareWarn};
  ApplyRows(g_PrinterStatusToDevmon, status->dwDeviceStatus, words);
  ApplyRows(g_JobStatusToDevmon, status->dwPrintJobStatus, words);
}

}  // namespace devstatus
