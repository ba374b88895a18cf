// Where images and poster tiles land on a sheet.
#include <gtest/gtest.h>

#include <vector>

#include "layout/page_grid.h"
#include "layout/watermark.h"
#include "layout/test/test_sheet.h"

using layout::CPageGrid;
using layout::CPosterGrid;
using layout_test::PlainLayout;

namespace {

constexpr RECT kSheet{0, 0, 4800, 6600};

tag_DMLayout Arranged(DWORD perSheet, DWORD type = 0, DWORD order = 0) {
  tag_DMLayout l = PlainLayout();
  l.Arrangement.dwPagesPerSheet = perSheet;
  l.Arrangement.dwLayoutType = type;
  l.Arrangement.dwOrderFlags = order;
  return l;
}

TEST(PageGrid, RowsAndColumnsGiveTheMostArea) {
  struct Case {
    DWORD perSheet, type;
    UINT images, rows, columns;
  } const cases[] = {
      {1, 0, 1, 1, 1},
      {2, 0, 2, 1, 2},  // 2 rows score the same: the tie keeps 1 row
      {4, 0, 4, 2, 2},
      {6, 0, 6, 2, 3},  // 3 rows of 2 score the same
      {9, 0, 9, 3, 3},
      {3, 0, 1, 1, 1},  // not a grid size
      {4, 2, 2, 1, 2},  // booklet paper: two whatever pages per sheet says
      {1, 1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    const tag_DMLayout l = Arranged(c.perSheet, c.type);
    std::vector<RECT> pages(9, kSheet);
    CPageGrid grid;
    ASSERT_TRUE(grid.SetUp(kSheet, pages.data(), 9, &l));
    EXPECT_EQ(grid.ImagesPerSheet(), c.images) << c.perSheet << "/" << c.type;
    EXPECT_EQ(grid.Rows(), c.rows) << c.perSheet << "/" << c.type;
    EXPECT_EQ(grid.Columns(), c.columns) << c.perSheet << "/" << c.type;
  }
}

TEST(PageGrid, OrderAndMissingPages) {
  std::vector<RECT> pages(4, kSheet);
  const tag_DMLayout across = Arranged(4, 0, 1), down = Arranged(4, 0, 0);
  CPageGrid a, d;
  ASSERT_TRUE(a.SetUp(kSheet, pages.data(), 4, &across));
  ASSERT_TRUE(d.SetUp(kSheet, pages.data(), 4, &down));
  // Across first: image 1 right of image 0; down first: below it.
  EXPECT_GT(a.GetFittedRect(1).left, a.GetFittedRect(0).right - 1);
  EXPECT_EQ(a.GetFittedRect(1).top, a.GetFittedRect(0).top);
  EXPECT_GT(d.GetFittedRect(1).top, d.GetFittedRect(0).bottom - 1);
  EXPECT_EQ(d.GetFittedRect(1).left, d.GetFittedRect(0).left);
  // Each image is centred in its quarter: 2400 x 3300 exactly.
  const RECT r0 = a.GetFittedRect(0);
  EXPECT_EQ(r0.left, 0);
  EXPECT_EQ(r0.right, 2400);
  EXPECT_EQ(r0.bottom, 3300);

  // 3 pages on a 4-up sheet: still 2 x 2, the fourth cell empty.
  CPageGrid three;
  ASSERT_TRUE(three.SetUp(kSheet, pages.data(), 3, &across));
  EXPECT_EQ(three.Rows(), 2u);
  EXPECT_EQ(three.Columns(), 2u);
  const RECT empty = three.GetFittedRect(3);
  EXPECT_TRUE(empty.left == 0 && empty.top == 0 && empty.right == 0 && empty.bottom == 0);

  CPageGrid none;
  EXPECT_FALSE(none.SetUp(kSheet, pages.data(), 0, &across));
}

TEST(PosterGrid, TilesPercentAndOverlap) {
  struct Case {
    DWORD mode, percent;
    UINT tiles, expectedPercent;
  } const cases[] = {
      {2, 0, 2, 200}, {3, 0, 3, 300}, {4, 0, 4, 400},
      {5, 150, 2, 150}, {5, 201, 3, 201}, {5, 100, 1, 100},
      {0, 0, 1, 0},
      {5, 0, 1, 0},  // below one tile a side: one empty tile, never a tile count of 0
      {7, 300, 1, 0},
  };
  for (const Case& c : cases) {
    tag_DMLayout l = Arranged(1, 3);
    l.Arrangement.dwPosterMode = c.mode;
    l.Arrangement.dwPosterPercent = c.percent;
    CPosterGrid poster;
    poster.SetUp(kSheet, 600, 600, l);
    EXPECT_EQ(poster.TilesPerSide(), c.tiles) << c.mode << "/" << c.percent;
    EXPECT_EQ(poster.TileCount(), ULONGLONG(c.tiles) * c.tiles) << c.mode << "/" << c.percent;
    EXPECT_EQ(poster.Percent(), c.expectedPercent) << c.mode << "/" << c.percent;
  }
}

TEST(PosterGrid, TileRectangles) {
  tag_DMLayout l = Arranged(1, 3);
  l.Arrangement.dwPosterMode = 2;
  l.Arrangement.dwPosterOverlap = 100;  // 10 mm
  CPosterGrid poster;
  poster.SetUp(kSheet, 600, 300, l);
  EXPECT_EQ(poster.Overlap().cx, 236);
  EXPECT_EQ(poster.Overlap().cy, 118);

  // The enlarged page spans 2 x 4800 - 236 across, centred on two sheets
  // that overlap by 236: tile 1 (top right) starts one sheet less overlap
  // further left.
  const RECT t0 = poster.GetTileRect(0), t1 = poster.GetTileRect(1), t2 = poster.GetTileRect(2);
  EXPECT_EQ(t0.right - t0.left, 9600 - 236);
  EXPECT_EQ(t0.bottom - t0.top, 13200 - 118);
  EXPECT_EQ(t0.left, (9600 - (9600 - 236)) / 2);
  EXPECT_EQ(t1.left, t0.left - (4800 - 236));
  EXPECT_EQ(t1.top, t0.top);
  EXPECT_EQ(t2.top, t0.top - (6600 - 118));

  l.Arrangement.dwPosterMode = 0;
  poster.SetUp(kSheet, 600, 600, l);
  const RECT none = poster.GetTileRect(0);
  EXPECT_EQ(none.right - none.left, 0);
  EXPECT_EQ(none.bottom - none.top, 0);
}

TEST(RotateVector, TurnsCounterClockwiseOnThePage) {
  struct Case {
    POINT in;
    short angle;
    POINT out;
  } const cases[] = {
      {{0, 0}, 45, {0, 0}},
      {{100, 0}, 0, {100, 0}},
      {{100, 0}, 90, {0, -99}},  // up the page (pi is taken as 3.14159)
      {{0, 50}, 90, {49, 0}},
      {{100, 0}, 180, {-99, 0}},
  };
  for (const Case& c : cases) {
    POINT p = c.in;
    layout::RotateVector(p, c.angle);
    EXPECT_NEAR(p.x, c.out.x, 1) << c.in.x << "," << c.in.y << " by " << c.angle;
    EXPECT_NEAR(p.y, c.out.y, 1) << c.in.x << "," << c.in.y << " by " << c.angle;
  }
}

}  // namespace
