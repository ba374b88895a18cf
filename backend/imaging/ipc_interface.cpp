/*
 * Drives the imaging library through one print job, from device-mode settings and page bitmaps to
 * printer data. The job block m_JobInfo is the shared state: StartJob fills it, MapSettings
 * refreshes its codes, OutputBand points it at one row at a time, and the library leaves its dot
 * counts there for AddPageInkUsage. Calls must run StartJob, then StartPage, OutputBand and
 * EndPage for each page, then EndJob. Banner paper bends that order: its pages become one library
 * page, which EndJob closes. The exported C functions at the end wrap the class, with the object
 * pointer as the job handle.
 */
#include "backend/imaging/ipc_interface.h"

#include <winspool.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "backend/imaging/ipc_settings.h"
#include "common/clock.h"
#include "common/inkcart/inkcart_client.h"
#include "common/trace.h"

namespace {

// Cuts the name to size - 1 characters and always terminates it. The size must be at least 1.
void CopyName(char* to, size_t size, const char* from) {
  size_t n = strnlen(from, size - 1);
  memcpy(to, from, n);
  to[n] = 0;
}

// Needs room for both texts and the terminator. When they do not fit, the target is left unchanged
// and the result is false.
bool AppendText(char* to, size_t size, const char* text) {
  size_t have = strlen(to), add = strlen(text);
  if (have + add >= size) return false;
  memcpy(to + have, text, add + 1);
  return true;
}

// A missing export stays null through the casts, and Complete() later tests for that.
template <typename T>
T ProcAs(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Eight bytes at a time: this runs over every row of every band.
bool RowIsWhite(const BYTE* row, DWORD length) {
  DWORD i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, row + i, sizeof word);
    if (word != ~uint64_t(0)) return false;
  }
  for (; i < length; ++i)
    if (row[i] != 0xFF) return false;
  return true;
}

}  // namespace

// The top bit of GetVersion is clear on the NT family. Major version 4 alone would not do, because
// NT 4.0 reports it too.
bool IsWindows9x() {
  DWORD version = GetVersion();
  return (version & 0x80000000) && LOBYTE(LOWORD(version)) == 4;
}

bool ImagingFolder(char* folder, DWORD size) {
  if (size < 2) return false;
  folder[0] = 0;
  if (IsWindows9x()) {
    UINT n = GetSystemDirectoryA(folder, size);
    // With a buffer that is too small, GetSystemDirectoryA returns the size it needs, so n >= size
    // means that no path was written.
    if (n == 0 || n >= size) return false;
    // A root directory already ends in a backslash, so one is added only where it is absent.
    return folder[n - 1] == '\\' || AppendText(folder, size, "\\");
  }
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), size,
                                  &needed))
    return false;
  folder[size - 1] = 0;
  size_t n = strlen(folder);
  if (n == 0 || folder[n - 1] != '\\')
    if (!AppendText(folder, size, "\\")) return false;
  return AppendText(folder, size, "3\\");
}

// Failure is not returned: the entry pointers stay null and callers find out through Complete().
// Freeing first makes a repeated Load drop the old module and its pointers.
void CDIPCLibrary::Load() {
  Free();
  char path[MAX_PATH];
  if (!ImagingFolder(path, sizeof path) || !AppendText(path, sizeof path, kImagingLibraryName)) {
    TraceMessage("CDIPCLibrary::Load: no folder for the imaging library\n");
    return;
  }
  // A full path with the altered search order: the library's own imports are
  // found beside it, and the process's current directory stays as it is.
  m_hModule = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m_hModule) {
    TraceMessage("CDIPCLibrary::Load(%s) failed, %lu\n", path, GetLastError());
    return;
  }
  m_pfnCreateJob = ProcAs<PFN_IPCcreate_job>(m_hModule, "IPCcreate_job");
  m_pfnCreatePrinter =
      ProcAs<PFN_IPCcreate_printer>(m_hModule, "IPCcreate_printer");
  m_pfnDestroyPrinter =
      ProcAs<PFN_IPCdestroy_printer>(m_hModule, "IPCdestroy_printer");
  m_pfnEndJob = ProcAs<PFN_IPCend_job>(m_hModule, "IPCend_job");
  m_pfnEndPage = ProcAs<PFN_IPCend_page>(m_hModule, "IPCend_page");
  m_pfnSendRgbImage =
      ProcAs<PFN_IPCsend_rgb_image>(m_hModule, "IPCsend_rgb_image");
  m_pfnStartPage = ProcAs<PFN_IPCstart_page>(m_hModule, "IPCstart_page");
}

// The pointers lead into the module, so they are cleared with it. A second call does nothing more.
void CDIPCLibrary::Free() {
  if (m_hModule) FreeLibrary(m_hModule);
  m_hModule = nullptr;
  m_pfnCreateJob = nullptr;
  m_pfnCreatePrinter = nullptr;
  m_pfnDestroyPrinter = nullptr;
  m_pfnEndJob = nullptr;
  m_pfnEndPage = nullptr;
  m_pfnSendRgbImage = nullptr;
  m_pfnStartPage = nullptr;
}

bool CDIPCLibrary::Complete() const {
  return m_pfnCreateJob && m_pfnCreatePrinter && m_pfnDestroyPrinter && m_pfnEndJob &&
         m_pfnEndPage && m_pfnSendRgbImage && m_pfnStartPage;
}

// A failed load does not show here; StartJob returns FALSE for it. The job block later holds the
// address of m_Output, and the default callback's context is this object, so the object must stay
// in place for the whole job.
CDIPCInterface::CDIPCInterface(IPCOutputCallback callback, void* context) {
  m_Library.Load();
  if (callback) {
    m_pfnOutput = callback;
    m_pOutputContext = context;
  } else {
    m_pfnOutput = EscapeOutputCallback;
    m_pOutputContext = this;
  }
  m_Output = {m_pfnOutput, m_pOutputContext};
  m_szPrinter[0] = 0;
  m_szColorLibrary[0] = 0;
}

// The library member is destroyed only after this body has run, so its entry can still be called
// here. EndJob clears the flag, which prevents a second destroy.
CDIPCInterface::~CDIPCInterface() {
  // A job that failed to start after its imaging printer was made still
  // hands the printer back to the library.
  if (m_bPrinterCreated && m_Library.m_pfnDestroyPrinter) m_Library.m_pfnDestroyPrinter(&m_JobInfo);
  free(m_pRowBuffer);
}

bool CDIPCInterface::IsLandscape() const {
  return m_pSettings && m_pSettings->dmPublic.dmOrientation == DMORIENT_LANDSCAPE;
}

// The imaging library's ink sets know the first two black and colour
// cartridge types only: a black or colour cartridge of type 6 or 7 gives ink
// set 1 (which prints as set 2 on paper type 5), and type 7 beside a black
// cartridge prints black only.
DWORD CDIPCInterface::GetInkSet(short dmColor, WORD colorType) const {
  bool blackRight = m_RightCartType == INKCART_TYPE_BLACK || m_RightCartType == INKCART_TYPE_BLACK_B;
  bool colourLeft = m_LeftCartType == INKCART_TYPE_COLOR || m_LeftCartType == INKCART_TYPE_COLOR_B;
  // With black on the right, set 2 needs a colour cartridge on the left, a colour job and a
  // nonzero colorType; if one is lacking, the result is 0. The photo case below ignores the job's
  // colour setting.
  if (blackRight) return colourLeft && dmColor == DMCOLOR_COLOR && colorType != 0 ? 2 : 0;
  if (m_RightCartType == INKCART_TYPE_PHOTO) return 3;
  return 1;
}

// Tests the library's codes, not dmPaperSize: 336, 337 and 338 map to 9, 10 and 33. The answer is
// valid only after MapSettings has run.
bool CDIPCInterface::IsBannerPaper() const {
  DWORD size = m_JobInfo.paper_size;
  return size == 9 || size == 10 || size == 33;
}

// Runs at job start and again before each page that is started in the library, so changes to the
// caller's settings between pages take effect. Print quality and resolution are not touched and
// keep their values from StartJob. Cartridge types must have been read before, since GetInkSet
// depends on them.
void CDIPCInterface::MapSettings() {
  const EXTDEVMODE& dm = *m_pSettings;
  m_JobInfo.paper_size = LookupSetting(kPaperSizeTable, dm.dmPublic.dmPaperSize);
  m_JobInfo.paper_type = LookupSetting(kPaperTypeTable, long(dm.dmPublic.dmMediaType));
  m_JobInfo.paper_source = LookupSetting(kPaperSourceTable, dm.dmPublic.dmDefaultSource);
  m_JobInfo.shingle_intent = LookupSetting(kShingleTable, dm.dmColorType);
  // A dmColorQuality of 0 lets the colour type decide: type 2 gives key 2 and so code 0, and other
  // types give key 1 and so code 1.
  long colorKey = dm.dmColorQuality ? dm.dmColorQuality : (dm.dmColorType == 2 ? 2 : 1);
  m_JobInfo.color_quality = LookupSetting(kColorQualityTable, colorKey);
  m_JobInfo.half_tone_algorithm = LookupSetting(kHalftoneTable, dm.dmHalftone);
  m_JobInfo.ink_set = GetInkSet(dm.dmPublic.dmColor, dm.dmColorType);
  // Ink set 1 (neither a black nor a photo cartridge on the right) prints
  // with set 2 and paper type 5 unless the paper type is 3; transparencies
  // have settings of their own.
  if (m_JobInfo.ink_set == 1) {
    m_JobInfo.ink_set = 2;
    if (m_JobInfo.paper_type != 3) m_JobInfo.paper_type = 5;
  }
  // Comes last so that it overrides the table results and the ink set 1 adjustment above.
  if (dm.dmPublic.dmMediaType == kMediaTypeTransparency) {
    m_JobInfo.paper_type = 3;
    m_JobInfo.shingle_intent = 0;
    m_JobInfo.color_quality = 0;
  }
}

// A printer the ink library does not accept still prints, with no cartridges and zero alignment;
// GetInkSet then gives 1. Once the device is accepted, a failed read of the ink or alignment data
// makes StartJob fail.
bool CDIPCInterface::ReadInkData() {
  m_LeftCartType = m_RightCartType = INKCART_TYPE_NONE;
  memset(m_Alignment, 0, sizeof m_Alignment);
  if (!INKCART_SetDefaultDevice(m_szPrinter)) return true;  // no ink data: zeros
  _INKINFO ink = {};
  // The cached record is tried first, and the full query runs only when there is none.
  if (!INKCART_GetCachedInkInfo(&ink) && !INKCART_GetInkInfo(&ink)) return false;
  m_LeftCartType = ink.aCart[0].eType;
  m_RightCartType = ink.aCart[1].eType;
  _ALIGNINFO align = {};
  if (!INKCART_GetAlignmentInfo(&align)) return false;
  // The kAlign constants serve as byte offsets into the record. The photo order uses its two
  // bidirectional values twice, filling entries 2 to 5, while the normal order has separate values
  // for them.
  const BYTE* a = reinterpret_cast<const BYTE*>(&align);
  static constexpr int kPhoto[6] = {kAlignHorizontalKcm, kAlignVerticalKcm, kAlignColorKcmBidi,
                                    kAlignPhotoKcmBidi, kAlignColorKcmBidi, kAlignPhotoKcmBidi};
  static constexpr int kNormal[6] = {kAlignHorizontal, kAlignVertical, kAlignColorBidi,
                                     kAlignBlackBidi, kAlignNormalColorBidi, kAlignNormalBlackBidi};
  const int* order = IsPhotoKind(m_RightCartType) ? kPhoto : kNormal;
  for (int i = 0; i < 6; ++i) m_Alignment[i] = a[order[i]];
  return true;
}

// Keeps the settings pointer without copying, so the caller's block must outlive the job's calls.
// The order matters: ink data comes before MapSettings, and the block is complete before the
// library sees it.
BOOL CDIPCInterface::StartJob(int jobNumber, HDC dc, EXTDEVMODE* settings, const char* printer) {
  if (!settings) return FALSE;
  m_PageCount = 0;
  m_RowOffset = 0;
  m_hdc = dc;
  m_pSettings = settings;
  m_DotUsage = {};
  if (printer)
    CopyName(m_szPrinter, sizeof m_szPrinter, printer);
  else
    CopyName(m_szPrinter, sizeof settings->dmPublic.dmDeviceName + 1, settings->dmPublic.dmDeviceName);

  m_szColorLibrary[0] = 0;
  if (!ImagingFolder(m_szColorLibrary, sizeof m_szColorLibrary) ||
      !AppendText(m_szColorLibrary, sizeof m_szColorLibrary, kColorLibraryName))
    m_szColorLibrary[0] = 0;

  if (!ReadInkData()) {
    TraceMessage("CDIPCInterface::StartJob: no ink data for %s\n", m_szPrinter);
    return FALSE;
  }

  memset(&m_JobInfo, 0, sizeof m_JobInfo);
  m_JobInfo.output = &m_Output;
  m_JobInfo.print_quality = LookupSetting(kPrintQualityTable, settings->dmQuality);
  m_JobInfo.job_number = DWORD(jobNumber);
  // Quality code 1 prints at 300 and the others at 600: a dmQuality of -1 gives 300, and -3 gives
  // 600.
  m_JobInfo.resolution = m_JobInfo.print_quality == 1 ? 300 : 600;
  m_JobInfo.alignment = m_Alignment;
  m_JobInfo.color_library = m_szColorLibrary;
  MapSettings();

  if (!m_Library.Complete()) {
    TraceMessage("CDIPCInterface::StartJob: imaging library missing or incomplete\n");
    return FALSE;
  }
  if (!m_Library.m_pfnCreatePrinter(int(m_JobInfo.resolution), &m_JobInfo)) return FALSE;
  // Set before the job is created, so that if that call fails, the destructor still returns the
  // printer.
  m_bPrinterCreated = true;
  return m_Library.m_pfnCreateJob(int(m_JobInfo.print_quality), &m_JobInfo) ? TRUE : FALSE;
}

BOOL CDIPCInterface::StartPage(int left, int top) {
  if (!m_pSettings || !m_Library.Complete()) return FALSE;
  // Later banner pages leave the library's page open and keep m_RowOffset, which EndPage has
  // advanced.
  if (IsBannerPaper() && m_PageCount > 0) return TRUE;  // a banner is one long page
  MapSettings();
  m_JobInfo.left_margin = DWORD(left);
  m_JobInfo.top_margin = DWORD(top);
  // The delay is in seconds and falls between pages, never before the first: 5 waits 5000 ms on
  // the current clock.
  if (m_PageCount > 0 && m_pSettings->dmPageDelay) ClockSleep(DWORD(m_pSettings->dmPageDelay) * 1000);
  ++m_PageCount;
  m_RowOffset = 0;
  return m_Library.m_pfnStartPage(&m_JobInfo) ? TRUE : FALSE;
}

// Sends the band to the library row by row as 24-bit pixels and skips white rows. A band without
// data succeeds at once, before the other arguments are checked.
BOOL CDIPCInterface::OutputBand(const RECT* band, const BYTE* bits, BOOL hasData) {
  if (!hasData) return TRUE;
  if (!band || !bits || !m_pSettings || !m_Library.Complete()) return FALSE;
  if (band->bottom < band->top || band->right < band->left || band->top < 0 || band->left < 0)
    return FALSE;
  DWORD rows = DWORD(band->bottom - band->top);
  DWORD columns = DWORD(band->right - band->left);
  DWORD bpp = m_pSettings->dmPublic.dmBitsPerPel;
  // These limits keep the bit arithmetic below within 32 bits: 0x100000 columns of 32 bits make
  // 2^25.
  if (columns > 0x100000 || bpp > 32) return FALSE;
  // Rows are normally padded to four bytes, but landscape on Windows 9x pads to whole bytes only.
  // Five columns of 24 bits take 16 bytes in the first case and 15 in the second.
  DWORD rowLength = IsWindows9x() && IsLandscape() ? (columns * bpp + 7) / 8
                                                   : ((columns * bpp + 31) / 8) & ~3u;
  m_JobInfo.Number_of_rows = rows;
  m_JobInfo.Number_of_columns = columns;
  m_JobInfo.Padded_Row_length = rowLength;
  m_JobInfo.Image_data = bits;
  m_JobInfo.x_position = DWORD(band->left);
  // The offset is 0 except on banners, where it holds the height of the pages already done.
  m_JobInfo.y_position = m_RowOffset + DWORD(band->top);

  BOOL result = TRUE;
  if (bpp == 24) {
    m_JobInfo.Number_of_rows = 1;
    // The position advances in the loop header, so a skipped white row still leaves its gap on the
    // paper.
    for (DWORD r = 0; r < rows; ++r, ++m_JobInfo.y_position) {
      const BYTE* row = bits + size_t(r) * rowLength;
      if (RowIsWhite(row, rowLength)) continue;
      m_JobInfo.Image_data = row;
      result = m_Library.m_pfnSendRgbImage(&m_JobInfo) ? TRUE : FALSE;
    }
    return result;
  }
  // Other depths are accepted without sending anything.
  if (bpp != 8 && bpp != 1) return TRUE;

  DWORD rgbLength = ((columns * 24 + 31) / 8) & ~3u;
  // The buffer only grows and is reused by later bands. If realloc fails, the old block stays
  // owned and is freed later.
  if (m_cbRowBuffer < rgbLength) {
    BYTE* grown = static_cast<BYTE*>(realloc(m_pRowBuffer, rgbLength));
    if (!grown) return FALSE;
    m_pRowBuffer = grown;
    m_cbRowBuffer = rgbLength;
  }
  m_JobInfo.Padded_Row_length = rgbLength;
  m_JobInfo.Image_data = m_pRowBuffer;
  m_JobInfo.Number_of_rows = 1;
  for (DWORD r = 0; r < rows; ++r, ++m_JobInfo.y_position) {
    const BYTE* row = bits + size_t(r) * rowLength;
    if (RowIsWhite(row, rowLength)) continue;
    BYTE* out = m_pRowBuffer;
    for (DWORD x = 0; x < columns; ++x, out += 3) {
      // One-bit pixels run from the high bit down: x = 10 reads bit 5 of byte 1. A set bit is
      // white, and an 8-bit value goes into all three channels as grey.
      BYTE v = bpp == 8 ? row[x] : ((row[x / 8] >> (7 - x % 8)) & 1 ? 0xFF : 0x00);
      out[0] = out[1] = out[2] = v;
    }
    result = m_Library.m_pfnSendRgbImage(&m_JobInfo) ? TRUE : FALSE;
  }
  return result;
}

// Must follow the library's end of page. The counts are cleared after adding, so they cannot enter
// the total again with the next page. The fourth counter is photo black or plain black, depending
// on the ink set.
void CDIPCInterface::AddPageInkUsage() {
  DWORD* c = m_JobInfo.dot_counts;
  m_DotUsage.dwCyan += c[kDotCyan];
  m_DotUsage.dwMagenta += c[kDotMagenta];
  m_DotUsage.dwYellow += c[kDotYellow];
  if (m_JobInfo.ink_set == 3) {
    m_DotUsage.dwPhotoBlack += c[kDotBlack];
    m_DotUsage.dwPhotoMagenta += c[kDotPhotoMagenta];
    m_DotUsage.dwPhotoCyan += c[kDotPhotoCyan];
  } else {
    m_DotUsage.dwBlack += c[kDotBlack];
  }
  memset(m_JobInfo.dot_counts, 0, sizeof m_JobInfo.dot_counts);
}

BOOL CDIPCInterface::EndPage() {
  if (!m_pSettings || !m_Library.Complete()) return FALSE;
  if (IsBannerPaper()) {
    // The next page's rows continue below this one: after a portrait page of 6600 rows, a band
    // with top 0 goes to row 6600. In landscape the width is used instead. The library's end of
    // page waits for EndJob.
    m_RowOffset += IsLandscape() ? m_pSettings->dmPublic.dmPelsWidth : m_pSettings->dmPublic.dmPelsHeight;
    return TRUE;
  }
  if (!m_Library.m_pfnEndPage(&m_JobInfo)) return FALSE;
  AddPageInkUsage();
  return TRUE;
}

// An open banner page has to be closed before the job so that its dots are counted. The job then
// ends before its printer is destroyed. The usage report comes last, when the totals are final.
BOOL CDIPCInterface::EndJob(BOOL /*abort: the order is the same*/) {
  if (m_Library.Complete() && m_bPrinterCreated) {
    if (IsBannerPaper() && m_PageCount > 0 && m_Library.m_pfnEndPage(&m_JobInfo)) AddPageInkUsage();
    m_Library.m_pfnEndJob(&m_JobInfo);
    m_Library.m_pfnDestroyPrinter(&m_JobInfo);
    m_bPrinterCreated = false;
  }
  // The ink library works on a selected device, so the job's printer is selected for the update
  // and deselected afterwards.
  INKCART_SetDefaultDevice(m_szPrinter);
  INKCART_UpdateInkUsage(&m_DotUsage);
  INKCART_SetDefaultDevice(nullptr);
  free(m_pRowBuffer);
  m_pRowBuffer = nullptr;
  m_cbRowBuffer = 0;
  return TRUE;
}

// Returns the number of bytes the driver took, which is less than size when an escape fails or
// reports an impossible count.
DWORD IPCAPI CDIPCInterface::EscapeOutputCallback(void* context, const BYTE* data, DWORD size) {
  auto* self = static_cast<CDIPCInterface*>(context);
  if (!self || !self->m_hdc || !data) return 0;
  DWORD done = 0;
  while (done < size) {
    // A piece is at most 65520 bytes, so its length fits the 16-bit count. 70000 bytes go out as
    // 65520 and then 4480, if each piece is taken whole.
    DWORD piece = size - done < kEscapePieceSize ? size - done : kEscapePieceSize;
    WORD taken = WORD(piece);
    int result = ExtEscape(self->m_hdc, ESCAPE_WRITE_DATA, int(piece),
                           reinterpret_cast<LPCSTR>(data + done), sizeof taken,
                           reinterpret_cast<LPSTR>(&taken));
    // The low word of the result is the count taken. A short count is not an error: the loop goes
    // on from the first byte not taken. A count of 0 must stop it, or it would never end.
    DWORD count = DWORD(result) & 0xFFFF;
    if (result <= 0 || count == 0 || count > piece) break;
    done += count;
  }
  return done;
}

// The caller owns the result and ends it with IPCEndJob. On failure the delete also hands back a
// printer that was already created, and the caller gets null.
CDIPCInterface* IPCStartJobFor(int jobNumber, HDC dc, EXTDEVMODE* settings,
                               IPCOutputCallback callback, void* context, const char* printer) {
  CDIPCInterface* ipc = new (std::nothrow) CDIPCInterface(callback, context);
  if (!ipc) return nullptr;
  if (!ipc->StartJob(jobNumber, dc, settings, printer)) {
    delete ipc;
    return nullptr;
  }
  return ipc;
}

extern "C" {

CDIPCInterface* WINAPI IPCStartJob(int jobNumber, HDC dc, EXTDEVMODE* settings,
                                   IPCOutputCallback callback, void* context) {
  return IPCStartJobFor(jobNumber, dc, settings, callback, context, nullptr);
}

BOOL WINAPI IPCStartPage(CDIPCInterface* ipc, int left, int top) {
  return ipc ? ipc->StartPage(left, top) : FALSE;
}

BOOL WINAPI IPCOutputBand(CDIPCInterface* ipc, const RECT* band, const BYTE* bits, BOOL hasData) {
  return ipc ? ipc->OutputBand(band, bits, hasData) : FALSE;
}

BOOL WINAPI IPCEndPage(CDIPCInterface* ipc) { return ipc ? ipc->EndPage() : FALSE; }

// Deletes the object, so the handle must not be used afterwards. A null handle gives FALSE.
BOOL WINAPI IPCEndJob(CDIPCInterface* ipc, BOOL abort) {
  if (!ipc) return FALSE;
  ipc->EndJob(abort);
  delete ipc;
  return TRUE;
}

}  // extern "C"
