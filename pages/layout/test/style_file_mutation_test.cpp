// The style file CVLayout.dat as a user's profile may hold it after damage:
// a seeded run of damaged copies of a file the list itself wrote (three
// predefined styles, three of the user's). Each load must end with the
// sound records all in the list, every name and text ended within its 32
// bytes and the predefined count inside the list; saving that list and
// loading it again gives the same styles, and a save never leaves a
// half-written file in place of the good one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/testing/mutation.h"
#include "common/testing/test_files.h"
#include "common/whole_file.h"
#include "pages/layout/layout_style.h"

namespace {

constexpr uint32_t kSeed = 0xC07A1E01;
constexpr size_t kHeaderBytes = 12;

class DuplexPrinter : public LayoutStyleEnvironment {
 public:
  bool PrinterHasDuplex(const std::string&) override { return true; }
  bool LoadText(UINT, std::string*) override { return false; }
};

std::string TempPath(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + ".dat";
}

LayoutStyle Style(const char* name, const char* watermark, DWORD pages, DWORD duplex) {
  LayoutStyle style;
  std::memset(style.szStyleName, 0, sizeof style.szStyleName);
  std::strncpy(style.szStyleName, name, 31);
  std::strncpy(style.Watermark.szText, watermark, 31);
  std::strncpy(style.Footer.szText, "Page <PAGE#> of <#PAGES>", 31);
  style.Arrangement.dwPagesPerSheet = pages;
  style.Arrangement.dwDuplex = duplex;
  return style;
}

// The file the list writes for three predefined and three user styles.
MutationBytes SoundFile(const std::string& path) {
  DuplexPrinter printer;
  LayoutStyleList list(printer);
  list.m_styles.push_back(Style("Draft", "Draft", 1, 1));
  list.m_styles.push_back(Style("Confidential", "Confidential", 1, 1));
  list.m_styles.push_back(Style("Booklet", "Booklet", 2, 2));
  list.m_nPredefined = 3;
  list.m_styles.push_back(Style("Mine", "", 4, 1));
  list.m_styles.push_back(Style("Quarterly report", "Internal", 2, 3));
  list.m_styles.push_back(Style("Two up", "", 2, 1));
  std::vector<BYTE> bytes;
  if (!list.Save(path) || !ReadWholeFile(path, 1 << 20, &bytes)) return {};
  return MutationBytes(bytes.begin(), bytes.end());
}

// The file's header and each record's signature, block lengths, the
// arrangement's numbers, the name and the texts.
MutationLayout StyleFileLayout(size_t records) {
  MutationLayout layout;
  for (size_t at : {0u, 4u, 8u}) {
    layout.numbers.push_back({at, 4, false});
    layout.boundaries.push_back(at);
  }
  for (size_t r = 0; r < records; ++r) {
    const size_t at = kHeaderBytes + r * kStyleRecordBytes;
    layout.boundaries.push_back(at);
    layout.numbers.push_back({at, 4, false});
    for (size_t block : {36u, 132u, 232u, 332u}) {
      layout.numbers.push_back({at + block, 4, false});
      layout.boundaries.push_back(at + block);
      layout.boundaries.push_back(at + block + 4);
    }
    for (size_t field = 340; field < kStyleRecordBytes; field += 4) layout.numbers.push_back({at + field, 4, false});
    for (size_t text : {4u, 44u, 140u, 240u}) layout.strings.push_back({at + text, 32, false});
  }
  return layout;
}

bool Ended(const char* text) { return strnlen(text, 32) < 32; }

std::vector<std::string> Names(const LayoutStyleList& list) {
  std::vector<std::string> names;
  for (const LayoutStyle& style : list.m_styles) names.push_back(style.szStyleName);
  return names;
}

// Catches: a damaged record that takes the styles after it along, counts
// trusted past the records present, texts read without their end, a
// predefined count outside the list, a list that does not survive its own
// save and load.
TEST(StyleFileMutation, SoundStylesSurviveAnyDamage) {
  const std::string path = TempPath("k940-styles-mutated"), saved = TempPath("k940-styles-resaved");
  const MutationBytes sound = SoundFile(path);
  ASSERT_EQ(kHeaderBytes + 6 * kStyleRecordBytes, sound.size());
  const size_t records = 6;
  MutationRun run(sound, StyleFileLayout(records), kSeed);
  DuplexPrinter printer;
  const size_t count = MutationCaseCount(2500, 60);
  for (size_t index : run.Indexes(count)) {
    const MutationCase c = run.Case(index);
    const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
    LayoutStyleList list(printer);
    const BOOL loaded = list.Load(path);
    const bool styleFile = c.bytes.size() >= kHeaderBytes && std::memcmp(c.bytes.data(), sound.data(), 4) == 0;
    if (styleFile) {
      ASSERT_TRUE(loaded) << where;
    }
    ASSERT_GE(list.m_nPredefined, 0) << where;
    ASSERT_LT(static_cast<size_t>(list.m_nPredefined), list.m_styles.size()) << where;
    for (const LayoutStyle& style : list.m_styles) {
      ASSERT_TRUE(Ended(style.szStyleName) && Ended(style.Watermark.szText) && Ended(style.Header.szText) &&
                  Ended(style.Footer.szText))
          << where;
    }
    // Every record the damage left whole and untouched is in the list.
    const std::vector<std::string> names = Names(list);
    for (size_t r = 0; r < records; ++r) {
      const size_t at = kHeaderBytes + r * kStyleRecordBytes;
      if (c.bytes.size() < at + kStyleRecordBytes ||
          std::memcmp(c.bytes.data() + at, sound.data() + at, kStyleRecordBytes) != 0)
        continue;
      const char* name = reinterpret_cast<const char*>(sound.data() + at + 4);
      ASSERT_NE(names.end(), std::find(names.begin(), names.end(), name)) << where << ": lost " << name;
    }
    if (index % 64) continue;  // a save (which waits for the disk) and a second load now and then
    ASSERT_TRUE(list.Save(saved)) << where;
    LayoutStyleList again(printer);
    ASSERT_TRUE(again.Load(saved)) << where;
    ASSERT_EQ(names, Names(again)) << where;
    ASSERT_EQ(list.m_nPredefined, again.m_nPredefined) << where;
  }
  DeleteFileA(path.c_str());
  DeleteFileA(saved.c_str());
}

// Catches: a save that puts a half-written file in place of a good one when
// the new file cannot be put in place (here a folder of that name is in the
// way of the new file), or one that reports success.
TEST(StyleFileMutation, AFailedSaveLeavesTheGoodFile) {
  const std::string path = TempPath("k940-styles-kept");
  const MutationBytes sound = SoundFile(path);
  ASSERT_FALSE(sound.empty());
  DuplexPrinter printer;
  LayoutStyleList list(printer);
  ASSERT_TRUE(list.Load(path));
  list.m_styles.pop_back();
  const std::string blocker = path + ".new";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  EXPECT_FALSE(list.Save(path));
  RemoveDirectoryA(blocker.c_str());
  std::vector<BYTE> now;
  ASSERT_TRUE(ReadWholeFile(path, 1 << 20, &now));
  EXPECT_TRUE(now == std::vector<BYTE>(sound.begin(), sound.end()));
  DeleteFileA(path.c_str());
}

}  // namespace
