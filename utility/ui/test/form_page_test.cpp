// The fax form page (slot 7, selected directly: no control of the dialog
// leads there) on the registry's speed-dial lists: the From and To lists'
// limits, the flags written at once, groups, and the logo path.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

#include "platform/classlib/testing/window_kit.h"
#include "utility/res/resource.h"
#include "utility/services/registry_store.h"
#include "utility/ui/fax_form_page.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/test/ui_test_support.h"
#include "utility/ui/ui_services.h"

namespace {

using utility::CRegRecordList;
using utility::CSettingsKey;

// Sends the page the window messages a user's clicks would cause, then reads the speed-dial
// records back from the registry, so the controls and the stored flags are checked against each
// other. The fixture writes ten entry records before it creates the dialog, because the tests
// expect the page to show them as soon as it is selected. Flag opens the list anew on each call
// and so sees what was stored, not what the page holds in memory. The registry tree is shared
// between tests, so it is deleted before and after each one.
class CFormPageTestApp : public CWinApp {};
CFormPageTestApp theFormPageTestApp;

std::string EntriesPath() { return CSettingsKey::ListPath(CSettingsKey::GetSpeedSendEntriesName()); }
std::string GroupsPath() { return CSettingsKey::ListPath(CSettingsKey::GetSpeedSendGroupsName()); }

void AddRecord(const std::string& list, const char* indexName, int number, const std::string& name, DWORD formTo,
               DWORD formFrom) {
  // The ASSERT macros return from this helper only; the calling test goes on after a failed open
  // or add.
  CRegRecordList records;
  ASSERT_EQ(records.Open(list), 0);
  ASSERT_GE(records.AddNew(), 0);
  records.SetDWord(indexName, number);
  records.SetString("DisplayName", name);
  records.SetDWord("Type", 0);
  records.SetDWord("FormTo", formTo);
  records.SetDWord("FormFrom", formFrom);
  records.Update();
}

// "FormTo" or "FormFrom" of the record with that number; -1 when missing.
long Flag(const std::string& list, const char* indexName, int number, const char* flag) {
  CRegRecordList records;
  if (records.Open(list) != 0) return -1;
  // The count is tested before IsEOF, so an empty list never reaches GetDWord. The first record
  // with the number decides.
  for (records.MoveFirst(); records.GetRecordCount() > 0 && !records.IsEOF(); records.MoveNext()) {
    DWORD index = 0, value = 0;
    if (records.GetDWord(indexName, index) && (int)index == number) {
      return records.GetDWord(flag, value) ? (long)value : -1;
    }
  }
  return -1;
}

class FormPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCursorPos(1000, 740);
    // Must come before the records are added: leftovers of an earlier run would raise the count
    // above ten.
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
    for (int n = 1; n <= 10; ++n) {
      char name[16];
      wsprintfA(name, "Entry %02d", n);
      // The comparison becomes the FormTo value: 1 for entries 1 to 3, 0 for 4 to 10. To therefore
      // opens with three items and From with none.
      AddRecord(EntriesPath(), "SpeedSendIndex", n, name, n <= 3, 0);
    }
    ASSERT_TRUE(dialog_.Create(IDD_SETTINGS));
    dialog_.ShowWindow(SW_SHOW);
    dialog_.SelectPage(CSettingsDlg::kFaxForm);
    uitest::Pump();
    // Null if the slot holds another kind of page; the assertion below stops the test before Item
    // uses the pointer.
    page_ = dynamic_cast<CFaxFormPage*>(dialog_.page(CSettingsDlg::kFaxForm));
    ASSERT_TRUE(page_ && IsWindowVisible(page_->m_hWnd));
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there may be no window to destroy.
    if (dialog_.m_hWnd) dialog_.DestroyWindow();
    uitest::Pump();
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
  }
  HWND Item(int id) { return GetDlgItem(page_->m_hWnd, id); }
  int Count(int list) { return (int)SendMessageA(Item(list), LVM_GETITEMCOUNT, 0, 0); }
  // Selects the items with these speed numbers (nothing else), then clicks the list.
  void Select(int list, std::initializer_list<int> numbers) {
    HWND view = Item(list);
    // Items are found by the speed number in lParam, not by row, so the order of the list does not
    // matter.
    for (int i = 0; i < Count(list); ++i) {
      LVITEMA item = {};
      item.mask = LVIF_PARAM;
      item.iItem = i;
      SendMessageA(view, LVM_GETITEMA, 0, (LPARAM)&item);
      bool wanted = false;
      for (int n : numbers) wanted = wanted || item.lParam == n;
      LVITEMA state = {};
      // Only the selection bit is changed; items that are not wanted are cleared explicitly, so no
      // earlier choice remains.
      state.stateMask = LVIS_SELECTED;
      state.state = wanted ? LVIS_SELECTED : 0;
      SendMessageA(view, LVM_SETITEMSTATE, i, (LPARAM)&state);
    }
    // Setting the state by message raises no NM_CLICK, so the page is sent the notice by hand.
    NMHDR click = {view, (UINT_PTR)list, (UINT)NM_CLICK};
    SendMessageA(page_->m_hWnd, WM_NOTIFY, list, (LPARAM)&click);
  }
  // The notice goes straight to the page and would arrive even if the button were disabled, so the
  // tests check IsWindowEnabled separately.
  void Press(int id) { SendMessageA(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id)); }

  CSettingsDlg dialog_;
  CFaxFormPage* page_ = nullptr;
};

TEST_F(FormPageTest, FromTakesEightAndRemovingOneLetsAnotherIn) {
  EXPECT_EQ(Count(IDC_FORM_ENTRIES), 10);
  EXPECT_EQ(Count(IDC_FORM_TO), 3) << "the records' FormTo";
  EXPECT_EQ(Count(IDC_FORM_FROM), 0);
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_FORM_FROM_ADD))) << "disabled until an entry is chosen";

  for (int n = 1; n <= 8; ++n) {
    Select(IDC_FORM_ENTRIES, {n});
    ASSERT_TRUE(IsWindowEnabled(Item(IDC_FORM_FROM_ADD))) << n;
    Press(IDC_FORM_FROM_ADD);
    EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", n, "FormFrom"), 1) << "written at once: " << n;
  }
  EXPECT_EQ(Count(IDC_FORM_FROM), 8);
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_FORM_FROM_ADD))) << "the eighth fills From";
  // With eight in From, choosing entry 9 must leave Add disabled. Removing entry 4 below makes it
  // seven, and Add comes back for entry 9, whose selection in the other list was not touched.
  Select(IDC_FORM_ENTRIES, {9});
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_FORM_FROM_ADD)));

  Select(IDC_FORM_FROM, {4});
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_FORM_FROM_REMOVE)));
  Press(IDC_FORM_FROM_REMOVE);
  EXPECT_EQ(Count(IDC_FORM_FROM), 7);
  EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", 4, "FormFrom"), 0);
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_FORM_FROM_REMOVE)));
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_FORM_FROM_ADD))) << "entry 9 is still chosen";
}

TEST_F(FormPageTest, ToTakesAnEntryOnceAndRemovesSeveralAtOnce) {
  Select(IDC_FORM_ENTRIES, {2});
  Press(IDC_FORM_TO_ADD);
  EXPECT_EQ(Count(IDC_FORM_TO), 3) << "entry 2 is already there";
  Select(IDC_FORM_ENTRIES, {5});
  Press(IDC_FORM_TO_ADD);
  EXPECT_EQ(Count(IDC_FORM_TO), 4);
  EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", 5, "FormTo"), 1);

  // To holds 1, 2, 3 and 5 here; removing three of the four leaves entry 2, whose flag must stay
  // 1.
  Select(IDC_FORM_TO, {1, 3, 5});
  Press(IDC_FORM_TO_REMOVE);
  EXPECT_EQ(Count(IDC_FORM_TO), 1);
  for (int n : {1, 3, 5}) EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", n, "FormTo"), 0) << n;
  EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", 2, "FormTo"), 1);
}

TEST_F(FormPageTest, GroupNumbersWriteTheGroupRecord) {
  // Both lists get a record numbered 65, so the two flags show which list the number was taken to
  // mean.
  AddRecord(GroupsPath(), "GroupIndex", 65, "Group", 0, 0);
  AddRecord(EntriesPath(), "SpeedSendIndex", 65, "Entry 65", 0, 0);
  dialog_.SelectPage(CSettingsDlg::kMainMenu);
  dialog_.SelectPage(CSettingsDlg::kFaxForm);  // reopens the lists
  page_->SetFormFlag(65, CFaxFormPage::kTo, 1);
  EXPECT_EQ(Flag(GroupsPath(), "GroupIndex", 65, "FormTo"), 1);
  EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", 65, "FormTo"), 0);
  page_->SetFormFlag(7, 2, 1);  // neither To nor From
  EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", 7, "FormTo"), 0);
  EXPECT_EQ(Flag(EntriesPath(), "SpeedSendIndex", 7, "FormFrom"), 0);
}

TEST_F(FormPageTest, LogoChosenWithTheFileDialogIsKeptWhenThePageIsLeft) {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string logo = std::string(program).substr(0, std::string(program).find_last_of('\\')) + "\\form-logo.bmp";
  // An empty file is enough: the dialog only needs an existing name to choose. The handle is
  // closed at once.
  CloseHandle(CreateFileA(logo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  {
    // Press does not return while the modal file dialog is open, so the chooser has to be set up
    // before it.
    wkit::Driver chooser([&] { wkit::CloseFileDialog(GetCurrentProcessId(), logo.c_str(), Patient(10000)); });
    Press(IDC_FORM_LOGO_BROWSE);
  }
  // Compared without case, as Windows paths may come back in another case.
  EXPECT_STRCASEEQ(uitest::Text(Item(IDC_FORM_LOGO)).c_str(), logo.c_str());
  dialog_.SelectPage(CSettingsDlg::kMainMenu);
  EXPECT_STRCASEEQ(utility::TheServices().GetFormLogo().c_str(), logo.c_str());
  DeleteFileA(logo.c_str());
}

}  // namespace
