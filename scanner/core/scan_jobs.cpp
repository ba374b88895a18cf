// The Scan command's job loop: one job a call, continued by the main
// window's private message after each saved job or finished transfer, and
// ended (files gone, the remembered job current again) when no job is left
// or a transfer is given up.
#include "scanner/core/scan_jobs.h"

#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/raw_scan_file.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

namespace {

constexpr UINT kPreviewScanStarts = 1040;
constexpr UINT kPreviewScanEnds = 1039;

constexpr char kRawFile[] = "nalotmp.xxx";     // one job, before its second pass
constexpr char kBatchFile[] = "nalobtch.xxx";  // a batch's union, scanned once

bool g_running = false;  // from the Scan command to the loop's end
ScanJob* g_nextJob = nullptr;
ScanJob* g_rememberedJob = nullptr;
int g_loopMode = kAcquireSingle;  // 1, 2 or 5: how the loop takes its jobs
HANDLE g_rawFile = nullptr;    // the current job's raw file while it is read (mode 6)
HANDLE g_batchFile = nullptr;  // the union's file while the jobs are cut from it (mode 5)

HANDLE OpenScanFile(const char* name, DWORD access) {
  HANDLE file = CreateFileA(WindowsFilePath(name).c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void CloseAndDelete(HANDLE* file, const char* name) {
  if (*file == nullptr) return;
  if (g_scan.temporaryFile == *file) g_scan.temporaryFile = nullptr;
  CloseHandle(*file);
  *file = nullptr;
  DeleteFileA(WindowsFilePath(name).c_str());
}

// The whole union of the batch's frames scanned once into the batch file,
// which the jobs are then cut from (mode 5); false stops the loop.
bool ScanUnion() {
  g_scan.acquisitionMode = kAcquireUnionToFile;
  const bool written = ScanBatchToFile(WindowsFilePath(kBatchFile).c_str()) != 0;
  if (written) g_batchFile = OpenScanFile(kBatchFile, GENERIC_READ);
  g_scan.acquisitionMode = kAcquireFromUnionFile;
  g_scan.temporaryFile = g_batchFile;
  return g_batchFile != nullptr;
}

// A job whose lines need a second pass is scanned into its raw file first
// and then read from it (mode 6); false stops the loop.
bool ScanJobToRawFile(ScanJob* job) {
  g_scan.acquisitionMode = kAcquireJobToFile;
  const bool written = ScanToTempFile(WindowsFilePath(kRawFile).c_str(), job) != 0;
  g_scan.acquisitionMode = kAcquireFromJobFile;
  if (written) g_rawFile = OpenScanFile(kRawFile, GENERIC_READ | GENERIC_WRITE);
  g_scan.temporaryFile = g_rawFile;
  if (g_rawFile == nullptr) g_scan.acquisitionMode = g_loopMode;
  return g_rawFile != nullptr;
}

HWND PreviewWindow() {
  HWND preview = nullptr;
  GetAttribute(ATTR_PREVIEW_WND, &preview);
  return preview;
}

void TellPreview(UINT message) {
  if (HWND preview = PreviewWindow()) SendMessageA(preview, message, 0, 0);
}

ScanJob* Following(ScanJob* job) {
  return g_loopMode == kAcquireBatch ? NextInBatchOrder(job) : job->next;
}

int JobCount() {
  int n = 0;
  for (ScanJob* j = JobListHead(); j; j = j->next) ++n;
  return n;
}

bool StateGood() {
  return g_progress.XferPhase != kXferCannotStart && g_progress.XferPhase != kXferEnded;
}

// No job left, or the loop stopped: everything back as it was.
void EndJobLoop() {
  CloseAndDelete(&g_batchFile, kBatchFile);
  CloseAndDelete(&g_rawFile, kRawFile);
  g_store.session.currentJob = g_rememberedJob;
  BuildToneTables(256, GetToneFlags(TRUE), FALSE);
  TellPreview(kPreviewScanEnds);
  for (ScanJob* j = JobListHead(); j; j = j->next) {
    if (j->status == 0) j->status = 5;
  }
  FreeBatchOrder();
  Window().UI_RefreshJobList(0);
  UI_DisableWindows(FALSE);
  Window().UI_RefreshFromJob();
  g_nextJob = nullptr;
  g_rememberedJob = nullptr;
  g_running = false;
}

HWND MainWindow() {
  HWND main = nullptr;
  GetAttribute(ATTR_MAIN_WND, &main);
  return main;
}

}  // namespace

void RunScanJobs(BOOL start) {
  // A continuation left over from a loop that has ended meanwhile.
  if (!start && !g_running) return;
  if (start) {
    g_running = true;
    ParkingSeen = FALSE;
    g_session.DSState = STATE6;
    UI_DisableWindows(TRUE);
    for (ScanJob* j = JobListHead(); j; j = j->next) j->status = 0;
    Window().UI_RefreshJobList(0);
    TellPreview(kPreviewScanStarts);
    g_progress.XferPhase = kXferRunning;
    // A batch of several frames is scanned frame by frame, in batch order,
    // or, where the device scans the frames' union at once, into the batch
    // file that the jobs are cut from.
    if (!UI_IsMultiFrameBatch()) {
      g_scan.acquisitionMode = kAcquireSingle;
    } else if (!UI_DeviceFlag8Clear()) {
      g_scan.acquisitionMode = kAcquireBatch;
      BuildBatchOrder();
    } else if (!ScanUnion()) {
      g_progress.XferPhase = kXferCannotStart;
    }
    g_loopMode = g_scan.acquisitionMode;
    SetFrameByFrameBatch(g_loopMode == kAcquireBatch ? TRUE : FALSE);
    g_rememberedJob = CurrentJob();
    g_nextJob = g_loopMode == kAcquireBatch ? FirstInBatchOrder() : JobListHead();
  }
  // The previous job's raw file is done with.
  if (g_rawFile) {
    CloseAndDelete(&g_rawFile, kRawFile);
    g_scan.acquisitionMode = g_loopMode;
  }
  Window().UI_RefreshJobList(1);

  ScanJob* job = g_nextJob;
  bool handled = false;
  const bool feederEmpty = job && job->settings.UOrg == kOriginalFeeder &&
                           !IsFeederReady(static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE)), &g_scannerStatus);
  if (job && !feederEmpty && StateGood()) {
    g_store.session.currentJob = job;
    const bool framewise = g_loopMode == kAcquireSingle || g_loopMode == kAcquireBatch;
    if (framewise && (UI_NeedsTempFileScan() || UI_AutoDeskewActive()) && !ScanJobToRawFile(job)) {
      g_progress.XferPhase = kXferCannotStart;
      EndJobLoop();
      return;
    }
    if (job->toFile) {
      const std::string path = std::string(job->folder) + job->fileName;
      SaveJobImage(path.c_str());
      MakeUniqueJobName(job);
      if (!g_session.SourceDisabledOnce) EndTransfer();
    } else {
      NotifyXferReady();
    }
    handled = true;
  }
  if (handled && StateGood()) {
    // One job reading the feeder stays current: each round takes a sheet.
    if (!(JobCount() == 1 && job->settings.UOrg == kOriginalFeeder)) g_nextJob = Following(job);
    // A saved job is not announced: the loop goes on by itself.
    if (job->toFile) ContinueScanJobs();
    return;
  }
  EndJobLoop();
}

BOOL ScanJobsPending() { return g_nextJob != nullptr; }

void ContinueScanJobs() {
  if (!g_running) return;
  HWND main = MainWindow();
  if (g_nextJob && main) {
    PostMessageA(main, UIM_NEXT_JOB, 0, 0);
  } else {
    EndJobLoop();
  }
}

void EndScanJobs() {
  if (g_running) EndJobLoop();
}

void ResetPendingTransfers() {
  LONG& state = g_session.DSState;
  if (state != STATE6 && state != STATE7) return;
  if (state == STATE7) EndDeviceScan();
  g_progress.XferPhase = kXferEnded;
  if (!g_session.SourceDisabledOnce) EndTransfer();
  state = STATE5;
  EndScanJobs();
}
