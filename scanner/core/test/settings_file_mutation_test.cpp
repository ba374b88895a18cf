// Settings files as a damaged disk or another program may leave them: a
// seeded run over a bvds32.ini that the data source wrote itself (two jobs
// with curves, every system key, the preferences). Each damaged copy is read
// as the main settings file (replacing and appending the jobs), as a
// quick-settings slot and for the preferences; then the jobs are used as a
// scan would use them: resolutions, output sizes and the tone tables.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "common/testing/mutation.h"
#include "common/testing/mutation_cases.h"
#include "common/testing/test_files.h"
#include "scanner/core/message_box.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/test/store_test_support.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"

namespace {

constexpr uint32_t kSeed = 0x5E771C06;

class SettingsFileMutation : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetWindowsDirectoryOverride(folder_.path());
    SetMessageBoxHandler([this](HWND, const std::string&, const std::string&, UINT) { return answer_; });
    SetOriginalReadyChecks([] { return 1; }, [] { return 1; });
    ASSERT_TRUE(UI_AllocToneBuffers());
  }
  void TearDown() override {
    UI_FreeToneBuffers();
    SetMessageBoxHandler(nullptr);
    SetOriginalReadyChecks(nullptr, nullptr);
    SetWindowsDirectoryOverride("");
    StoreTest::TearDown();
  }

  // Two jobs of settings away from every default, one with curves of four
  // knots, written by the data source itself.
  std::string SoundFile() {
    ScanJob* first = Job();
    first->frame = RECT{600, 900, 4200, 5100};
    first->settings.UCnt = 140;
    first->settings.UXScale = 150.5f;
    first->settings.URes[0] = 2146;
    first->settings.UCustomRes[0] = 240;
    for (int c = 0; c < 4; ++c) {
      first->settings.curves.count[c] = 4;
      const BYTE x[4] = {0, 60, 190, 255}, y[4] = {10, 90, 170, 250};
      std::memcpy(first->settings.curves.x[c], x, 4);
      std::memcpy(first->settings.curves.y[c], y, 4);
    }
    ScanJob* second = NewJob(FALSE);
    second->frame = RECT{4800, 4800, 6000, 7000};
    second->settings.UScMd = 2083;
    second->settings.UOrg = 2104;
    second->fileFormat = 5;
    second->jpegOption = 4;
    g_store.preferences.AutoMode = 22135;
    WriteSettingsFile(kMainSettingsFile, TRUE, &g_store.session);
    WritePreferences();
    return ReadText(SettingsFilePath(kMainSettingsFile));
  }

  // What a scan takes from every job: each value sound, whatever the file.
  void UseEveryJob() {
    int jobs = 0;
    for (ScanJob* job = JobListHead(); job; job = job->next) {
      ASSERT_LE(++jobs, 2 + kMaxJobsInFile);
      const JobSettings& s = job->settings;
      ASSERT_LT(strnlen(job->folder, sizeof job->folder), sizeof job->folder);
      ASSERT_GE(job->fileFormat, 0);
      ASSERT_LE(job->fileFormat, 5);
      ASSERT_GE(s.UXScale, 1.0f);
      ASSERT_LE(s.UXScale, 10000.0f);
      ASSERT_GE(s.UOrg, 2101);
      ASSERT_LE(s.UOrg, 2116);
      for (int c = 0; c < 4; ++c) {
        ASSERT_GE(s.curves.count[c], 2) << "channel " << c;
        ASSERT_LE(s.curves.count[c], 25) << "channel " << c;
        for (int i = 1; i < s.curves.count[c]; ++i) ASSERT_GT(s.curves.x[c][i], s.curves.x[c][i - 1]);
      }
      ASSERT_GT(GetJobResolution(job), 0);
      LONG x = 0, y = 0;
      UI_GetOutputSize(job, &x, &y, FALSE);
    }
    BuildOutputRangeTables(256, TRUE);
    BuildToneTables(256, GetToneFlags(TRUE), TRUE);
    ToneTableSet tables{};
    GetAttribute(ATTR_TONE_TABLES, &tables);
    for (HGLOBAL table : tables.table) {
      if (table == nullptr) continue;
      const auto* t = static_cast<const WORD*>(GlobalLock(table));
      ASSERT_NE(nullptr, t);
      for (int i = 0; i < 256; ++i) ASSERT_LE(t[i], 255) << "entry " << i;
      GlobalUnlock(table);
    }
  }

  int answer_ = IDYES;
};

// Catches: a damaged key that leaves a job with a value no scan can take
// (a file format, scale, original or curve outside what the reader admits),
// a job count that grows without bound, a path without its end, a tone
// table entry above 255; and any fault on the way.
TEST_F(SettingsFileMutation, EveryReadLeavesSoundJobs) {
  const std::string sound = SoundFile();
  ASSERT_FALSE(sound.empty());
  const std::string main = SettingsFilePath(kMainSettingsFile);
  const std::string slot = SettingsFilePath("bvnew01.ini");
  MutationRun run(sound, kSeed);
  size_t number = 0;
  // Each profile read opens the file anew: a hundred and twenty cases, read in turn
  // as the main file (replacing the jobs), as a ".twn" file appended, as a
  // quick-settings slot, and as the main file with the out-of-date question
  // declined.
  ForEachMutationCase(run, MutationCaseCount(120, 12), [&](const MutationCase& c) {
    const int step = static_cast<int>(number++ % 4);
    answer_ = step == 3 ? IDNO : IDYES;
    FreeJobs(FALSE);
    const std::string& file = step == 2 ? slot : main;
    ASSERT_TRUE(WriteBytes(file, c.bytes.data(), c.bytes.size()));
    if (step == 1) {
      ReadSettingsFile(main.c_str(), TRUE, &g_store.session);
    } else if (step == 2) {
      ReadSettingSlot(&g_store.session, 1);
    } else {
      ReadSettingsFile(kMainSettingsFile, FALSE, &g_store.session);
      ReadPreferences();
    }
    UseEveryJob();
  });
}

}  // namespace
