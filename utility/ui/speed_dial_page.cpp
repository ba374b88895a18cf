// The speed dial page: entries and groups read from and written to their
// registry records as the user steps through them, group members kept by
// entry number, the address rules that decide an entry's type, and the fax
// number check.
#include "utility/ui/speed_dial_page.h"

#include <cstring>
#include <string>

#include "utility/res/resource.h"
#include "utility/services/speed_dial.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace {

constexpr char kIndexValue[] = "SpeedSendIndex";
constexpr char kGroupIndexValue[] = "GroupIndex";
constexpr char kNameValue[] = "DisplayName";
constexpr char kEmailValue[] = "EmailAddress";
constexpr char kFaxValue[] = "FaxNumber";
constexpr char kTypeValue[] = "Type";
constexpr char kFaxNoEmailValue[] = "FaxNoEmail";
constexpr char kMembersValue[] = "GroupMembers";
constexpr char kFormToValue[] = "FormTo";
constexpr char kFormFromValue[] = "FormFrom";
// OnFaxKillFocus accepts these characters and no others in a fax number.
constexpr char kFaxCharacters[] = " #()*-0123456789Pp";

}  // namespace

// The edit notifications also arrive when the page itself fills its controls. Handlers that would
// take this for typing return while m_bLoading is set.
BEGIN_MESSAGE_MAP(CSpeedDialPage, CSettingsPage)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
  ON_EN_CHANGE(IDC_SPEED_EMAIL, OnEmailChange)
  ON_EN_CHANGE(IDC_SPEED_FAX, OnFaxChange)
  ON_EN_KILLFOCUS(IDC_SPEED_FAX, OnFaxKillFocus)
  ON_BN_CLICKED(IDC_SPEED_FAX_NO_EMAIL, OnFaxNoEmail)
  ON_BN_CLICKED(IDC_SPEED_TYPE_EMAIL, OnTypeEmail)
  ON_BN_CLICKED(IDC_SPEED_TYPE_FAX, OnTypeFax)
  ON_EN_CHANGE(IDC_SPEED_NUMBER, OnEntryNumber)
  ON_EN_CHANGE(IDC_GROUP_NUMBER, OnGroupNumber)
  ON_EN_CHANGE(IDC_GROUP_NAME, OnGroupName)
  ON_BN_CLICKED(IDC_GROUP_ADD, OnAddMember)
  ON_BN_CLICKED(IDC_GROUP_REMOVE, OnRemoveMember)
  ON_LBN_DBLCLK(IDC_GROUP_MEMBERS, OnMemberOpen)
  ON_LBN_SELCHANGE(IDC_GROUP_MEMBERS, OnMemberSelect)
  ON_BN_CLICKED(IDC_SPEED_CLEAR, OnClearEntry)
  ON_BN_CLICKED(IDC_GROUP_CLEAR, OnClearGroup)
  ON_CBN_DROPDOWN(IDC_SPEED_NAME, OnNameDropDown)
  ON_CBN_EDITCHANGE(IDC_SPEED_NAME, OnNameEdit)
  ON_CBN_SELCHANGE(IDC_SPEED_NAME, OnNameSelect)
END_MESSAGE_MAP()

CSpeedDialPage::CSpeedDialPage() : CSettingsPage(IDD_SPEED_DIAL_PAGE) {}

CSpeedDialPage::~CSpeedDialPage() {
  // On a page whose window has been destroyed this is the second Close, after the one in
  // OnDestroy.
  m_entries.Close();
  m_groups.Close();
}

// This asks the control and not the member, so the handlers see what is typed before any exchange
// has stored it. A missing control counts as empty.
bool CSpeedDialPage::HasText(int id) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  return control && ::GetWindowTextLengthA(control) > 0;
}
void CSpeedDialPage::Check(int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
void CSpeedDialPage::Enable(int id, bool on) {
  if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on);
}

// The two flags let the entry half and the group half be exchanged separately, so that an invalid
// group number cannot block saving an entry. Each DDV call must directly follow the DDX call of
// its control, because it reports on the control exchanged last.
void CSpeedDialPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PAGE_TITLE, m_title);
  DDX_Control(pDX, IDC_SPEED_CLEAR, m_clearEntry);
  DDX_Control(pDX, IDC_GROUP_CLEAR, m_clearGroup);
  DDX_Control(pDX, IDC_GROUP_ADD, m_add);
  DDX_Control(pDX, IDC_GROUP_REMOVE, m_remove);
  if (m_bExchangeEntry) {
    DDX_Text(pDX, IDC_SPEED_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, kNameChars);
    DDX_Check(pDX, IDC_SPEED_FAX_NO_EMAIL, m_nFaxNoEmail);
    DDX_Text(pDX, IDC_SPEED_EMAIL, m_strEmail);
    DDV_MaxChars(pDX, m_strEmail, kAddressChars);
    DDX_Text(pDX, IDC_SPEED_FAX, m_strFax);
    DDV_MaxChars(pDX, m_strFax, kAddressChars);
    DDX_Text(pDX, IDC_SPEED_NUMBER, m_nEntry);
    DDV_MinMaxInt(pDX, m_nEntry, kFirstEntry, kLastEntry);
    DDX_Radio(pDX, IDC_SPEED_TYPE_EMAIL, m_nType);
  }
  if (m_bExchangeGroup) {
    DDX_Text(pDX, IDC_GROUP_NAME, m_strGroupName);
    DDV_MaxChars(pDX, m_strGroupName, kNameChars);
    DDX_Text(pDX, IDC_GROUP_NUMBER, m_nGroup);
    DDV_MinMaxInt(pDX, m_nGroup, kFirstGroup, kLastGroup);
  }
}

// Exchanges the entry controls alone, then sets both flags again for a plain UpdateData. Since it
// also clears m_bEntryModified, a caller that wants the entry marked as changed must set the flag
// afterwards.
BOOL CSpeedDialPage::ExchangeEntry(BOOL store) {
  m_bExchangeEntry = TRUE;
  m_bExchangeGroup = FALSE;
  BYTE wasLoading = m_bLoading;
  // Filling the controls raises change notifications, which must not count as edits. The earlier
  // value is put back later, so a caller that is itself loading stays so.
  if (!store) m_bLoading = TRUE;
  BOOL ok = UpdateData(store);
  m_bLoading = wasLoading;
  m_bExchangeGroup = TRUE;
  // The shown entry changes only when the controls are filled. Storing leaves it alone, because
  // the number edit may by then hold the entry the user is moving to.
  if (!store) m_shownEntry = m_nEntry;
  m_bEntryModified = FALSE;
  return ok;
}

// The group counterpart of ExchangeEntry, with the same rules for m_bLoading, m_shownGroup and the
// modified flag.
BOOL CSpeedDialPage::ExchangeGroup(BOOL store) {
  m_bExchangeEntry = FALSE;
  m_bExchangeGroup = TRUE;
  BYTE wasLoading = m_bLoading;
  if (!store) m_bLoading = TRUE;
  BOOL ok = UpdateData(store);
  m_bLoading = wasLoading;
  m_bExchangeEntry = TRUE;
  if (!store) m_shownGroup = m_nGroup;
  m_bGroupModified = FALSE;
  return ok;
}

BOOL CSpeedDialPage::OnInitDialog() {
  // The base class fills the controls and the spin messages below can change the number edits, so
  // notifications are ignored until both are done.
  m_bLoading = TRUE;
  CSettingsPage::OnInitDialog();
  for (CHoverButton* button : {&m_clearEntry, &m_clearGroup, &m_add, &m_remove}) {
    button->LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  }
  // UDM_SETRANGE takes the upper limit in the low word and the lower limit in the high word, hence
  // the order last, first.
  SendDlgItemMessage(IDC_SPEED_NUMBER_SPIN, UDM_SETRANGE, 0, MAKELPARAM(kLastEntry, kFirstEntry));
  SendDlgItemMessage(IDC_SPEED_NUMBER_SPIN, UDM_SETPOS, 0, MAKELPARAM(kFirstEntry, 0));
  SendDlgItemMessage(IDC_GROUP_NUMBER_SPIN, UDM_SETRANGE, 0, MAKELPARAM(kLastGroup, kFirstGroup));
  SendDlgItemMessage(IDC_GROUP_NUMBER_SPIN, UDM_SETPOS, 0, MAKELPARAM(kFirstGroup, 0));
  m_bLoading = FALSE;
  CSettingsDlg::StyleTitle(m_title);
  m_entries.Open(utility::CSettingsKey::ListPath(utility::CSettingsKey::GetSpeedSendEntriesName()));
  m_groups.Open(utility::CSettingsKey::ListPath(utility::CSettingsKey::GetSpeedSendGroupsName()));
  CString information;
  information.LoadString(IDS_SPEED_DIAL_INFORMATION);
  SetDlgItemText(IDC_SPEED_INFORMATION, information);
  // Set last, once both lists are open; until then GoToEntry and OnGroupNumber do not step on
  // unmodified data.
  m_bInitialized = TRUE;
  return TRUE;
}

void CSpeedDialPage::OnDestroy() {
  Default();
  // The lists must stay open until here, because the writes made when the page is hidden go
  // through them.
  m_entries.Close();
  m_groups.Close();
}

// The entry flag lasts until the next exchange and decides whether a step saves. The page flag
// lasts until the page is hidden and decides whether the speed dial data is sent.
void CSpeedDialPage::SetEntryModified() {
  m_bEntryModified = TRUE;
  m_bModified = TRUE;
}

void CSpeedDialPage::SetGroupModified() {
  m_bGroupModified = TRUE;
  m_bModified = TRUE;
}

int CSpeedDialPage::FindEntry(int number) {
  // The callers treat a negative result as no record. After a hit they read and write fields at
  // once, so they rely on the list standing at the record found.
  return m_entries.FindRecord(kIndexValue, number);
}

int CSpeedDialPage::FindGroup(int number) {
  return m_groups.FindRecord(kGroupIndexValue, number);
}

// ---- Entries

void CSpeedDialPage::LoadEntry(int number) {
  bool inUse = false;
  // Without a record the members keep their values, which is why GoToEntry calls ClearEntry first;
  // otherwise an unused number would show the previous entry's name and addresses.
  if (FindEntry(number) >= 0) {
    std::string name, email, fax;
    m_entries.GetString(kNameValue, name);
    m_entries.GetString(kEmailValue, email);
    m_entries.GetString(kFaxValue, fax);
    m_strName = name.c_str();
    m_strEmail = email.c_str();
    m_strFax = fax.c_str();
    DWORD type = 0, faxNoEmail = 0;
    m_nType = m_entries.GetDWord(kTypeValue, type) ? (int)type : kNoType;
    // A missing or out-of-range stored type becomes kNoType, so that the radio exchange gets no
    // index beyond the fax button.
    if (m_nType < kNoType || m_nType > kFax) m_nType = kNoType;
    // The entry counts as in use if this value is present, whatever it holds; only the value 1
    // ticks the box.
    inUse = m_entries.GetDWord(kFaxNoEmailValue, faxNoEmail);
    m_nFaxNoEmail = faxNoEmail == 1;
  }
  m_nEntry = number;
  // The controls are filled before EnableEntry runs, because that method looks at the text in
  // them.
  ExchangeEntry(FALSE);
  EnableEntry(inUse);
}

// Stores the controls, then writes or deletes the record of the number passed in. That number must
// be the shown entry and not m_nEntry, which the exchange may have just set to the next one.
// Returns 0 if the input is refused or no record can be added.
int CSpeedDialPage::SaveEntry(int number) {
  m_bRefused = !ExchangeEntry(TRUE);
  if (m_bRefused) return 0;
  int position = FindEntry(number);
  // An entry needs a name and at least one address. A name with neither fax number nor e-mail
  // address is treated like a blank entry, and its record is deleted.
  bool keep = !m_strName.IsEmpty() && (!m_strFax.IsEmpty() || !m_strEmail.IsEmpty());
  bool added = false;
  if (position < 0 && keep) {  // a record only when one will be written
    position = m_entries.AddNew();
    if (position < 0) return 0;
    added = true;
  }
  int result = 1;
  if (keep) {
    m_entries.SetDWord(kIndexValue, (DWORD)number);
    m_entries.SetString(kNameValue, (LPCSTR)m_strName);
    m_entries.SetString(kEmailValue, (LPCSTR)m_strEmail);
    m_entries.SetString(kFaxValue, (LPCSTR)m_strFax);
    m_entries.SetDWord(kTypeValue, (DWORD)m_nType);
    result = m_entries.SetDWord(kFaxNoEmailValue, m_nFaxNoEmail ? 1 : 0);
    // The form values are set to 0 only in a new record, so saving an existing entry leaves those
    // it has.
    if (added) {
      m_entries.SetDWord(kFormToValue, 0);
      result = m_entries.SetDWord(kFormFromValue, 0);
    }
    m_entries.Update();
  } else {
    // Only the entry's own record goes, and the entry leaves every group.
    if (position >= 0) {
      result = m_entries.Delete(position);
      m_entries.Update();
    }
    RemoveFromGroups(number);
  }
  m_bEntryModified = FALSE;
  return result;
}

// Takes the entry out of the stored members of the groups, and then out of the list box. Without
// the second step, saving the shown group could put the deleted entry back.
void CSpeedDialPage::RemoveFromGroups(int number) {
  if (number < kFirstEntry || number > kLastEntry) return;
  m_groups.MoveFirst();
  while (m_groups.GetRecordCount() > 0 && !m_groups.IsEOF()) {
    BYTE members[utility::kGroupMemberBytes];
    // The members are tested only after GetBinary has succeeded, since the array is not
    // initialised. Groups that do not contain the entry are not rewritten.
    if (m_groups.GetBinary(kMembersValue, members, sizeof members) &&
        utility::MFPServices::IsGroupMember(number, members)) {
      utility::MFPServices::SetGroupMember(number, members, false);
      m_groups.SetBinary(kMembersValue, members, sizeof members);
      m_groups.Update();
    }
    m_groups.MoveNext();
  }
  // The search starts again after each deletion because the later items move up; it ends when
  // FindMember returns -1.
  for (int item = FindMember(number); item >= 0; item = FindMember(number)) {
    SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_DELETESTRING, item);
  }
}

void CSpeedDialPage::ClearEntry() {
  m_strName.Empty();
  m_strEmail.Empty();
  m_strFax.Empty();
  // The type is reset before EnableEntry runs, since that method reads m_nType.
  m_nType = kNoType;
  m_nFaxNoEmail = 0;
  Enable(IDC_SPEED_FAX_NO_EMAIL, false);
  // This clears the modified flag, so a clear made by the user has to be marked as a change after
  // this method returns.
  ExchangeEntry(FALSE);
  EnableEntry(false);
}

void CSpeedDialPage::EnableEntry(bool inUse) {
  Enable(IDC_SPEED_EMAIL, inUse);
  Enable(IDC_SPEED_FAX, inUse);
  // Each type can be chosen only if its address is filled in. The fax-without-e-mail box needs a
  // fax number and the e-mail type as well.
  Enable(IDC_SPEED_TYPE_EMAIL, inUse && HasText(IDC_SPEED_EMAIL));
  Enable(IDC_SPEED_TYPE_FAX, inUse && HasText(IDC_SPEED_FAX));
  Enable(IDC_SPEED_FAX_NO_EMAIL, inUse && HasText(IDC_SPEED_FAX) && m_nType == kEmail);
  // Adding a member needs both a group name and an entry name. The remove button is only ever
  // disabled here; selecting a member enables it.
  if (inUse && HasText(IDC_GROUP_NAME) && HasText(IDC_SPEED_NAME)) {
    Enable(IDC_GROUP_ADD, true);
  } else {
    Enable(IDC_GROUP_ADD, false);
    Enable(IDC_GROUP_REMOVE, false);
  }
  Enable(IDC_SPEED_CLEAR, inUse);
}

// ---- Groups

int CSpeedDialPage::FindMember(int number) {
  // A failed count gives -1, so the loop does not run and the result is -1, as for a member not
  // found.
  int count = (int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETCOUNT);
  for (int i = 0; i < count; ++i) {
    if ((int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETITEMDATA, i) == number) return i;
  }
  return -1;
}

void CSpeedDialPage::LoadGroup(int number) {
  bool inUse = false;
  // Emptied before the search, so a group without a record does not keep the previous group's
  // members.
  SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_RESETCONTENT);
  if (FindGroup(number) >= 0) {
    std::string name;
    m_groups.GetString(kNameValue, name);
    m_strGroupName = name.c_str();
    BYTE members[utility::kGroupMemberBytes];
    inUse = m_groups.GetBinary(kMembersValue, members, sizeof members);
    for (int entry = kFirstEntry; inUse && entry <= kLastEntry; ++entry) {
      // FindEntry does two jobs here: it skips members whose entry no longer exists, and it moves
      // m_entries to the record whose name is read next.
      if (!utility::MFPServices::IsGroupMember(entry, members) || FindEntry(entry) < 0) continue;
      std::string memberName;
      m_entries.GetString(kNameValue, memberName);
      // Members are told apart by their entry numbers, not their names.
      if (FindMember(entry) >= 0) continue;
      int item = (int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_ADDSTRING, 0, (LPARAM)memberName.c_str());
      // The entry number goes to the index LB_ADDSTRING returned, because a sorted list box may
      // not put the new item last.
      if (item >= 0) SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_SETITEMDATA, item, entry);
    }
  }
  m_nGroup = number;
  ExchangeGroup(FALSE);
  EnableGroup(inUse);
}

// Works as SaveEntry does: number is the shown group, and 0 means refused input or no record
// added.
int CSpeedDialPage::SaveGroup(int number) {
  m_bRefused = !ExchangeGroup(TRUE);
  if (m_bRefused) return 0;
  int position = FindGroup(number);
  int count = (int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETCOUNT);
  // A group needs a name and at least one member. Removing the last member therefore deletes the
  // group's record at the next save.
  bool keep = !m_strGroupName.IsEmpty() && count > 0;
  bool added = false;
  if (position < 0 && keep) {  // a record only when one will be written
    position = m_groups.AddNew();
    if (position < 0) return 0;
    added = true;
  }
  int result = 1;
  if (keep) {
    BYTE members[utility::kGroupMemberBytes] = {};
    for (int i = 0; i < count; ++i) {
      int entry = (int)(SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETITEMDATA, i) & 0xFF);
      if (entry >= kFirstEntry && entry <= kLastGroup) utility::MFPServices::SetGroupMember(entry, members, true);
    }
    m_groups.SetDWord(kGroupIndexValue, (DWORD)number);
    m_groups.SetString(kNameValue, (LPCSTR)m_strGroupName);
    result = m_groups.SetBinary(kMembersValue, members, sizeof members);
    if (added) {
      // As with entries, only a new record gets the form values, so later saves do not reset them.
      m_groups.SetDWord(kFormToValue, 0);
      result = m_groups.SetDWord(kFormFromValue, 0);
    }
    m_groups.Update();
  } else if (position >= 0) {
    result = m_groups.Delete(position);
    m_groups.Update();
  }
  m_bGroupModified = FALSE;
  return result;
}

void CSpeedDialPage::ClearGroup() {
  m_strGroupName.Empty();
  SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_RESETCONTENT);
  // The exchange clears the group's modified flag, and it comes before EnableGroup, which reads
  // the name from its control.
  ExchangeGroup(FALSE);
  EnableGroup(false);
}

void CSpeedDialPage::EnableGroup(bool inUse) {
  Enable(IDC_GROUP_MEMBERS, inUse);
  if (inUse && HasText(IDC_GROUP_NAME) && HasText(IDC_SPEED_NAME)) {
    Enable(IDC_GROUP_ADD, true);
  } else {
    Enable(IDC_GROUP_ADD, false);
    Enable(IDC_GROUP_REMOVE, false);
  }
  Enable(IDC_GROUP_CLEAR, inUse);
}

// ---- Showing and hiding

void CSpeedDialPage::OnShowWindow(BOOL bShow, UINT) {
  Default();
  if (bShow) {
    LoadEntry(m_nEntry);
    LoadGroup(m_nGroup);
    m_bModified = FALSE;
    // SelectPage has just set the main menu as the return page; this replaces it, so that OK goes
    // back to the fax page.
    if (CSettingsDlg* dialog = SettingsDialogOf(this)) dialog->SetReturnPage(CSettingsDlg::kFax);
    return;
  }
  // Both records are saved under the numbers the controls show, whether or not they were edited.
  // The m_bModified flag decides only about the sending that follows.
  SaveEntry(m_shownEntry);
  SaveGroup(m_shownGroup);
  if (m_bModified) {
    CWaitCursor wait;
    utility::TheServices().SendSpeedDial();
    m_bModified = FALSE;
  }
}

// ---- Moving between entries and groups

void CSpeedDialPage::GoToEntry(int chosen) {
  int shown = m_shownEntry;
  if (m_bEntryModified) {
    if (!SaveEntry(shown)) {
      // Refused input has already been reported by the exchange, so the message is only for a
      // failure to write.
      if (!m_bRefused) {
        CString message;
        message.LoadString(IDS_SPEED_SAVE_FAILED);
        AfxMessageBox(message, MB_ICONEXCLAMATION);
        m_bEntryModified = FALSE;  // the edits are given up, not saved again
      }
      // The old number back; the page's own change of it is no step.
      m_nEntry = shown;
      BYTE wasLoading = m_bLoading;
      // Setting the number raises a change notification, which would otherwise start another step
      // from within this one.
      m_bLoading = TRUE;
      SetDlgItemInt(IDC_SPEED_NUMBER, shown);
      SendDlgItemMessage(IDC_SPEED_NUMBER_SPIN, UDM_SETPOS, 0, MAKELPARAM(shown, 0));
      m_bLoading = wasLoading;
      return;
    }
  } else {
    if (!m_bInitialized) return;
    // Nothing needs saving, but the exchange is still needed to read the new number; if it is
    // refused, the shown entry stays.
    if (!ExchangeEntry(TRUE)) return;
  }
  // In a step from 5 to 6, m_nEntry is now 6 although record 5 was saved. For a member opened from
  // the list, m_nEntry is still the old number and chosen is used instead.
  int next = chosen >= 0 ? chosen : m_nEntry;  // storing took the number the edit holds
  ClearEntry();
  LoadEntry(next);
}

void CSpeedDialPage::OnEntryNumber() {
  // The value -1 asks GoToEntry to take the number from the edit.
  if (!m_bLoading) GoToEntry(-1);
}

void CSpeedDialPage::OnGroupNumber() {
  if (m_bLoading) return;
  // The edit already holds the new group number, so the one to save comes from m_shownGroup.
  int shown = m_shownGroup;
  if (m_bGroupModified) {
    if (!SaveGroup(shown)) {
      if (!m_bRefused) {
        CString message;
        message.LoadString(IDS_GROUP_SAVE_FAILED);
        AfxMessageBox(message, MB_ICONEXCLAMATION);
        m_bGroupModified = FALSE;  // the edits are given up, not saved again
      }
      m_nGroup = shown;
      BYTE wasLoading = m_bLoading;
      m_bLoading = TRUE;
      SetDlgItemInt(IDC_GROUP_NUMBER, shown);
      SendDlgItemMessage(IDC_GROUP_NUMBER_SPIN, UDM_SETPOS, 0, MAKELPARAM(shown, 0));
      m_bLoading = wasLoading;
      return;
    }
  } else {
    if (!m_bInitialized) return;
    if (!ExchangeGroup(TRUE)) return;
  }
  int next = m_nGroup;
  // LoadGroup leaves the group name alone if there is no record, so it is emptied first.
  ClearGroup();
  LoadGroup(next);
}

void CSpeedDialPage::OnNameSelect() {
  int item = (int)SendDlgItemMessage(IDC_SPEED_NAME, CB_GETCURSEL);
  if (item < 0) return;
  // The item data is the entry number stored by OnNameDropDown, which keeps entries with the same
  // name apart.
  int next = (int)SendDlgItemMessage(IDC_SPEED_NAME, CB_GETITEMDATA, item);
  GoToEntry(next);
}

void CSpeedDialPage::OnMemberOpen() {
  int item = (int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETCURSEL);
  if (item < 0) return;
  int next = (int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETITEMDATA, item);
  GoToEntry(next);
}

void CSpeedDialPage::OnNameDropDown() {
  CString kept;
  // CB_RESETCONTENT also empties the combo box's edit field, so the typed name is kept here and
  // put back after the list is filled.
  GetDlgItemText(IDC_SPEED_NAME, kept);
  BYTE wasLoading = m_bLoading;
  m_bLoading = TRUE;
  SendDlgItemMessage(IDC_SPEED_NAME, CB_RESETCONTENT);
  // The walk moves the list's current record, so later code must find its entry again before it
  // touches any fields, as LoadEntry and SaveEntry do.
  m_entries.MoveFirst();
  while (m_entries.GetRecordCount() > 0 && !m_entries.IsEOF()) {
    std::string name;
    DWORD number = 0;
    // A record without a name or an index is left out, since it could not be shown or opened by
    // number.
    if (m_entries.GetString(kNameValue, name) && m_entries.GetDWord(kIndexValue, number)) {
      int item = (int)SendDlgItemMessage(IDC_SPEED_NAME, CB_ADDSTRING, 0, (LPARAM)name.c_str());
      if (item >= 0) SendDlgItemMessage(IDC_SPEED_NAME, CB_SETITEMDATA, item, number);
    }
    m_entries.MoveNext();
  }
  SetDlgItemText(IDC_SPEED_NAME, kept);
  m_bLoading = wasLoading;
}

void CSpeedDialPage::OnNameEdit() {
  if (m_bLoading) return;
  // Typing the first character of a name opens the address fields of an unused entry; deleting the
  // last one disables them again.
  EnableEntry(HasText(IDC_SPEED_NAME));
  SetEntryModified();
}

// ---- Addresses and type

void CSpeedDialPage::OnEmailChange() {
  if (m_bLoading) return;
  SetEntryModified();
  if (HasText(IDC_SPEED_EMAIL)) {
    Enable(IDC_SPEED_TYPE_EMAIL, true);
    // A fax type already chosen is kept. With no fax type checked, typing an address selects
    // e-mail.
    if (!IsDlgButtonChecked(IDC_SPEED_TYPE_FAX)) Check(IDC_SPEED_TYPE_EMAIL, true);
  } else {
    Check(IDC_SPEED_TYPE_EMAIL, false);
    // When the e-mail address is emptied, an entry that has a fax number becomes a fax entry; with
    // neither address no type stays checked. These calls change only the buttons, and m_nType
    // follows at the next store.
    if (HasText(IDC_SPEED_FAX)) Check(IDC_SPEED_TYPE_FAX, true);
    Enable(IDC_SPEED_TYPE_EMAIL, false);
    Check(IDC_SPEED_FAX_NO_EMAIL, false);
    Enable(IDC_SPEED_FAX_NO_EMAIL, false);
  }
}

void CSpeedDialPage::OnFaxChange() {
  if (m_bLoading) return;
  SetEntryModified();
  if (HasText(IDC_SPEED_FAX)) {
    Enable(IDC_SPEED_TYPE_FAX, true);
    // The box has a meaning only for an e-mail entry that also has a fax number, so both are
    // tested.
    Enable(IDC_SPEED_FAX_NO_EMAIL, HasText(IDC_SPEED_EMAIL) && IsDlgButtonChecked(IDC_SPEED_TYPE_EMAIL));
    if (!IsDlgButtonChecked(IDC_SPEED_TYPE_EMAIL)) Check(IDC_SPEED_TYPE_FAX, true);
  } else {
    Check(IDC_SPEED_TYPE_FAX, false);
    // The mirror of the e-mail case: losing the fax number turns the entry into an e-mail entry if
    // it has an address.
    if (HasText(IDC_SPEED_EMAIL)) Check(IDC_SPEED_TYPE_EMAIL, true);
    Enable(IDC_SPEED_TYPE_FAX, false);
    Check(IDC_SPEED_FAX_NO_EMAIL, false);
    Enable(IDC_SPEED_FAX_NO_EMAIL, false);
  }
}

void CSpeedDialPage::OnFaxKillFocus() {
  CString text;
  GetDlgItemText(IDC_SPEED_FAX, text);
  // Stops at the first character that is not allowed and selects it. In "555-12x4" that is index
  // 6, so 6 to 7 is selected. An empty field passes.
  for (int i = 0; i < text.GetLength(); ++i) {
    // The test for zero is needed because strchr also finds the string's terminator.
    if (text[i] && std::strchr(kFaxCharacters, text[i])) continue;
    CString message;
    message.LoadString(IDS_INVALID_FAX_NUMBER);
    AfxMessageBox(message, MB_ICONSTOP);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_SPEED_FAX);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, i, i + 1);
    ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    return;
  }
}

void CSpeedDialPage::OnFaxNoEmail() { SetEntryModified(); }

void CSpeedDialPage::OnTypeEmail() {
  // Clicking the type that is already set is no change. The member is updated at once because
  // EnableEntry and the next click compare with it.
  if (m_nType != kEmail) SetEntryModified();
  m_nType = kEmail;
  Enable(IDC_SPEED_FAX_NO_EMAIL, true);
}

void CSpeedDialPage::OnTypeFax() {
  if (m_nType != kFax) SetEntryModified();
  m_nType = kFax;
  Enable(IDC_SPEED_FAX_NO_EMAIL, false);
}

// ---- Members

void CSpeedDialPage::OnAddMember() {
  // Pending edits are stored first, so that m_strName holds the name now typed when it is added to
  // the list.
  if (m_bEntryModified) SaveEntry(m_shownEntry);
  if (m_strName.IsEmpty()) return;
  // A member is its entry's number; alike names stay apart.
  if (FindMember(m_shownEntry) >= 0) return;
  int item = (int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_ADDSTRING, 0, (LPARAM)(LPCSTR)m_strName);
  if (item >= 0) SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_SETITEMDATA, item, m_shownEntry);
  SetGroupModified();
}

void CSpeedDialPage::OnRemoveMember() {
  int item = (int)SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETCURSEL);
  // Only the list box changes here; the group's record follows when SaveGroup rebuilds its members
  // from the list.
  if (item >= 0) SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_DELETESTRING, item);
  SetGroupModified();
}

void CSpeedDialPage::OnMemberSelect() {
  Enable(IDC_GROUP_REMOVE, SendDlgItemMessage(IDC_GROUP_MEMBERS, LB_GETCURSEL) >= 0);
}

void CSpeedDialPage::OnClearEntry() {
  // The clearing must come first, because its exchange resets the modified flag. In the other
  // order the next step would not save, and the record would stay. With the flag set, SaveEntry
  // finds no name and deletes it.
  ClearEntry();
  SetEntryModified();
}

void CSpeedDialPage::OnClearGroup() {
  // The same order as in OnClearEntry, for the same reason; SaveGroup then deletes the unnamed
  // group.
  ClearGroup();
  SetGroupModified();
}

void CSpeedDialPage::OnGroupName() {
  if (m_bLoading) return;
  SetGroupModified();
  // The member list can be used once the group has a name, and is disabled again when the name is
  // emptied.
  EnableGroup(HasText(IDC_GROUP_NAME));
}
