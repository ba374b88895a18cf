// The status page.
#include "pages/status/status_page.h"

#include <winspool.h>

#include <cstdlib>
#include <cstring>

#include "pages/framework/resource_scope.h"
#include "pages/status/status_ids.h"
#include "pages/status/status_picture.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 1000;
constexpr UINT_PTR kScrollTimer = 2;
// With a step of 6 pixels every 66 ms, a long sentence moves at about 90 pixels a second.
constexpr UINT kScrollMs = 66;
constexpr int kScrollStep = 6;
constexpr int kSentenceMargin = 2;
constexpr DWORD kHelpContext = 38;
constexpr UINT kHelpTopicCommand = 100;
constexpr DWORD kElapsedLimit = 3600;
constexpr char kDefaultPrinter[] = "Corvane K940";

// Both bit counts must match the runs of text ids in status_ids.h. Bit 24 gives 2701 + 24 = 2725,
// and one bit more would reach 2726, the first job status text.
constexpr int kPrinterStatusBits = 25;
constexpr int kPrinterPrintingBit = 10;  // tried last: any other state says more
constexpr int kJobStatusBits = 12;

// The text of the first bit set, in the order given; empty when none is.
CString BitText(DWORD value, const int* bits, int count, UINT firstText) {
  // The text id comes from the bit's number, not from its place in the list, so reordering the
  // list changes which bit wins but not the text a bit gets. LoadString searches the current
  // resource library, so callers must hold a CResourceScope.
  CString text;
  for (int i = 0; i < count; ++i) {
    if (value & (1u << bits[i])) {
      text.LoadString(firstText + bits[i]);
      break;
    }
  }
  return text;
}

// Lists bits 0 to 24 in rising order with the printing bit moved to the end. A status of 0x401 has
// bits 0 and 10 set and yields text 2701; 0x400 alone yields 2711.
CString PrinterStatusText(DWORD status) {
  int bits[kPrinterStatusBits];
  int n = 0;
  for (int bit = 0; bit < kPrinterStatusBits; ++bit) {
    if (bit != kPrinterPrintingBit) bits[n++] = bit;
  }
  bits[n++] = kPrinterPrintingBit;
  return BitText(status, bits, n, IDS_PRINTER_STATUS_FIRST);
}

// Bits are tried in rising order, so the lowest one set wins: 0x5 gives the text for bit 0, id
// 2726.
CString JobStatusText(DWORD status) {
  int bits[kJobStatusBits];
  for (int bit = 0; bit < kJobStatusBits; ++bit) bits[bit] = bit;
  return BitText(status, bits, kJobStatusBits, IDS_JOB_STATUS_FIRST);
}

// The picture's size from its header (the loader checked it).
SIZE PictureSize(HGLOBAL picture) {
  SIZE size = {0, 0};
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
  if (!header) return size;
  size.cx = header->biWidth;
  // A bitmap stored top row first has a negative height, so the sign is dropped.
  size.cy = std::labs(header->biHeight);
  GlobalUnlock(picture);
  return size;
}

// A size larger than the area is not shrunk but sticks out evenly on both sides: 140 wide in an
// area from 0 to 100 gives -20 to 120.
CRect CentredIn(const CRect& area, SIZE size) {
  int left = area.left + (area.Width() - size.cx) / 2;
  int top = area.top + (area.Height() - size.cy) / 2;
  return CRect(left, top, left + size.cx, top + size.cy);
}

// The file name and extension of a path.
const char* FileNameOf(const char* path) {
  // Each separator moves the start past itself, so "C:\a\b.bmp" gives "b.bmp", a bare name comes
  // back whole and a path ending in a separator gives an empty string. The result points into the
  // caller's string.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  return name;
}

// Measures with the same stock font that OnPaint draws with; a different font here would make the
// decision to scroll disagree with what is painted.
int TextWidth(HWND window, const CString& text) {
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent = {0, 0};
  ::GetTextExtentPoint32A(dc, text, text.GetLength(), &extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return extent.cx;
}

}  // namespace

CString FormatElapsed(DWORD seconds) {
  // After the cap, hours can only be 0 or 1: 125 seconds gives "02:05", while 3600 and everything
  // above it give "01:00:00".
  if (seconds > kElapsedLimit) seconds = kElapsedLimit;
  CString text;
  unsigned hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  if (hours == 0) {
    text.Format("%02u:%02u", minutes, rest);
  } else {
    text.Format("%02u:%02u:%02u", hours, minutes, rest);
  }
  return text;
}

IMPLEMENT_DYNAMIC(CStatusPage, CExtPropPage)

BEGIN_MESSAGE_MAP(CStatusPage, CExtPropPage)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_HELPINFO()
  ON_BN_CLICKED(IDC_STATUS_PAUSE, OnPause)
  ON_BN_CLICKED(IDC_STATUS_RESUME, OnResume)
  ON_BN_CLICKED(IDC_STATUS_ABOUT, OnAbout)
  ON_BN_CLICKED(IDC_STATUS_CANCEL, OnCancelJob)
END_MESSAGE_MAP()

CStatusPage::CStatusPage() : CExtPropPage(IDD_STATUS_PAGE) {
  // PollStatus compares whole records byte by byte, so both must start from known contents.
  std::memset(&m_prevStatus, 0, sizeof m_prevStatus);
  std::memset(&m_curStatus, 0, sizeof m_curStatus);
}

CStatusPage::~CStatusPage() {
  // UpdatePicture frees a picture only when it replaces it, so the last one loaded is still owned
  // here.
  if (m_hPicture) GlobalFree(m_hPicture);
}

BOOL CStatusPage::LoadDataFiles(CString) { return TRUE; }
BOOL CStatusPage::SaveDataFiles(CString) { return TRUE; }
BOOL CStatusPage::WriteDevMode(EXTDEVMODE*) { return TRUE; }
void CStatusPage::FillReadOnlyIds() {}

// An explicit printer name wins over the one in the device mode. With neither, the name stays as
// it was and PollStatus falls back to the default if it is empty.
BOOL CStatusPage::ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) {
  if (!printerName.IsEmpty()) {
    m_strPrinterName = printerName;
  } else if (pDevMode) {
    const char* name = pDevMode->dmPublic.dmDeviceName;
    // The length is bounded by the field because a device name that fills it has no terminating
    // null.
    m_strPrinterName = CString(name, (int)strnlen(name, sizeof pDevMode->dmPublic.dmDeviceName));
  }
  return TRUE;
}

// m_prevStatus holds the last record that differed, not the one from the previous poll: after A,
// B, B it is still A. This lets UpdateDisplay and UpdateControls both poll on one tick without
// losing the transition that the sentence and picture are chosen from.
void CStatusPage::PollStatus() {
  if (m_strPrinterName.IsEmpty()) m_strPrinterName = kDefaultPrinter;
  DEVSTATUS status;
  // Zeroed first, so bytes the library leaves unwritten cannot look like a change in the
  // comparison below.
  std::memset(&status, 0, sizeof status);
  DEVSTATUS_GetStatusInfo(&status, m_strPrinterName);
  if (std::memcmp(&status, &m_curStatus, sizeof status) != 0) {
    m_prevStatus = m_curStatus;
    m_curStatus = status;
  }
}

void CStatusPage::DoDataExchange(CDataExchange* pDX) {
  CExtPropPage::DoDataExchange(pDX);
  // This gives m_wndProgress its window; UpdateDisplay tests that handle before it moves the bar.
  DDX_Control(pDX, IDC_STATUS_PROGRESS, m_wndProgress);
  DDX_Text(pDX, IDC_STATUS_PRINTER, m_strDeviceStatus);
  DDX_Text(pDX, IDC_STATUS_ELAPSED, m_strElapsed);
  DDX_Text(pDX, IDC_STATUS_JOB, m_strJobStatus);
  DDX_Text(pDX, IDC_STATUS_PAGES, m_strPages);
  DDX_Text(pDX, IDC_STATUS_DOCUMENT, m_strDocument);
}

BOOL CStatusPage::OnInitDialog() {
  CExtPropPage::OnInitDialog();
  m_wndProgress.SetRange(0, 100);
  m_wndProgress.SetPos(0);
  if (!m_pfnShowAbout) {
    if (CWnd* about = GetDlgItem(IDC_STATUS_ABOUT)) about->ShowWindow(SW_HIDE);
  }
  ArrangeLabels();
  // Must come before UpdateDisplay, which looks up both the sentence and the picture through
  // m_locations.
  status_texts::ReadStatusLocations(&m_locations);
  m_strImageDir = m_locations.imageDirectory;
  UpdateDisplay();
  UpdatePicture();
  SetTimer(kPollTimer, kPollMs);
  m_strHelpFile = "CVTSY.HLP";
  m_nHelpContext = (int)kHelpContext;
  return TRUE;
}

CRect CStatusPage::ControlRect(int id) const {
  CRect rect;
  if (CWnd* control = GetDlgItem(id)) {
    // GetWindowRect answers in screen coordinates, while MoveWindow and InvalidateRect on this
    // page take client ones.
    control->GetWindowRect(&rect);
    ScreenToClient(&rect);
  }
  return rect;
}

void CStatusPage::ArrangeLabels() {
  // The printer status row is hidden and plays no part in the spacing below, though its text is
  // still kept up to date.
  for (int id : {IDC_STATUS_PRINTER_LABEL, IDC_STATUS_PRINTER}) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  // Four rows evenly spaced between the first (document) and the last
  // (elapsed time): pages moved down from the first, job status up from the last.
  CRect documentLabel = ControlRect(IDC_STATUS_DOCUMENT_LABEL), document = ControlRect(IDC_STATUS_DOCUMENT);
  CRect elapsedLabel = ControlRect(IDC_STATUS_ELAPSED_LABEL), elapsed = ControlRect(IDC_STATUS_ELAPSED);
  int t1 = documentLabel.top, b1 = documentLabel.bottom, t3 = elapsedLabel.top;
  // The distance from one row's top to the next: a third of the space left over by the rows, plus
  // one row height. With t1 = 10, b1 = 20 and t3 = 100 it is 60 / 3 + 10 = 30, so the rows start
  // at 10, 40, 70 and 100. Since the last two are placed from the bottom, a remainder of the
  // division lands in the middle gap.
  int d = std::abs(2 * t1 - 3 * b1 + t3) / 3 + (b1 - t1);
  struct Move {
    int id;
    CRect to;
  };
  const Move moves[] = {
      {IDC_STATUS_PAGES_LABEL, CRect(documentLabel.left, documentLabel.top + d, documentLabel.right, documentLabel.bottom + d)},
      {IDC_STATUS_PAGES, CRect(document.left, document.top + d, document.right, document.bottom + d)},
      {IDC_STATUS_JOB_LABEL, CRect(elapsedLabel.left, elapsedLabel.top - d, elapsedLabel.right, elapsedLabel.bottom - d)},
      {IDC_STATUS_JOB, CRect(elapsed.left, elapsed.top - d, elapsed.right, elapsed.bottom - d)},
  };
  for (const Move& move : moves) {
    if (CWnd* control = GetDlgItem(move.id)) control->MoveWindow(&move.to);
  }
}

BOOL CStatusPage::OnSetActive() {
  OnPageActivate();
  // The poll timer runs for the life of the window; this flag is what makes its ticks do work only
  // while the page is active.
  m_bActive = TRUE;
  return CExtPropPage::OnSetActive();
}

BOOL CStatusPage::OnKillActive() {
  OnPageDeactivate();
  m_bActive = FALSE;
  return CExtPropPage::OnKillActive();
}

void CStatusPage::OnTimer(UINT nIDEvent) {
  if (nIDEvent == kPollTimer) {
    if (m_bActive) {
      UpdateDisplay();
      UpdateControls();
    }
  } else if (nIDEvent == kScrollTimer) {
    // The offset only falls here; OnPaint wraps it, because the length of a cycle depends on the
    // measured text.
    m_nScrollOffset -= kScrollStep;
    CRect area = SentenceRect();
    InvalidateRect(&area);
  }
  Default();
}

// Polls, rebuilds every shown text from the current record, then pushes them to the controls. The
// texts are emptied first so that a field with nothing to report goes blank instead of keeping an
// old value.
void CStatusPage::UpdateDisplay() {
  PollStatus();
  CString previousSentence = m_strStatusText;
  m_strPages.Empty();
  m_strJobStatus.Empty();
  m_strDeviceStatus.Empty();
  m_strElapsed.Empty();
  m_strDocument.Empty();
  m_strStatusText.Empty();

  const DEVSTATUS& status = m_curStatus;
  // Kept with the displayed data so that the buttons' commands go to the job on show.
  m_dwJobId = status.dwJobId;
  // The library's record is not trusted to end its name.
  m_strDocument = CString(status.szDocumentName, (int)strnlen(status.szDocumentName, sizeof status.szDocumentName));
  {
    CResourceScope scope(m_hResourceLib);
    if (status.dwTotalPages != 0) {
      CString format;
      format.LoadString(IDS_STATUS_PAGES);
      m_strPages.Format(format, (unsigned)status.dwPrintingPageNumber, (unsigned)status.dwTotalPages);
    }
    m_strJobStatus = JobStatusText(status.dwPrintJobStatus);
    m_strDeviceStatus = PrinterStatusText(status.dwDeviceStatus);
  }
  char sentence[status_texts::kStatusTextChars] = "";
  status_texts::ReadStatusText(m_locations, m_prevStatus, m_curStatus, sentence);
  m_strStatusText = sentence;
  // A job status of zero counts as no job, so the elapsed time stays blank.
  if (status.dwPrintJobStatus != 0) m_strElapsed = FormatElapsed(status.dwElapsedSeconds);
  if (m_wndProgress.m_hWnd) m_wndProgress.SetPos((int)status.nPercentageCompleted);
  UpdatePicture();
  if (m_hWnd) {
    CRect area = SentenceRect();
    InvalidateRect(&area);
    UpdateData(FALSE);
  }
  // UpdateControls polls again and may fetch a newer record; it sets the buttons from this copy so
  // that they match the texts on the page.
  m_dwShownJobStatus = status.dwPrintJobStatus;
  // Restarting on every poll would throw a long sentence back to its start each second, after
  // about 90 pixels of travel.
  if (m_strStatusText != previousSentence) StartScrolling();
}

void CStatusPage::UpdatePicture() {
  char name[status_texts::kStatusTextChars] = "";
  status_texts::ReadStatusPicture(m_locations, m_prevStatus, m_curStatus, name);
  // The same name means nothing to reload. As the name is stored before loading, a picture that
  // fails to load is not tried again each second either, only once another name has come between.
  if (m_strPicture == name) return;
  CRect area = ControlRect(IDC_STATUS_PICTURE);
  if (m_hPicture) {
    GlobalFree(m_hPicture);
    m_hPicture = nullptr;
    if (m_hWnd) InvalidateRect(&area);  // the old picture goes
  }
  m_strPicture = name;
  if (m_strPicture.IsEmpty()) return;
  // With an image directory set, any path in the picture's name is dropped. The two are joined as
  // they are, so the directory must end in its own separator.
  CString path = m_strImageDir.IsEmpty() ? m_strPicture : m_strImageDir + FileNameOf(m_strPicture);
  m_hPicture = status_texts::LoadStatusPicture(path);
  if (m_hPicture && m_hWnd) {
    CRect shown = CentredIn(area, PictureSize(m_hPicture));
    InvalidateRect(&shown);
  }
}

void CStatusPage::UpdateControls() {
  CExtPropPage::UpdateControls();
  if (!m_hWnd) return;
  PollStatus();
  CWnd* pause = GetDlgItem(IDC_STATUS_PAUSE);
  CWnd* resume = GetDlgItem(IDC_STATUS_RESUME);
  CWnd* cancel = GetDlgItem(IDC_STATUS_CANCEL);
  if (!pause || !resume || !cancel) return;
  // Only one of pause and resume is visible at a time. With no job, pause is the one shown, but
  // disabled together with cancel.
  if (m_dwShownJobStatus != 0) {
    // A job already being deleted is not offered for cancelling again.
    cancel->EnableWindow(!(m_dwShownJobStatus & JOB_STATUS_DELETING));
    bool paused = (m_dwShownJobStatus & JOB_STATUS_PAUSED) != 0;
    CWnd* shown = paused ? resume : pause;
    CWnd* hidden = paused ? pause : resume;
    shown->ShowWindow(SW_SHOW);
    shown->EnableWindow(TRUE);
    hidden->ShowWindow(SW_HIDE);
  } else {
    cancel->EnableWindow(FALSE);
    resume->ShowWindow(SW_HIDE);
    pause->ShowWindow(SW_SHOW);
    pause->EnableWindow(FALSE);
  }
}

CRect CStatusPage::SentenceRect() const { return ControlRect(IDC_STATUS_SENTENCE); }

// Called when the sentence changes: starts the scroll timer if the text is wider than its area and
// stops it when a shorter one fits again.
void CStatusPage::StartScrolling() {
  m_nScrollOffset = 0;
  if (!m_hWnd) return;
  CRect area = SentenceRect();
  if (TextWidth(m_hWnd, m_strStatusText) > area.Width()) {
    if (!m_bScrolling) SetTimer(kScrollTimer, kScrollMs);
    m_bScrolling = TRUE;
  } else if (m_bScrolling) {
    KillTimer(kScrollTimer);
    m_bScrolling = FALSE;
  }
}

void CStatusPage::OnPaint() {
  CPaintDC paint(this);
  HDC dc = paint.m_hDC;
  if (m_hPicture) {
    CRect shown = CentredIn(ControlRect(IDC_STATUS_PICTURE), PictureSize(m_hPicture));
    status_texts::DrawStatusPicture(dc, m_hPicture, shown);
  }
  CRect area = SentenceRect();
  ::InflateRect(&area, -kSentenceMargin, -kSentenceMargin);
  // Restoring this state at the end undoes the font, colour and clipping changes together.
  int saved = ::SaveDC(dc);
  ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  if (!m_bScrolling) {
    ::DrawTextA(dc, m_strStatusText, m_strStatusText.GetLength(), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    SIZE extent = {0, 0};
    ::GetTextExtentPoint32A(dc, m_strStatusText, m_strStatusText.GetLength(), &extent);
    // One cycle takes the text from just beyond the right edge until it has wholly left on the
    // left. With a text of 300 and an area of 200 it is 500: at -498 the last pixels are leaving,
    // and -504 wraps to -4, where the text enters again. The test for a positive cycle keeps the
    // loop from running forever.
    int cycle = extent.cx + area.Width();
    while (cycle > 0 && m_nScrollOffset < -cycle) m_nScrollOffset += cycle;
    // At offset zero the text lies entirely outside the clipped area, so there is nothing to draw.
    if (m_nScrollOffset != 0) {
      CRect line(area.right + m_nScrollOffset, area.top, area.right + m_nScrollOffset + extent.cx, area.bottom);
      ::DrawTextA(dc, m_strStatusText, m_strStatusText.GetLength(), &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
  }
  ::RestoreDC(dc, saved);
}

void CStatusPage::OnDestroy() {
  Default();
  KillTimer(kPollTimer);
  if (m_bScrolling) KillTimer(kScrollTimer);
  // Cleared so that StartScrolling would set the timer again for a new window.
  m_bScrolling = FALSE;
}

BOOL CStatusPage::OnHelpInfo(HELPINFO*) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kHelpContext, kHelpTopicCommand);
  Default();
  return TRUE;
}

void CStatusPage::JobControl(DWORD command) {
  DEVSTATUS_JobControl(m_dwJobId, command, m_strPrinterName);
  // Shows the effect at once rather than at the next tick. UpdateDisplay must run first, because
  // it sets the job status that UpdateControls reads.
  UpdateDisplay();
  UpdateControls();
}

void CStatusPage::OnPause() { JobControl(JOB_CONTROL_PAUSE); }
void CStatusPage::OnResume() { JobControl(JOB_CONTROL_RESUME); }
void CStatusPage::OnAbout() { ShowAbout(); }

void CStatusPage::OnCancelJob() {
  CString question;
  {
    // The scope ends before the message box opens, so the resource library is current only for the
    // load and not while the box waits.
    CResourceScope scope(m_hResourceLib);
    question.LoadString(IDS_STATUS_CANCEL_QUESTION);
  }
  if (MessageBox(question, m_strPrinterName, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  JobControl(JOB_CONTROL_CANCEL);
}
