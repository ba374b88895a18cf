// Curve files and knot edits without a window: the written bytes, refused
// files leaving the curves as they were, a file that cannot be written,
// and insertion limits.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "scanner/dialogs/curve_file.h"
#include "scanner/dialogs/enhancement.h"
#include "scanner/dialogs/levels_page.h"

namespace {

// Channels run from knot (0, 0) to knot (255, 255). The zero initialisation supplies the first
// knot and clears the unused slots, which the whole-struct memcmp checks below depend on.
CurveKnots Identity() {
  CurveKnots k = {};
  for (int c = 0; c < 4; ++c) {
    k.count[c] = 2;
    k.x[c][1] = 255;
    k.y[c][1] = 255;
  }
  return k;
}

// Spells each value as a 16-bit big-endian word, so 255 becomes 00 FF. Bytes are pushed one at a
// time because most words hold a zero byte, which would end a C string.
std::string Words(std::initializer_list<int> words) {
  std::string s;
  for (int w : words) {
    s.push_back(static_cast<char>(w >> 8));
    s.push_back(static_cast<char>(w & 0xFF));
  }
  return s;
}

TEST(CurveFile, CountsTwoThreeTwoTwoMakeFiftyEightBytesAndReadBack) {
  CurveKnots k = Identity();
  k.count[1] = 3;
  k.x[1][1] = 100, k.y[1][1] = 140;
  k.x[1][2] = 255, k.y[1][2] = 250;
  const std::string bytes = Curve_FileBytes(k);
  // After the two header words each curve is its point count, then its points with the output
  // before the input: the knot at input 100 and output 140 is written 140, 100. The words number 2
  // + 5 + 7 + 5 + 5 for the header and four channels, plus 5 for the closing identity curve: 29
  // words, 58 bytes.
  const std::string want = Words({1, 5, 2, 0, 0, 255, 255, 3, 0, 0, 140, 100, 250, 255, 2, 0, 0, 255, 255,
                                  2, 0, 0, 255, 255, 2, 0, 0, 255, 255});
  EXPECT_EQ(bytes.size(), 58u);
  EXPECT_EQ(bytes, want);

  CurveKnots read = {};
  ASSERT_TRUE(Curve_ParseBytes(bytes, &read));  // the fifth curve is not read
  EXPECT_EQ(memcmp(&read, &k, sizeof k), 0);
}

TEST(CurveFile, UnsoundFilesAreRefusedAndLeaveTheCurves) {
  std::string points31 = Words({1, 5, 31});
  // Inputs rise 0, 8, ... 240, so the point count is the only thing wrong with this file.
  for (int i = 0; i < 31; ++i) points31 += Words({i, i * 8});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"31 points", points31},
      {"one point", Words({1, 1, 1, 0, 0})},
      {"inputs not increasing", Words({1, 1, 3, 0, 0, 50, 100, 60, 100})},
      {"inputs going back", Words({1, 1, 3, 0, 0, 50, 100, 60, 90})},
      {"shorter than it says", Words({1, 2, 2, 0, 0, 255, 255, 2, 0, 0})},
      {"no count", Words({1})},
      {"empty", ""},
  };
  // The file that is shorter than it says holds a whole first curve. A parser that stored curves
  // as it went would overwrite the 77 with 255 before failing, and the memcmp would show it.
  for (const auto& c : cases) {
    CurveKnots k = Identity();
    k.x[0][1] = 77;  // marks the curves as they were
    const CurveKnots before = k;
    EXPECT_FALSE(Curve_ParseBytes(c.bytes, &k)) << c.what;
    EXPECT_EQ(memcmp(&k, &before, sizeof k), 0) << c.what;
  }
  // A file of one curve: the other channels hold no knots.
  CurveKnots k = Identity();
  ASSERT_TRUE(Curve_ParseBytes(Words({1, 1, 2, 10, 0, 240, 255}), &k));
  EXPECT_EQ(k.count[0], 2);
  EXPECT_EQ(k.y[0][0], 10);
  EXPECT_EQ(k.count[1] + k.count[2] + k.count[3], 0);
}

TEST(CurveFile, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string missing = std::string(folder) + "no-such-folder-k940\\curves.crv";
  EXPECT_FALSE(Curve_WriteFile(missing.c_str(), Identity()));
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  CurveKnots k = Identity();
  EXPECT_FALSE(Curve_ReadFile(missing.c_str(), &k));
}

TEST(CurveKnotEdits, InsertOnlyWithRoomAndAFreeInputBetweenTheNeighbours) {
  CurveKnots k = Identity();
  EXPECT_TRUE(Curve_CanInsertAt(k, 1, 0));
  Curve_InsertKnot(&k, 1, 0);
  ASSERT_EQ(k.count[0], 3);
  // The pointer is at x 300, beyond the area and the neighbour at 255, so the knot stops one input
  // short, at 254. Pixel y grows downwards, so y 0, the top of the area, is output 255.
  Curve_MoveKnot(&k, 1, 0, {300, 0}, {0, 0, 255, 255});  // past the right neighbour
  EXPECT_EQ(k.x[0][1], 254);
  EXPECT_EQ(k.y[0][1], 255);
  // Neighbours one apart: no input lies between them.
  EXPECT_FALSE(Curve_CanInsertAt(k, 2, 0));
  // The insertion checks for room itself, so a caller that skips Curve_CanInsertAt still leaves
  // the knots unchanged.
  Curve_InsertKnot(&k, 2, 0);
  EXPECT_EQ(k.count[0], 3);
  // 25 knots: no room.
  CurveKnots full = {};
  full.count[0] = 25;
  // Inputs are 0, 10, ... 230, then 255. Free inputs lie between all neighbours, so only the full
  // count can refuse the insertion.
  for (int i = 0; i < 25; ++i) full.x[0][i] = static_cast<BYTE>(i * 10 + (i == 24 ? 15 : 0));
  EXPECT_FALSE(Curve_CanInsertAt(full, 5, 0));
  Curve_InsertKnot(&full, 5, 0);
  EXPECT_EQ(full.count[0], 25);
  Curve_DeleteKnot(&full, 5, 0);
  EXPECT_EQ(full.count[0], 24);
  // Deleting knot 5, at input 50, moves the later knots down one place, so 60 takes its slot.
  EXPECT_EQ(full.x[0][5], 60);
}

TEST(LevelArithmetic, MidtoneAndGamma) {
  EXPECT_EQ(Tone_GammaToMidtone(1.0f, 0, 255), 128);
  // The cast truncates, so a gamma from 1.00 up to just below 1.01 passes.
  EXPECT_EQ(static_cast<int>(Tone_MidtoneToGamma(128, 0, 255) * 100), 100);
  EXPECT_EQ(Tone_MidtoneToGamma(0, 0, 255), 10.0f);   // onto the shadow
  EXPECT_EQ(Tone_MidtoneToGamma(255, 0, 255), 0.1f);  // kept within 0.1..10
  // Shadow and highlight coincide, leaving no range to place the midtone in; the result is the
  // upper gamma limit.
  EXPECT_EQ(Tone_MidtoneToGamma(5, 5, 5), 10.0f);
}

TEST(ThumbnailFit, FramesWithoutWidthOrHeightLeaveTheBoxes) {
  // Frame size, box size, then the expected result. A 400x100 frame keeps the width 64 and gets
  // height 64 * 100 / 400 = 16.
  const struct {
    int fw, fh, w, h;
    bool fitted;
    int wantW, wantH;
    bool heightShrunk;
  } cases[] = {
      {400, 100, 64, 52, true, 64, 16, true},   // wider: height shrinks
      {100, 400, 64, 52, true, 12, 52, false},  // taller: width shrinks (13 down to a multiple of 4)
      {0, 100, 64, 52, false, 64, 52, false},
      {100, 0, 64, 52, false, 64, 52, false},
      {0, 0, 64, 52, false, 64, 52, false},
  };
  for (const auto& c : cases) {
    // Enh_FitSize changes the box through its pointers, so each case works on copies.
    int w = c.w, h = c.h;
    bool shrunk = false;
    EXPECT_EQ(Enh_FitSize(c.fw, c.fh, &w, &h, &shrunk), c.fitted) << c.fw << "x" << c.fh;
    EXPECT_EQ(w, c.wantW) << c.fw << "x" << c.fh;
    EXPECT_EQ(h, c.wantH) << c.fw << "x" << c.fh;
    EXPECT_EQ(shrunk, c.heightShrunk) << c.fw << "x" << c.fh;
  }
}

}  // namespace
