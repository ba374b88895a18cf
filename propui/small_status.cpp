// The small status window and the texts it shows.
#include "propui/small_status.h"

#include <cstring>

#include "propui/resource_ids.h"

namespace {

// The registry key under which the window's position and its shown or in-tray state are kept. The
// value names given in OnInitDialog must stay as they are too, or what a user has kept is no
// longer found.
constexpr char kPositionKey[] = "Software\\Corvane\\Corvane K940\\Status";
constexpr LONG kStateShown = 5;
constexpr LONG kStateInTray = 0;
constexpr DWORD kJobPrintingOnly = 0x10;
constexpr UINT kRestoreByDoubleClick = 0xF032;

struct BitText {
  DWORD bit;
  UINT text;
};

// Job status bits in the order they are tried.
constexpr BitText kStateTexts[] = {
    {0x1, 2046},  {0x2, 2047},  {0x4, 2052},   {0x8, 2053},   {0x10, 2048},  {0x20, 2049},
    {0x40, 2050}, {0x80, 2054}, {0x100, 2055}, {0x200, 2056}, {0x400, 2051}, {0x800, 2057},
};
// Printer status bits in the order they are tried: printing comes last.
constexpr BitText kErrorTexts[] = {
    {0x1, 2021},       {0x2, 2022},       {0x4, 2023},       {0x8, 2024},        {0x10, 2025},
    {0x20, 2026},      {0x40, 2027},      {0x80, 2028},      {0x100, 2029},      {0x200, 2030},
    {0x800, 2032},     {0x1000, 2033},    {0x2000, 2034},    {0x4000, 2035},     {0x8000, 2036},
    {0x10000, 2037},   {0x20000, 2038},   {0x40000, 2039},   {0x80000, 2040},    {0x100000, 2041},
    {0x200000, 2042},  {0x400000, 2043},  {0x800000, 2044},  {0x1000000, 2045},  {0x400, 2031},
};

// The table's order decides, not the bit's value: printer status 0x10400 gives text 2037 for
// 0x10000, because the row for 0x400 stands last. No matching bit gives an empty string, which
// StatusLine takes as "try the next source".
template <size_t N>
CString FirstText(const BitText (&table)[N], DWORD value) {
  CString text;
  for (const BitText& row : table) {
    if (value & row.bit) {
      text.LoadString(row.text);
      break;
    }
  }
  return text;
}

}  // namespace

CString StateText(DWORD jobStatus) { return FirstText(kStateTexts, jobStatus); }
CString ErrorText(DWORD printerStatus) { return FirstText(kErrorTexts, printerStatus); }

CString StatusLine(const DEVSTATUS& status) {
  CString page;
  if (status.dwTotalPages != 0) {
    CString format;
    format.LoadString(IDS_STATUS_PAGE_FORMAT);
    page.Format(format, status.dwPrintingPageNumber, status.dwTotalPages);
  }
  // The comparison is exact on purpose: job status 0x10 with 5 pages in all shows the page line,
  // but 0x11 falls through to text 2046, so another state is not hidden behind page numbers. With
  // no page total, 0x10 shows its own text, 2048.
  if (!page.IsEmpty() && status.dwPrintJobStatus == kJobPrintingOnly) return page;
  CString state = StateText(status.dwPrintJobStatus);
  if (!state.IsEmpty()) return state;
  return ErrorText(status.dwDeviceStatus);
}

BEGIN_MESSAGE_MAP(CSmallStatusDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_COMMAND(IDM_STATUS_CLOSE, OnEndCommand)
  ON_COMMAND(IDM_STATUS_SHOW, OnShowCommand)
  ON_WM_MOVE()
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_EN_SETFOCUS(IDC_STATUS_TEXT, OnTextFocus)
  ON_MESSAGE(WM_CLOSE_UI_REQUEST, OnCloseUiRequest)
END_MESSAGE_MAP()

CSmallStatusDlg::CSmallStatusDlg(LPCSTR title, CWnd* parent, CPropertiesHost* host)
    : CDialog(IDD_SMALL_STATUS, parent), m_strTitle(title), m_pHost(host) {
  // PollStatus compares whole records byte by byte, so both start from zeros; a first poll that
  // returns all zeros counts as no change.
  memset(&m_status, 0, sizeof m_status);
  memset(&m_prevStatus, 0, sizeof m_prevStatus);
  m_hIcon = static_cast<HICON>(::LoadImageA(AfxFindResourceHandle(MAKEINTRESOURCEA(IDI_STATUS), (LPCSTR)RT_GROUP_ICON),
                                            MAKEINTRESOURCEA(IDI_STATUS), IMAGE_ICON, 16, 16, 0));
}

void CSmallStatusDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_STATUS_PROGRESS, m_progress);
  DDX_Text(pDX, IDC_STATUS_TEXT, m_strStatusText);
}

BOOL CSmallStatusDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds m_progress to its control; the range and
  // position set below need that binding.
  CDialog::OnInitDialog();
  if (m_hIcon) {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
  }
  SetWindowText(m_strTitle);
  // The icon is only shown while the window is hidden.
  m_tray.CreateTrayIcon(nullptr, kTrayMessage, m_strTitle, m_hIcon, IDM_STATUS_TRAY, FALSE);
  m_tray.SetMenuDefaultItem(0, TRUE);
  m_tray.HideIcon();
  m_placement.SetValueNames(kPositionKey, "SmallUiPositionX", "SmallUiPositionY", "SmallUiStatus");
  m_placement.Attach(AfxGetMainWnd() ? AfxGetMainWnd() : this);
  SetTimer(kRefreshTimer, 1000, nullptr);
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  // Published here because the window handle does not exist before the dialog is created; a close
  // request to it ends in OnCloseUiRequest.
  if (m_pHost) m_pHost->PublishCloseTarget(m_hWnd);
  return TRUE;
}

void CSmallStatusDlg::HideToTray(BOOL hide) {
  if (hide) {
    // The timer keeps running while the window is in the tray; this flag alone makes OnTimer skip
    // the device query.
    m_bPolling = FALSE;
    ShowWindow(SW_HIDE);
    m_tray.ShowIcon();
    m_placement.m_nState = kStateInTray;
  } else {
    ShowWindow(SW_SHOW);
    m_bPolling = TRUE;
    m_placement.m_nState = kStateShown;
  }
}

void CSmallStatusDlg::PollStatus() {
  DEVSTATUS now;
  memset(&now, 0, sizeof now);
  DEVSTATUS_GetStatusInfo(&now, m_strPrinterName);
  // m_prevStatus moves only on a change, so it holds the last record that differed from the
  // current one, not merely the one from a second ago.
  if (memcmp(&now, &m_status, sizeof now) != 0) {
    m_prevStatus = m_status;
    m_status = now;
  }
}

void CSmallStatusDlg::RefreshStatus() {
  m_strStatusText.Empty();
  PollStatus();
  const DEVSTATUS status = m_status;
  m_progress.SetPos((int)status.nPercentageCompleted);
  m_strStatusText = StatusLine(status);
  if (m_strStatusText.IsEmpty()) m_strStatusText.LoadString(IDS_STATUS_READY);
  // Copies m_strStatusText into the control; until then only the member has changed.
  UpdateData(FALSE);
}

void CSmallStatusDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // Tested before the mask below: 0xF032 & 0xFFF0 is 0xF030, which is SC_MAXIMIZE, so this command
  // would otherwise open the full sheet.
  if (nID == kRestoreByDoubleClick) return;
  // Windows uses the low four bits of a system command itself, so they must be masked off before
  // comparing.
  switch (nID & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_CLOSE:
      HideToTray(TRUE);
      return;
    case SC_MAXIMIZE:
      // Unlike minimise and close, this leaves m_nState alone and shows no tray icon: the full
      // sheet takes the window's place.
      ShowWindow(SW_HIDE);
      m_bPolling = FALSE;
      if (m_pHost) m_pHost->ShowFullSheet();
      return;
    default:
      DefWindowProc(WM_SYSCOMMAND, nID, lParam);
  }
}

void CSmallStatusDlg::OnEndCommand() { EndDialog(IDOK); }

void CSmallStatusDlg::OnShowCommand() {
  m_bPolling = TRUE;
  ShowWindow(SW_SHOW);
  m_tray.HideIcon();
  m_placement.m_nState = kStateShown;
}

void CSmallStatusDlg::OnMove(int, int) {
  Default();
  m_placement.RememberPosition();
}

void CSmallStatusDlg::OnPaint() {
  // The default handling validates the window; without it Windows would keep sending WM_PAINT.
  Default();
  // Going back to the tray waits for the first paint, when the window has been shown; a hide
  // during OnInitDialog could be undone by the showing that follows it.
  if (!m_bFirstPaint) return;
  m_bFirstPaint = FALSE;
  if (m_placement.m_nState == kStateInTray) HideToTray(TRUE);  // it was last left in the tray
}

void CSmallStatusDlg::OnTimer(UINT nIDEvent) {
  if (nIDEvent == kRefreshTimer && m_bPolling) RefreshStatus();
  Default();
}

// The text hands the focus on as soon as it gets it, so no caret or selection stays in it.
void CSmallStatusDlg::OnTextFocus() { m_progress.SetFocus(); }

LRESULT CSmallStatusDlg::OnCloseUiRequest(WPARAM, LPARAM) {
  EndDialog(IDOK);
  return 0;
}
