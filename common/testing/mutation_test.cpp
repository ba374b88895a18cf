// The mutation helper: cases replay from (seed, index), the systematic ones
// cut at every boundary and set every number, and a guarded copy faults at
// the first byte past its end.
#include "common/testing/mutation.h"

#include <gtest/gtest.h>

#include "common/seh_guard.h"
#include "common/testing/patience.h"

namespace {

// A second run with the same seed must repeat every case, while one with another seed must give
// different random cases.
TEST(Mutation, CasesReplayFromSeedAndIndexAndDifferBetweenSeeds) {
  MutationBytes sound(64);
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = BYTE(i);
  // Boundaries at 0, 4, 8 and 40, a little-endian number in bytes 4 to 7, a big-endian one in
  // bytes 8 and 9, and a text field in bytes 12 to 19.
  MutationLayout layout{{0, 4, 8, 40}, {{4, 4}, {8, 2, true}}, {{12, 8}}};
  MutationRun a(sound, layout, 7), again(sound, layout, 7), other(sound, layout, 8);
  int differ = 0, damaged = 0;
  for (size_t i = 0; i < 500; ++i) {
    MutationCase c = a.Case(i);
    EXPECT_EQ(c.bytes, again.Case(i).bytes) << i;
    EXPECT_EQ(c.what, again.Case(i).what) << i;
    EXPECT_FALSE(c.what.empty());
    // Only indexes past the systematic cases count towards the difference between seeds.
    differ += i >= a.SystematicCount() && c.bytes != other.Case(i).bytes;
    damaged += c.bytes != sound;
  }
  // At most 500 - SystematicCount() cases can differ, so this lets up to 99 random ones coincide.
  // The cast keeps the subtraction signed.
  EXPECT_GT(differ, 400 - int(a.SystematicCount()));
  // A damage may leave the bytes as they were, for instance by setting a byte to the value it
  // already has, so up to 49 of the 500 may equal the sound input.
  EXPECT_GT(damaged, 450);
}

TEST(Mutation, SystematicCasesCutAtBoundariesAndSetNumbers) {
  MutationBytes sound(16, 0x11);
  MutationLayout layout{{4, 8}, {{4, 2}, {8, 4, true}}, {{12, 4}}};
  MutationRun run(sound, layout, 1);
  std::vector<size_t> sizes;
  bool minusOneBig = false, unterminated = false, grown = false;
  for (size_t i = 0; i < run.SystematicCount(); ++i) {
    MutationBytes b = run.Case(i).bytes;
    if (b.size() < sound.size()) sizes.push_back(b.size());
    // -1 in the big-endian field fills bytes 8 to 11 with 0xFF, and byte 4 still at 0x11 shows
    // that the other number was left alone. The size is tested first so that a cut copy is not
    // indexed here.
    minusOneBig |= b.size() == 16 && b[8] == 0xFF && b[11] == 0xFF && b[4] == 0x11;
    unterminated |= b[12] == 'A' && b[15] == 'D';
    grown |= b.size() > 60000;
  }
  // 3, 4, 5 and 7, 8, 9 are the boundaries 4 and 8 with a byte either side; 6 and 12 are where the
  // number fields end (4 + 2 and 8 + 4), and 0 is the empty input.
  for (size_t want : {0u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u}) {
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), want), sizes.end()) << want;
  }
  EXPECT_TRUE(minusOneBig);
  EXPECT_TRUE(unterminated);
  EXPECT_TRUE(grown);
}

TEST(Mutation, TextLinesLoseTheirSeparatorTerminatorOrGetLongValues) {
  MutationRun run(std::string("[Scan]\r\nMode=2\r\nTitle  Scanner\r\n"), 3);
  std::vector<std::string> texts;
  for (size_t i = 0; i < run.SystematicCount(); ++i) {
    MutationBytes b = run.Case(i).bytes;
    texts.emplace_back(b.begin(), b.end());
  }
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("[Scan]\r\nMode2\r\nTitle  Scanner\r\n"));
  // Both blanks after the key have to go, not just the first.
  EXPECT_TRUE(has("[Scan]\r\nMode=2\r\nTitleScanner\r\n"));
  EXPECT_TRUE(has("[Scan]\r\nMode=2\r\nTitle  Scanner"));
  EXPECT_TRUE(has("[Scan]\r\nMode=2Title  Scanner\r\n"));
  // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold.
  EXPECT_TRUE(has("[Scan]\r\nMode=4294967296\r\nTitle  Scanner\r\n"));
  // The sound text is only 32 bytes long, so a text over 4096 can only come from a damage that
  // lengthens it.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.size() > 4096; }));
}

TEST(Mutation, GuardedCopyFaultsAtTheFirstBytePastItsEnd) {
  GuardedCopy copy(MutationBytes{1, 2, 3});
  ASSERT_NE(copy.data(), nullptr);
  // Volatile keeps the compiler from dropping the reads, which are what has to fault.
  volatile BYTE sum = 0;
  EXPECT_TRUE(SehGuard([&] { sum = sum + copy.data()[2]; }));
  DWORD code = 0;
  EXPECT_FALSE(SehGuard([&] { sum = sum + copy.data()[3]; }, &code));
  EXPECT_EQ(code, DWORD(EXCEPTION_ACCESS_VIOLATION));
  // With no bytes to hold, data() itself points at the guarded page, so even index 0 must fault.
  copy.Assign("abcd", 0);
  EXPECT_FALSE(SehGuard([&] { sum = sum + copy.data()[0]; }));
}

TEST(Mutation, AShortRunSpreadsOverTheSystematicCasesAndAddsRandomOnes) {
  MutationLayout layout;
  for (size_t at = 0; at < 400; at += 2) layout.boundaries.push_back(at);
  MutationRun run(MutationBytes(400, 1), layout, 5);
  ASSERT_GT(run.SystematicCount(), 300u);
  std::vector<size_t> indexes = run.Indexes(10);
  ASSERT_EQ(indexes.size(), 10u);
  EXPECT_EQ(indexes[0], 0u);
  // Half of the 10 cases, indexes 0 to 4, are spread over the systematic ones. The fifth must
  // therefore lie in their second half, which taking just the first five would not give.
  EXPECT_GT(indexes[4], run.SystematicCount() / 2);
  EXPECT_LT(indexes[4], run.SystematicCount());
  for (size_t i = 5; i < 10; ++i) EXPECT_GE(indexes[i], run.SystematicCount());
  // Four bytes without a layout are expected to give few enough systematic cases to fit in half of
  // 100, so the run takes indexes 0 to 99 without gaps.
  EXPECT_EQ(MutationRun(MutationBytes(4, 1), MutationLayout{}, 5).Indexes(100).back(), 99u);
}

TEST(Mutation, CaseCountShrinksWithPatienceButKeepsItsFloor) {
  EXPECT_GE(MutationCaseCount(3000), 3000 / TestPatience());
  // 10 divided by a factor of at least 1 stays below 40, so the floor decides on any machine.
  EXPECT_EQ(MutationCaseCount(10, 40), 40u);
}

}  // namespace
