// The fax form page: three lists of speed-dial entries (all, From, To), the
// buttons that move entries between them, and the logo path.
#include "utility/ui/fax_form_page.h"

#include <string>
#include <vector>

#include "utility/res/resource.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace {

// Chooses the senders and destinations of the fax form from the speed-dial records in the
// registry. Showing the page reopens the record lists and rebuilds the three list controls. Each
// item carries its speed number as item data, and that number, not the name or row, ties the
// control to its record. The move buttons go through Add and Remove, which change a list control
// and, through SetFormFlag, the record at once, so leaving the page has only the logo path to
// save.
constexpr int kColumnMargin = 20;
constexpr int kFirstGroup = 60, kLastGroup = 69;
constexpr int kPathChars = MAX_PATH - 1;

}  // namespace

BEGIN_MESSAGE_MAP(CFaxFormPage, CSettingsPage)
  ON_WM_DESTROY()
  ON_WM_SHOWWINDOW()
  ON_BN_CLICKED(IDC_FORM_FROM_ADD, OnAddFrom)
  ON_BN_CLICKED(IDC_FORM_TO_ADD, OnAddTo)
  ON_BN_CLICKED(IDC_FORM_FROM_REMOVE, OnRemoveFrom)
  ON_BN_CLICKED(IDC_FORM_TO_REMOVE, OnRemoveTo)
  ON_BN_CLICKED(IDC_FORM_LOGO_BROWSE, OnBrowseLogo)
  ON_NOTIFY(NM_CLICK, IDC_FORM_FROM, OnFromClick)
  ON_NOTIFY(NM_CLICK, IDC_FORM_TO, OnToClick)
  ON_NOTIFY(NM_CLICK, IDC_FORM_ENTRIES, OnEntryClick)
END_MESSAGE_MAP()

CFaxFormPage::CFaxFormPage() : CSettingsPage(IDD_FAX_FORM_PAGE) {}

CFaxFormPage::~CFaxFormPage() {
  // Close is called here, in OnDestroy and ahead of each Open, so it has to bear being called on a
  // list that is already closed.
  m_entryList.Close();
  m_groupList.Close();
}

void CFaxFormPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PAGE_TITLE, m_title);
  DDX_Control(pDX, IDC_FORM_ENTRIES, m_entries);
  DDX_Control(pDX, IDC_FORM_FROM, m_from);
  DDX_Control(pDX, IDC_FORM_TO, m_to);
  DDX_Control(pDX, IDC_FORM_FROM_ADD, m_addFrom);
  DDX_Control(pDX, IDC_FORM_FROM_REMOVE, m_removeFrom);
  DDX_Control(pDX, IDC_FORM_TO_ADD, m_addTo);
  DDX_Control(pDX, IDC_FORM_TO_REMOVE, m_removeTo);
  DDX_Text(pDX, IDC_FORM_LOGO, m_strLogo);
}

BOOL CFaxFormPage::OnInitDialog() {
  // Must come first: the exchange it runs attaches the button and list members that the lines
  // below use.
  CSettingsPage::OnInitDialog();
  for (CHoverButton* button : {&m_addFrom, &m_removeFrom, &m_addTo, &m_removeTo}) {
    button->LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  }
  CSettingsDlg::StyleTitle(m_title);
  for (CListCtrl* list : {&m_entries, &m_from, &m_to}) {
    CRect client;
    list->GetClientRect(client);
    list->InsertColumn(0, "", LVCFMT_LEFT, client.Width() - kColumnMargin);
  }
  CString explanation;
  explanation.LoadString(IDS_FAX_FORM_EXPLANATION);
  SetDlgItemText(IDC_FORM_EXPLANATION, explanation);
  return TRUE;
}

void CFaxFormPage::OnDestroy() {
  Default();
  m_entryList.Close();
  m_groupList.Close();
}

// Closing and opening again at each show makes the page start from the records as they are now.
// The group list fills no control; only SetFormFlag searches it.
void CFaxFormPage::OpenLists() {
  m_entryList.Close();
  m_groupList.Close();
  m_entryList.Open(utility::CSettingsKey::ListPath(utility::CSettingsKey::GetSpeedSendEntriesName()));
  m_groupList.Open(utility::CSettingsKey::ListPath(utility::CSettingsKey::GetSpeedSendGroupsName()));
}

int CFaxFormPage::FindNumber(CListCtrl& list, DWORD_PTR number) {
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (list.GetItemData(i) == number) return i;
  }
  return -1;
}

void CFaxFormPage::Append(CListCtrl& list, LPCSTR name, DWORD_PTR number) {
  // The item data goes to the index InsertItem returns, which need not be the one asked for if the
  // control sorts. A failed insert returns -1 and is left alone.
  int item = list.InsertItem(list.GetItemCount(), name);
  if (item >= 0) list.SetItemData(item, number);
}

void CFaxFormPage::OnShowWindow(BOOL bShow, UINT) {
  Default();
  if (!bShow) {
    // Takes a path typed by hand as well as one chosen with the browse button.
    UpdateData(TRUE);
    utility::TheServices().SetFormLogo((LPCSTR)m_strLogo);
    return;
  }
  m_strLogo = utility::TheServices().GetFormLogo().c_str();
  OpenLists();
  m_entries.DeleteAllItems();
  m_from.DeleteAllItems();
  m_to.DeleteAllItems();
  m_entryList.MoveFirst();
  while (m_entryList.GetRecordCount() > 0 && !m_entryList.IsEOF()) {
    DWORD number = 0, type = 0, formTo = 0, formFrom = 0;
    std::string name;
    m_entryList.GetDWord("SpeedSendIndex", number);
    m_entryList.GetString("DisplayName", name);
    m_entryList.GetDWord("Type", type);
    m_entryList.GetDWord("FormTo", formTo);
    m_entryList.GetDWord("FormFrom", formFrom);
    // When two records share a speed number, the first one is listed and later ones are passed
    // over along with their flags, since FindNumber could not tell them apart.
    if (FindNumber(m_entries, number) < 0) {
      Append(m_entries, name.c_str(), number);
      if (formTo == 1) Append(m_to, name.c_str(), number);
      if (formFrom == 1) Append(m_from, name.c_str(), number);
    }
    m_entryList.MoveNext();
  }
  if (m_entries.GetItemCount() == 0) {
    m_addFrom.EnableWindow(FALSE);
    m_addTo.EnableWindow(FALSE);
  }
  UpdateData(FALSE);
}

void CFaxFormPage::SetFormFlag(int number, int which, DWORD value) {
  if (which != kTo && which != kFrom) return;
  // The number decides which list is searched: 65 is looked up as GroupIndex among the groups, 12
  // as SpeedSendIndex among the entries.
  bool group = number >= kFirstGroup && number <= kLastGroup;
  utility::CRegRecordList& list = group ? m_groupList : m_entryList;
  const char* indexName = group ? "GroupIndex" : "SpeedSendIndex";
  std::string listName = group ? utility::CSettingsKey::GetSpeedSendGroupsName()
                               : utility::CSettingsKey::GetSpeedSendEntriesName();
  // The search has to come before the key is opened, because the path below is built from the name
  // of the record it stops at.
  if (list.FindRecord(indexName, number) < 0) return;
  // The value is made when the record lacks it.
  utility::CRegistryKey record;
  if (record.Open(HKEY_LOCAL_MACHINE, utility::CSettingsKey::ListPath(listName) + "\\" + list.currentName())) {
    record.SetDWord(which == kTo ? "FormTo" : "FormFrom", value);
  }
}

void CFaxFormPage::OnEntryClick(NMHDR*, LRESULT* pResult) {
  bool selected = m_entries.GetSelectedCount() > 0;
  // The button is offered only while there is room for one more: with 15 destinations it is
  // enabled, with 16 it is not.
  m_addTo.EnableWindow(selected && m_to.GetItemCount() <= kMaxTo - 1);
  m_addFrom.EnableWindow(selected && m_from.GetItemCount() <= kMaxFrom - 1);
  if (pResult) *pResult = 0;
}

void CFaxFormPage::OnFromClick(NMHDR*, LRESULT* pResult) {
  m_removeFrom.EnableWindow(m_from.GetSelectedCount() > 0);
  if (pResult) *pResult = 0;
}

void CFaxFormPage::OnToClick(NMHDR*, LRESULT* pResult) {
  m_removeTo.EnableWindow(m_to.GetSelectedCount() > 0);
  if (pResult) *pResult = 0;
}

// Copies the first selected entry to the target list and sets its flag. A number already in the
// target is neither added nor written again. The limit is not tested before the insert; it works
// through the button, which goes grey once the list is full.
void CFaxFormPage::Add(CListCtrl& target, int which, CHoverButton& add, int limit) {
  int selected = m_entries.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) {
    DWORD_PTR number = m_entries.GetItemData(selected);
    if (FindNumber(target, number) < 0) {
      Append(target, m_entries.GetItemText(selected, 0), number);
      SetFormFlag(static_cast<int>(number), which, 1);
    }
  }
  if (target.GetItemCount() > limit - 1) add.EnableWindow(FALSE);
}

// The flags are cleared while the items still exist, because their numbers come from the item
// data, and the rows are collected so that the selection can be walked on an unchanged list.
void CFaxFormPage::Remove(CListCtrl& source, int which, CHoverButton& remove, CHoverButton& add, int limit) {
  std::vector<int> items;
  for (int i = source.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = source.GetNextItem(i, LVNI_SELECTED)) {
    items.push_back(i);
    SetFormFlag(static_cast<int>(source.GetItemData(i)), which, 0);
  }
  // Deleted from the back, so the remaining indexes stay right: with rows 1 and 3 selected,
  // deleting 1 first would turn row 3 into row 2.
  for (auto i = items.rbegin(); i != items.rend(); ++i) source.DeleteItem(*i);
  remove.EnableWindow(FALSE);
  // Adding needs both a free place and a selected entry, the same terms as in OnEntryClick.
  if (source.GetItemCount() < limit && m_entries.GetSelectedCount() > 0) add.EnableWindow(TRUE);
}

void CFaxFormPage::OnAddFrom() { Add(m_from, kFrom, m_addFrom, kMaxFrom); }
void CFaxFormPage::OnAddTo() { Add(m_to, kTo, m_addTo, kMaxTo); }
void CFaxFormPage::OnRemoveFrom() { Remove(m_from, kFrom, m_removeFrom, m_addFrom, kMaxFrom); }
void CFaxFormPage::OnRemoveTo() { Remove(m_to, kTo, m_removeTo, m_addTo, kMaxTo); }

void CFaxFormPage::OnBrowseLogo() {
  // Fetches what was typed, so the chooser starts from it and the text survives a cancel.
  UpdateData(TRUE);
  CString extension, filter;
  extension.LoadString(IDS_LOGO_EXTENSION);
  filter.LoadString(IDS_LOGO_FILTER);
  CString start = m_strLogo.IsEmpty() ? CString("*.bmp") : m_strLogo;
  // MAX_PATH is 260 and counts the terminating zero, which leaves 259 characters for the path.
  if (start.GetLength() > kPathChars) start = start.Left(kPathChars);
  CFileDialog chooser(TRUE, extension, start, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter, this);
  if (chooser.DoModal() != IDOK) return;
  m_strLogo = chooser.GetPathName();
  UpdateData(FALSE);
}
