// The fax, advanced fax and speed dial pages inside the settings dialog
// (modeless, pages selected as the buttons select them) on the simulated
// device and the registry: slider and list mappings, forwarding, the device
// clock, when the pages write, and the speed-dial entries and groups.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <map>
#include <string>
#include <vector>

#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "utility/res/resource.h"
#include "utility/services/registry_store.h"
#include "utility/services/speed_dial.h"
#include "utility/services/test/test_device.h"
#include "utility/ui/fax_advanced_page.h"
#include "utility/ui/fax_page.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/speed_dial_page.h"
#include "utility/ui/test/settings_dialog_fixture.h"
#include "utility/ui/test/ui_test_support.h"
#include "utility/ui/ui_services.h"

namespace {

using uitest::g_boxes;
using uitest::Text;
using utility::CRegRecordList;
using utility::CSettingsKey;

// MFC expects one global CWinApp object, which registers itself in its constructor before any test
// runs.
class CFaxPagesTestApp : public CWinApp {};
CFaxPagesTestApp theFaxPagesTestApp;

// Set during static initialisation, so the device folder is chosen before the fixture hands it to
// the simulated device.
const std::string kFolder = utility::test_support::UseDeviceFolder("k940-utility-fax-pages-tests");

constexpr int kFax = CSettingsDlg::kFax, kAdvanced = CSettingsDlg::kFaxAdvanced, kSpeed = CSettingsDlg::kSpeedDial;

// Serves both lists: entries fill the addresses and the type, groups fill the name and the
// members. The numbers start at 0xFFFF, which is neither of the types 0 and 1, so a default record
// is not taken for a saved one.
struct Record {
  std::string name, fax, email;
  DWORD type = 0xFFFF, faxNoEmail = 0xFFFF;
  std::vector<BYTE> members;
};

// Drives the pages with the window messages a user's actions would cause, then looks at three
// places: the controls, the registry lists and the simulated device. Tests put records into the
// registry before they show the speed dial page, and read them back only after stepping to another
// number or leaving, since that is when the page saves.
class FaxPagesTest : public uitest::SettingsDialogFixture {
 protected:
  FaxPagesTest() : SettingsDialogFixture(kFolder) {}

  HWND Page(int page) { return dialog_.page(page)->m_hWnd; }
  void Show(int page) {
    dialog_.SelectPage(page);
    uitest::Pump();
  }
  int Pos(int page, int id) { return (int)SendMessageA(Item(page, id), TBM_GETPOS, 0, 0); }
  // Sends only the click notice and does not toggle a check box. Callers set the check with
  // CheckDlgButton first, which in turn sends no notice.
  void Press(int page, int id) {
    SendMessageA(Page(page), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(page, id));
  }
  // CB_SETCURSEL does not notify the parent, so the selection notice has to follow, after the new
  // index is in place.
  void Choose(int page, int id, int index) {
    SendMessageA(Item(page, id), CB_SETCURSEL, index, 0);
    SendMessageA(Page(page), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)Item(page, id));
  }
  // A picker's date as the user would set it: the value, then its notice.
  void SetPicker(int page, int id, WORD year, WORD month, WORD day) {
    SYSTEMTIME t = {};
    t.wYear = year, t.wMonth = month, t.wDay = day, t.wHour = 10;
    SendMessageA(Item(page, id), DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&t);
    NMDATETIMECHANGE change = {};
    change.nmhdr = {Item(page, id), (UINT_PTR)id, (UINT)DTN_DATETIMECHANGE};
    change.dwFlags = GDT_VALID;
    change.st = t;
    // Sent and not posted, because the message carries a pointer to a structure on this stack
    // frame.
    SendMessageA(Page(page), WM_NOTIFY, id, (LPARAM)&change);
  }

  // Opens the list anew on each call, so the result is what the registry holds at that moment. The
  // map is keyed by the stored speed-dial number and not by the position in the list. A list that
  // does not open gives an empty map.
  static std::map<int, Record> Entries() {
    std::map<int, Record> records;
    CRegRecordList list;
    if (list.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendEntriesName())) != 0) return records;
    // The record count is tested besides IsEOF, so that no field is read from an empty list.
    for (list.MoveFirst(); list.GetRecordCount() > 0 && !list.IsEOF(); list.MoveNext()) {
      DWORD index = 0;
      Record r;
      list.GetDWord("SpeedSendIndex", index);
      list.GetString("DisplayName", r.name);
      list.GetString("FaxNumber", r.fax);
      list.GetString("EmailAddress", r.email);
      list.GetDWord("Type", r.type);
      list.GetDWord("FaxNoEmail", r.faxNoEmail);
      records[(int)index] = r;
    }
    return records;
  }
  static std::map<int, Record> Groups() {
    std::map<int, Record> records;
    CRegRecordList list;
    if (list.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendGroupsName())) != 0) return records;
    for (list.MoveFirst(); list.GetRecordCount() > 0 && !list.IsEOF(); list.MoveNext()) {
      DWORD index = 0;
      Record r;
      list.GetDWord("GroupIndex", index);
      list.GetString("DisplayName", r.name);
      // GetBinary gets a pointer and a size, so the buffer needs its full length beforehand. The
      // new bytes are zero, which stands for no members.
      r.members.resize(utility::kGroupMemberBytes);
      list.GetBinary("GroupMembers", r.members.data(), (DWORD)r.members.size());
      records[(int)index] = r;
    }
    return records;
  }
  // Writes straight to the registry, past the page. The type follows from the fax number: any fax
  // number gives 1, even with an e-mail address beside it, and an empty one gives 0. A failed
  // ASSERT ends only this helper, not the test that called it.
  static void AddEntry(int number, const std::string& name, const std::string& fax, const std::string& email = "") {
    CRegRecordList list;
    ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendEntriesName())), 0);
    ASSERT_GE(list.AddNew(), 0);
    list.SetDWord("SpeedSendIndex", number);
    list.SetString("DisplayName", name);
    list.SetString("FaxNumber", fax);
    list.SetString("EmailAddress", email);
    list.SetDWord("Type", fax.empty() ? 0 : 1);
    list.SetDWord("FaxNoEmail", 0);
    list.Update();
  }
  static void AddGroup(int number, const std::string& name, std::initializer_list<int> members) {
    CRegRecordList list;
    ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendGroupsName())), 0);
    ASSERT_GE(list.AddNew(), 0);
    // Starts with no bit set, so an empty member list stores a group without members.
    BYTE bits[utility::kGroupMemberBytes] = {};
    for (int m : members) utility::MFPServices::SetGroupMember(m, bits, true);
    list.SetDWord("GroupIndex", number);
    list.SetString("DisplayName", name);
    list.SetBinary("GroupMembers", bits, sizeof bits);
    list.Update();
  }
  // Groups()[n] makes a default record when group n is missing, and its member vector is empty.
  // The first test keeps IsGroupMember from reading through that vector's pointer and lets a
  // missing group count as having no members.
  static bool Member(const Record& group, int entry) {
    return !group.members.empty() && utility::MFPServices::IsGroupMember(entry, group.members.data());
  }
  // Changing the number is how the page leaves one entry for another, and it saves a changed entry
  // on the way. A test that edits entry 5 therefore steps to 6 before it looks at Entries()[5].
  void StepEntry(int number) {
    SetDlgItemInt(Page(kSpeed), IDC_SPEED_NUMBER, number, FALSE);
    uitest::Pump();
  }
  void StepGroup(int number) {
    SetDlgItemInt(Page(kSpeed), IDC_GROUP_NUMBER, number, FALSE);
    uitest::Pump();
  }
  // Counts the rows on the screen, while Groups() reads the stored bits; a test needs both to see
  // that they agree.
  int MemberCount() { return (int)SendMessageA(Item(kSpeed, IDC_GROUP_MEMBERS), LB_GETCOUNT, 0, 0); }
};

// ---- Fax page

TEST_F(FaxPagesTest, FaxSlidersListsAndTextsMapToTheRecord) {
  utility::FAXSETTINGS fax;
  utility::MFPServices::GetDefaultFaxSettings(fax);
  // Picks values whose slider positions differ from the stored numbers: PrintQuality 0 shows at
  // position 1 and Contrast 1 at position 3. A page that copied the numbers straight across would
  // fail.
  fax.Type = 0, fax.Resolution = 0, fax.PrintQuality = 0, fax.Contrast = 1, fax.ReceiveMode = 2;
  ASSERT_EQ(utility::TheServices().WriteFaxSettings(fax), 0u);
  // Forgets the write just made, so that the later count of 'A' covers only what the page sends.
  device_.ClearLog();
  Show(kFax);
  EXPECT_EQ(Pos(kFax, IDC_FAX_QUALITY), 1) << "quality 0 is Letter at the right end";
  EXPECT_EQ(Text(Item(kFax, IDC_FAX_QUALITY_LABEL)), "Letter");
  EXPECT_EQ(Text(Item(kFax, IDC_FAX_RESOLUTION_LABEL)), "Standard");
  EXPECT_EQ(Pos(kFax, IDC_FAX_CONTRAST), 3);
  EXPECT_EQ(Text(Item(kFax, IDC_FAX_CONTRAST_LABEL)), "Darker");
  EXPECT_EQ(SendMessageA(Item(kFax, IDC_FAX_RECEIVE_MODE), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(Item(kFax, IDC_FAX_ID), EM_GETLIMITTEXT, 0, 0), 19);
  EXPECT_EQ(SendMessageA(Item(kFax, IDC_FAX_NAME), EM_GETLIMITTEXT, 0, 0), 39);

  // Type 2 raises the lowest resolution from 0 to 1, and the slider, standing at 0, has to move up
  // with its label.
  MoveSlider(kFax, IDC_FAX_TYPE, 2);
  EXPECT_EQ(Text(Item(kFax, IDC_FAX_TYPE_LABEL)), "Color");
  EXPECT_EQ(Pos(kFax, IDC_FAX_RESOLUTION), 1) << "colour has no standard resolution";
  EXPECT_EQ(Text(Item(kFax, IDC_FAX_RESOLUTION_LABEL)), "Fine");
  EXPECT_EQ(SendMessageA(Item(kFax, IDC_FAX_RESOLUTION), TBM_GETRANGEMIN, 0, 0), 1);
  // Going back to type 0 must open resolution 0 again. The next move returns to colour, so the
  // record written on leaving holds Type 2 and Resolution 1.
  MoveSlider(kFax, IDC_FAX_TYPE, 0);
  EXPECT_EQ(SendMessageA(Item(kFax, IDC_FAX_RESOLUTION), TBM_GETRANGEMIN, 0, 0), 0);
  MoveSlider(kFax, IDC_FAX_TYPE, 2);

  // Typed text that selects no receive mode keeps the mode.
  SetWindowTextA(Item(kFax, IDC_FAX_RECEIVE_MODE), "whatever");
  Type(kFax, IDC_FAX_ID, "5550100");
  Leave();
  // Several controls changed, but leaving the page sends the settings in a single write.
  EXPECT_EQ(Writes('A'), 1);
  utility::FAXSETTINGS back;
  ASSERT_EQ(utility::TheServices().ReadFaxSettings(back), 0u);
  EXPECT_EQ(back.Type, 2);
  EXPECT_EQ(back.Resolution, 1);
  EXPECT_EQ(back.PrintQuality, 0);
  EXPECT_EQ(back.ReceiveMode, 2);
  EXPECT_EQ(back.SystemID, "5550100");

  device_.ClearLog();
  Show(kFax);
  Leave();
  EXPECT_EQ(Writes('A'), 0) << "showing and leaving writes nothing";
}

// ---- Advanced fax page

TEST_F(FaxPagesTest, ForwardingModeSetsStatusAndPrintOutAndTheFieldsFollow) {
  Show(kAdvanced);
  struct Case {
    int index;
    BYTE status, printOut;
    bool enabled;
  } cases[] = {{2, 1, 1, true}, {1, 1, 0, true}, {0, 0, 0, false}};
  // The modes run from 2 down to 0, so the fields are seen enabled first and then disabled. Index
  // 1 and index 2 both forward and differ only in PrintOut.
  for (const Case& c : cases) {
    Choose(kAdvanced, IDC_FORWARD_MODE, c.index);
    for (int id : {IDC_FORWARD_PHONE, IDC_FORWARD_START_DATE, IDC_FORWARD_END_TIME}) {
      EXPECT_EQ(IsWindowEnabled(Item(kAdvanced, id)) != 0, c.enabled) << c.index << " " << id;
    }
    auto* page = static_cast<CFaxAdvancedPage*>(dialog_.page(kAdvanced));
    // Copies the controls into the page's members, so m_forward can be checked without leaving the
    // page.
    page->UpdateData(TRUE);
    EXPECT_EQ(page->m_forward.Status, c.status) << c.index;
    EXPECT_EQ(page->m_forward.PrintOut, c.printOut) << c.index;
  }

  // The earliest start date is 1 January 2000.
  SYSTEMTIME range[2] = {};
  // The returned flags tell which limits exist. range[0] is the minimum and counts only when
  // GDTR_MIN is set.
  DWORD limits = (DWORD)SendMessageA(Item(kAdvanced, IDC_FORWARD_START_DATE), DTM_GETRANGE, 0, (LPARAM)range);
  EXPECT_TRUE(limits & GDTR_MIN);
  EXPECT_EQ(range[0].wYear, 2000);
  EXPECT_FALSE(limits & GDTR_MAX);
  SYSTEMTIME early = {}, shown = {};
  early.wYear = 1999, early.wMonth = 12, early.wDay = 31;
  // The control refuses a date outside its range and keeps the one it has, so reading it back must
  // not give 1999.
  SendMessageA(Item(kAdvanced, IDC_FORWARD_START_DATE), DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&early);
  SendMessageA(Item(kAdvanced, IDC_FORWARD_START_DATE), DTM_GETSYSTEMTIME, 0, (LPARAM)&shown);
  EXPECT_GE(shown.wYear, 2000) << "a date before 2000 is not taken";

  // A 46-character number goes to the device and comes back whole, no more.
  const std::string number46(46, '7');
  // The loop ended in mode 0 with the phone field disabled, so forwarding is switched on before
  // typing. The typed text is 46 sevens and "99", 48 characters in all; a 47th character getting
  // through would break the comparison.
  Choose(kAdvanced, IDC_FORWARD_MODE, 1);
  Type(kAdvanced, IDC_FORWARD_PHONE, (number46 + "99").c_str());
  Leave();
  utility::FAXFORWARD forward;
  ASSERT_EQ(utility::TheServices().ReadFaxForward(forward), 0u);
  EXPECT_EQ(std::string(forward.PhoneNumber), number46);
  Show(kAdvanced);
  EXPECT_EQ(Text(Item(kAdvanced, IDC_FORWARD_PHONE)), number46);
}

TEST_F(FaxPagesTest, ClockGoesOnlyWhenChangedAndNotFromTheComputer) {
  Show(kAdvanced);
  // A change made before "from the computer" is checked is not sent.
  SetPicker(kAdvanced, IDC_CLOCK_DATE, 2004, 2, 29);
  // The check is set first and the notice sent after it, because the page reads the box when the
  // click arrives and then disables both pickers.
  CheckDlgButton(Page(kAdvanced), IDC_FAX_SYNC_TIME, BST_CHECKED);
  Press(kAdvanced, IDC_FAX_SYNC_TIME);
  EXPECT_FALSE(IsWindowEnabled(Item(kAdvanced, IDC_CLOCK_DATE)));
  EXPECT_FALSE(IsWindowEnabled(Item(kAdvanced, IDC_CLOCK_TIME)));
  Leave();
  auto unchanged = side_.DeviceClock();
  ASSERT_GE(unchanged.size(), 2u);
  // Byte 0 of the clock is the day and byte 1 the month. The picked 29 February would show as 29
  // and 2 together.
  EXPECT_FALSE(unchanged[0] == 29 && unchanged[1] == 2) << "the picker's date was not sent";

  Show(kAdvanced);
  CheckDlgButton(Page(kAdvanced), IDC_FAX_SYNC_TIME, BST_UNCHECKED);
  Press(kAdvanced, IDC_FAX_SYNC_TIME);
  EXPECT_TRUE(IsWindowEnabled(Item(kAdvanced, IDC_CLOCK_DATE)));
  SetPicker(kAdvanced, IDC_CLOCK_DATE, 2004, 2, 29);
  // Cleared after the date is picked, so that the one 'P' counted is the clock sent on leaving.
  device_.ClearLog();
  Leave();
  EXPECT_EQ(Writes('P'), 1);
  auto clock = side_.DeviceClock();
  ASSERT_GE(clock.size(), 4u);
  EXPECT_EQ(clock[0], 29);
  EXPECT_EQ(clock[1], 2);
}

TEST_F(FaxPagesTest, JournalClickSurvivesASliderAndOkGoesBackToTheFaxPage) {
  Show(kFax);
  Press(kFax, IDC_FAX_ADVANCED);
  EXPECT_EQ(dialog_.currentPage(), kAdvanced);
  // Reads the state the device gave, so the test flips the box whichever way it starts.
  bool before = IsDlgButtonChecked(Page(kAdvanced), IDC_FAX_JOURNAL) != 0;
  CheckDlgButton(Page(kAdvanced), IDC_FAX_JOURNAL, before ? BST_UNCHECKED : BST_CHECKED);
  Press(kAdvanced, IDC_FAX_JOURNAL);
  // The slider makes the page refresh its label texts. If that refresh also loaded the box from a
  // member set before the click, the click would be lost.
  MoveSlider(kAdvanced, IDC_FAX_RINGER, 3);
  EXPECT_EQ(IsDlgButtonChecked(Page(kAdvanced), IDC_FAX_JOURNAL) != 0, !before) << "the label update keeps the click";
  EXPECT_EQ(Text(Item(kAdvanced, IDC_FAX_RINGER_LABEL)), "High");

  // OK goes back to the fax page, which reads what the advanced page wrote.
  device_.ClearLog();
  SendMessageA(dialog_.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OK_BUTTON, BN_CLICKED), 0);
  uitest::Pump();
  EXPECT_EQ(dialog_.currentPage(), kFax);
  EXPECT_EQ(Writes('A'), 1);
  // The fax page holds its own copy of the settings, so the flipped journal and the ringer volume
  // get here only if the advanced page writes before the fax page reads.
  EXPECT_EQ(static_cast<CFaxPage*>(dialog_.page(kFax))->m_settings.TXRXJournal, before ? 0 : 1);
  EXPECT_EQ(static_cast<CFaxPage*>(dialog_.page(kFax))->m_settings.RingerVolume, 3);
}

// The dial mode has nothing the user could change: its radio pair is
// created hidden and stays so, and the device's pulse dialling goes back as
// it came when the page writes (it was clickable, and a click changed it).
TEST_F(FaxPagesTest, DialModeRadiosStayHiddenAndTheDevicesModeGoesBackUnchanged) {
  utility::FAXSETTINGS fax;
  utility::MFPServices::GetDefaultFaxSettings(fax);
  fax.DialMode = 1;
  ASSERT_EQ(utility::TheServices().WriteFaxSettings(fax), 0u);
  Show(kAdvanced);
  auto hidden = [&] {
    for (int id : {IDC_DIAL_TONE, IDC_DIAL_PULSE}) {
      // Looks at the control's own style bit. IsWindowVisible would also be false when just the
      // page around it is hidden, as it is after OK, and would then prove nothing about the
      // radios.
      if (GetWindowLongA(Item(kAdvanced, id), GWL_STYLE) & WS_VISIBLE) return false;
    }
    return true;
  };
  EXPECT_TRUE(hidden()) << "on the shown page";
  // Gives the page a change to write. Without a write, finding DialMode still at 1 would say
  // nothing about how the page handles it.
  MoveSlider(kAdvanced, IDC_FAX_RINGER, 3);
  device_.ClearLog();
  SendMessageA(dialog_.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OK_BUTTON, BN_CLICKED), 0);
  uitest::Pump();
  EXPECT_EQ(Writes('A'), 1);
  EXPECT_TRUE(hidden()) << "after OK";
  utility::FAXSETTINGS back;
  ASSERT_EQ(utility::TheServices().ReadFaxSettings(back), 0u);
  EXPECT_EQ(back.DialMode, 1);
  EXPECT_EQ(back.RingerVolume, 3);
}

// ---- Speed dial page

TEST_F(FaxPagesTest, TheFirstAddressDecidesTheTypeAndEmptyingItSwitches) {
  Show(kSpeed);
  StepEntry(5);
  Type(kSpeed, IDC_SPEED_NAME, "Alice");
  // The notice is sent by hand so that the page learns of the new name as it would from typing.
  SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_SPEED_NAME, CBN_EDITCHANGE), (LPARAM)Item(kSpeed, IDC_SPEED_NAME));
  // The order of the two addresses is the point: the fax number comes first, so the type stays 1
  // after the e-mail address is added.
  Type(kSpeed, IDC_SPEED_FAX, "555-0100");
  Type(kSpeed, IDC_SPEED_EMAIL, "alice@example.com");
  StepEntry(6);
  // A record that was not saved would come out of the map as a default one with type 0xFFFF, so
  // this also proves the save.
  EXPECT_EQ(Entries()[5].type, 1u) << "fax first";

  StepEntry(5);
  // The entry still has its e-mail address, so it is kept and only changes its type.
  Type(kSpeed, IDC_SPEED_FAX, "");
  StepEntry(6);
  EXPECT_EQ(Entries()[5].type, 0u) << "the fax gone: e-mail";
  EXPECT_EQ(Entries()[5].fax, "");
}

TEST_F(FaxPagesTest, EntriesWithoutAddressAndGroupsWithoutMembersOrNameAreDeleted) {
  AddEntry(1, "Bob", "111");
  // "Bob" is the beginning of "Bobby". A list search that matches beginnings could take one for
  // the other, and the member counts would show it.
  AddEntry(2, "Bobby", "222");
  AddEntry(3, "Carol", "333");
  AddGroup(60, "Team", {1, 2, 3});
  AddGroup(61, "Empty", {});
  AddGroup(62, "", {1});
  Show(kSpeed);
  StepGroup(60);
  EXPECT_EQ(MemberCount(), 3) << "Bob and Bobby are told apart";

  // Carol loses her number: her record goes, and she leaves the group.
  StepEntry(3);
  Type(kSpeed, IDC_SPEED_FAX, "");
  // Stepping on saves entry 3, which now has no address. Its record has to go, and its bit in
  // group 60 too, or the group would name an entry that no longer exists. The shown member list
  // drops from 3 rows to 2.
  StepEntry(4);
  EXPECT_EQ(Entries().count(3), 0u);
  EXPECT_FALSE(Member(Groups()[60], 3));
  EXPECT_EQ(MemberCount(), 2);

  // The groups are deleted when they are saved, and the page saves a group that it knows has
  // changed. Retyping the same name and sending the notice is enough for that. Group 61 is saved
  // by the step to 62, and group 62 by leaving the page.
  for (int group : {61, 62}) {
    StepGroup(group);
    Type(kSpeed, IDC_GROUP_NAME, group == 61 ? "Empty" : "");
    SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_GROUP_NAME, EN_CHANGE), (LPARAM)Item(kSpeed, IDC_GROUP_NAME));
  }
  Leave();
  auto groups = Groups();
  EXPECT_EQ(groups.count(61), 0u) << "no members";
  EXPECT_EQ(groups.count(62), 0u) << "no name";
  // Checked before the lookups below, because operator[] would add an empty group 60 if it were
  // gone.
  ASSERT_EQ(groups.count(60), 1u);
  EXPECT_TRUE(Member(groups[60], 1));
  EXPECT_TRUE(Member(groups[60], 2)) << "Bobby stays beside Bob";
}

TEST_F(FaxPagesTest, FaxNumberCheckAndChoosingANameSavesFirst) {
  AddEntry(7, "Dave", "777");
  Show(kSpeed);
  struct Case {
    const char* number;
    int badAt;  // -1: passes
  } cases[] = {{"12-34 P#", -1}, {"(0)12*5p", -1}, {"12,3", 2}};
  // The check runs when the field loses the focus. Digits, spaces, hyphens, brackets, '*', '#' and
  // 'P' in either case pass; the comma does not.
  for (const Case& c : cases) {
    // Emptied each round, so a message of an earlier number is not counted for this one.
    g_boxes.clear();
    Type(kSpeed, IDC_SPEED_FAX, c.number);
    SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_SPEED_FAX, EN_KILLFOCUS), (LPARAM)Item(kSpeed, IDC_SPEED_FAX));
    if (c.badAt < 0) {
      EXPECT_TRUE(g_boxes.empty()) << c.number;
      continue;
    }
    ASSERT_EQ(g_boxes.size(), 1u) << c.number;
    EXPECT_EQ(g_boxes[0], "Invalid Fax Number!\nPlease enter a valid number to continue.");
    DWORD start = 0, end = 0;
    SendMessageA(Item(kSpeed, IDC_SPEED_FAX), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // The offending character is selected: in "12,3" the comma is at index 2, so the selection
    // runs from 2 to 3.
    EXPECT_EQ(start, (DWORD)c.badAt);
    EXPECT_EQ(end, (DWORD)c.badAt + 1);
    EXPECT_EQ(Text(Item(kSpeed, IDC_SPEED_FAX)), c.number) << "kept as typed";
  }

  // Unsaved edits of entry 1 are saved before the chosen name is shown.
  Type(kSpeed, IDC_SPEED_FAX, "100");
  Type(kSpeed, IDC_SPEED_NAME, "Erin");
  SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_SPEED_NAME, CBN_EDITCHANGE), (LPARAM)Item(kSpeed, IDC_SPEED_NAME));
  // Opening the list comes before the search, as the page handles this notice and the name "Dave"
  // has to be in the list to be found.
  SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_SPEED_NAME, CBN_DROPDOWN), (LPARAM)Item(kSpeed, IDC_SPEED_NAME));
  int dave = (int)SendMessageA(Item(kSpeed, IDC_SPEED_NAME), CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"Dave");
  ASSERT_GE(dave, 0);
  // As the drop-down list does it: its selection moves and the notice comes
  // while the edit still holds what was typed.
  COMBOBOXINFO combo = {sizeof combo};
  ASSERT_TRUE(GetComboBoxInfo(Item(kSpeed, IDC_SPEED_NAME), &combo));
  // Moves the selection in the inner list box. CB_SETCURSEL would put "Dave" into the edit at
  // once, and the case where the typed name is still there would go untested.
  SendMessageA(combo.hwndList, LB_SETCURSEL, dave, 0);
  ASSERT_EQ(Text(Item(kSpeed, IDC_SPEED_NAME)), "Erin");
  SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_SPEED_NAME, CBN_SELCHANGE), (LPARAM)Item(kSpeed, IDC_SPEED_NAME));
  // The typed name has to be stored under entry 1 before entry 7 is loaded. Loading first would
  // lose "Erin", and taking the list's selection as the name would store "Dave" here.
  EXPECT_EQ(Entries()[1].name, "Erin");
  EXPECT_EQ(Text(Item(kSpeed, IDC_SPEED_NUMBER)), "7");
  EXPECT_EQ(Text(Item(kSpeed, IDC_SPEED_FAX)), "777");
}

TEST_F(FaxPagesTest, SpeedDialGoesToTheDeviceOnlyAfterAChangeAndNothingElseIsDeleted) {
  // Twelve entries make "Name 1" the beginning of "Name 10", "Name 11" and "Name 12", so a mix-up
  // between similar names would cost a record.
  for (int n = 1; n <= 12; ++n) AddEntry(n, "Name " + std::to_string(n), std::to_string(1000 + n));
  Show(kSpeed);
  device_.ClearLog();
  Leave();
  EXPECT_EQ(Writes('Q'), 0) << "no change, nothing sent";
  EXPECT_EQ(Entries().size(), 12u);

  Show(kSpeed);
  StepEntry(20);  // never had a record: touched, emptied and left
  Type(kSpeed, IDC_SPEED_NAME, "x");
  SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_SPEED_NAME, CBN_EDITCHANGE), (LPARAM)Item(kSpeed, IDC_SPEED_NAME));
  Type(kSpeed, IDC_SPEED_NAME, "");
  SendMessageA(Page(kSpeed), WM_COMMAND, MAKEWPARAM(IDC_SPEED_NAME, CBN_EDITCHANGE), (LPARAM)Item(kSpeed, IDC_SPEED_NAME));
  // Saving the emptied entry 20 asks for the deletion of a record that does not exist. If the page
  // then deleted whichever record the list stood on, one of the twelve would be gone, which the
  // checks below would catch.
  StepEntry(21);
  StepEntry(2);
  Type(kSpeed, IDC_SPEED_FAX, "2222");
  Leave();
  auto entries = Entries();
  EXPECT_EQ(entries.size(), 12u);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(entries.count(n), 1u) << n;
  EXPECT_EQ(entries[2].fax, "2222");
  EXPECT_GE(Writes('Q'), 1);
  bool sent = false;
  // Each row is searched as raw text, so its layout does not matter. The other fax numbers are
  // 1001 and 1003 to 1012, so "2222" can come only from the edit of entry 2.
  for (auto& row : side_.SpeedDial()) {
    std::string text(row.begin(), row.end());
    if (text.find("2222") != std::string::npos) sent = true;
  }
  EXPECT_TRUE(sent) << "the changed number reached the device";
}

}  // namespace
