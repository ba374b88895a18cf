// Page order of a job: which logical pages go on which sheet side (pages per
// sheet, booklet bundles, poster tiles), in which order the sides print
// (reverse order, copies and collation), and the two passes of a duplex job,
// which the user turns over by hand between them.
#include <climits>

#include "launcher/launcher.h"
#include "printproc/print_processor.h"

namespace {

constexpr DWORD kLayoutBooklet = 1;
constexpr DWORD kLayoutBookletPaper = 2;
constexpr DWORD kOrderRightToLeft = 0x2;
constexpr WORD kMediaMirror = 258;

}  // namespace

BOOL CPrintProcessor::IsBooklet() { return m_JobStatus.bBooklet != 0; }
BOOL CPrintProcessor::IsDuplex() { return m_JobStatus.bDuplex != 0; }
BOOL CPrintProcessor::IsPoster() { return GetPosterPagesPerImage() > 1; }
BOOL CPrintProcessor::IsRightToLeft() {
  return m_lpDM && (m_lpDM->dmLayout.Arrangement.dwOrderFlags & kOrderRightToLeft) != 0;
}
BOOL CPrintProcessor::IsLandscape() { return m_lpDM && m_lpDM->dmPublic.dmOrientation == DMORIENT_LANDSCAPE; }
BOOL CPrintProcessor::IsBanner() {
  if (!m_lpDM) return FALSE;
  const short paper = m_lpDM->dmPublic.dmPaperSize;
  return paper == 336 || paper == 337 || paper == 338;
}
BOOL CPrintProcessor::IsMirrorImage() {
  return m_lpDM && (m_lpDM->dmMirror != 0 || m_lpDM->dmPublic.dmMediaType == kMediaMirror);
}

BOOL CPrintProcessor::IsReverseOrder() {
  const bool secondPassTurns = m_lpDM && m_lpDM->dmSecondPassSameOrder == 0;
  if (m_JobStatus.bDuplex && m_JobStatus.dwDuplexPass && secondPassTurns) return !m_JobStatus.bReverseOrder;
  return m_JobStatus.bReverseOrder != 0;
}

BOOL CPrintProcessor::IsNewPhysicalPageRequired(DWORD page) {
  // Nothing in the system asks for a new sheet on a devmode change.
  if (!m_bNewSheetOnDevmodeChange || page == 0 || IsBooklet()) return FALSE;
  return FALSE;
}

DWORD CPrintProcessor::GetNUpImagesPerPage() {
  if (!m_lpDM) return 1;
  const DMArrangement& a = m_lpDM->dmLayout.Arrangement;
  if (a.dwLayoutType == kLayoutBooklet || a.dwLayoutType == kLayoutBookletPaper) return 2;
  switch (a.dwPagesPerSheet) {
    case 2: case 4: case 6: case 9: return a.dwPagesPerSheet;
    default: return 1;
  }
}

DWORD CPrintProcessor::GetPosterPagesPerImage() {
  if (!m_lpDM) return 1;
  const DMArrangement& a = m_lpDM->dmLayout.Arrangement;
  DWORD k;
  switch (a.dwPosterMode) {
    case 2: return 4;
    case 3: return 9;
    case 4: return 16;
    case 5:
      k = (a.dwPosterPercent + 99) / 100;
      return k ? k * k : 1;  // below one tile a side: no poster
    default: return 1;
  }
}

DWORD CPrintProcessor::GetNumBookletPages() { return (m_JobStatus.dwNumLogicalPages + 3) / 4 * 4; }
DWORD CPrintProcessor::GetNumBookletPhysicalPages() {
  const DWORD n = m_JobStatus.dwNumLogicalPages;
  return n == 1 ? 1 : ((n + 3) / 2) & ~1u;
}
DWORD CPrintProcessor::GetSheetsPerBundle() { return m_lpDM ? m_lpDM->dmLayout.Arrangement.dwSheetsPerBundle : 0; }
DWORD CPrintProcessor::GetNumLogicalPages() { return m_JobStatus.dwNumLogicalPages; }
DWORD CPrintProcessor::GetLogicalPage() { return m_JobStatus.dwCurPage; }
DWORD CPrintProcessor::GetPhysicalPage() { return m_JobStatus.dwCurPhysPage; }
DWORD CPrintProcessor::GetNumPhysicalPages() { return m_dwNumPhysicalPages; }
DWORD CPrintProcessor::GetNumPhysicalPrintedPages() { return m_JobStatus.dwTotalPhysicalPages; }

DWORD CPrintProcessor::GetNextLogicalPageOnSheet(DWORD page) {
  if (!IsBooklet()) return page + 1;
  const DWORD r4 = GetNumBookletPages();
  const DWORD b = GetSheetsPerBundle();
  if (b == 0) return r4 - page - 1;
  const DWORD bundle = 4 * b;
  const DWORD start = bundle * (page / bundle);
  DWORD size = bundle;
  if (r4 - start < size) size = r4 - start;
  if (size == 0) return r4;  // beyond the document: a blank position
  return start + size - 1 - ((page - start) % size);
}

DWORD CPrintProcessor::PhysicalToLogicalPage(DWORD side) {
  const DWORD n = m_JobStatus.dwNumLogicalPages;
  if (IsBooklet()) {
    const DWORD b = GetSheetsPerBundle();
    const DWORD k = b ? side + 2 * b * (side / (2 * b)) : side;
    DWORD page = (side & 1) ? k : GetNextLogicalPageOnSheet(k);
    if (IsRightToLeft()) page = GetNextLogicalPageOnSheet(page);
    return page;
  }
  if (IsPoster()) return side / GetPosterPagesPerImage();
  // Groups never restart on a devmode change here: side x begins with page x * n.
  const ULONGLONG first = static_cast<ULONGLONG>(side) * GetNUpImagesPerPage();
  return first < n ? static_cast<DWORD>(first) : n;
}

DWORD CPrintProcessor::LogicalToPhysicalPage(DWORD page) {
  if (IsBooklet() || IsPoster()) return static_cast<DWORD>(-1);
  return page / GetNUpImagesPerPage();
}

BOOL CPrintProcessor::IsPrintedPage(DWORD side) {
  return PhysicalToLogicalPage(side) < m_JobStatus.dwNumLogicalPages ||
         (IsBooklet() && side < GetNumBookletPhysicalPages());
}

DWORD CPrintProcessor::GetNextPhysicalPage() {
  const DWORD step = IsDuplex() ? 2 : 1;
  return IsReverseOrder() ? m_JobStatus.dwCurPhysPage - step : m_JobStatus.dwCurPhysPage + step;
}

DWORD CPrintProcessor::GetFirstPhysicalPage() {
  const bool r = IsReverseOrder() != FALSE;
  const bool secondPass = m_JobStatus.dwDuplexPass != 0;
  const DWORD s = m_dwNumPhysicalPages;
  if (IsBooklet()) {
    const DWORD sb = GetNumBookletPhysicalPages();
    if (secondPass) return r ? sb - 1 : 1;
    return r ? (m_JobStatus.dwNumLogicalPages == 1 ? 0 : sb - 2) : 0;
  }
  if (IsDuplex()) {
    if (secondPass) return r ? (s & ~1u) - 1 : 1;
    return r ? ((s - 1) & ~1u) : 0;
  }
  return r ? s - 1 : 0;
}

void CPrintProcessor::SetPage(DWORD side) {
  m_JobStatus.dwCurPhysPage = side;
  m_JobStatus.dwCurPage = PhysicalToLogicalPage(side);
}

BOOL CPrintProcessor::GoToNextPhysicalPage() {
  const DWORD next = GetNextPhysicalPage();
  const bool more = IsReverseOrder() ? static_cast<LONG>(next) >= 0 : next < m_dwNumPhysicalPages;
  const DWORD copies = m_JobStatus.dwCopies < 1 ? 1 : m_JobStatus.dwCopies;
  if (m_lpDM && m_lpDM->dmPublic.dmCollate) {
    if (more) {
      SetPage(next);
      return TRUE;
    }
    if (++m_JobStatus.dwCurCopy < copies) {
      SetPage(GetFirstPhysicalPage());
      return TRUE;
    }
  } else {
    if (++m_JobStatus.dwCurCopy < copies) return TRUE;  // the same side again
    if (more) {
      SetPage(next);
      m_JobStatus.dwCurCopy = 0;
      return TRUE;
    }
  }
  if (!IsDuplex()) return FALSE;
  if (!ManualDuplex()) return FALSE;
  SetPage(GetFirstPhysicalPage());
  m_JobStatus.dwCurCopy = 0;
  return TRUE;
}

BOOL CPrintProcessor::ManualDuplex() {
  if (m_dwNumPhysicalPages == 1 || m_JobStatus.dwNumLogicalPages == 1 || !IsDuplex()) return FALSE;
  // The first pass is over when the pass still is the one the job began
  // with. Compared as flags: a reverse-order word other than 1 must not make
  // the first pass look like the second, which would drop the second pass.
  if ((m_JobStatus.dwDuplexPass != 0) == (m_JobStatus.bReverseOrder != 0)) {
    m_JobStatus.dwDuplexPass ^= 1;
    ManualDuplexInstruct();
    return TRUE;
  }
  m_JobStatus.dwDuplexPass = 0;
  if (m_lpDM && m_lpDM->dmLayout.Arrangement.dwDuplexInstructions) PrintBlankPage();
  return FALSE;
}

BOOL CPrintProcessor::ManualDuplexInstruct() {
  PrintManualDuplexInstructionPage();  // a failed page does not stop the second pass
  BYTE buffer[2048];
  DWORD needed = 0;
  const bool haveJob = m_hPrinter && GetJobA(m_hPrinter, m_JobStatus.dwJobId, 1, buffer, sizeof(buffer), &needed);
  {
    CDPrintProcessorUI ui;
    ui.ShowManualDuplexInstruction(m_hPrinter, m_lpDM ? static_cast<DWORD>(m_lpDM->dmPublic.dmDuplex) : 0);
  }
  if (haveJob) {
    auto* job = reinterpret_cast<JOB_INFO_1A*>(buffer);
    job->pStatus = nullptr;
    job->Status = (job->Status & ~JOB_STATUS_USER_INTERVENTION) | JOB_STATUS_PRINTING;
    SetJobA(m_hPrinter, m_JobStatus.dwJobId, 1, buffer, 0);
  }
  if (m_hPrinter) {
    DWORD status = PRINTER_STATUS_PRINTING;
    SetPrinterA(m_hPrinter, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS);
  }
  return TRUE;
}
