// The copy, print and scan pages inside the settings dialog (modeless, pages
// selected as the button bar's buttons select them) on the simulated device:
// the copy sliders' mapping to the record, when the pages write, the copy
// order picture, and the Scan To entries in the registry as the user steps
// through them.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "platform/classlib/testing/window_kit.h"
#include "utility/res/resource.h"
#include "utility/services/registry_store.h"
#include "utility/services/test/test_device.h"
#include "utility/ui/copy_page.h"
#include "utility/ui/scan_page.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/test/settings_dialog_fixture.h"
#include "utility/ui/test/ui_test_support.h"
#include "utility/ui/ui_services.h"

namespace {

using simdevice::Bytes;
using uitest::g_boxes;
using uitest::Text;
using utility::CRegRecordList;
using utility::CSettingsKey;

// Checks the pages from both ends: what their controls show, and what reaches the device's
// settings block, its write log or the registry. A test usually prepares the device or the
// records, shows a page, works its controls, leaves the page so that it saves, and then reads the
// result. Preparation has to come before Show, since the page takes its values when it is shown,
// and the log is cleared after any preparation that writes to the device and before writes are
// counted. The fixture resets the device, the registry key and the list of message boxes for each
// test.
class CPagesTestApp : public CWinApp {};
CPagesTestApp thePagesTestApp;

// Set during static initialization, so the folder is chosen before any fixture builds its device
// on it.
const std::string kFolder = utility::test_support::UseDeviceFolder("k940-utility-pages-tests");

// Offsets of the copy record in the device's settings block.
constexpr size_t kCopyMode = 88, kCopyContrast = 89, kCopyScale = 90, kCopyCollate = 91, kCopyPaper = 93,
                 kCopyOrder = 94;

// The parts of a Scan To record that the tests compare; the entry number is the key of the map
// that Records returns.
struct Entry {
  std::string name, application;
  DWORD fileType = 0;
};

class PagesTest : public uitest::SettingsDialogFixture {
 protected:
  PagesTest() : SettingsDialogFixture(kFolder) {}

  CWnd* Show(int index) {
    dialog_.SelectPage(index);
    // Messages queued by the page change are handled before the page's visibility is checked.
    uitest::Pump();
    CWnd* page = dialog_.page(index);
    EXPECT_TRUE(page && IsWindowVisible(page->m_hWnd));
    return page;
  }
  int Slider(int page, int id) { return (int)SendMessageA(Item(page, id), TBM_GETPOS, 0, 0); }
  void Click(int page, int id) {
    // BM_CLICK acts on the control itself, so a check box changes its state as well as notifying
    // the page.
    SendMessageA(Item(page, id), BM_CLICK, 0, 0);
    uitest::Pump();
  }
  void DeviceCopy(const utility::COPYSETTINGS& copy) {
    ASSERT_EQ(utility::TheServices().WriteCopySettings(copy), 0u);
    // Cleared after the write, so that Writes('A') later counts the page's own writes and not this
    // one.
    device_.ClearLog();
  }

  // The Scan To records by entry number.
  static std::map<int, Entry> Records() {
    std::map<int, Entry> records;
    CRegRecordList list;
    // A list that cannot be opened gives an empty map, the same as a list without records.
    if (list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())) != 0) return records;
    for (list.MoveFirst(); list.GetRecordCount() > 0 && !list.IsEOF(); list.MoveNext()) {
      DWORD index = 0;
      Entry e;
      list.GetDWord("ScanToIndex", index);
      list.GetString("DisplayName", e.name);
      list.GetString("Application", e.application);
      list.GetDWord("FileType", e.fileType);
      // Of two records with the same number the later one would remain, so tests that look for
      // extra records must compare the size with care.
      records[static_cast<int>(index)] = e;
    }
    return records;
  }
  static void AddRecord(int number, const std::string& name, const std::string& application, DWORD fileType) {
    CRegRecordList list;
    ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())), 0);
    // Adds without looking for the number first, so callers pass numbers that have no record yet.
    ASSERT_GE(list.AddNew(), 0);
    list.SetDWord("ScanToIndex", number);
    list.SetString("DisplayName", name);
    list.SetString("Application", application);
    list.SetDWord("FileType", fileType);
    list.Update();
  }
  // Steps the scan page to `entry` as its up-down control does.
  void StepTo(int entry) {
    SetDlgItemInt(dialog_.page(CSettingsDlg::kScan)->m_hWnd, IDC_SCAN_ENTRY, entry, FALSE);
    uitest::Pump();
  }
};

// ---- Copy page

TEST_F(PagesTest, CopySlidersMapToTheRecordBothWays) {
  utility::COPYSETTINGS copy;
  // Contrast and size run backwards: a stored 0 shows at position 4, and position 0 is stored as
  // 4. Type and paper show the stored number as it is. Order starts at 0 so that the 1 found later
  // can only come from the collate click.
  copy.Mode = 3, copy.Scale = 0, copy.Collate = 0, copy.Order = 0, copy.PaperType = 2, copy.Contrast = 0;
  DeviceCopy(copy);
  const int P = CSettingsDlg::kCopy;
  Show(P);
  struct Shown {
    int slider, label, position;
    const char* text;
  } shown[] = {{IDC_COPY_TYPE, IDC_COPY_TYPE_LABEL, 3, "Color Draft"},
               {IDC_COPY_CONTRAST, IDC_COPY_CONTRAST_LABEL, 4, "Darkest"},
               {IDC_COPY_SIZE, IDC_COPY_SIZE_LABEL, 4, "100% (Normal)"},
               {IDC_COPY_PAPER, IDC_COPY_PAPER_LABEL, 2, "Glossy"}};
  for (const Shown& s : shown) {
    EXPECT_EQ(Slider(P, s.slider), s.position) << s.text;
    EXPECT_EQ(Text(Item(P, s.label)), s.text);
  }
  EXPECT_FALSE(IsDlgButtonChecked(dialog_.page(P)->m_hWnd, IDC_COPY_COLLATE));
  EXPECT_EQ(Text(GetDlgItem(dialog_.page(P)->m_hWnd, IDC_PAGE_TITLE)), "COPY SETTINGS");

  MoveSlider(P, IDC_COPY_SIZE, 0);
  EXPECT_EQ(Text(Item(P, IDC_COPY_SIZE_LABEL)), "75% (Legal to Letter)") << "labels follow at once";
  MoveSlider(P, IDC_COPY_CONTRAST, 0);
  Click(P, IDC_COPY_COLLATE);
  Leave();

  // Three controls were changed, but leaving the page writes the record once.
  EXPECT_EQ(Writes('A'), 1);
  Bytes block = side_.SettingsBlock();
  EXPECT_EQ(block[kCopyScale], 4) << "the left end is 75%";
  EXPECT_EQ(block[kCopyContrast], 4) << "lightest";
  EXPECT_EQ(block[kCopyCollate], 1);
  EXPECT_EQ(block[kCopyOrder], 1) << "collating also sets the order";
  EXPECT_EQ(block[kCopyMode], 3);
  EXPECT_EQ(block[kCopyPaper], 2);
}

TEST_F(PagesTest, CopyWritesOnlyAfterAChangeAndDefaultsCountsAsOne) {
  utility::COPYSETTINGS defaults;
  utility::MFPServices::GetDefaultCopySettings(defaults);
  // The device already holds the defaults, so pressing Defaults later changes no value; a write
  // can then only come from the press itself.
  DeviceCopy(defaults);
  const int P = CSettingsDlg::kCopy;
  Show(P);
  Leave();
  EXPECT_EQ(Writes('A'), 0) << "showing and leaving writes nothing";

  Show(P);
  Click(P, IDC_DEFAULTS_BUTTON);
  Leave();
  EXPECT_EQ(Writes('A'), 1) << "Defaults writes even when equal";
  EXPECT_EQ(side_.SettingsBlock()[kCopyMode], defaults.Mode);

  // Ending the dialog (as its close box does) writes the visible page's change.
  device_.ClearLog();
  // The log was emptied because the Defaults write is still in it; the count below would otherwise
  // be 2.
  Show(P);
  MoveSlider(P, IDC_COPY_TYPE, 0);
  // No Leave here: the window's end has to trigger the write. TearDown checks the handle, so the
  // dialog is not destroyed twice.
  dialog_.DestroyWindow();
  EXPECT_EQ(Writes('A'), 1);
  EXPECT_EQ(side_.SettingsBlock()[kCopyMode], 0);
}

TEST_F(PagesTest, CollateSwitchesTheOrderPictureAtOnce) {
  const int P = CSettingsDlg::kCopy;
  CWnd* page = Show(P);
  RECT frame;
  GetWindowRect(Item(P, IDC_COPY_ORDER_FRAME), &frame);
  // The rectangle is passed as two points and converted from screen to page coordinates, which
  // PixelOf is given below.
  MapWindowPoints(nullptr, page->m_hWnd, reinterpret_cast<POINT*>(&frame), 2);
  // The first sheet's first label: red on the uncollated picture, blue on the collated one.
  auto labelColour = [&] {
    // Carries out any pending paint first; the capture could otherwise still show the old picture.
    UpdateWindow(page->m_hWnd);
    WindowCapture shot = CaptureWindow(dialog_.m_hWnd);
    return shot.PixelOf(dialog_.m_hWnd, page->m_hWnd, frame.left + 10, frame.top + 13);
  };
  // Starts from the uncollated state, whatever the device's record says.
  if (IsDlgButtonChecked(page->m_hWnd, IDC_COPY_COLLATE)) Click(P, IDC_COPY_COLLATE);
  EXPECT_EQ(labelColour(), RGB(180, 40, 40));
  Click(P, IDC_COPY_COLLATE);
  EXPECT_EQ(labelColour(), RGB(40, 70, 140));
  CaptureWindow(dialog_.m_hWnd).SaveBmp("copy-page");
}

TEST_F(PagesTest, UnpluggedDeviceShowsTheRegistryCache) {
  utility::COPYSETTINGS cached;
  // Contrast is stored backwards, so 1 must show at position 4 - 1 = 3; size 2 is the middle and
  // stays 2.
  cached.Mode = 5, cached.Scale = 2, cached.Contrast = 1, cached.PaperType = 3;
  ASSERT_TRUE(utility::TheServices().SaveCopySettings(cached));
  // Unplugged before the page is shown, so its values cannot come from the device.
  device_.Unplug();
  const int P = CSettingsDlg::kCopy;
  Show(P);
  device_.Plug();
  EXPECT_EQ(Slider(P, IDC_COPY_TYPE), 5);
  EXPECT_EQ(Slider(P, IDC_COPY_SIZE), 2);
  EXPECT_EQ(Slider(P, IDC_COPY_CONTRAST), 3);
  EXPECT_EQ(Slider(P, IDC_COPY_PAPER), 3);
}

// ---- Print page

TEST_F(PagesTest, PrintPageExplainsTheProperties) {
  const int P = CSettingsDlg::kPrint;
  Show(P);
  EXPECT_EQ(Text(Item(P, IDC_PAGE_TITLE)), "PRINT SETTINGS");
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
  EXPECT_EQ(Text(Item(P, IDC_PRINT_DESCRIPTION)).rfind("The printer properties include", 0), 0u);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog_.m_hWnd, IDC_OK_BUTTON)));
  // OK on this page leads back to the button bar.
  SendMessageA(dialog_.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OK_BUTTON, BN_CLICKED), 0);
  EXPECT_EQ(dialog_.currentPage(), CSettingsDlg::kMainMenu);
}

// ---- Scan page

TEST_F(PagesTest, SteppingSavesTheShownEntryUnderItsOwnNumber) {
  const int P = CSettingsDlg::kScan;
  Show(P);
  // The key was deleted in SetUp and no record was added, so entry 3 starts out unused.
  StepTo(3);
  EXPECT_FALSE(IsWindowEnabled(Item(P, IDC_SCAN_APPLICATION))) << "an unused entry";
  Type(P, IDC_SCAN_NAME, "Paint");
  EXPECT_TRUE(IsWindowEnabled(Item(P, IDC_SCAN_APPLICATION))) << "a name puts it in use";
  Type(P, IDC_SCAN_APPLICATION, "C:\\tools\\paint.exe");
  // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notice is sent by hand in the next
  // statement.
  SendMessageA(Item(P, IDC_SCAN_FILE_TYPE), CB_SETCURSEL, 1, 0);
  SendMessageA(dialog_.page(P)->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SCAN_FILE_TYPE, CBN_SELCHANGE),
               (LPARAM)Item(P, IDC_SCAN_FILE_TYPE));
  // The step itself saves. The number field already says 4 by then, so the page must still store
  // the edits under 3 and make no record for 4.
  StepTo(4);

  auto records = Records();
  ASSERT_EQ(records.count(3), 1u);
  EXPECT_EQ(records[3].name, "Paint");
  EXPECT_EQ(records[3].application, "C:\\tools\\paint.exe");
  EXPECT_EQ(records[3].fileType, 1u);
  EXPECT_EQ(records.count(4), 0u);
  EXPECT_EQ(Text(Item(P, IDC_SCAN_NAME)), "") << "entry 4 is empty";

  // Stepping back loads the entry from its record, which shows that the save can be read again.
  StepTo(3);
  EXPECT_EQ(Text(Item(P, IDC_SCAN_NAME)), "Paint");
  EXPECT_EQ(SendMessageA(Item(P, IDC_SCAN_FILE_TYPE), CB_GETCURSEL, 0, 0), 1);
}

TEST_F(PagesTest, ClearedEntryLeavesTheMenuAndOnlyItsRecordGoes) {
  ASSERT_TRUE(utility::TheServices().CreateDefaultScanTo());
  // Entries 1 and 2 come from the defaults, so there are twelve records in all.
  for (int n = 3; n <= 12; ++n) AddRecord(n, "Program " + std::to_string(n), "C:\\p" + std::to_string(n) + ".exe", 0);
  const int P = CSettingsDlg::kScan;
  Show(P);
  StepTo(5);
  Click(P, IDC_SCAN_CLEAR);
  // An entry that never had a record, touched and left empty: nothing else may go.
  StepTo(14);
  // The name puts entry 14 in use and is then emptied, so the step away meets a changed entry with
  // no record to delete.
  Type(P, IDC_SCAN_NAME, "x");
  Type(P, IDC_SCAN_NAME, "");
  StepTo(13);
  Leave();

  auto records = Records();
  // Twelve records less entry 5; neither 13 nor 14 may add one.
  EXPECT_EQ(records.size(), 11u);
  EXPECT_EQ(records.count(5), 0u);
  for (int n : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}) EXPECT_EQ(records.count(n), 1u) << n;
  EXPECT_EQ(records.count(13) + records.count(14), 0u);

  bool sentFive = false, sentTwelve = false;
  for (auto& item : side_.ScanToMenu()) {
    std::string text(item.text.begin(), item.text.end());
    // With numbers only up to 12, the prefix "Program 5" can match entry 5 alone.
    if (item.present && text.rfind("Program 5", 0) == 0) sentFive = true;
    if (item.present && text.rfind("Program 12", 0) == 0) sentTwelve = true;
  }
  EXPECT_FALSE(sentFive);
  EXPECT_TRUE(sentTwelve) << "the menu went whole";
}

TEST_F(PagesTest, FixedEntriesShowTheUserFolder) {
  const std::string folder = utility::MFPServices::GetUserFolder();
  AddRecord(1, "User Folder", "", 0);
  // The folder differs from the user folder on purpose, so that the page can be seen to ignore it
  // for entry 2.
  AddRecord(2, "Email", "C:\\elsewhere", 3);
  const int P = CSettingsDlg::kScan;
  Show(P);
  // The page opens on entry 1, so no step is needed before these checks.
  EXPECT_EQ(Text(Item(P, IDC_SCAN_APPLICATION)), folder) << "an empty folder shows the user folder";
  EXPECT_EQ(Text(Item(P, IDC_SCAN_APPLICATION_LABEL)), "User Folder:");
  EXPECT_FALSE(IsWindowEnabled(Item(P, IDC_SCAN_NAME)));
  EXPECT_TRUE(IsWindowEnabled(Item(P, IDC_SCAN_BROWSE)));

  StepTo(2);
  EXPECT_EQ(Text(Item(P, IDC_SCAN_APPLICATION)), folder) << "e-mail always uses the user folder";
  for (int id : {IDC_SCAN_NAME, IDC_SCAN_APPLICATION, IDC_SCAN_BROWSE}) {
    EXPECT_FALSE(IsWindowEnabled(Item(P, id))) << id;
  }
  for (int id : {IDC_SCAN_FILE_TYPE, IDC_SCAN_CLEAR}) EXPECT_TRUE(IsWindowEnabled(Item(P, id))) << id;

  // A folder of entry 1 that does not exist yet is made when the entry is saved.
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process number keeps test programs running at the same time from sharing the folder.
  std::string made = std::string(temp) + "k940-scan-folder-" + std::to_string(GetCurrentProcessId());
  // A folder left by an earlier run would let the check below pass without the page making one.
  RemoveDirectoryA(made.c_str());
  StepTo(1);
  Type(P, IDC_SCAN_APPLICATION, made.c_str());
  Leave();
  EXPECT_TRUE(PathIsDirectoryA(made.c_str()));
  EXPECT_EQ(Records()[1].application, made);
  RemoveDirectoryA(made.c_str());
}

TEST_F(PagesTest, UnchangedLeaveSendsNothingAndALongNameIsRefused) {
  ASSERT_TRUE(utility::TheServices().CreateDefaultScanTo());
  // Clears whatever creating the default entries may have logged, so that the count below covers
  // the page alone.
  device_.ClearLog();
  const int P = CSettingsDlg::kScan;
  Show(P);
  Leave();
  // Sub-command 0 counts writes of every sub-command.
  EXPECT_EQ(Writes(0), 0) << "neither the settings nor the menu";
  EXPECT_EQ(Records().size(), 2u);

  Show(P);
  StepTo(3);
  // Thirteen characters, one more than the limit of 12.
  Type(P, IDC_SCAN_NAME, "ThirteenChars");
  // The step is refused: the number field goes back to 3, and neither the typed name nor the
  // registry changes.
  StepTo(4);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Please enter no more than 12 characters.");
  EXPECT_EQ(Text(Item(P, IDC_SCAN_ENTRY)), "3") << "the shown entry stays";
  EXPECT_EQ(Text(Item(P, IDC_SCAN_NAME)), "ThirteenChars") << "with its edits";
  EXPECT_EQ(Records().count(3), 0u);
}

TEST_F(PagesTest, FailedSaveOnAStepKeepsTheEntryAndAsksOnce) {
  const int P = CSettingsDlg::kScan;
  Show(P);
  StepTo(3);
  Type(P, IDC_SCAN_NAME, "Paint");
  // The list's key goes away under the page: its records cannot be written.
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName()).c_str());
  // Putting the 3 back changes the number field once more; that change must not start another
  // save, which would show a second box.
  StepTo(4);
  ASSERT_EQ(g_boxes.size(), 1u) << "one box, no save loop";
  EXPECT_EQ(g_boxes[0], "Error saving Scan To entry!");
  EXPECT_EQ(Text(Item(P, IDC_SCAN_ENTRY)), "3");
  EXPECT_EQ(Text(Item(P, IDC_SCAN_NAME)), "Paint");
}

TEST_F(PagesTest, BrowseChoosesAProgramAndACancelledFolderChangesNothing) {
  const int P = CSettingsDlg::kScan;
  Show(P);
  StepTo(3);
  Type(P, IDC_SCAN_NAME, "Notes");
  char program[MAX_PATH];
  // The test program itself serves as the choice, since it is a file sure to exist.
  GetModuleFileNameA(nullptr, program, sizeof program);
  {
    wkit::Driver chooser([&] { wkit::CloseFileDialog(GetCurrentProcessId(), program, Patient(10000)); });
    Click(P, IDC_SCAN_BROWSE);
  }
  EXPECT_STRCASEEQ(Text(Item(P, IDC_SCAN_APPLICATION)).c_str(), program);

  // Entry 1 holds a folder, so Browse opens the folder browser here and not the file dialog.
  StepTo(1);
  std::string before = Text(Item(P, IDC_SCAN_APPLICATION));
  {
    // The folder browser: any dialog of ours owned by the settings dialog; cancelled.
    wkit::Driver browser([&] {
      DWORD start = GetTickCount();
      // The unsigned difference stays right even if the tick count wraps around to 0.
      while (GetTickCount() - start < Patient(10000)) {
        HWND box = nullptr;
        // Passing the last window found continues the search after it, so each pass goes through
        // the top-level dialogs; "#32770" is the window class of standard dialogs.
        while ((box = FindWindowExA(nullptr, box, "#32770", nullptr))) {
          DWORD pid = 0;
          GetWindowThreadProcessId(box, &pid);
          // The settings dialog has the same class and process, so it is ruled out by its handle;
          // otherwise it could be the one cancelled.
          if (pid == GetCurrentProcessId() && box != dialog_.m_hWnd && IsWindowVisible(box) &&
              GetWindow(box, GW_OWNER)) {
            // Posted, not sent, so the driver does not wait for the browser to close.
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            return;
          }
        }
        Sleep(50);
      }
    });
    // Returns only once the browser has closed, which is why the driver is set up first.
    Click(P, IDC_SCAN_BROWSE);
  }
  EXPECT_EQ(Text(Item(P, IDC_SCAN_APPLICATION)), before);
}

}  // namespace
