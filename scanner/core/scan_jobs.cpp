// The Scan command's job loop: one job a call, continued by the main
// window's private message after each saved job or finished transfer.
#include "scanner/core/scan_jobs.h"

#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

namespace {

constexpr UINT kPreviewScanStarts = 1040;
constexpr UINT kPreviewScanEnds = 1039;

ScanJob* g_nextJob = nullptr;
ScanJob* g_rememberedJob = nullptr;

HWND PreviewWindow() {
  HWND preview = nullptr;
  GetAttribute(ATTR_PREVIEW_WND, &preview);
  return preview;
}

void TellPreview(UINT message) {
  if (HWND preview = PreviewWindow()) SendMessageA(preview, message, 0, 0);
}

ScanJob* Following(ScanJob* job) {
  return g_scan.acquisitionMode == kAcquireBatch ? NextInBatchOrder(job) : job->next;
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
}

}  // namespace

void RunScanJobs(BOOL start) {
  if (start) {
    g_session.DSState = STATE6;
    UI_DisableWindows(TRUE);
    for (ScanJob* j = JobListHead(); j; j = j->next) j->status = 0;
    Window().UI_RefreshJobList(0);
    TellPreview(kPreviewScanStarts);
    g_progress.XferPhase = kXferRunning;
    // A batch of several frames is scanned frame by frame, in batch order.
    if (!UI_IsMultiFrameBatch()) {
      g_scan.acquisitionMode = kAcquireSingle;
    } else {
      g_scan.acquisitionMode = kAcquireBatch;
      BuildBatchOrder();
    }
    g_rememberedJob = CurrentJob();
    g_nextJob = g_scan.acquisitionMode == kAcquireBatch ? FirstInBatchOrder() : JobListHead();
  }
  Window().UI_RefreshJobList(1);

  ScanJob* job = g_nextJob;
  bool handled = false;
  const bool feederEmpty = job && job->settings.UOrg == kOriginalFeeder &&
                           !IsFeederReady(static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE)), &g_scannerStatus);
  if (job && !feederEmpty && StateGood()) {
    g_store.session.currentJob = job;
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
    if (job->toFile) {
      // A saved job is not announced: the loop goes on by itself.
      HWND main = nullptr;
      GetAttribute(ATTR_MAIN_WND, &main);
      if (main && g_nextJob) PostMessageA(main, UIM_NEXT_JOB, 0, 0);
      if (!g_nextJob) EndJobLoop();
    }
    return;
  }
  EndJobLoop();
}

BOOL ScanJobsPending() { return g_nextJob != nullptr; }
