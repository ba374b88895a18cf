/*
 * Takes rendered bands from the driver and turns them into printer data written to the print job.
 * NewSettings converts the wide device mode and fetches the printer name, StartDocument opens an
 * imaging job, BeginPage resets the row counter, and ProcessBand cuts each band into strips. What
 * the imaging interface produces comes back through OutputCallback to WriteOutput, which waits out
 * a paused printer and retries failing writes. Both directions share one cancel state: a byte lent
 * by the driver and a flag set when the output is given up. Settings must come before bands, since
 * the row size is computed from them.
 */
#include "backend/cvvjcc32/band_processor.h"

#include <winspool.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "common/clock.h"
#include "common/quality_word.h"
#include "common/trace.h"

BackEndSpoolerCalls g_BackEndSpooler = {GetPrinterA, WritePrinter};
BOOL(WINAPI* g_pfnOutputStrip)(CDIPCInterface*, const RECT*, const BYTE*, BOOL) = IPCOutputBand;
// Incremented before it is used, so the first job gets number 1.
volatile LONG g_JobNumber = 0;

namespace {

// GDIINFO offsets of the fields the back end reads.
constexpr size_t kGdiHorzRes = 16;
constexpr size_t kGdiVertRes = 20;
constexpr size_t kGdiBitsPixel = 24;
constexpr size_t kGdiPhysOffset = 88;

// Copies the value out with memcpy because a byte offset promises no alignment for T.
template <typename T>
T ReadAt(const BYTE* bytes, size_t offset) {
  T value;
  memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// At most 31 characters of a 32-character wide name, in the ANSI code page.
void Narrow(const WCHAR* from, char* to) {
  // At most 31 bytes are written below, so clearing all 32 keeps the result terminated and leaves
  // no old text behind a short name.
  memset(to, 0, 32);
  size_t n = wcsnlen(from, 32);
  if (n > 31) n = 31;
  char converted[128] = {};
  int got = WideCharToMultiByte(CP_ACP, 0, from, int(n), converted, sizeof converted - 1, nullptr, nullptr);
  // One wide character can become several bytes in a multibyte code page, so the converted length
  // is limited again.
  if (got > 31) got = 31;
  if (got > 0) memcpy(to, converted, size_t(got));
}

// PRINTER_INFO_2 of the printer in a buffer sized by a first call.
bool ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  g_BackEndSpooler.GetPrinterA(printer, 2, nullptr, 0, &needed);
  // The size query is expected to fail, so its result is ignored and only needed counts. If that
  // stayed 0, the function ends here.
  if (needed < sizeof(PRINTER_INFO_2A)) return false;
  buffer.assign(needed, 0);
  return g_BackEndSpooler.GetPrinterA(printer, 2, buffer.data(), needed, &needed) != FALSE;
}

// The same into a buffer kept between calls: one spooler call while the
// buffer is large enough, grown only when the spooler says it is not.
bool ReadPrinterInfo2Kept(HANDLE printer, std::vector<BYTE>& buffer) {
  constexpr int kAttempts = 3;  // the printer's strings may grow between two calls
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    DWORD needed = 0;
    // On first use this round only asks for the size and the next one reads. The third round
    // covers a record that grew in between.
    if (buffer.empty()) {
      g_BackEndSpooler.GetPrinterA(printer, 2, nullptr, 0, &needed);
    } else if (g_BackEndSpooler.GetPrinterA(printer, 2, buffer.data(), DWORD(buffer.size()), &needed)) {
      return true;
    } else if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return false;
    }
    // Going round again only helps with a larger buffer. If the spooler asks for no more than the
    // buffer already has, another try would change nothing.
    if (needed < sizeof(PRINTER_INFO_2A) || needed <= buffer.size()) return false;
    buffer.assign(needed, 0);
  }
  return false;
}

}  // namespace

GdiInfoFields ReadGdiInfo(const DevGraphicsBlock& block) {
  const BYTE* g = block.dgGdiInfo;
  return {ReadAt<DWORD>(g, kGdiHorzRes), ReadAt<DWORD>(g, kGdiVertRes), ReadAt<DWORD>(g, kGdiBitsPixel),
          ReadAt<LONG>(g, kGdiPhysOffset), ReadAt<LONG>(g, kGdiPhysOffset + 4)};
}

// Reads dmPublic.dmColor of the target, so the public part must be filled in before this runs.
void ConvertQualitySettings(const DevColorBlock& color, EXTDEVMODE* to) {
  for (int i = 0; i < 6; ++i) to->dmColorAdjust[i] = color.dcAdjust[i];
  // Whole thousands only: 7500 becomes 7.
  to->dmPageDelay = WORD(color.dcPageDelay / 1000);
  to->dmSecondPassSameOrder = color.dcSecondPassSameOrder;
  QualityWord q = UnpackQualityWord(color.dcQuality);
  to->dmHalftone = WORD(q.halftone);
  if (to->dmPublic.dmColor == DMCOLOR_MONOCHROME) {
    to->dmColorType = 0;
  } else {
    // Indexes other than 1 and 2 share type 1, so index 3 gives the same result as index 0.
    to->dmColorType = q.colorTypeIndex == 1 ? 3 : q.colorTypeIndex == 2 ? 2 : 1;
  }
  // Indexes 1 to 3 and values above 5 all end up as -2.
  switch (q.qualityIndex) {
    case 0: to->dmQuality = -1; break;
    case 4: to->dmQuality = -3; break;
    case 5: to->dmQuality = -4; break;
    default: to->dmQuality = -2; break;
  }
  // dcMirror is not carried over; the converted mode has 0 here whatever the source says.
  to->dmMirror = 0;
  to->dmColorQuality = 0;
}

// Fields of the target that are not assigned here keep their old contents, so callers pass a
// zeroed structure.
void ConvertToExtDevmode(const EXTDEVMODEW* from, EXTDEVMODE* to) {
  const PublicDevModeW& w = from->dmPublic;
  PublicDevModeA& a = to->dmPublic;
  Narrow(w.dmDeviceName, a.dmDeviceName);
  Narrow(w.dmFormName, a.dmFormName);
  a.dmSpecVersion = w.dmSpecVersion;
  a.dmDriverVersion = w.dmDriverVersion;
  a.dmFields = w.dmFields;
  a.dmOrientation = w.dmOrientation;
  a.dmPaperSize = w.dmPaperSize;
  a.dmPaperLength = w.dmPaperLength;
  a.dmPaperWidth = w.dmPaperWidth;
  a.dmScale = w.dmScale;
  a.dmCopies = w.dmCopies;
  a.dmDefaultSource = w.dmDefaultSource;
  a.dmPrintQuality = w.dmPrintQuality;
  a.dmColor = w.dmColor;
  a.dmDuplex = w.dmDuplex;
  a.dmYResolution = w.dmYResolution;
  a.dmTTOption = w.dmTTOption;
  a.dmCollate = w.dmCollate;
  a.dmLogPixels = w.dmLogPixels;
  a.dmBitsPerPel = w.dmBitsPerPel;
  a.dmPelsWidth = w.dmPelsWidth;
  a.dmPelsHeight = w.dmPelsHeight;
  a.dmDisplayFlags = w.dmDisplayFlags;
  a.dmDisplayFrequency = w.dmDisplayFrequency;
  a.dmICMMethod = w.dmICMMethod;
  a.dmICMIntent = w.dmICMIntent;
  a.dmMediaType = w.dmMediaType;
  a.dmDitherType = w.dmDitherType;
  a.dmReserved1 = w.dmReserved1;
  a.dmReserved2 = w.dmReserved2;
  // The sizes describe the target form; those in the wide mode describe a different layout and
  // must not be copied.
  a.dmSize = kExtDevModePublicSize;
  a.dmDriverExtra = kExtDevModeDriverExtra;
  to->dmSignature = kDevModeSignatureNormalised;
  to->dmEndMark = kDevModeEndMarkBackEnd;
  to->dmXDpi = WORD(w.dmPrintQuality);
  to->dmYDpi = WORD(w.dmYResolution);
  // Sizes from 256 up are custom papers, counted from 1: 256 gives index 1 and 258 gives 3. The
  // name comes from the form name already narrowed above.
  if (w.dmPaperSize >= 256) {
    to->dmCustomPaper.cpIndex = DWORD(w.dmPaperSize - 255);
    to->dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
    memcpy(to->dmCustomPaper.cpName, a.dmFormName, sizeof to->dmCustomPaper.cpName);
  }
  ConvertQualitySettings(from->dmColorBlock, to);
  to->dmReverseOrder = WORD(from->dmLayoutBlock.dlReverseOrder);
  to->dmLayout = from->dmLayoutBlock.dlLayout;
  if (w.dmColor == DMCOLOR_MONOCHROME) to->dmColorType = 0;
  // Replaces the pixel depth and extents copied from the public fields: RowPixels and RowBytes
  // work from the GDIINFO values.
  GdiInfoFields gdi = ReadGdiInfo(from->dmGraphicsBlock);
  a.dmBitsPerPel = gdi.bitsPixel;
  a.dmPelsWidth = gdi.horzRes;
  a.dmPelsHeight = gdi.vertRes;
}

// The zeroed settings make RowBytes return 0, which is how ProcessBand notices that NewSettings
// has not run.
CBandDataProcessor::CBandDataProcessor(HANDLE hdev, HANDLE printer, HINSTANCE module)
    : m_hdev(hdev), m_hPrinter(printer), m_hModule(module) {
  memset(&m_DevMode, 0, sizeof m_DevMode);
  m_DevMode.dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
}

CBandDataProcessor::~CBandDataProcessor() {
  // A document still open when the driver lets go of the back end ends as aborted.
  if (m_pIPC) IPCEndJob(m_pIPC, TRUE);
}

bool CBandDataProcessor::IsLandscape() const {
  return m_pDevModeW && m_pDevModeW->dmPublic.dmOrientation == DMORIENT_LANDSCAPE;
}

// On a landscape page a row runs along the height, so a 10 by 2000 mode has rows of 2000 pixels.
DWORD CBandDataProcessor::RowPixels() const {
  return IsLandscape() ? m_DevMode.dmPublic.dmPelsHeight : m_DevMode.dmPublic.dmPelsWidth;
}

// Pads rows to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 8 is 33, and clearing the
// two low bits leaves 32. The product is formed in 64 bits so it cannot wrap, and a row above
// 0x10000000 bytes is reported as 0, which ProcessBand refuses.
DWORD CBandDataProcessor::RowBytes() const {
  unsigned long long bits = 1ull * RowPixels() * m_DevMode.dmPublic.dmBitsPerPel;
  unsigned long long bytes = ((bits + 31) / 8) & ~3ull;
  return bytes > 0x10000000ull ? 0 : DWORD(bytes);
}

// A name of size bytes or more fills the buffer without a terminator, so NewSettings passes one
// byte less than it has and adds the terminator itself.
BOOL CBandDataProcessor::GetPrinterName(char* buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  std::vector<BYTE> info;
  if (!ReadPrinterInfo2(m_hPrinter, info)) return FALSE;
  // pPrinterName belongs to the record read into info, so the text has to be copied before the
  // vector goes away.
  const char* name = reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pPrinterName;
  if (!name) return FALSE;
  size_t n = strnlen(name, size);
  memcpy(buffer, name, n);
  if (n < size) buffer[n] = 0;
  return TRUE;
}

// Keeps the pointer besides the converted copy: IsLandscape and BeginPage read the wide mode
// later, so it must stay alive while pages are printed.
BOOL CBandDataProcessor::NewSettings(const EXTDEVMODEW* devmode) {
  if (!devmode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_pDevModeW = devmode;
  memset(&m_DevMode, 0, sizeof m_DevMode);
  ConvertToExtDevmode(devmode, &m_DevMode);
  m_szPrinterName[0] = 0;
  // If the name cannot be read, the device name from the devmode stays and StartDocument passes a
  // null printer name.
  if (GetPrinterName(m_szPrinterName, sizeof m_szPrinterName - 1)) {
    m_szPrinterName[sizeof m_szPrinterName - 1] = 0;
    char* name = m_DevMode.dmPublic.dmDeviceName;
    memset(name, 0, sizeof m_DevMode.dmPublic.dmDeviceName);
    memcpy(name, m_szPrinterName, strnlen(m_szPrinterName, sizeof m_DevMode.dmPublic.dmDeviceName - 1));
  } else {
    m_szPrinterName[0] = 0;
  }
  return TRUE;
}

BOOL CBandDataProcessor::StartDocument() {
  if (m_pIPC) {  // a document the driver never ended
    IPCEndJob(m_pIPC, TRUE);
    m_pIPC = nullptr;
  }
  // Must be cleared before the new job starts, or Cancelled would stay true and WriteOutput would
  // drop its data.
  m_bOutputFailed = false;
  int job = int(InterlockedIncrement(&g_JobNumber));
  m_pIPC = IPCStartJobFor(job, nullptr, &m_DevMode, OutputCallback, this,
                          m_szPrinterName[0] ? m_szPrinterName : nullptr);
  return m_pIPC ? TRUE : FALSE;
}

// Strips are placed by page row, so the counter restarts with each page. Landscape swaps the
// offsets: 150 and 75 are passed as 75 and 150.
BOOL CBandDataProcessor::BeginPage() {
  m_RowCounter = 0;
  if (!m_pIPC || !m_pDevModeW) return FALSE;
  GdiInfoFields gdi = ReadGdiInfo(m_pDevModeW->dmGraphicsBlock);
  if (IsLandscape()) return IPCStartPage(m_pIPC, gdi.physOffsetY, gdi.physOffsetX);
  return IPCStartPage(m_pIPC, gdi.physOffsetX, gdi.physOffsetY);
}

// Sends whole rows only; bytes of a partial last row are not counted in consumed. After a failure
// consumed and the row counter cover the strips already accepted.
BOOL CBandDataProcessor::ProcessBand(const BYTE* bits, DWORD bytes, DWORD* consumed) {
  DWORD ignored = 0;
  if (!consumed) consumed = &ignored;
  *consumed = 0;
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD rowBytes = RowBytes();
  if (rowBytes == 0) {  // no settings yet, or a page without pixels
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD rows = bytes / rowBytes;
  // 600 rows go out as 256, 256 and 88. The cancel state is checked before each strip, so a long
  // band can stop partway.
  while (rows > 0) {
    if (Cancelled()) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return FALSE;
    }
    DWORD n = rows < kStripRows ? rows : kStripRows;
    RECT strip = {0, LONG(m_RowCounter), LONG(RowPixels()), LONG(m_RowCounter + n)};
    if (!g_pfnOutputStrip(m_pIPC, &strip, bits, TRUE)) return FALSE;
    m_RowCounter += n;
    *consumed += n * rowBytes;
    bits += size_t(n) * rowBytes;
    rows -= n;
  }
  return TRUE;
}

BOOL CBandDataProcessor::FinishPage() { return m_pIPC ? IPCEndPage(m_pIPC) : FALSE; }

// The cancel pointer is dropped only after the job has ended, because data written while it ends
// still passes through Cancelled.
BOOL CBandDataProcessor::EndDocument() {
  if (m_pIPC) IPCEndJob(m_pIPC, Cancelled() ? TRUE : FALSE);
  m_pIPC = nullptr;
  m_pCancelFlag = nullptr;
  return TRUE;
}

// Returns 1 when the code was handled, 0 for an unknown code, and -1 with the last error set when
// the arguments do not fit.
int CBandDataProcessor::AddedFunction(DWORD code, DWORD /*inSize*/, void* in, DWORD outSize, void* out) {
  switch (code) {
    case kAddedGetPendingSize:
      if (outSize < sizeof(DWORD) || !out) break;
      memcpy(out, &m_cbPending, sizeof(DWORD));
      return 1;
    case kAddedGetPendingData:
      if (outSize < m_cbPendingHeld || !out) break;
      if (m_cbPendingHeld && m_pPendingHeld) memcpy(out, m_pPendingHeld, m_cbPendingHeld);
      return 1;
    case kAddedSetCancelFlag:
      if (!in) break;
      // The input holds the address of the driver's byte, not its value. Cancelled reads through
      // it and GiveUp writes through it, so the byte must live until EndDocument drops the
      // pointer.
      memcpy(&m_pCancelFlag, in, sizeof m_pCancelFlag);
      return 1;
    default:
      return 0;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return -1;
}

DWORD IPCAPI CBandDataProcessor::OutputCallback(void* context, const BYTE* data, DWORD size) {
  return static_cast<CBandDataProcessor*>(context)->WriteOutput(data, size);
}

// The flag stops the job even without a cancel byte; the byte passes the decision on to the
// driver.
void CBandDataProcessor::GiveUp() {
  m_bOutputFailed = true;
  if (m_pCancelFlag) *m_pCancelFlag = 1;
}

// A status read that fails counts as not paused, leaving it to WritePrinter to report the trouble.
// The last check catches a cancel that arrived during the final read.
bool CBandDataProcessor::WaitWhilePaused() {
  while (ReadPrinterInfo2Kept(m_hPrinter, m_PrinterInfo) &&
         (reinterpret_cast<PRINTER_INFO_2A*>(m_PrinterInfo.data())->Status & PRINTER_STATUS_PAUSED)) {
    if (Cancelled()) return false;
    ClockSleep(kPausePollMs);
  }
  return !Cancelled();
}

// Returns the count of the last write, not the total: 10 bytes taken as 4, 3 and 3 return 3. A
// cancelled or abandoned block returns a nonzero value instead.
DWORD CBandDataProcessor::WriteOutput(const BYTE* data, DWORD size) {
  if (Cancelled()) return 1;
  m_pLastOutput = data;
  m_cbLastOutput = size;
  int attemptsLeft = kWriteAttempts;
  for (;;) {
    if (!WaitWhilePaused()) return 1;
    DWORD written = 0;
    BOOL ok = g_BackEndSpooler.WritePrinter(m_hPrinter, const_cast<BYTE*>(data), size, &written);
    if (ok && written == size) return written;
    // A short write that succeeded has no error of its own, so the last-error value is not
    // consulted for it.
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    // Bounded so that the subtraction from size below cannot wrap.
    if (written > size) written = size;
    // Checked before progress is considered: these errors end the job even when some bytes were
    // taken.
    if (error == ERROR_PRINT_CANCELLED || error == ERROR_INVALID_PARAMETER ||
        error == ERROR_INSUFFICIENT_BUFFER) {
      GiveUp();
      return error;
    }
    if (written > 0) {
      attemptsLeft = kWriteAttempts;  // progress: the port is alive
      data += written;
      size -= written;
      continue;
    }
    // Ten tries without progress mean nine waits, as the last failure gives up at once.
    if (--attemptsLeft == 0) {
      TraceMessage("CBandDataProcessor::WriteOutput: giving up after error %lu\n", error);
      GiveUp();
      // A write that succeeds but takes nothing leaves error at 0, so a write fault is reported in
      // its place.
      return error ? error : ERROR_WRITE_FAULT;
    }
    ClockSleep(kWriteRetryDelayMs);
  }
}
