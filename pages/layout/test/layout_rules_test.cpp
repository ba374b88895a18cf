// The layout rules and the edit pages' conversions.
#include <gtest/gtest.h>
#include <windows.h>

#include "pages/layout/layout_rules.h"
#include "pages/layout/layout_style.h"

namespace {

struct Arrangement {
  DWORD pages, border, gap, order, type, posterMode, overlap, duplex, bookletPaper, instructions, banner, bundle;
};

DMArrangement Make(const Arrangement& a) {
  DMArrangement r = LayoutStyle().Arrangement;
  r.dwPagesPerSheet = a.pages, r.dwBorderStyle = a.border, r.dwPageGap = a.gap, r.dwOrderFlags = a.order;
  r.dwLayoutType = a.type, r.dwPosterMode = a.posterMode, r.dwPosterOverlap = a.overlap, r.dwDuplex = a.duplex;
  r.dwBookletPaper = a.bookletPaper, r.dwDuplexInstructions = a.instructions, r.dwBannerPaper = a.banner;
  r.dwSheetsPerBundle = a.bundle;
  return r;
}

// Catches: a booklet left without two-sided printing on the short edge, a
// poster printed two-sided, one-sided printing that keeps a booklet, a
// banner that loses its paper.
TEST(LayoutRules, KeepTheArrangementConsistent) {
  struct Case {
    const char* what;
    Arrangement before, after;
  } cases[] = {
      // pages border gap order type mode overlap duplex paper instr banner bundle
      {"4 per sheet chosen on a booklet", {4, 1, 2, 2, 0, 0, 0, 3, 323, 1, 0, 4},
       {4, 1, 2, 2, 0, 0, 0, 3, 0, 1, 0, 8}},
      {"booklet paper 323 chosen", {4, 1, 2, 2, 1, 0, 0, 3, 323, 1, 0, 4}, {1, 0, 1, 2, 1, 0, 0, 3, 323, 1, 0, 4}},
      {"one-sided after a booklet", {1, 0, 1, 2, 1, 0, 0, 1, 323, 1, 0, 4}, {1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 8}},
      {"poster mode chosen", {2, 1, 1, 1, 3, 2, 30, 1, 0, 1, 0, 8}, {1, 0, 1, 0, 3, 2, 30, 1, 0, 0, 0, 8}},
      {"long-edge duplex after a poster", {1, 0, 1, 0, 3, 2, 30, 2, 0, 0, 0, 8}, {1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 8}},
      {"short-edge duplex after a poster", {1, 0, 1, 0, 3, 2, 30, 3, 0, 0, 0, 8}, {1, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 8}},
      {"banner paper chosen", {4, 1, 2, 1, 4, 2, 30, 2, 0, 1, 336, 4}, {1, 0, 1, 0, 4, 0, 0, 1, 0, 0, 336, 8}},
      {"banner's first line", {1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 336, 8}, {1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 8}},
      {"unknown type untouched", {2, 1, 1, 1, 7, 2, 30, 3, 320, 1, 336, 4}, {2, 1, 1, 1, 7, 2, 30, 3, 320, 1, 336, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DMArrangement got = Make(c.before);
    ApplyLayoutRules(got);
    DMArrangement want = Make(c.after);
    EXPECT_EQ(0, memcmp(&want, &got, sizeof got))
        << "pages " << got.dwPagesPerSheet << " border " << got.dwBorderStyle << " gap " << got.dwPageGap
        << " order " << got.dwOrderFlags << " type " << got.dwLayoutType << " mode " << got.dwPosterMode
        << " overlap " << got.dwPosterOverlap << " duplex " << got.dwDuplex << " paper " << got.dwBookletPaper
        << " instructions " << got.dwDuplexInstructions << " banner " << got.dwBannerPaper << " bundle "
        << got.dwSheetsPerBundle;
  }
}

// Catches: an overlap stored in the wrong unit or lost on the way back.
TEST(LayoutRules, OverlapConversions) {
  EXPECT_EQ(250u, OverlapFromDisplay(25.0, true));
  EXPECT_DOUBLE_EQ(25.0, OverlapForDisplay(250, true));
  EXPECT_EQ(63u, OverlapFromDisplay(0.25, false));
  EXPECT_DOUBLE_EQ(0.25, OverlapForDisplay(63, false));
  EXPECT_DOUBLE_EQ(1.0, OverlapForDisplay(OverlapFromDisplay(1.0, false), false));
  EXPECT_EQ(0u, OverlapFromDisplay(0.0, false));
}

// Catches: a font above 1224 points let through, or a smaller one changed.
TEST(LayoutRules, FontSizeIsLimited) {
  struct Case {
    LONG height;
    int resolution;
    LONG expected;
  } cases[] = {
      {-2000 * 96 / 72, 96, -1632},  // 2000 pt at 96 dpi -> 1224 pt
      {-1632, 96, -1632},            // exactly 1224 pt
      {-1633, 96, -1632},            // 1224.75 pt rounds up to 1225
      {2000, 72, -1224},             // a positive height counts by size too
      {-16, 96, -16},
  };
  for (const Case& c : cases) {
    LOGFONTA font = {};
    font.lfHeight = c.height;
    LimitFontSize(font, c.resolution);
    EXPECT_EQ(c.expected, font.lfHeight) << c.height << " at " << c.resolution;
  }
}

}  // namespace
