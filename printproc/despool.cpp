// Despooling the driver's own spool file: the printer DC for each page's
// devmode, one sheet side at a time assembled by the layout renderer from
// one or more logical pages, its colour depth, and its bands, asked of the
// printer driver with NEXTBAND and fetched with the band escape for the
// band dump thread.
#include <cstring>
#include <new>
#include <utility>

#include "common/clock.h"
#include "printproc/band_dump.h"
#include "printproc/job_functions.h"
#include "printproc/print_layout.h"
#include "printproc/print_processor.h"
#include "spool/spool_api.h"

namespace {

// A page's devmode is accepted only at exactly this size, in GetDevmode and in InitDespoolProcess,
// so changing EXTDEVMODE's layout makes a job with devmodes of the old size fail.
constexpr DWORD kExtDevModeBytes = sizeof(EXTDEVMODE);  // 618
constexpr WORD kSignature = 0x4E53;
constexpr DWORD kLayoutBooklet = 1;
constexpr DWORD kLayoutBookletPaper = 2;
constexpr DWORD kLayoutPoster = 3;
constexpr DWORD kFixedBufferBytes = 4096;
constexpr DWORD kSpoolingPollMs = 1000;
constexpr DWORD kNetworkPausePollMs = 2000;

// A text asks for colour only when it is not empty and its colour is neither black (0) nor white
// (0xFFFFFF). One such header, footer or watermark is enough.
bool ColouredText(const EXTDEVMODE& dm) {
  auto coloured = [](const char (&text)[32], COLORREF colour) {
    return text[0] != 0 && colour != 0 && colour != 0xFFFFFF;
  };
  const tag_DMLayout& l = dm.dmLayout;
  return coloured(l.Footer.szText, l.Footer.crColor) || coloured(l.Header.szText, l.Header.crColor) ||
         coloured(l.Watermark.szText, l.Watermark.crColor);
}

HANDLE InvalidSpool() { return reinterpret_cast<HANDLE>(-1); }
// Both null and -1 mean that no spool file is open.
bool IsOpen(HANDLE spool) { return spool && spool != InvalidSpool(); }

void InitialiseExtDevMode(EXTDEVMODE* dm) {
  memset(dm, 0, sizeof(*dm));
  dm->dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
}

int BitsPerPixel(HDC dc) { return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL); }

}  // namespace

// Page is a 0-based logical page. The range check is skipped when the spool file reports no pages.
// The devmode just read holds the page's own orientation, so the mark that ProcessPage turned it
// is cleared here, and a caller that turns it must set the mark after this call.
BOOL CPrintProcessor::GetDevmode(DWORD page, EXTDEVMODE* devMode) {
  const DWORD pages = SpoolFile_GetTotalPages(m_hSpoolFile);
  if (pages && page >= pages) return FALSE;
  DWORD size = kExtDevModeBytes;
  if (!SpoolFile_GetDevmode(m_hSpoolFile, page, devMode, &size) || size != kExtDevModeBytes) return FALSE;
  MangleDM(devMode);
  m_bNUpChangeOrientation = FALSE;
  return TRUE;
}

// Brings a devmode into the form the rest of the code relies on, such as at least one page per
// sheet. A poster is always simplex. Both booklet types get two pages per sheet, no border, a gap
// of 2 and horizontal duplex.
void CPrintProcessor::MangleDM(EXTDEVMODE* dm) {
  if (!dm) return;
  dm->dmSignature = kSignature;
  dm->dmPublic.dmICMMethod = 0;
  dm->dmPublic.dmICMIntent = 0;
  DMArrangement& a = dm->dmLayout.Arrangement;
  if (a.dwPagesPerSheet == 0) a.dwPagesPerSheet = 1;
  if (a.dwPagesPerSheet == 1) a.dwPageGap = 0;
  if (a.dwLayoutType == kLayoutPoster) dm->dmPublic.dmDuplex = DMDUP_SIMPLEX;
  if (a.dwLayoutType == kLayoutBooklet || a.dwLayoutType == kLayoutBookletPaper) {
    a.dwPagesPerSheet = 2;
    a.dwBorderStyle = 0;
    a.dwPageGap = 2;
    dm->dmPublic.dmDuplex = DMDUP_HORIZONTAL;
  }
  // This comes after the common booklet settings because it may change the type: a paper size
  // without a mapping here turns the job into a plain booklet, which keeps those settings.
  if (a.dwLayoutType == kLayoutBookletPaper) {
    switch (dm->dmPublic.dmPaperSize) {
      case 320: dm->dmPublic.dmPaperSize = DMPAPER_LETTER; break;
      case 321: dm->dmPublic.dmPaperSize = DMPAPER_A4; break;
      case 322: dm->dmPublic.dmPaperSize = DMPAPER_LEGAL; break;
      default: a.dwLayoutType = kLayoutBooklet; break;
    }
  }
}

// Returns TRUE for an empty spool file too, but then without a devmode, layout processor or DC, so
// later code must check for these. The spool file stays open until TermDespoolProcess.
BOOL CPrintProcessor::InitDespoolProcess(char* spoolFile) {
  m_bDocStarted = FALSE;
  // Wait for the end of spooling; a job the spooler cannot tell about goes on.
  for (;;) {
    DWORD status = 0;
    if (!m_hPrinter || !ReadJobStatus(m_hPrinter, m_JobStatus.dwJobId, &status)) break;
    if (!(status & JOB_STATUS_SPOOLING)) break;
    if ((status & JOB_STATUS_DELETING) || IsJobCancelled()) return FALSE;
    ClockSleep(kSpoolingPollMs);
  }
  if (!SpoolFile_Open(spoolFile, &m_hSpoolFile)) {
    m_hSpoolFile = InvalidSpool();
    return FALSE;
  }
  const DWORD pages = SpoolFile_GetTotalPages(m_hSpoolFile);
  m_JobStatus.dwNumLogicalPages = pages;
  if (pages == 0) return TRUE;

  // Leaves each member closed or freed and reset, so that a later TermDespoolProcess does not
  // release it a second time.
  auto fail = [this] {
    SpoolFile_Close(m_hSpoolFile);
    m_hSpoolFile = InvalidSpool();
    delete m_pLayoutProcessor;
    m_pLayoutProcessor = nullptr;
    delete m_lpDM;
    m_lpDM = nullptr;
    return FALSE;
  };
  DWORD size = 0;
  // With no buffer, this call only asks for the size of the first page's devmode.
  SpoolFile_GetDevmode(m_hSpoolFile, 0, nullptr, &size);
  if (size != kExtDevModeBytes) return fail();
  m_lpDM = new (std::nothrow) EXTDEVMODE;
  if (!m_lpDM) return fail();
  InitialiseExtDevMode(m_lpDM);
  if (!GetDevmode(0, m_lpDM)) return fail();
  m_pLayoutProcessor = new (std::nothrow) CPrintLayoutProcessor(this);
  if (!m_pLayoutProcessor) return fail();
  m_bUpdatePercent = TRUE;

  // The order of these two matters: SetupDC loads the devmode of the current page, and
  // PrepareJobOrder ends by choosing the first physical page.
  PrepareJobOrder();
  if (!SetupDC()) return fail();
  return TRUE;
}

// Works from the first page's devmode, which must be loaded in m_lpDM. Reverse order is dropped
// for a job of one page, and the duplex pass starts at 1 only when duplex and reverse order are
// both on.
void CPrintProcessor::PrepareJobOrder() {
  const DWORD pages = m_JobStatus.dwNumLogicalPages;
  const EXTDEVMODE& dm = *m_lpDM;
  m_JobStatus.bReverseOrder = pages >= 2 ? dm.dmReverseOrder : 0;
  m_JobStatus.dwCurCopy = 0;
  // Copies below 1 count as 1 (a devmode's 0 or negative copies would divide
  // by zero or wrap to billions of copies).
  m_JobStatus.dwCopies = dm.dmPublic.dmCopies < 1 ? 1 : static_cast<DWORD>(dm.dmPublic.dmCopies);
  m_JobStatus.bCollate = static_cast<DWORD>(static_cast<LONG>(dm.dmPublic.dmCollate));
  const DWORD type = dm.dmLayout.Arrangement.dwLayoutType;
  m_JobStatus.bBooklet = type == kLayoutBooklet || type == kLayoutBookletPaper;
  m_JobStatus.bDuplex = dm.dmPublic.dmDuplex == 2 || dm.dmPublic.dmDuplex == 3;
  m_JobStatus.dwDuplexPass = (m_JobStatus.bDuplex && m_JobStatus.bReverseOrder) ? 1 : 0;

  if (m_JobStatus.bBooklet) {
    m_JobStatus.dwTotalPhysicalPages = m_dwNumPhysicalPages = GetNumBookletPhysicalPages();
  } else if (IsPoster()) {
    m_JobStatus.dwTotalPhysicalPages = m_dwNumPhysicalPages = GetPosterPagesPerImage() * pages;
  } else {
    // The total is the 0-based sheet side of the last logical page plus one. Duplex rounds only
    // m_dwNumPhysicalPages up to even: with 5 sides it becomes 6, while dwTotalPhysicalPages, the
    // base of the percentage, stays 5.
    m_JobStatus.dwTotalPhysicalPages = m_dwNumPhysicalPages = pages ? LogicalToPhysicalPage(pages - 1) + 1 : 0;
    if (m_JobStatus.bDuplex && pages > 1 && (m_dwNumPhysicalPages & 1)) ++m_dwNumPhysicalPages;
  }
  SetPage(GetFirstPhysicalPage());
}

HDC CPrintProcessor::SetupDC() {
  if (!GetDevmode(m_JobStatus.dwCurPage, m_lpDM)) return nullptr;
  HDC first = CreateDCA(nullptr, m_JobStatus.szPrinterName, nullptr, nullptr);
  m_hDC = CreateDCA(nullptr, m_JobStatus.szPrinterName, nullptr, reinterpret_cast<DEVMODEA*>(m_lpDM));
  if (first) DeleteDC(first);
  if (!m_hDC) return nullptr;
  SetICMMode(m_hDC, ICM_OFF);
  SetStretchBltMode(m_hDC, COLORONCOLOR);
  m_wDCOrientation = static_cast<WORD>(m_lpDM->dmPublic.dmOrientation);
  // Only a port whose name starts with LPT, in either case, gets the driver's fixed buffer.
  // Failing to get it does not fail the job. A buffer that cannot be mapped is given back at once,
  // so a nonzero m_hFixedBuffer16 means there is one to unmap and free.
  if (_strnicmp(m_JobStatus.szPortName, "LPT", 3) == 0) {
    DWORD size = kFixedBufferBytes, address = 0;
    if (ExtEscape(m_hDC, print9x::kEscapeAllocFixedBuffer, sizeof(size), reinterpret_cast<LPCSTR>(&size),
                  sizeof(address), reinterpret_cast<LPSTR>(&address)) > 0 && address) {
      m_pFixedBuffer = static_cast<BYTE*>(WowFix(address, kFixedBufferBytes));
      if (m_pFixedBuffer) {
        m_hFixedBuffer16 = address;
        m_dwFixedBufferSize = kFixedBufferBytes;
      } else {
        ExtEscape(m_hDC, print9x::kEscapeFreeFixedBuffer, sizeof(address), reinterpret_cast<LPCSTR>(&address), 0,
                  nullptr);
      }
    }
  }
  return m_hDC;
}

BOOL CPrintProcessor::PlayStartDoc(DOCINFOA* info) {
  BOOL result = FALSE;
  if (StartDocA(m_hDC, info) > 0) {
    const WORD saved = m_lpDM->dmColorType;
    // JobStart sees the colour type settled for the whole document. The devmode's own value
    // returns afterwards, because ProcessPage settles type 1 again for each sheet side.
    m_lpDM->dmColorType = GetDocumentIntent();
    result = JobStart();
    m_lpDM->dmColorType = saved;
  }
  m_bDocStarted = TRUE;
  return result;
}

// Only type 1 is worked out from the pages; another type is returned as it is. Mode 2 on one page
// decides at once, while mode 3 is kept as the scan goes on: pages with modes 3, 3, 2 give 2. A
// page that cannot be read ends the scan with the result so far.
WORD CPrintProcessor::GetDocumentIntent() {
  if (m_lpDM->dmColorType != 1) return m_lpDM->dmColorType;
  WORD intent = ColouredText(*m_lpDM) ? 3 : 0;
  for (DWORD page = 0; page < m_JobStatus.dwNumLogicalPages; ++page) {
    RECT printable;
    PAGE_SUMMARY summary;
    if (!SpoolFile_GetPageSize(m_hSpoolFile, page, &printable) ||
        !SpoolFile_GetPageSummary(m_hSpoolFile, page, &summary))
      break;
    SIZE size{printable.right - printable.left, printable.bottom - printable.top};
    const int mode = SelectColorMode(&size, &summary);
    if (mode == 2) return 2;
    if (mode == 3) intent = 3;
  }
  return intent;
}

// Prints one sheet side: it gathers the logical pages that share it, settles orientation, colour
// and depth from them, resets the DC if needed, renders band by band and moves on to the next
// side.
BOOL CPrintProcessor::ProcessPage() {
  if (!m_bDocStarted) {
    const DOCINFOA* info = nullptr;
    DOCINFOA empty = {sizeof(DOCINFOA)};
    SpoolFile_GetDocInfo(m_hSpoolFile, &info);
    if (!PlayStartDoc(info ? const_cast<DOCINFOA*>(info) : &empty)) return FALSE;
  }
  const DWORD curPage = m_JobStatus.dwCurPage;
  BOOL reset = SpoolFile_IsNewDevmode(m_hSpoolFile, curPage);
  if (!IsPrintedPage(m_JobStatus.dwCurPhysPage)) {
    PrintBlankPage();
    return GoToNextPhysicalPage();
  }

  const DWORD images = GetNUpImagesPerPage();
  RECT* rects = new (std::nothrow) RECT[images];
  if (!rects) return FALSE;
  int pageMode = 3;
  BOOL colour = FALSE;
  RECT sheet = {};
  const DWORD pages = m_JobStatus.dwNumLogicalPages;
  DWORD placed = 0;
  DWORD p = curPage;
  for (DWORD i = 0; i < images; ++i) {
    // Only a booklet has places beyond the last logical page, which stay blank but still need a
    // size.
    if (p >= pages && !IsBooklet()) break;
    if (i > 0 && IsNewPhysicalPageRequired(p)) break;
    RECT printable = {};
    SIZE physical = {};
    const bool real = p < pages;
    if (real) {
      GetDevmode(p, m_lpDM);
      SpoolFile_GetPageSize(m_hSpoolFile, p, &printable);
      SpoolFile_GetPhysicalPageSize(m_hSpoolFile, p, &physical);
    } else {
      // A blank booklet place borrows the size of a neighbouring page, or of page 0 if that one
      // does not exist either. With 5 pages, p = 5 in the second place takes page 4, while p = 7
      // gives 6 and so falls back to page 0.
      DWORD substitute = i == 0 ? GetNextLogicalPageOnSheet(p) : p - 1;
      if (substitute >= pages) substitute = 0;
      SpoolFile_GetPageSize(m_hSpoolFile, substitute, &printable);
      SpoolFile_GetPhysicalPageSize(m_hSpoolFile, substitute, &physical);
      // No devmode is read for a blank place, so m_lpDM may still be turned from the side before.
      // This turns the orientation back.
      if (m_bNUpChangeOrientation) {
        m_lpDM->dmPublic.dmOrientation = m_lpDM->dmPublic.dmOrientation == 2 ? 1 : 2;
        m_bNUpChangeOrientation = FALSE;
      }
    }
    rects[i] = RECT{0, 0, printable.right - printable.left, printable.bottom - printable.top};
    if (i == 0) {
      sheet = rects[0];
      const DWORD type = m_lpDM->dmLayout.Arrangement.dwLayoutType;
      // Evens out unequal margins by cutting the sheet on the side with the smaller one. On paper
      // 5100 wide with a printable area from 100 to 4900, the margins are 100 and 200, so
      // sheet.left becomes 100 and both margins are 200.
      if (type == kLayoutBooklet || (type == 0 && m_lpDM->dmLayout.Arrangement.dwPagesPerSheet > 1)) {
        if (m_lpDM->dmPublic.dmOrientation == 2) {
          if (physical.cx - printable.right > printable.left) sheet.left = physical.cx - printable.right - printable.left;
        } else if (physical.cy - printable.bottom > printable.top) {
          sheet.top = physical.cy - printable.bottom - printable.top;
        }
      }
    }
    if (real) {
      PAGE_SUMMARY summary;
      const bool haveSummary = SpoolFile_GetPageSummary(m_hSpoolFile, p, &summary) != FALSE;
      // A page without a summary counts as coloured, so that missing information does not cost it
      // its colour.
      if (IsBanner() || !haveSummary)
        colour = TRUE;
      else if (summary.bColor || ColouredText(*m_lpDM))
        colour = TRUE;
      if (haveSummary) {
        const DWORD area = static_cast<DWORD>(rects[i].right) * static_cast<DWORD>(rects[i].bottom);
        // Mode 2 is chosen when colour bitmaps reach an eighth of the page, or are there without
        // text or vector graphics. At 2400 by 3200 the limit is 960000. No later page sets the
        // mode back, so one such page decides for the whole side.
        if (summary.dwClrBitmapArea >= area / 8 ||
            (summary.dwClrBitmapArea && summary.wTextChars == 0 && summary.dwVectorGraphics == 0))
          pageMode = 2;
      }
    }
    ++placed;
    p = GetNextLogicalPageOnSheet(p);
  }

  // The loop left the devmode of the last real page in m_lpDM. It is read again for the side's
  // first page, and before the turn below, since reading clears m_bNUpChangeOrientation.
  GetDevmode(curPage, m_lpDM);
  EXTDEVMODE& dm = *m_lpDM;
  if (m_pLayoutProcessor->ShouldRotatePage(&dm.dmLayout, sheet, rects, placed)) {
    m_bNUpChangeOrientation = TRUE;
    dm.dmPublic.dmOrientation = dm.dmPublic.dmOrientation == 2 ? 1 : 2;
    std::swap(dm.dmPublic.dmPaperLength, dm.dmPublic.dmPaperWidth);
    if (m_wDCOrientation != static_cast<WORD>(dm.dmPublic.dmOrientation)) reset = TRUE;
    sheet = RECT{sheet.top, sheet.left, sheet.bottom, sheet.right};
  }
  // The depths set here are 1, 8 and 24 bits, the ones BandIsSound accepts. They reach the DC only
  // through ResetDC.
  if (SupportsMono1bpp()) {
    const int bpp = BitsPerPixel(m_hDC);
    if (colour && (m_bPrintToFile || IsPrinterColor())) {
      if (dm.dmColorType == 0) {
        dm.dmPublic.dmColor = 1;
        dm.dmPublic.dmBitsPerPel = 8;
      } else {
        dm.dmPublic.dmColor = 2;
        dm.dmPublic.dmBitsPerPel = 24;
      }
      if (bpp == 1) reset = TRUE;
    } else if (colour) {
      dm.dmPublic.dmColor = 1;
      dm.dmPublic.dmBitsPerPel = 8;
      if (bpp != 8) reset = TRUE;
    } else if (dm.dmColorType == 1 || dm.dmColorType == 0 || dm.dmPublic.dmColor == 1) {
      dm.dmPublic.dmColor = 0;
      dm.dmPublic.dmBitsPerPel = 1;
      if (bpp > 1) reset = TRUE;
    }
  }
  const WORD savedColorType = dm.dmColorType;
  if (dm.dmColorType == 1) dm.dmColorType = static_cast<WORD>(pageMode);
  if (reset) {
    // ResetDC is not allowed between StartPage and EndPage, so it has to come before
    // StartPhysicalPage.
    ResetDCA(m_hDC, reinterpret_cast<DEVMODEA*>(m_lpDM));
    m_wDCOrientation = static_cast<WORD>(dm.dmPublic.dmOrientation);
  }

  CLayoutPrintParams params;
  params.SetDC(m_hDC);
  params.SetPageRects(rects, placed);
  params.SetLayout(dm.dmLayout);
  params.SetJobName(m_JobStatus.szDocumentName);
  params.SetTotalPhysicalPages(m_dwNumPhysicalPages);
  params.SetCurrentPhysicalPage(m_JobStatus.dwCurPhysPage);
  params.SetPhysicalPageRect(sheet);

  BOOL result = FALSE;
  if (StartPhysicalPage(reset) && m_pLayoutProcessor->BeginPhysicalPage(params)) {
    bool failed = false;
    // The first PlayNextBand only asks for a band's rectangle. Each later call first hands over
    // the band that Render has just drawn.
    while (!failed && PlayNextBand()) {
      HANDLE thread = GetCurrentThread();
      const int priority = GetThreadPriority(thread);
      SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
      if (!m_pLayoutProcessor->Render()) failed = true;
      SetThreadPriority(thread, priority);
      if (IsJobPaused()) WaitForSingleObject(m_hPauseEvent, INFINITE);
      // Checked after the pause, so that a job cancelled while it was paused stops as soon as it
      // wakes.
      if (IsJobCancelled()) failed = true;
      if (m_JobStatus.dwNetworkJobId) {
        DWORD status = 0;
        while (QueryJobStatus(m_hPrinter, m_JobStatus.dwNetworkJobId, &status) && (status & JOB_STATUS_PAUSED))
          ClockSleep(kNetworkPausePollMs);
      }
      if (m_pBandDumpThread && m_pBandDumpThread->Failed()) failed = true;
    }
    // The last band was dumped by the call that found no more bands.
    if (m_pBandDumpThread && m_pBandDumpThread->Failed()) failed = true;
    m_pLayoutProcessor->EndPhysicalPage();
    const BOOL ended = EndPhysicalPage();
    if (!ended || failed) {
      AbortDoc(m_hDC);
      result = FALSE;
    } else {
      m_JobStatus.dwNumLogicalPagesPrinted += placed;
      ++m_JobStatus.dwNumPhysicalPagesPrinted;
      result = GoToNextPhysicalPage();
    }
  }
  delete[] rects;
  dm.dmColorType = savedColorType;
  return result;
}

// Setting the current band to 0 tells PlayNextBand that nothing is rendered yet. The percentage
// counts finished sides over all copies: 3 printed of 2 copies with 5 sides each is 300 / 10 = 30.
BOOL CPrintProcessor::StartPhysicalPage(BOOL reset) {
  m_JobStatus.dwCurBand = 0;
  if (m_JobStatus.dwTotalPhysicalPages && m_JobStatus.dwCopies && m_bUpdatePercent)
    m_JobStatus.PercentComplete = m_JobStatus.dwNumPhysicalPagesPrinted * 100 /
                                  (m_JobStatus.dwCopies * m_JobStatus.dwTotalPhysicalPages);
  // A reset DC may give bands of another size; RotateBand allocates a new buffer when it finds
  // none.
  if (reset) {
    delete[] m_pRotateBuffer;
    m_pRotateBuffer = nullptr;
    m_dwRotateBufferSize = 0;
  }
  if (StartPage(m_hDC) <= 0) return FALSE;
  if (m_pBandDumpThread) m_pBandDumpThread->ClearFailure();
  return PageStart(reset);
}

// Hands the band just rendered to the dump thread, then asks the driver for the next one. FALSE
// means either no more bands or a failure.
BOOL CPrintProcessor::PlayNextBand() {
  if (m_JobStatus.dwCurBand != 0) {
    // A new thread is not waited for: its idle event starts clear and is set only after a dump, so
    // the wait would not end. An existing thread must be idle before m_BandInfo is overwritten,
    // because MirrorBand and RotateBand read it directly.
    if (!m_pBandDumpThread) {
      m_pBandDumpThread = new (std::nothrow) CDBandDumpThread(this);
      if (!m_pBandDumpThread || !m_pBandDumpThread->Start()) return FALSE;
    } else {
      m_pBandDumpThread->WaitIdle();
    }
    const DWORD divisor = m_JobStatus.dwTotalPhysicalPages * m_JobStatus.dwCopies;
    // Counts the bands before the current one as parts of a side. At band 3 of 10, with 1 side
    // printed of 4 and one copy, this is (200 / 10 + 100) / 4 = 30.
    if (divisor && m_bUpdatePercent && m_JobStatus.dwNumBands)
      m_JobStatus.PercentComplete =
          ((m_JobStatus.dwCurBand * 100 - 100) / m_JobStatus.dwNumBands + m_JobStatus.dwNumPhysicalPagesPrinted * 100) /
          divisor;
    if (ExtEscape(m_hDC, print9x::kEscapeGetBandInfo, 0, nullptr, sizeof(m_BandInfo),
                  reinterpret_cast<LPSTR>(&m_BandInfo)) <= 0)
      return FALSE;
    const DWORD number = m_BandInfo.bandNumber & 0xFFFF;
    // The low word is the band's number. A high word of 0, or the last band, means the dump must
    // end before the driver is asked for another band.
    const bool mustWait = (m_BandInfo.bandNumber >> 16) == 0 || number == m_BandInfo.bandCount;
    m_BandInfo.bandNumber = number;
    // DumpBand computes the band's place on the page from this number, so a number out of step
    // with the count ends the page.
    if (number != m_JobStatus.dwCurBand) return FALSE;
    if (GetDeviceCaps(m_hDC, IsLandscape() ? VERTRES : HORZRES) == 0) return FALSE;
    m_pBandDumpThread->Go();
    if (mustWait) m_pBandDumpThread->WaitIdle();
  }
  Escape(m_hDC, print9x::kEscapeNextBand, 0, nullptr, &m_rcBandRect);
  const bool empty = m_rcBandRect.right <= m_rcBandRect.left || m_rcBandRect.bottom <= m_rcBandRect.top;
  // Only the first band is measured, since the last may be smaller and DumpBand multiplies by this
  // size. The number of bands is rounded up: a height of 2400 in bands of 700 gives 3099 / 700 =
  // 4. Landscape bands divide the width instead.
  if (m_JobStatus.dwCurBand == 0 && !empty) {
    m_sizeBand = SIZE{m_rcBandRect.right - m_rcBandRect.left, m_rcBandRect.bottom - m_rcBandRect.top};
    if (IsLandscape()) {
      const int width = GetDeviceCaps(m_hDC, HORZRES);
      m_JobStatus.dwNumBands = m_sizeBand.cx ? (width + m_sizeBand.cx - 1) / m_sizeBand.cx : 0;
    } else {
      const int height = GetDeviceCaps(m_hDC, VERTRES);
      m_JobStatus.dwNumBands = m_sizeBand.cy ? (height + m_sizeBand.cy - 1) / m_sizeBand.cy : 0;
    }
  }
  ++m_JobStatus.dwCurBand;
  if (m_hBandRgn) DeleteObject(m_hBandRgn);
  m_hBandRgn = CreateRectRgnIndirect(&m_rcBandRect);
  return !empty;
}

// A failed PageEnd skips EndPage, and ProcessPage then aborts the document.
BOOL CPrintProcessor::EndPhysicalPage() {
  if (m_pBandDumpThread) m_pBandDumpThread->WaitIdle();
  if (!PageEnd()) return FALSE;
  EndPage(m_hDC);
  return TRUE;
}

BOOL CPrintProcessor::PlayEndDoc() {
  if (JobEnd())
    EndDoc(m_hDC);
  else
    AbortDoc(m_hDC);
  m_bDocStarted = FALSE;
  return TRUE;
}

// Called from the dump thread for each strip. 256 rows of 3200 with a divisor of 2 add 25600 /
// 3200 / 2 = 4. The fractions lost here do not pile up, because PlayNextBand and StartPhysicalPage
// set the percentage afresh.
void CPrintProcessor::UpdatePercentComplete(DWORD rows) {
  if (!m_bUpdatePercent || !m_JobStatus.dwTotalPhysicalPages) return;
  // The rows of a turned band run along the page's width, hence HORZRES for landscape.
  const int extent = GetDeviceCaps(m_hDC, IsLandscape() ? HORZRES : VERTRES);
  const DWORD divisor = m_JobStatus.dwCopies * m_JobStatus.dwTotalPhysicalPages;
  if (extent <= 0 || divisor == 0) return;  // no percent when a divisor is 0
  m_JobStatus.PercentComplete += rows * 100 / static_cast<DWORD>(extent) / divisor;
}

// The dump thread goes first, as its destructor waits for a band still being dumped from the
// buffers freed below. The document is ended while the DC and devmode still exist. Members are
// reset as they are released, so a second call finds nothing left to free.
void CPrintProcessor::TermDespoolProcess() {
  delete m_pBandDumpThread;
  m_pBandDumpThread = nullptr;
  if (m_bDocStarted && m_hDC) PlayEndDoc();
  // Only a real handle is closed: a failed open leaves -1.
  if (IsOpen(m_hSpoolFile)) SpoolFile_Close(m_hSpoolFile);
  m_hSpoolFile = InvalidSpool();
  if (m_hDC) {
    // The mapping is undone before the driver frees the buffer, and both come before DeleteDC
    // because the escape needs the DC.
    if (m_hFixedBuffer16) {
      WowUnfix(m_hFixedBuffer16);
      ExtEscape(m_hDC, print9x::kEscapeFreeFixedBuffer, sizeof(m_hFixedBuffer16),
                reinterpret_cast<LPCSTR>(&m_hFixedBuffer16), 0, nullptr);
      m_hFixedBuffer16 = 0;
      m_pFixedBuffer = nullptr;
      m_dwFixedBufferSize = 0;
    }
    DeleteDC(m_hDC);
    m_hDC = nullptr;
  }
  if (m_hBandRgn) DeleteObject(m_hBandRgn);
  m_hBandRgn = nullptr;
  delete m_lpDM;
  m_lpDM = nullptr;
  delete m_pLayoutProcessor;
  m_pLayoutProcessor = nullptr;
  delete[] m_pRotateBuffer;
  m_pRotateBuffer = nullptr;
  m_dwRotateBufferSize = 0;
}
