// The print processor object: its list of live processors in the shared
// section, pause, resume and cancel, the printer-data channel, and the
// virtual operations' base behaviour.
#include "printproc/print_processor.h"

#include <cstring>
#include <mutex>

#include "common/inkcart/inkcart_client.h"

// The spooler's process id and its first live processor, shared by every
// process that loads the library, so other processes can find the job status.
DWORD g_dwSpoolerProcessId __attribute__((section(".HVPLIB"), shared)) = 0;
CPrintProcessor* CPrintProcessor::m_pHead __attribute__((section(".HVPLIB"), shared)) = nullptr;

namespace {

// Concurrent jobs of the spooler open and close processors on their own
// threads: the list is changed under this lock.
std::mutex g_listLock;

constexpr DWORD kPrinterNameChars = 31;

// The size includes the closing zero; a longer name is cut to fit, and null becomes an empty
// string.
void CopyName(char* dest, size_t size, const char* src) {
  if (!src) src = "";
  lstrcpynA(dest, src, static_cast<int>(size));
}

}  // namespace

CPrintProcessor::CPrintProcessor(char* printerName)
    : m_JobStatus{},
      m_hPauseEvent(nullptr),
      m_hPrinter(nullptr),
      m_bPrintToFile(FALSE),
      m_hOutputFile(INVALID_HANDLE_VALUE),
      m_pBandBits(nullptr),
      m_pRotateBuffer(nullptr),
      m_hDC(nullptr),
      m_lpDM(nullptr),
      m_rcBandRect{},
      m_hBandRgn(nullptr),
      m_hSpoolFile(reinterpret_cast<HANDLE>(-1)),
      m_BandInfo{},
      m_dwNumPhysicalPages(0),
      m_bNUpChangeOrientation(FALSE),
      m_bNewSheetOnDevmodeChange(FALSE),
      m_wDCOrientation(0),
      m_pLayoutProcessor(nullptr),
      m_sizeBand{},
      m_pNext(nullptr),
      m_piStatusWindow{},
      m_pBandDumpThread(nullptr),
      m_bUpdatePercent(FALSE),
      m_bDocStarted(FALSE),
      m_hFixedBuffer16(0),
      m_pFixedBuffer(nullptr),
      m_dwFixedBufferSize(0),
      m_DocInfo{},
      m_dwRotateBufferSize(0) {
  CopyName(m_JobStatus.szPrinterName, kPrinterNameChars + 1, printerName);
  // Auto-reset and signalled at the start: one SetEvent releases one waiting thread, and a pause
  // must reset the event before a wait on it can block.
  m_hPauseEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  std::lock_guard lock(g_listLock);
  // The list in the shared section is the process's that constructed a
  // processor last; a list another process left behind (it ended, or did not
  // close its processors) holds its addresses, never this process's.
  const DWORD self = GetCurrentProcessId();
  // Must come before the walk below, which would otherwise follow addresses that mean nothing in
  // this process.
  if (g_dwSpoolerProcessId != self) m_pHead = nullptr;
  g_dwSpoolerProcessId = self;
  // Walking the address of each link lets an empty list and a filled one be handled alike; the new
  // processor goes to the end, so the list keeps the order of construction.
  CPrintProcessor** link = &m_pHead;
  while (*link) link = &(*link)->m_pNext;
  *link = this;
}

CPrintProcessor::CPrintProcessor(const CPrintProcessor& other) { *this = other; }

CPrintProcessor& CPrintProcessor::operator=(const CPrintProcessor& other) {
  // Also keeps memcpy from being given the same block as source and target, which it does not
  // allow.
  if (&other == this) return *this;
  // Member by member, handles and pointers included, as the class has always
  // been copied; the copy is not entered into the list.
  memcpy(&m_JobStatus, &other.m_JobStatus, sizeof(m_JobStatus));
  m_hPauseEvent = other.m_hPauseEvent;
  m_hPrinter = other.m_hPrinter;
  m_bPrintToFile = other.m_bPrintToFile;
  m_hOutputFile = other.m_hOutputFile;
  m_pBandBits = other.m_pBandBits;
  m_pRotateBuffer = other.m_pRotateBuffer;
  m_hDC = other.m_hDC;
  m_lpDM = other.m_lpDM;
  m_rcBandRect = other.m_rcBandRect;
  m_hBandRgn = other.m_hBandRgn;
  m_hSpoolFile = other.m_hSpoolFile;
  m_BandInfo = other.m_BandInfo;
  m_dwNumPhysicalPages = other.m_dwNumPhysicalPages;
  m_bNUpChangeOrientation = other.m_bNUpChangeOrientation;
  m_bNewSheetOnDevmodeChange = other.m_bNewSheetOnDevmodeChange;
  m_wDCOrientation = other.m_wDCOrientation;
  m_pLayoutProcessor = other.m_pLayoutProcessor;
  m_sizeBand = other.m_sizeBand;
  m_pNext = other.m_pNext;
  m_piStatusWindow = other.m_piStatusWindow;
  m_pBandDumpThread = other.m_pBandDumpThread;
  m_bUpdatePercent = other.m_bUpdatePercent;
  m_bDocStarted = other.m_bDocStarted;
  m_hFixedBuffer16 = other.m_hFixedBuffer16;
  m_pFixedBuffer = other.m_pFixedBuffer;
  m_dwFixedBufferSize = other.m_dwFixedBufferSize;
  m_DocInfo = other.m_DocInfo;
  m_dwRotateBufferSize = other.m_dwRotateBufferSize;
  return *this;
}

// The object leaves the list before its handles are closed, so a walk from the head no longer
// reaches it while it is being taken apart. A copy was not entered, so the search finds nothing
// and changes nothing.
CPrintProcessor::~CPrintProcessor() {
  {
    std::lock_guard lock(g_listLock);
    // Only this process's own list holds this object.
    const bool ours = g_dwSpoolerProcessId == GetCurrentProcessId();
    for (CPrintProcessor** link = &m_pHead; ours && *link; link = &(*link)->m_pNext) {
      if (*link == this) {
        *link = m_pNext;
        break;
      }
    }
  }
  if (m_hPrinter) ClosePrinter(m_hPrinter);
  if (m_hPauseEvent) CloseHandle(m_hPauseEvent);
  TermDespoolProcess();
}

// Commands may come while another thread prints, so the flag bits are changed with interlocked
// operations and the printing thread polls them between pieces of work. Unknown commands do
// nothing and still return TRUE.
BOOL CPrintProcessor::Control(DWORD command, DWORD, char*, char*) {
  switch (command) {
    case print9x::kControlPause:
      // Reset before the flag is raised: a printing thread that sees the flag must find the event
      // unsignalled, or its wait would return at once.
      ResetEvent(m_hPauseEvent);
      InterlockedOr(reinterpret_cast<volatile LONG*>(&m_JobStatus.dwFlags), kJobStatusPaused);
      break;
    case print9x::kControlCancel:
      InterlockedOr(reinterpret_cast<volatile LONG*>(&m_JobStatus.dwFlags), kJobStatusCancelled);
      // Cancelling also lifts a pause; the thread has to wake up to notice the cancel flag, which
      // is already set by then.
      [[fallthrough]];
    case print9x::kControlResume:
      if (m_JobStatus.dwFlags & kJobStatusPaused) {
        // The flag goes down before the event is set, so the woken thread does not find the job
        // still paused at its next test.
        InterlockedAnd(reinterpret_cast<volatile LONG*>(&m_JobStatus.dwFlags), ~static_cast<LONG>(kJobStatusPaused));
        SetEvent(m_hPauseEvent);
      } else if (command == print9x::kControlCancel) {
        // A cancel signals the event even when no pause is flagged; a resume in that state leaves
        // it alone.
        SetEvent(m_hPauseEvent);
      }
      break;
    default:
      break;
  }
  return TRUE;
}

const TSYJobStatus* CPrintProcessor::GetJobStatus() { return &m_JobStatus; }
BOOL CPrintProcessor::IsJobCancelled() { return (m_JobStatus.dwFlags & kJobStatusCancelled) != 0; }
BOOL CPrintProcessor::IsJobPaused() { return (m_JobStatus.dwFlags & kJobStatusPaused) != 0; }
CPrintProcessor* CPrintProcessor::GetNextInList() { return m_pNext; }
CPrintProcessor* CPrintProcessor::GetHeadOfList() { return m_pHead; }
BOOL CPrintProcessor::IsValidPrinter() { return TRUE; }
BOOL CPrintProcessor::PlayStartPage() { return TRUE; }
BOOL CPrintProcessor::PlayEndPage() { return TRUE; }

// Sends the whole block or fails, through one of three ways: the output file, the fixed buffer in
// pieces, or the printer directly. With a fixed buffer of 4096, a block of 10000 goes as 4096,
// 4096 and 1808. On failure written still tells how much went out.
BOOL CPrintProcessor::WriteChannel(const void* data, DWORD size, DWORD* written) {
  if (written) *written = 0;
  if (IsJobPaused()) WaitForSingleObject(m_hPauseEvent, INFINITE);
  // Nothing to send counts as failure, so callers must test for an empty block themselves.
  if (size == 0 || !data) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(data);
  DWORD done = 0;
  while (done < size) {
    DWORD n = 0;
    BOOL ok;
    if (m_bPrintToFile) {
      ok = WriteFile(m_hOutputFile, p + done, size - done, &n, nullptr);
    } else if (m_pFixedBuffer && m_dwFixedBufferSize) {
      const DWORD piece = size - done < m_dwFixedBufferSize ? size - done : m_dwFixedBufferSize;
      // If the printer takes only part of a piece, the next round copies again from the first byte
      // not yet taken.
      memcpy(m_pFixedBuffer, p + done, piece);
      ok = WritePrinter(m_hPrinter, m_pFixedBuffer, piece, &n);
    } else {
      ok = WritePrinter(m_hPrinter, const_cast<BYTE*>(p + done), size - done, &n);
    }
    // A write that succeeds with 0 bytes makes no progress and would keep the loop running
    // forever.
    if (!ok || n == 0) {
      // Turned into the flag so that the job loops, which test IsJobCancelled, stop and report a
      // cancel instead of a plain write error.
      if (GetLastError() == ERROR_PRINT_CANCELLED)
        InterlockedOr(reinterpret_cast<volatile LONG*>(&m_JobStatus.dwFlags), kJobStatusCancelled);
      return FALSE;
    }
    m_JobStatus.dwBytesWritten += n;
    if (written) *written += n;
    done += n;
  }
  return TRUE;
}

BOOL CPrintProcessor::JobStart() { return TRUE; }
BOOL CPrintProcessor::JobEnd() { return TRUE; }
BOOL CPrintProcessor::BandDump(BYTE*, RECT*, DWORD, BOOL) { return TRUE; }
BOOL CPrintProcessor::PageStart(BOOL) { return TRUE; }
BOOL CPrintProcessor::PageEnd() { return TRUE; }

// Goes through PageStart and PageEnd, so it does only as much as those do; in this base both just
// return TRUE. ManualDuplex uses it after the second pass when instructions are switched on.
BOOL CPrintProcessor::PrintBlankPage() {
  PageStart(FALSE);
  return PageEnd();
}

BOOL CPrintProcessor::SupportsMono1bpp() { return TRUE; }

BOOL CPrintProcessor::IsPrinterColor() {
  // The ink queries take no printer name, so the device has to be chosen first. The cached answer
  // is tried before a fresh query, and if both fail the printer counts as not colour.
  INKCART_SetDefaultDevice(m_JobStatus.szPrinterName);
  _INKINFO info = {};
  if (!INKCART_GetCachedInkInfo(&info) && !INKCART_GetInkInfo(&info)) return FALSE;
  // The reported count is held between 0 and kInkSlotCount, because it bounds the index into
  // aCart.
  const int slots = info.nCartridges < 0 ? 0 : (info.nCartridges > kInkSlotCount ? kInkSlotCount : info.nCartridges);
  for (int i = 0; i < slots; ++i) {
    const int type = static_cast<int>(info.aCart[i].eType);
    if (type == 2 || type == 5 || type == 7) return TRUE;
  }
  return FALSE;
}

// Returns 0 for a page without colour or without data to judge by, otherwise 2 or 3, depending on
// how much of the page colour bitmaps cover.
int CPrintProcessor::SelectColorMode(SIZE* page, PAGE_SUMMARY* summary) {
  if (!page || !summary || summary->bColor == 0) return 0;
  const DWORD area = static_cast<DWORD>(page->cx) * static_cast<DWORD>(page->cy);
  // An eighth of the page is enough: at 2400 by 3200 the area is 7680000, so 960000 of colour
  // bitmap gives 2.
  if (summary->dwClrBitmapArea >= area / 8) return 2;
  // A smaller colour bitmap gives the same answer when it shares the page with neither text nor
  // vector graphics.
  if (summary->dwClrBitmapArea && summary->wTextChars == 0 && summary->dwVectorGraphics == 0) return 2;
  return 3;
}
