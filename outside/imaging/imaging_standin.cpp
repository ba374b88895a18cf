// Stand-in for the device maker's imaging library qzvjicur.dll. It turns the
// rows it is given into the print data stream of print_stream.h, hands the
// bytes to the caller's output callback and counts the dots of each page.
#include <windows.h>

#include <cstring>
#include <new>
#include <iterator>
#include <vector>

#include "backend/imaging/imaging_library.h"
#include "outside/imaging/print_stream.h"

namespace {

// Data is handed on in blocks of about this size, and always at page and job end.
constexpr size_t kFlushSize = 16384;

// State kept between calls for one printer, from IPCcreate_printer to IPCdestroy_printer. Records
// collect in pending until Flush hands them on.
struct ImagingJob {
  HMODULE colorLibrary = nullptr;
  bool jobCreated = false;
  bool pageOpen = false;
  DWORD pages = 0;
  DWORD pageInkSet = 0;
  DWORD pageDots[kDotCounterCount] = {};
  std::vector<BYTE> pending;
};

// The job's pointer lives as raw bytes in the block's reserved0. Zero bytes mean no job, so the
// caller must clear the field before creating the printer.
ImagingJob* JobOf(IPCJobInfo* info) {
  if (!info) return nullptr;
  ImagingJob* job;
  memcpy(&job, info->reserved0, sizeof job);
  return job;
}

// Each record is a tag, the payload's length without this 8-byte head, then the payload.
void AppendRecord(ImagingJob& job, DWORD tag, const void* payload, DWORD size) {
  DWORD head[2] = {tag, size};
  const BYTE* h = reinterpret_cast<const BYTE*>(head);
  job.pending.insert(job.pending.end(), h, h + sizeof head);
  const BYTE* p = static_cast<const BYTE*>(payload);
  job.pending.insert(job.pending.end(), p, p + size);
}

// Filled by position, so the order must follow the fields of PrintSettings.
printstream::PrintSettings SettingsOf(const IPCJobInfo& info) {
  return {info.paper_size, info.paper_type, info.paper_source, info.ink_set,
          info.color_quality, info.half_tone_algorithm, info.shingle_intent};
}

// The bytes belong to the job and are cleared right after the callback returns, so the callback
// must use or copy them at once. Without a callback they are dropped.
void Flush(ImagingJob& job, IPCJobInfo* info) {
  if (!job.pending.empty() && info->output && info->output->callback)
    info->output->callback(info->output->context, job.pending.data(), DWORD(job.pending.size()));
  job.pending.clear();
}

}  // namespace

extern "C" {

// Refuses a block that already has a printer. On success the job owns the colour library until
// IPCdestroy_printer.
int IPCAPI IPCcreate_printer(int resolution, IPCJobInfo* info) {
  if (!info || JobOf(info) || (resolution != 300 && resolution != 600)) return 0;
  // The colour library must be where the caller says it is.
  if (!info->color_library || !info->color_library[0]) return 0;
  HMODULE color = LoadLibraryA(info->color_library);
  if (!color) return 0;
  ImagingJob* job = new (std::nothrow) ImagingJob;
  if (!job) {
    FreeLibrary(color);
    return 0;
  }
  job->colorLibrary = color;
  memcpy(info->reserved0, &job, sizeof job);
  return 1;
}

// One job at a time, but after IPCend_job the same printer can start another.
int IPCAPI IPCcreate_job(int printQuality, IPCJobInfo* info) {
  ImagingJob* job = JobOf(info);
  if (!job || job->jobCreated || printQuality < 1 || printQuality > 4) return 0;
  printstream::JobRecord r = {};
  r.version = printstream::kStreamVersion;
  r.job_number = info->job_number;
  r.resolution = info->resolution;
  r.print_quality = DWORD(printQuality);
  r.settings = SettingsOf(*info);
  // Without alignment data the record keeps the zeros it was initialised with.
  if (info->alignment) memcpy(r.alignment, info->alignment, sizeof r.alignment);
  AppendRecord(*job, printstream::kTagJob, &r, sizeof r);
  job->jobCreated = true;
  return 1;
}

int IPCAPI IPCstart_page(IPCJobInfo* info) {
  ImagingJob* job = JobOf(info);
  if (!job || !job->jobCreated || job->pageOpen) return 0;
  printstream::PageRecord r = {};
  r.page_number = ++job->pages;
  // Taken from the block again for every page, so pages of one job may differ in paper or ink.
  r.settings = SettingsOf(*info);
  r.left_margin = info->left_margin;
  r.top_margin = info->top_margin;
  AppendRecord(*job, printstream::kTagPage, &r, sizeof r);
  job->pageOpen = true;
  // Kept for the whole page, so its dots are counted by one rule even if the block changes
  // meanwhile.
  job->pageInkSet = info->ink_set;
  memset(job->pageDots, 0, sizeof job->pageDots);
  return 1;
}

BYTE IPCAPI IPCsend_rgb_image(IPCJobInfo* info) {
  ImagingJob* job = JobOf(info);
  if (!job || !job->pageOpen || !info->Image_data) return 0;
  // The column limit is tested before columns * 3 is worked out, so that product cannot overflow.
  DWORD columns = info->Number_of_columns;
  if (columns == 0 || columns > printstream::kMaxRowPixels ||
      info->Padded_Row_length < columns * 3)
    return 0;
  for (DWORD row = 0; row < info->Number_of_rows; ++row) {
    const BYTE* pixels = info->Image_data + size_t(row) * info->Padded_Row_length;
    // Leaves room for the header; PackPixels appends behind it. Five equal pixels pack into 4
    // bytes, making a payload of 16 and a record of 24.
    std::vector<BYTE> payload(sizeof(printstream::RowHeader));
    printstream::RowHeader h = {info->y_position + row, info->x_position, columns};
    memcpy(payload.data(), &h, sizeof h);
    printstream::PackPixels(pixels, columns, payload);
    AppendRecord(*job, printstream::kTagRow, payload.data(), DWORD(payload.size()));
    for (DWORD i = 0; i < columns; ++i)
      printstream::CountPixelDots(job->pageInkSet, pixels[i * 3], pixels[i * 3 + 1],
                                  pixels[i * 3 + 2], job->pageDots);
  }
  // Checked once per call, after all its rows, so a block can be well over kFlushSize.
  if (job->pending.size() >= kFlushSize) Flush(*job, info);
  return 1;
}

BYTE IPCAPI IPCend_page(IPCJobInfo* info) {
  ImagingJob* job = JobOf(info);
  if (!job || !job->pageOpen) return 0;
  printstream::PageEndRecord r = {};
  // The record carries this page alone, while the caller's counters add up: pages of 100 and 50
  // black dots raise the block's count by 150.
  for (int i = 0; i < kDotCounterCount; ++i) {
    r.dots[i] = job->pageDots[i];
    info->dot_counts[i] += job->pageDots[i];
  }
  AppendRecord(*job, printstream::kTagPageEnd, &r, sizeof r);
  job->pageOpen = false;
  Flush(*job, info);
  return 1;
}

int IPCAPI IPCend_job(IPCJobInfo* info) {
  ImagingJob* job = JobOf(info);
  if (!job || !job->jobCreated) return 0;
  printstream::JobEndRecord r = {job->pages};
  AppendRecord(*job, printstream::kTagJobEnd, &r, sizeof r);
  // Goes out as bare bytes without tag or length, after the last record.
  job->pending.insert(job->pending.end(), std::begin(printstream::kDeviceJobEnd), std::end(printstream::kDeviceJobEnd));
  Flush(*job, info);
  job->jobCreated = false;
  job->pageOpen = false;
  // Page numbers start again at 1 in the next job.
  job->pages = 0;
  return 1;
}

int IPCAPI IPCdestroy_printer(IPCJobInfo* info) {
  ImagingJob* job = JobOf(info);
  if (!job) return 0;
  FreeLibrary(job->colorLibrary);
  delete job;
  // Clears the pointer so that later calls find no job and a new printer can be created on the
  // same block.
  memset(info->reserved0, 0, sizeof info->reserved0);
  return 1;
}

}  // extern "C"
