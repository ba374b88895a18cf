// The advanced fax page: sliders and switches to the fax settings record,
// the forwarding record from its mode list, number and pickers, and the
// explicit device clock.
#include "utility/ui/fax_advanced_page.h"

#include <cstring>

#include "utility/res/resource.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace {

// Edits the device's fax settings and forwarding records on one page, with a clock record beside
// them. Showing the page reads both records and loads the controls; leaving it takes the controls
// back and writes the two records only when m_bModified is set. The clock goes separately, on
// m_bClockChanged. m_bLoading marks the page's own loads, whose notifications must not count as
// edits, and m_bInitialized holds back the labels until OnInitDialog has set up the sliders and
// lists.
enum ForwardMode { kDisabled = 0, kForward = 1, kForwardAndPrint = 2 };
// The date part of values meant only as times; the forwarding times read back just the hour and
// minute.
constexpr WORD kTimeOnlyYear = 1899, kTimeOnlyMonth = 12, kTimeOnlyDay = 30;
constexpr WORD kEarliestYear = 2000;
const int kForwardControls[] = {IDC_FORWARD_PHONE,       IDC_FORWARD_START_DATE, IDC_FORWARD_START_TIME,
                                IDC_FORWARD_END_DATE,    IDC_FORWARD_END_TIME,   IDC_FORWARD_PHONE_LABEL,
                                IDC_FORWARD_START_LABEL, IDC_FORWARD_END_LABEL};

// A SYSTEMTIME with month or day 0 is no valid date, so zeros become 1: 2024, 0, 0 gives 1 January
// 2024. The year passes unchanged.
SYSTEMTIME Date(WORD year, BYTE month, BYTE day) {
  SYSTEMTIME t = {};
  t.wYear = year;
  t.wMonth = month ? month : 1;
  t.wDay = day ? day : 1;
  return t;
}

SYSTEMTIME Time(BYTE hour, BYTE minute, BYTE second = 0) {
  SYSTEMTIME t = Date(kTimeOnlyYear, kTimeOnlyMonth, kTimeOnlyDay);
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFaxAdvancedPage, CSettingsPage)
  ON_WM_SHOWWINDOW()
  ON_BN_CLICKED(IDC_DEFAULTS_BUTTON, OnDefaults)
  ON_BN_CLICKED(IDC_FAX_SYNC_TIME, OnSyncTime)
  ON_WM_HSCROLL()
  ON_BN_CLICKED(IDC_FAX_PRINT_ID, OnChange)
  ON_BN_CLICKED(IDC_FAX_JOURNAL, OnJournal)
  ON_BN_CLICKED(IDC_FAX_FORCED_MEMORY, OnChange)
  ON_BN_CLICKED(IDC_FAX_ECM, OnChange)
  ON_BN_CLICKED(IDC_DIAL_TONE, OnChange)
  ON_BN_CLICKED(IDC_DIAL_PULSE, OnChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_CLOCK_DATE, OnClockChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_CLOCK_TIME, OnClockChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_FORWARD_START_DATE, OnForwardTimeChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_FORWARD_START_TIME, OnForwardTimeChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_FORWARD_END_DATE, OnForwardTimeChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_FORWARD_END_TIME, OnForwardTimeChange)
  ON_CBN_SELCHANGE(IDC_FORWARD_MODE, OnForwardMode)
  ON_EN_CHANGE(IDC_FORWARD_PHONE, OnPhoneNumber)
END_MESSAGE_MAP()

CFaxAdvancedPage::CFaxAdvancedPage() : CSettingsPage(IDD_FAX_ADVANCED_PAGE) {}

int CFaxAdvancedPage::Position(int id) const { return (int)SendDlgItemMessage(id, TBM_GETPOS); }
void CFaxAdvancedPage::SetPosition(int id, int position) { SendDlgItemMessage(id, TBM_SETPOS, TRUE, position); }

// Each end of the forwarding period has two pickers, so its date goes to one and its hour and
// minute to the other.
void CFaxAdvancedPage::SetForwardPickers() {
  SYSTEMTIME start = Date(m_forward.StartYear, m_forward.StartMonth, m_forward.StartDay);
  SYSTEMTIME end = Date(m_forward.EndYear, m_forward.EndMonth, m_forward.EndDay);
  SYSTEMTIME startTime = Time(m_forward.StartHour, m_forward.StartMinute);
  SYSTEMTIME endTime = Time(m_forward.EndHour, m_forward.EndMinute);
  SendDlgItemMessage(IDC_FORWARD_START_DATE, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&start);
  SendDlgItemMessage(IDC_FORWARD_START_TIME, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&startTime);
  SendDlgItemMessage(IDC_FORWARD_END_DATE, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&end);
  SendDlgItemMessage(IDC_FORWARD_END_TIME, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&endTime);
}

void CFaxAdvancedPage::EnableForwarding(bool enable) {
  for (int id : kForwardControls) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, enable);
  }
}

// Works in both directions. On a load the variables are copied from the records before the DDX
// calls show them; on a save the DDX calls fill the variables first and the records follow. The
// sliders, the clock box and the mode list have no variable and pass directly between control and
// record.
void CFaxAdvancedPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PAGE_TITLE, m_title);
  DDX_Control(pDX, IDC_DEFAULTS_BUTTON, m_defaults);
  if (!pDX->m_bSaveAndValidate) {
    m_nJournal = m_settings.TXRXJournal;
    m_nDialMode = m_settings.DialMode;
    m_nForcedMemory = m_settings.ForcedMemory;
    m_nPrintID = m_settings.PrintID;
    m_nUseECM = m_settings.UseECM;
    // The length is bounded because a full field may have no terminating zero.
    m_strPhone = CString(m_forward.PhoneNumber, (int)strnlen(m_forward.PhoneNumber, utility::kPhoneNumberLength));
    if (m_bInitialized) SetForwardPickers();
  }
  DDX_Check(pDX, IDC_FAX_PRINT_ID, m_nPrintID);
  DDX_Check(pDX, IDC_FAX_JOURNAL, m_nJournal);
  DDX_Check(pDX, IDC_FAX_FORCED_MEMORY, m_nForcedMemory);
  DDX_Check(pDX, IDC_FAX_ECM, m_nUseECM);
  DDX_Radio(pDX, IDC_DIAL_TONE, m_nDialMode);
  DDX_Text(pDX, IDC_FORWARD_PHONE, m_strPhone);
  // A failed exchange ends here, so a failed save leaves both records as they were.
  if (pDX->m_bFailed) return;
  if (!pDX->m_bSaveAndValidate) {
    SetPosition(IDC_FAX_RINGER, m_settings.RingerVolume);
    SetPosition(IDC_FAX_SPEAKER, m_settings.SpeakerVolume);
    SetPosition(IDC_FAX_RETRY_INTERVAL, m_settings.RetryInterval);
    SetPosition(IDC_FAX_RETRY_COUNT, m_settings.RetryCount);
    SetPosition(IDC_FAX_DISCARD, m_settings.DiscardSize);
    CheckDlgButton(IDC_FAX_SYNC_TIME, m_settings.SyncTime ? BST_CHECKED : BST_UNCHECKED);
    int mode = kDisabled;
    // The list shows two fields as one choice: Status 1 with PrintOut 1 selects entry 2, Status 1
    // with PrintOut 0 selects entry 1, and a Status other than 1 or 2 selects entry 0.
    if (m_forward.Status == kForward || m_forward.Status == kForwardAndPrint) {
      mode = m_forward.PrintOut ? kForwardAndPrint : kForward;
    }
    SendDlgItemMessage(IDC_FORWARD_MODE, CB_SETCURSEL, mode);
    EnableForwarding(m_forward.Status != 0 && m_forward.Status <= kForwardAndPrint);
    // The labels are made from the slider positions, so this has to follow the SetPosition calls.
    if (m_bInitialized) UpdateLabels();
    return;
  }
  m_settings.RingerVolume = (BYTE)Position(IDC_FAX_RINGER);
  m_settings.SpeakerVolume = (BYTE)Position(IDC_FAX_SPEAKER);
  m_settings.RetryInterval = (BYTE)Position(IDC_FAX_RETRY_INTERVAL);
  m_settings.RetryCount = (BYTE)Position(IDC_FAX_RETRY_COUNT);
  m_settings.DiscardSize = (BYTE)Position(IDC_FAX_DISCARD);
  // DDX_Radio gives -1 when no button of the group is chosen, which would be stored as 255; the
  // old mode is kept instead.
  if (m_nDialMode == 0 || m_nDialMode == 1) m_settings.DialMode = (BYTE)m_nDialMode;
  m_settings.SyncTime = IsDlgButtonChecked(IDC_FAX_SYNC_TIME) != 0;
  m_settings.PrintID = (BYTE)m_nPrintID;
  m_settings.TXRXJournal = (BYTE)m_nJournal;
  m_settings.ForcedMemory = (BYTE)m_nForcedMemory;
  m_settings.UseECM = (BYTE)m_nUseECM;
  int mode = (int)SendDlgItemMessage(IDC_FORWARD_MODE, CB_GETCURSEL);
  // Entry 2 is stored as Status 1 with PrintOut 1. Status 2 is accepted on a load but not written
  // here. No selection (-1) counts as disabled.
  m_forward.Status = mode == kForward || mode == kForwardAndPrint ? 1 : 0;
  m_forward.PrintOut = mode == kForwardAndPrint ? 1 : 0;
  // The device keeps 46 characters; the record stays terminated.
  std::memset(m_forward.PhoneNumber, 0, sizeof m_forward.PhoneNumber);
  lstrcpynA(m_forward.PhoneNumber, m_strPhone, utility::kPhoneNumberLength + 1);
  SYSTEMTIME t = {};
  SendDlgItemMessage(IDC_FORWARD_START_DATE, DTM_GETSYSTEMTIME, 0, (LPARAM)&t);
  m_forward.StartDay = (BYTE)t.wDay, m_forward.StartMonth = (BYTE)t.wMonth, m_forward.StartYear = t.wYear;
  SendDlgItemMessage(IDC_FORWARD_START_TIME, DTM_GETSYSTEMTIME, 0, (LPARAM)&t);
  m_forward.StartHour = (BYTE)t.wHour, m_forward.StartMinute = (BYTE)t.wMinute;
  SendDlgItemMessage(IDC_FORWARD_END_DATE, DTM_GETSYSTEMTIME, 0, (LPARAM)&t);
  m_forward.EndDay = (BYTE)t.wDay, m_forward.EndMonth = (BYTE)t.wMonth, m_forward.EndYear = t.wYear;
  SendDlgItemMessage(IDC_FORWARD_END_TIME, DTM_GETSYSTEMTIME, 0, (LPARAM)&t);
  m_forward.EndHour = (BYTE)t.wHour, m_forward.EndMinute = (BYTE)t.wMinute;
}

void CFaxAdvancedPage::LoadControls() {
  // Setting the phone text sends EN_CHANGE. Without this mark OnPhoneNumber would take the load
  // for an edit, and leaving the page would write the records for nothing.
  m_bLoading = TRUE;
  UpdateData(FALSE);
  m_bLoading = FALSE;
}

BOOL CFaxAdvancedPage::OnInitDialog() {
  // The defaults come before the base call, because the first exchange runs inside it and reads
  // both records.
  utility::MFPServices::GetDefaultFaxSettings(m_settings);
  utility::MFPServices::GetDefaultFaxForward(m_forward);
  m_bLoading = TRUE;
  CSettingsPage::OnInitDialog();
  m_bLoading = FALSE;
  struct Range {
    int id, high;
  } ranges[] = {{IDC_FAX_RINGER, 3}, {IDC_FAX_SPEAKER, 3}, {IDC_FAX_RETRY_INTERVAL, 7}, {IDC_FAX_RETRY_COUNT, 2},
                {IDC_FAX_DISCARD, 30}};
  for (const Range& r : ranges) SendDlgItemMessage(r.id, TBM_SETRANGE, TRUE, MAKELPARAM(0, r.high));
  // The entry index is used as the ForwardMode value, so the strings must be added in the order of
  // the enum.
  for (UINT id : {IDS_FORWARD_DISABLED, IDS_FORWARD_FORWARD, IDS_FORWARD_AND_PRINT}) {
    CString text;
    text.LoadString(id);
    SendDlgItemMessage(IDC_FORWARD_MODE, CB_ADDSTRING, 0, (LPARAM)(LPCSTR)text);
  }
  SYSTEMTIME earliest = Date(kEarliestYear, 1, 1);
  // Only the date pickers get this lower bound; the time pickers are set with dates in 1899, which
  // lie below it.
  for (int id : {IDC_FORWARD_START_DATE, IDC_FORWARD_END_DATE}) {
    SendDlgItemMessage(id, DTM_SETRANGE, GDTR_MIN, (LPARAM)&earliest);
  }
  m_defaults.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  CSettingsDlg::StyleTitle(m_title);
  m_bModified = m_bClockChanged = FALSE;
  m_bInitialized = TRUE;
  return TRUE;
}

// Reads the controls and not the record, so the texts follow a slider while it is dragged and
// before anything is saved.
void CFaxAdvancedPage::UpdateLabels() {
  static const UINT kRinger[] = {IDS_RINGER_SILENT, IDS_RINGER_LOW, IDS_RINGER_MID, IDS_RINGER_HIGH};
  static const UINT kSpeaker[] = {IDS_SPEAKER_LOW, IDS_SPEAKER_MID_LOW, IDS_SPEAKER_MID_HIGH, IDS_SPEAKER_HIGH};
  CString text;
  int ringer = Position(IDC_FAX_RINGER), speaker = Position(IDC_FAX_SPEAKER);
  // The position indexes a table of four, so it is held to 0 to 3: a slider at 5 would read as 3.
  text.LoadString(kRinger[ringer < 0 ? 0 : ringer > 3 ? 3 : ringer]);
  SetDlgItemText(IDC_FAX_RINGER_LABEL, text);
  text.LoadString(kSpeaker[speaker < 0 ? 0 : speaker > 3 ? 3 : speaker]);
  SetDlgItemText(IDC_FAX_SPEAKER_LABEL, text);
  SetDlgItemInt(IDC_FAX_RETRY_INTERVAL_LABEL, Position(IDC_FAX_RETRY_INTERVAL), FALSE);
  SetDlgItemInt(IDC_FAX_RETRY_COUNT_LABEL, Position(IDC_FAX_RETRY_COUNT), FALSE);
  text.Format("%d mm", Position(IDC_FAX_DISCARD));
  SetDlgItemText(IDC_FAX_DISCARD_LABEL, text);
  // The journal box shows its variable, which a click updates at once.
  CheckDlgButton(IDC_FAX_JOURNAL, m_nJournal ? BST_CHECKED : BST_UNCHECKED);
  // The clock controls are greyed while the computer's clock is to be used, since a time set there
  // would not be sent.
  bool fromComputer = IsDlgButtonChecked(IDC_FAX_SYNC_TIME) != 0;
  for (int id : {IDC_CLOCK_LABEL, IDC_CLOCK_DATE, IDC_CLOCK_TIME}) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, !fromComputer);
  }
}

void CFaxAdvancedPage::OnShowWindow(BOOL bShow, UINT) {
  Default();
  if (bShow) {
    CWaitCursor wait;
    // Read anew at each show, because the fax page writes the same settings record; a copy kept
    // from earlier would undo its changes when written whole.
    utility::TheServices().ReadFaxSettings(m_settings);
    utility::TheServices().ReadFaxForward(m_forward);
    m_clock.Day = m_settings.Day, m_clock.Month = m_settings.Month, m_clock.Year = m_settings.Year;
    m_clock.Hour = m_settings.Hour, m_clock.Minute = m_settings.Minute, m_clock.Second = m_settings.Second;
    SetForwardPickers();
    if (m_bInitialized) LoadControls();
    if (CSettingsDlg* dialog = SettingsDialogOf(this)) dialog->SetReturnPage(CSettingsDlg::kFax);
    return;
  }
  // The exchange must come before the writes, as it is what brings the slider, list and picker
  // values into the records.
  UpdateData(TRUE);
  // The box is tested on leaving, so its final state decides and not the state at the time of the
  // clock change.
  if (m_bClockChanged && !IsDlgButtonChecked(IDC_FAX_SYNC_TIME)) {
    utility::TheServices().SetDeviceClock(&m_clock);
    m_bClockChanged = FALSE;
  }
  if (m_bModified) {
    CWaitCursor wait;
    utility::TheServices().WriteFaxSettings(m_settings);
    utility::TheServices().WriteFaxForward(m_forward);
    m_bModified = FALSE;
  }
}

// Changes the records and controls only. The defaults reach the device when the page is left,
// which is why the page is marked modified.
void CFaxAdvancedPage::OnDefaults() {
  utility::MFPServices::GetDefaultFaxSettings(m_settings);
  utility::MFPServices::GetDefaultFaxForward(m_forward);
  LoadControls();
  m_bModified = TRUE;
}

void CFaxAdvancedPage::OnSyncTime() {
  m_bModified = TRUE;
  UpdateLabels();
}

void CFaxAdvancedPage::OnHScroll(UINT, UINT, CScrollBar*) {
  // A trackbar has already moved when it sends WM_HSCROLL, so the labels can read the new position
  // here.
  UpdateLabels();
  m_bModified = TRUE;
  Default();
}

void CFaxAdvancedPage::OnChange() { m_bModified = TRUE; }

void CFaxAdvancedPage::OnJournal() {
  // Taken at once, so the next label update keeps the click.
  m_nJournal = IsDlgButtonChecked(IDC_FAX_JOURNAL) ? 1 : 0;
  m_bModified = TRUE;
}

// Either clock picker leads here, and both are read so that m_clock holds one whole moment.
// m_bModified stays as it is: a clock change alone does not write the settings records.
void CFaxAdvancedPage::OnClockChange(NMHDR*, LRESULT* pResult) {
  m_bClockChanged = TRUE;
  SYSTEMTIME date = {}, time = {};
  SendDlgItemMessage(IDC_CLOCK_DATE, DTM_GETSYSTEMTIME, 0, (LPARAM)&date);
  SendDlgItemMessage(IDC_CLOCK_TIME, DTM_GETSYSTEMTIME, 0, (LPARAM)&time);
  m_clock.Day = (BYTE)date.wDay, m_clock.Month = (BYTE)date.wMonth, m_clock.Year = date.wYear;
  m_clock.Hour = (BYTE)time.wHour, m_clock.Minute = (BYTE)time.wMinute, m_clock.Second = (BYTE)time.wSecond;
  if (pResult) *pResult = 0;
}

void CFaxAdvancedPage::OnForwardTimeChange(NMHDR*, LRESULT* pResult) {
  if (!m_bLoading) m_bModified = TRUE;
  if (pResult) *pResult = 0;
}

void CFaxAdvancedPage::OnForwardMode() {
  m_bModified = TRUE;
  // Entry 0 is the disabled mode and no selection is -1, so only a value above 0 enables the
  // controls.
  EnableForwarding(SendDlgItemMessage(IDC_FORWARD_MODE, CB_GETCURSEL) > 0);
}

void CFaxAdvancedPage::OnPhoneNumber() {
  if (m_bLoading) return;
  m_bModified = TRUE;
  CString text;
  GetDlgItemText(IDC_FORWARD_PHONE, text);
  // Cleared first so that no digits of a longer number stay behind the terminator: 911 copied over
  // 5551234 would leave 234 in the field.
  std::memset(m_forward.PhoneNumber, 0, sizeof m_forward.PhoneNumber);
  lstrcpynA(m_forward.PhoneNumber, text, utility::kPhoneNumberLength + 1);
}
