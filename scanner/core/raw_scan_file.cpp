/*
 * Scans one job, or the union of a batch, into a raw file that holds a header followed by the
 * image data. ScanToTempFile makes the job current, asks for the image size, fills the header from
 * the job's scan window and passes the open file to WriteScan, which pulls strips from the scan
 * reader. With several passes, each one writes into its own places between the others, and
 * InterleavePlanes then rewrites the data as triplets. Session and progress state are shared with
 * the reader, so the earlier current job is put back at the end.
 */
#include "scanner/core/raw_scan_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "scanner/core/attributes.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/ui_helpers.h"

namespace {

namespace win = dll32::window;

constexpr int kMsgScanAreaTooSmall = 21030;
constexpr int kMsgError = 21002;
constexpr int kMsgErrorOpenFile = 21291;
constexpr DWORD kStripLimit = 64000;
constexpr int kThreePassCode = 5;

// A short write counts as failure, so true means that all the bytes are in the file at that
// position.
bool WriteAt(HANDLE file, LONGLONG position, const BYTE* data, DWORD length) {
  LARGE_INTEGER at;
  at.QuadPart = position;
  DWORD written = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && WriteFile(file, data, length, &written, nullptr) &&
         written == length;
}

// ReadFile succeeds with fewer bytes at the end of a file, so the count is what reveals a
// truncated one.
bool ReadAt(HANDLE file, LONGLONG position, BYTE* data, DWORD length) {
  LARGE_INTEGER at;
  at.QuadPart = position;
  DWORD read = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, data, length, &read, nullptr) &&
         read == length;
}

// The header from the window block BuildScanWindow fills for the job.
bool FillHeader(ScanJob* job, const TW_IMAGEINFO& info, RawScanHeader* header) {
  ScanWindowRecord record{};
  record.directory = g_scanWindow.directory;
  HGLOBAL table = nullptr;
  if (!BuildScanWindow(&record, &g_store.info, &g_store.session, job, &table)) return false;
  // Only the window block is needed for the header, so the table built along with it is released
  // at once.
  ReleaseDeviceLut(&record, &table);
  const BYTE* w = record.window;
  std::memcpy(header->magic, "NALO", 4);
  // The three-pass code 5 is stored as 6, as the finished file holds triplets instead of planes;
  // other codes go in unchanged.
  header->pixelCode = w[win::kPixelCode] == kThreePassCode ? 6 : w[win::kPixelCode];
  header->channelByte = w[win::kChannel];
  header->bitsPerSample = w[win::kBits];
  header->baseResolution = g_store.info.caps.baseResolution;
  header->left = static_cast<DWORD>(BlockWord(w, win::kLeft));
  header->top = static_cast<DWORD>(BlockWord(w, win::kLeft + 2));
  // Lines take whole bytes with no further padding: 1001 one-bit pixels need (1001 + 7) / 8 = 126
  // bytes, 1000 pixels of 24 bits need 3000.
  header->bytesPerLine = info.BitsPerPixel == 1 ? static_cast<DWORD>((info.ImageWidth + 7) / 8)
                                                : static_cast<DWORD>(info.BitsPerPixel / 8 * info.ImageWidth);
  header->lines = static_cast<DWORD>(info.ImageLength);
  header->xResolution = static_cast<DWORD>(BlockWord(w, win::kXResolution));
  header->yResolution = static_cast<DWORD>(BlockWord(w, win::kYResolution));
  return true;
}

// A three-pass scan lies in the file as groups of one strip of each plane;
// each group becomes its lines of red, green, blue triplets in place.
bool InterleavePlanes(HANDLE file, const std::vector<DWORD>& strips, DWORD planeLineBytes) {
  LONGLONG position = sizeof(RawScanHeader);
  std::vector<BYTE> planes, triplets;
  for (DWORD strip : strips) {
    planes.resize(3 * static_cast<size_t>(strip));
    triplets.resize(planes.size());
    if (!ReadAt(file, position, planes.data(), static_cast<DWORD>(planes.size()))) return false;
    const DWORD lines = strip / planeLineBytes;
    for (DWORD line = 0; line < lines; ++line) {
      for (DWORD x = 0; x < planeLineBytes; ++x) {
        for (int c = 0; c < 3; ++c) {
          triplets[(static_cast<size_t>(line) * planeLineBytes + x) * 3 + c] =
              planes[static_cast<size_t>(c) * strip + static_cast<size_t>(line) * planeLineBytes + x];
        }
      }
    }
    if (!WriteAt(file, position, triplets.data(), static_cast<DWORD>(triplets.size()))) return false;
    position += static_cast<LONGLONG>(planes.size());
  }
  return true;
}

// Every pass of the scan into the file after the header.
bool WriteScan(HANDLE file, const TW_IMAGEINFO& info) {
  const int passes = g_progress.passes;
  const LONG lineBytes = std::max<LONG>(1, g_progress.deviceBytesPerLine);
  // A whole number of device lines within the limit, but at least one: lines of 3000 bytes give 21
  // * 3000 = 63000, while a line of 70000 gets a buffer of its own size.
  const DWORD buffer = static_cast<DWORD>(std::max<LONG>(1, kStripLimit / lineBytes) * lineBytes);
  std::vector<BYTE> strip(buffer);
  std::vector<DWORD> stripSizes;  // of the first pass: every pass's strips are alike
  TW_UINT16 rc = TWRC_SUCCESS;
  for (int pass = 0; pass < passes && rc != TWRC_XFERDONE; ++pass) {
    LONGLONG position = sizeof(RawScanHeader);
    size_t index = 0;
    LONG lines = 0;
    do {
      TW_IMAGEMEMXFER xfer{};
      xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, buffer / static_cast<DWORD>(passes), strip.data()};
      rc = ReadScanData(&xfer);
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return false;
      if (pass == 0) stripSizes.push_back(xfer.BytesWritten);
      // Offsets are worked out from the strip size, so a later pass whose strips differ from the
      // first would land on another plane's data; the scan is given up instead.
      if (index >= stripSizes.size() || stripSizes[index] != xfer.BytesWritten) return false;
      // Plane `pass` of this strip's group: after the group's earlier planes.
      if (!WriteAt(file, position + static_cast<LONGLONG>(pass) * xfer.BytesWritten, strip.data(), xfer.BytesWritten))
        return false;
      // Steps over the whole group. With three passes and strips of 20000 bytes, green's second
      // strip goes 60000 + 20000 bytes after the header.
      position += static_cast<LONGLONG>(passes) * xfer.BytesWritten;
      lines += static_cast<LONG>(xfer.Rows);
      ++index;
    } while (rc == TWRC_SUCCESS && lines < info.ImageLength);
  }
  // The passes may also end by line count alone; the image is complete only if the reader has
  // reported the transfer done.
  if (rc != TWRC_XFERDONE) return false;
  return passes == 1 || InterleavePlanes(file, stripSizes, static_cast<DWORD>(info.ImageWidth));
}

}  // namespace

int ScanToTempFile(const char* path, ScanJob* job) {
  ScanJob* remembered = g_store.session.currentJob;
  g_store.session.currentJob = job;
  TW_IMAGEINFO info{};
  RawScanHeader header{};
  int ok = 0;
  if (GetImageInfo(&info) != TWRC_SUCCESS) {
    // the reason is shown and in the condition code
  } else if (info.ImageWidth <= 0 || info.ImageLength <= 0) {
    MessageBeep(static_cast<UINT>(-1));
    UI_MessageBox(nullptr, kMsgScanAreaTooSmall, kMsgError, MB_OK | MB_ICONEXCLAMATION);
  } else if (FillHeader(job, info, &header)) {
    // Read access is for InterleavePlanes, which reads the planes back. An existing file at the
    // path is replaced.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      UI_MessageBox(nullptr, kMsgErrorOpenFile, kMsgError, MB_OK | MB_ICONSTOP);
    } else {
      ok = WriteAt(file, 0, reinterpret_cast<const BYTE*>(&header), sizeof header) && WriteScan(file, info) ? 1 : 0;
      if (!ok) EndDeviceScan();
      CloseHandle(file);
      // Deleting must wait for CloseHandle, because the file was opened without sharing and could
      // not be deleted while open.
      if (!ok) DeleteFileA(path);
    }
  }
  g_store.session.currentJob = remembered;
  return ok;
}

int ScanBatchToFile(const char* path) {
  ScanJob* remembered = g_store.session.currentJob;
  ScanJob* merged = MergeFrames();
  // An empty job list or failed allocation ends here, before anything is scanned or written.
  if (merged == nullptr) return 0;
  const int ok = ScanToTempFile(path, merged);
  FreeJob(merged);
  g_store.session.currentJob = remembered;
  return ok;
}
