// The user paper file CVCPaper.dat as a user's profile may hold it after
// damage: a seeded run of damaged copies of a file the page itself wrote
// (six slots, four of them used). Each read must keep every record the
// damage left whole and untouched in its own slot, end every name within its
// 32 bytes, and number the used slots as the driver does; writing the list
// and reading it again gives the same slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/devmode_mutation.h"
#include "common/testing/test_files.h"
#include "pages/paper/paper_record.h"

namespace {

constexpr uint32_t kSeed = 0xC07CA9E1;
constexpr size_t kHeaderBytes = 8;

PaperList SoundList() {
  const struct {
    const char* name;
    WORD width, length, margin;
  } used[] = {{"Card", 1016, 1524, 63}, {"Photo 10x15", 1000, 1500, 50}, {"", 0, 0, 0},
              {"Banner strip of thirty-one chars", 2159, 4318, 127}, {"", 0, 0, 0}, {"Label", 600, 300, 64}};
  PaperList papers(6);
  for (size_t i = 0; i < papers.size(); ++i) {
    papers[i].SetDefaults();
    if (!used[i].name[0]) continue;
    CopyPaperName(papers[i].szName, used[i].name);
    std::strncpy(papers[i].customPaper.cpName, used[i].name, sizeof papers[i].customPaper.cpName);
    papers[i].customPaper.cpIndex = static_cast<DWORD>(i + 1);
    papers[i].wWidth = used[i].width;
    papers[i].wLength = used[i].length;
    papers[i].customPaper.cpMarginTop = papers[i].customPaper.cpMarginLeft = used[i].margin;
  }
  return papers;
}

bool SameSlot(const PaperRecord& a, const PaperRecord& b) {
  return std::strcmp(a.szName, b.szName) == 0 && a.wWidth == b.wWidth && a.wLength == b.wLength &&
         std::memcmp(&a.customPaper, &b.customPaper, sizeof a.customPaper) == 0;
}

// Catches: a damaged record that ends the reading and takes the slots after
// it along, a count trusted past the records present, names read without
// their end, a slot that is neither free nor sound, used slots numbered
// differently from the driver, a list that does not survive its own write.
TEST(UserPaperFileMutation, SoundSlotsSurviveAnyDamage) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string stem = std::string(temp) + "k940-paper-mutation-" + std::to_string(GetCurrentProcessId());
  const std::string path = stem + ".dat", again = stem + "-again.dat";
  const PaperList sound = SoundList();
  ASSERT_TRUE(WriteUserPaperFile(path, sound));
  const std::string soundText = ReadText(path);
  const MutationBytes soundBytes(soundText.begin(), soundText.end());
  ASSERT_EQ(kHeaderBytes + sound.size() * kUserPaperRecordSize, soundBytes.size());
  MutationRun run(soundBytes, UserPaperFileLayout(sound.size()), kSeed);
  const size_t count = MutationCaseCount(3000, 60);
  for (size_t index : run.Indexes(count)) {
    const MutationCase c = run.Case(index);
    const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
    PaperList papers(2);
    ReadUserPaperFile(path, papers);
    if (c.bytes.size() < kHeaderBytes) {
      ASSERT_TRUE(papers.empty()) << where;
      continue;
    }
    ASSERT_LE(papers.size(), (c.bytes.size() - kHeaderBytes) / kUserPaperRecordSize) << where;
    WORD next = kFirstUserPaperCode;
    for (size_t i = 0; i < papers.size(); ++i) {
      const PaperRecord& paper = papers[i];
      ASSERT_LT(strnlen(paper.szName, sizeof paper.szName), sizeof paper.szName) << where;
      ASSERT_EQ(sizeof(CustomPaperBlock), paper.customPaper.cpSize) << where;
      ASSERT_EQ(paper.IsUsedSlot() ? next++ : kFreeSlotPaperCode, paper.wPaperSize) << where << ", slot " << i;
    }
    // Every record the damage left whole and untouched keeps its slot.
    for (size_t i = 0; i < sound.size(); ++i) {
      const size_t at = kHeaderBytes + i * kUserPaperRecordSize;
      if (c.bytes.size() < at + kUserPaperRecordSize ||
          std::memcmp(c.bytes.data() + at, soundBytes.data() + at, kUserPaperRecordSize) != 0)
        continue;
      ASSERT_LT(i, papers.size()) << where << ": slot " << i << " lost";
      ASSERT_TRUE(SameSlot(sound[i], papers[i])) << where << ": slot " << i << " changed";
    }
    if (index % 64) continue;  // a write (which waits for the disk) and a second read now and then
    ASSERT_TRUE(WriteUserPaperFile(again, papers)) << where;
    PaperList back;
    ASSERT_TRUE(ReadUserPaperFile(again, back)) << where;
    ASSERT_EQ(papers.size(), back.size()) << where;
    for (size_t i = 0; i < papers.size(); ++i) ASSERT_TRUE(SameSlot(papers[i], back[i])) << where << ", slot " << i;
  }
  DeleteFileA(path.c_str());
  DeleteFileA(again.c_str());
}

}  // namespace
