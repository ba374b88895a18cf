// Settings files: round trips of jobs and session values, appending, the
// out-of-date question, files of another product, curve checks, slots, the
// stored original against the device, and the load and save dialogs.
#include "scanner/core/settings_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "scanner/core/message_box.h"
#include "scanner/core/test/store_test_support.h"

namespace {

// Writes settings files into a private folder, damages or edits them with the Windows profile
// functions, reads them back and looks at the job list and session values that result. The fixture
// sends message boxes to a handler that counts them and replies with answer_, so a test chooses
// the reply before it reads. Most state lives in the process-wide store, so tests change the
// values in memory between writing and reading to prove that the file supplied them. The last test
// runs the real load and save dialogs, with a helper thread pressing their buttons.
class SettingsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetWindowsDirectoryOverride(folder_.path());
    answers_ = 0;
    // The handler captures this fixture, so TearDown has to remove it before the fixture goes
    // away.
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
      ++answers_;
      lastBox_ = text;
      return answer_;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    SetOriginalReadyChecks(nullptr, nullptr);
    SetWindowsDirectoryOverride("");
    SetCurrentSettingsFile("");
    StoreTest::TearDown();
  }
  // Counts by walking the list, which lets tests compare the result with the separately kept
  // ATTR_JOB_COUNT.
  int JobCount() {
    int n = 0;
    for (ScanJob* j = JobListHead(); j; j = j->next) ++n;
    return n;
  }
  // Reads the key through Windows and not through the code under test. A missing key gives an
  // empty string, which tests use to show that a key was not written.
  std::string Ini(const char* section, const char* key, const std::string& file) {
    char text[128] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
    return text;
  }

  int answers_ = 0;
  int answer_ = IDYES;
  std::string lastBox_;
};

TEST_F(SettingsTest, TwoJobsRoundTrip) {
  ScanJob* first = Job();
  first->frame = RECT{600, 600, 2400, 3000};
  first->settings.UCnt = 140;
  first->settings.UXScale = 150.5f;
  first->settings.curves.count[1] = 3;
  first->settings.curves.x[1][1] = 100;
  first->settings.curves.y[1][1] = 50;
  first->settings.curves.x[1][2] = 255;
  first->settings.curves.y[1][2] = 255;
  ScanJob* second = NewJob(FALSE);
  second->frame = RECT{4800, 4800, 6000, 6000};
  second->settings.UScMd = 2083;
  second->fileFormat = 5;
  second->jpegOption = 4;
  g_store.session.IO_Address = 0x278;
  std::string file = folder_.File("two.twn");
  ASSERT_EQ(WriteSettingsFile(file.c_str(), TRUE, &g_store.session), 1);
  EXPECT_EQ(Ini("Fotivo", "TotalJob", file), "2");
  // The scale is stored as text with two decimals, and the 1 at the end of the key is the job's
  // number in the file.
  EXPECT_EQ(Ini("user", "UXScale1", file), "150.50");

  FreeJobs(FALSE);
  // Both values are changed after the write, so the 140 and 0x278 expected below can only come
  // from the file.
  Job()->settings.UCnt = 1;
  g_store.session.IO_Address = 1;
  ASSERT_EQ(ReadSettingsFile(file.c_str(), FALSE, &g_store.session), 1);
  ASSERT_EQ(JobCount(), 2);
  ScanJob* a = JobListHead();
  ScanJob* b = a->next;
  EXPECT_EQ(a->frame.left, 600);
  EXPECT_EQ(a->settings.UCnt, 140);
  EXPECT_FLOAT_EQ(a->settings.UXScale, 150.5f);
  EXPECT_EQ(a->settings.curves.count[1], 3);
  EXPECT_EQ(a->settings.curves.y[1][1], 50);
  EXPECT_EQ(b->frame.right, 6000);
  EXPECT_EQ(b->settings.UScMd, 2083);
  EXPECT_EQ(b->fileFormat, 5);
  EXPECT_EQ(b->jpegOption, 4);
  EXPECT_EQ(g_store.session.IO_Address, 0x278);
  EXPECT_EQ(GetAttrInt(ATTR_JOB_COUNT), 2);
}

// The flag of WriteSettingsFile chooses between all jobs (TRUE) and the current one (FALSE), and
// the flag of ReadSettingsFile between appending (TRUE) and replacing (FALSE).
TEST_F(SettingsTest, CurrentJobSaveAndAppend) {
  NewJob(FALSE);
  NewJob(FALSE);
  std::string three = folder_.File("three.twn");
  WriteSettingsFile(three.c_str(), TRUE, &g_store.session);
  std::string one = folder_.File("one.twn");
  WriteSettingsFile(one.c_str(), FALSE, &g_store.session);
  EXPECT_EQ(Ini("Fotivo", "TotalJob", one), "1");
  EXPECT_EQ(Ini("job", "JFrmL2", one), "");

  FreeJobs(FALSE);
  // FreeJobs(FALSE) leaves one job in the list, so this makes two, and appending the three from
  // the file gives five.
  NewJob(FALSE);
  ASSERT_EQ(JobCount(), 2);
  ASSERT_EQ(ReadSettingsFile(three.c_str(), TRUE, &g_store.session), 1);
  EXPECT_EQ(JobCount(), 5);
  EXPECT_EQ(GetAttrInt(ATTR_JOB_COUNT), 5);

  FreeJobs(FALSE);
  ASSERT_EQ(ReadSettingsFile(one.c_str(), FALSE, &g_store.session), 1);
  EXPECT_EQ(JobCount(), 1);
}

TEST_F(SettingsTest, OutOfDateFileAsksFirst) {
  std::string file = folder_.File("old.twn");
  WriteSettingsFile(file.c_str(), FALSE, &g_store.session);
  // Version 200 is older than the 300 that the writer stores, and the contrast of 99 shows whether
  // the values were taken.
  WritePrivateProfileStringA("Fotivo", "SettingVer", "200", file.c_str());
  WritePrivateProfileStringA("user", "UCnt1", "99", file.c_str());
  // Declining returns 0 and leaves both the job and the file's version as they were. Accepting
  // takes the 99 and also stores version 300 in the file.
  answer_ = IDNO;
  EXPECT_EQ(ReadSettingsFile(file.c_str(), FALSE, &g_store.session), 0);
  EXPECT_EQ(answers_, 1);
  EXPECT_EQ(lastBox_.rfind("The settings file is out of date.", 0), 0u);
  EXPECT_EQ(Job()->settings.UCnt, 128);
  EXPECT_EQ(Ini("Fotivo", "SettingVer", file), "200");
  answer_ = IDYES;
  EXPECT_EQ(ReadSettingsFile(file.c_str(), FALSE, &g_store.session), 1);
  EXPECT_EQ(Job()->settings.UCnt, 99);
  EXPECT_EQ(Ini("Fotivo", "SettingVer", file), "300");

  // A missing file reads as defaults, without the question.
  answers_ = 0;
  EXPECT_EQ(ReadSettingsFile(folder_.File("absent.twn").c_str(), FALSE, &g_store.session), 1);
  EXPECT_EQ(answers_, 0);
  EXPECT_EQ(Job()->settings.UCnt, 128);
}

TEST_F(SettingsTest, ForeignProductResetsOnlyTheUserPart) {
  std::string file = folder_.File("foreign.twn");
  WriteSettingsFile(file.c_str(), FALSE, &g_store.session);
  WritePrivateProfileStringA("Fotivo", "Version", "Other Scanner", file.c_str());
  // These values differ from the file's. The contrast goes back to its default of 128, not to 10,
  // while the frame and the address keep what memory held.
  Job()->settings.UCnt = 10;
  Job()->frame = RECT{100, 100, 200, 200};
  g_store.session.IO_Address = 0x3BC;
  ASSERT_EQ(ReadSettingsFile(file.c_str(), FALSE, &g_store.session), 1);
  EXPECT_EQ(Job()->settings.UCnt, 128);
  EXPECT_EQ(Job()->frame.left, 100);
  EXPECT_EQ(g_store.session.IO_Address, 0x3BC);
}

TEST_F(SettingsTest, InvalidCurvesAreRefused) {
  std::string file = folder_.File("curves.twn");
  WriteSettingsFile(file.c_str(), FALSE, &g_store.session);
  WritePrivateProfileStringA("user", "UGreenCurveKnotNumber1", "3", file.c_str());
  WritePrivateProfileStringA("user", "UGreenCurveKnot0X1", "0", file.c_str());
  WritePrivateProfileStringA("user", "UGreenCurveKnot1X1", "128", file.c_str());
  // Knot positions have to rise strictly, so 128 followed by 128 makes the curve invalid.
  WritePrivateProfileStringA("user", "UGreenCurveKnot2X1", "128", file.c_str());
  Job()->settings.curves.count[0] = 3;
  Job()->settings.curves.x[0][1] = 64;
  Job()->settings.curves.x[0][2] = 255;
  CurveKnots before = Job()->settings.curves;
  EXPECT_FALSE(ReadCurveKnots(file.c_str(), 1, Job()));
  // The curves of all channels are compared, not just the green one, since a refused read must not
  // leave some channels replaced.
  EXPECT_EQ(memcmp(&before, &Job()->settings.curves, sizeof before), 0);
}

// Values outside what the data source can use read as their defaults.
TEST_F(SettingsTest, OutOfRangeValues) {
  std::string file = folder_.File("range.twn");
  WriteSettingsFile(file.c_str(), FALSE, &g_store.session);
  WritePrivateProfileStringA("job", "JFmt1", "9", file.c_str());
  // One scale is too small and the other too large. Both read as the default of 100 and are not
  // moved to the nearest limit.
  WritePrivateProfileStringA("user", "UXScale1", "0.5", file.c_str());
  WritePrivateProfileStringA("user", "UYScale1", "20000", file.c_str());
  // A total of 0 still has to leave one job, because the checks below use Job().
  WritePrivateProfileStringA("Fotivo", "TotalJob", "0", file.c_str());
  ASSERT_EQ(ReadSettingsFile(file.c_str(), FALSE, &g_store.session), 1);
  EXPECT_EQ(JobCount(), 1);
  EXPECT_EQ(Job()->fileFormat, 1);
  EXPECT_FLOAT_EQ(Job()->settings.UXScale, 100.0f);
  EXPECT_FLOAT_EQ(Job()->settings.UYScale, 100.0f);
  EXPECT_STREQ(Job()->fileName + strlen(Job()->fileName) - 4, ".TIF");
}

int NotReady() { return 0; }
int Ready() { return 1; }

// Original 2104 is kept only when the feeder is ready and 2103 only when the adapter is; otherwise
// 2101 is used. 2108 and 3000 become 2101 even with both ready.
TEST_F(SettingsTest, StoredOriginalAgainstTheDevice) {
  std::string file = folder_.File("original.twn");
  WriteSettingsFile(file.c_str(), FALSE, &g_store.session);
  struct Case {
    const char* stored;
    int (*feeder)();
    int (*adapter)();
    LONG read;
  } cases[] = {
      {"2104", NotReady, Ready, 2101}, {"2104", Ready, Ready, 2104},    {"2103", Ready, NotReady, 2101},
      {"2103", Ready, Ready, 2103},    {"2108", Ready, Ready, 2101},    {"3000", Ready, Ready, 2101},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringA("user", "UOrg1", c.stored, file.c_str());
    SetOriginalReadyChecks(c.feeder, c.adapter);
    // Each round starts from 2101, so a 2103 or 2104 left by the round before cannot pass for a
    // value read from the file.
    Job()->settings.UOrg = 2101;
    ASSERT_EQ(ReadSettingsFile(file.c_str(), FALSE, &g_store.session), 1);
    EXPECT_EQ(Job()->settings.UOrg, c.read) << c.stored;
  }
}

TEST_F(SettingsTest, SlotsAndPreferences) {
  Job()->settings.UCnt = 5;
  ASSERT_EQ(ReadSettingSlot(&g_store.session, 3), 1);  // never written: defaults
  EXPECT_EQ(Job()->settings.UCnt, 128);
  Job()->settings.UCnt = 77;
  WriteSettingSlot(&g_store.session, 3);
  EXPECT_EQ(Ini("Fotivo", "SettingVer", folder_.File("bvnew03.ini")), "300");
  Job()->settings.UCnt = 5;
  ReadSettingSlot(&g_store.session, 3);
  EXPECT_EQ(Job()->settings.UCnt, 77);
  // Slot 9 is written to bvdef32.ini, whereas slot 3 has its number in the name, bvnew03.ini.
  WriteSettingSlot(&g_store.session, 9);
  EXPECT_EQ(Ini("Fotivo", "SettingVer", folder_.File("bvdef32.ini")), "300");

  g_store.preferences.AutoMode = 22133;
  WritePreferences();
  EXPECT_EQ(Ini("preference", "AutoMode", folder_.File("bvds32.ini")), "22133");
  g_store.preferences.AutoMode = 0;
  ReadPreferences();
  EXPECT_EQ(g_store.preferences.AutoMode, 22133);
  EXPECT_EQ(g_store.preferences.KeepPreview, 1);
}

TEST(SettingsPaths, PathHead) {
  // The head is the drive with the first folder. A file directly in the root has no such folder,
  // which leaves just the drive and its backslash.
  char head[64];
  UI_PathHead("C:\\Scans\\a\\b.twn", head);
  EXPECT_STREQ(head, "C:\\Scans\\");
  UI_PathHead("C:\\b.twn", head);
  EXPECT_STREQ(head, "C:\\");
  UI_PathHead("", head);
  EXPECT_STREQ(head, "");
}

// Drives the real file dialog from a helper thread: picks the second
// choice, types the file name and presses OK.
struct DialogDriver {
  // The thread that runs the dialog, not the helper's own, because EnumThreadWindows looks for
  // that thread's windows.
  DWORD thread;
  std::string fileName;
  // The control to click, which also identifies the expected dialog: a window without it is passed
  // over.
  int choiceButton;
  std::atomic<bool> done{false};

  static BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    auto* d = reinterpret_cast<DialogDriver*>(param);
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (strcmp(cls, "#32770") == 0 && GetDlgItem(window, d->choiceButton) && IsWindowVisible(window)) {
      // SendMessageA returns after the click has been handled, so the choice and the name are in
      // place before OK. OK is posted, so the helper does not wait while the dialog closes.
      SendMessageA(GetDlgItem(window, d->choiceButton), BM_CLICK, 0, 0);
      SetDlgItemTextA(window, 0x480, d->fileName.c_str());  // the file name field
      PostMessageA(window, WM_COMMAND, IDOK, 0);
      d->done = true;
      return FALSE;
    }
    return TRUE;
  }
  // Cancels every dialog of the thread: a dialog that is not the expected
  // one must not leave the test waiting.
  static BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (strcmp(cls, "#32770") == 0) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  // Looks for the dialog for up to 200 rounds of 50 ms, ten seconds, then cancels dialogs for up
  // to five more. The second loop is skipped once the dialog was answered.
  void Run() {
    for (int i = 0; i < 200 && !done; ++i) {
      Sleep(50);
      EnumThreadWindows(thread, FindDialog, reinterpret_cast<LPARAM>(this));
    }
    for (int i = 0; i < 100 && !done && !finished; ++i) {
      EnumThreadWindows(thread, CancelDialog, 0);
      Sleep(50);
    }
  }
  std::atomic<bool> finished{false};
};

TEST_F(SettingsTest, DialogsAppendAndName) {
  std::string three = folder_.File("three.twn");
  NewJob(FALSE);
  NewJob(FALSE);
  WriteSettingsFile(three.c_str(), TRUE, &g_store.session);
  FreeJobs(FALSE);
  NewJob(FALSE);

  DialogDriver load{GetCurrentThreadId(), three, 552};
  std::thread helper([&] { load.Run(); });
  int result = LoadSettingsDialog();
  // Set before the join so that the helper leaves its cancelling loop.
  load.finished = true;
  helper.join();
  ASSERT_TRUE(load.done);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(JobCount(), 5);
  EXPECT_EQ(lstrcmpiA(CurrentSettingsFile(), three.c_str()), 0);

  // The name is typed without an extension, and the file is expected as plain.twn.
  DialogDriver save{GetCurrentThreadId(), folder_.File("plain"), 555};
  std::thread saver([&] { save.Run(); });
  result = SaveSettingsAs();
  save.finished = true;
  saver.join();
  ASSERT_TRUE(save.done);
  EXPECT_EQ(result, 1);
  std::string written = folder_.File("plain.twn");
  EXPECT_NE(GetFileAttributesA(written.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Ini("Fotivo", "TotalJob", written), "1");  // the current job only
}

}  // namespace
