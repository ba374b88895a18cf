// Curve files (".CRV") as a damaged disk or another program may leave
// them: a seeded run over a file the Tonal Map page wrote itself (curves of
// 2, 5, 25 and 3 knots and the fifth identity curve). Each damaged file is
// loaded as the page loads it; curves taken are evaluated into tables with
// a page behind them that may not be touched, then edited the way a drag
// does (pick or insert, move, drag out and back in).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/testing/guard_touches.h"
#include "common/testing/mutation.h"
#include "common/testing/mutation_cases.h"
#include "common/testing/test_files.h"
#include "scanner/core/curve.h"
#include "scanner/dialogs/curve_file.h"

namespace {

constexpr uint32_t kSeed = 0xC0C0F11E;
constexpr RECT kArea{10, 10, 139, 139};

std::string TempCurvePath(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + ".crv";
}

CurveKnots SoundKnots() {
  CurveKnots k = {};
  const int counts[4] = {2, 5, 25, 3};
  for (int c = 0; c < 4; ++c) {
    k.count[c] = static_cast<BYTE>(counts[c]);
    for (int i = 0; i < counts[c]; ++i) {
      k.x[c][i] = static_cast<BYTE>(i * 255 / (counts[c] - 1));
      k.y[c][i] = static_cast<BYTE>(255 - (i * 200 / (counts[c] - 1)) - 20 * c);
    }
  }
  return k;
}

// Version, curve count, and each curve's point count and point words: all
// 16-bit big-endian.
MutationLayout CurveLayout(const MutationBytes& file) {
  MutationLayout layout;
  auto word = [&](size_t at) {
    layout.numbers.push_back({at, 2, true});
    layout.boundaries.push_back(at);
  };
  word(0);
  word(2);
  size_t at = 4;
  while (at + 2 <= file.size()) {
    const size_t points = (size_t{file[at]} << 8) | file[at + 1];
    word(at);
    at += 2;
    for (size_t i = 0; i < points && at + 4 <= file.size(); ++i, at += 4) {
      word(at);
      layout.boundaries.push_back(at + 2);
    }
  }
  return layout;
}

void ExpectSoundKnots(const CurveKnots& k, int c) {
  ASSERT_LE(k.count[c], kMaxKnots) << "channel " << c;
  for (int i = 1; i < k.count[c]; ++i) ASSERT_GT(k.x[c][i], k.x[c][i - 1]) << "channel " << c << " knot " << i;
}

// The page's drag over channel c: a press at x picks the knot there or
// inserts one, the knot follows the pointer, leaves the area (removed) and
// comes back (inserted again).
void Drag(CurveKnots* knots, int c, LONG x) {
  bool hit = false;
  int k = Curve_FindKnot(*knots, x, kArea, c, &hit);
  if (!hit) {
    if (!Curve_CanInsertAt(*knots, k, c)) return;
    Curve_InsertKnot(knots, k, c);
  }
  Curve_MoveKnot(knots, k, c, POINT{x, 70}, kArea);
  ExpectSoundKnots(*knots, c);
  Curve_DeleteKnot(knots, k, c);
  k = Curve_FindKnot(*knots, x + 3, kArea, c, &hit);
  if (!hit && Curve_CanInsertAt(*knots, k, c)) Curve_InsertKnot(knots, k, c);
  Curve_MoveKnot(knots, k, c, POINT{x + 3, 20}, kArea);
  ExpectSoundKnots(*knots, c);
}

// Catches: a damaged file whose curves are taken with more knots than a
// channel holds or inputs out of order, an evaluation that writes past its
// 256 entries or gives a level above 255, and an edit of a loaded curve
// (its first knot above input 0, its last below 255, a channel the file
// left empty) that breaks the knots or faults.
TEST(CurveFileMutation, LoadedCurvesStaySoundThroughEvaluationAndEdits) {
  const std::string path = TempCurvePath("k940-curve");
  ASSERT_TRUE(Curve_WriteFile(path.c_str(), SoundKnots()));
  const std::string written = ReadText(path);
  const MutationBytes sound(written.begin(), written.end());
  MutationRun run(sound, CurveLayout(sound), kSeed);
  GuardTouches touches;
  GuardedCopy table;
  const MutationBytes blank(256 * sizeof(WORD), 0xCC);
  size_t taken = 0;
  const size_t count = MutationCaseCount(3000, 100);
  ForEachMutationCase(run, count, [&](const MutationCase& c) {
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size()));
    const CurveKnots before = SoundKnots();
    CurveKnots knots = before;
    if (!Curve_ReadFile(path.c_str(), &knots)) {
      ASSERT_EQ(0, memcmp(&knots, &before, sizeof knots)) << "a refused file changed the curves";
      return;
    }
    ++taken;
    for (int channel = 0; channel < 4; ++channel) {
      ExpectSoundKnots(knots, channel);
      for (BOOL fine : {TRUE, FALSE}) {
        table.Assign(blank.data(), blank.size());
        touches.Reset();
        touches.WatchPageAfter(table.data(), table.size());
        Curve_Evaluate(reinterpret_cast<WORD*>(table.data()), knots, channel, fine);
        touches.Stop();
        ASSERT_EQ(0, touches.Writes());
        const auto* t = reinterpret_cast<const WORD*>(table.data());
        for (int i = 0; i < 256; ++i) ASSERT_LE(t[i], 255) << "entry " << i;
      }
      for (LONG x : {kArea.left, 40L, 77L, 120L, kArea.right - 1}) Drag(&knots, channel, x);
    }
  });
  EXPECT_GT(taken, count / 10) << "the damage leaves too few files whole to say anything";
  DeleteFileA(path.c_str());
}

}  // namespace

namespace {

// Catches: a curve file the user chose to replace lost when the new one
// cannot be written whole (the old writer truncated it, then removed what it
// had written). Here the new file cannot be made at all beside the old one.
TEST(CurveFileMutation, AFailedSaveLeavesTheGoodFile) {
  const std::string path = TempCurvePath("k940-kept");
  ASSERT_TRUE(Curve_WriteFile(path.c_str(), SoundKnots()));
  const std::string before = ReadText(path);
  const std::string blocker = path + ".new";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  CurveKnots other = SoundKnots();
  other.count[2] = 2;
  other.x[2][1] = 255;
  EXPECT_FALSE(Curve_WriteFile(path.c_str(), other));
  RemoveDirectoryA(blocker.c_str());
  EXPECT_EQ(before, ReadText(path));
  DeleteFileA(path.c_str());
}

}  // namespace
