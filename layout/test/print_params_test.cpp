// Sheet parameters and the size fit every placement rests on.
#include <gtest/gtest.h>

#include <string>

#include "layout/layout_print_params.h"
#include "layout/layout_processor.h"

namespace {

// The tighter of the two sides sets the scale, and the other side is cut to a whole number.
// 850x1100 into 1000x1000 is held by its height: 850 * 1000 / 1100 = 772.7, so 772. 4800x6600 into
// 2400x6600 is held by its width and comes out half as tall.
TEST(FitSize, KeepsAspectWithinTarget) {
  struct Case {
    SIZE source, target, expected;
  } const cases[] = {
      {{850, 1100}, {1000, 1000}, {772, 1000}},
      {{1100, 850}, {1000, 1000}, {1000, 772}},
      {{4800, 6600}, {2400, 6600}, {2400, 3300}},
      {{100, 100}, {300, 200}, {200, 200}},
      {{0, 500}, {100, 100}, {0, 500}},  // no width: unchanged, no division by 0
      {{500, 0}, {100, 100}, {500, 0}},
  };
  for (const Case& c : cases) {
    const SIZE got = CLayoutProcessor::MaximizeSize(c.source, c.target);
    EXPECT_EQ(got.cx, c.expected.cx) << c.source.cx << "x" << c.source.cy;
    EXPECT_EQ(got.cy, c.expected.cy) << c.source.cx << "x" << c.source.cy;
  }
}

// The current page may equal the total but not exceed it. With both counters at -1 they are equal
// too, so that row needs a check of its own beyond the comparison.
TEST(PrintParams, ValidateData) {
  RECT page{0, 0, 10, 10};
  struct Case {
    const char* what;
    bool dc;
    UINT current, total;
    RECT physical;
    UINT rects;
    int expected;
  } const cases[] = {
      {"complete", true, 0, 1, {0, 0, 100, 100}, 1, TRUE},
      {"current equal to total", true, 3, 3, {0, 0, 100, 100}, 1, TRUE},
      {"current above total", true, 4, 3, {0, 0, 100, 100}, 1, FALSE},
      {"no DC", false, 0, 1, {0, 0, 100, 100}, 1, FALSE},
      {"no pages in the job", true, 0, 0, {0, 0, 100, 100}, 1, FALSE},
      {"counters left at -1", true, UINT(-1), UINT(-1), {0, 0, 100, 100}, 1, FALSE},
      {"empty physical rectangle", true, 0, 1, {0, 0, 100, 0}, 1, FALSE},
      {"inverted physical rectangle", true, 0, 1, {100, 0, 0, 100}, 1, FALSE},
      {"no page rectangles", true, 0, 1, {0, 0, 100, 100}, 0, FALSE},
  };
  for (const Case& c : cases) {
    CLayoutPrintParams p;
    // The handle 1 is no real DC. The complete row still expects TRUE, so validation may test the
    // handle for null but not query it.
    p.SetDC(c.dc ? reinterpret_cast<HDC>(1) : nullptr);
    p.SetCurrentPhysicalPage(c.current);
    p.SetTotalPhysicalPages(c.total);
    p.SetPhysicalPageRect(c.physical);
    // The pointer is valid even when the count is 0, so the last row has to fail on the count
    // alone.
    p.SetPageRects(&page, c.rects);
    EXPECT_EQ(p.ValidateData(), c.expected) << c.what;
  }
  CLayoutPrintParams fresh;
  EXPECT_FALSE(fresh.ValidateData());
}

TEST(PrintParams, JobNameIsCutTo255Bytes) {
  struct Case {
    size_t length, kept;
  } const cases[] = {{0, 0}, {255, 255}, {256, 255}, {300, 255}};
  for (const Case& c : cases) {
    CLayoutPrintParams p;
    // The temporary string is gone after this statement, so the name read back below must be the
    // object's own copy.
    p.SetJobName(std::string(c.length, 'j').c_str());
    EXPECT_EQ(strlen(p.GetJobName()), c.kept) << c.length;
  }
}

// Catches freeing the old array before copying from it (its own array handed back).
TEST(PrintParams, PageRectsCopiedFromTheirOwnArray) {
  RECT rects[2] = {{0, 0, 10, 20}, {5, 5, 30, 40}};
  CLayoutPrintParams p;
  p.SetPageRects(rects, 2);
  rects[0].right = 999;  // the object holds its own copy
  p.SetPageRects(p.GetPageRects(), p.GetNumPageRects());
  ASSERT_EQ(p.GetNumPageRects(), 2u);
  EXPECT_EQ(p.GetPageRects()[0].right, 10);
  EXPECT_EQ(p.GetPageRects()[1].bottom, 40);

  p = p;  // self-assignment keeps everything
  ASSERT_EQ(p.GetNumPageRects(), 2u);
  EXPECT_EQ(p.GetPageRects()[1].left, 5);

  // A count of 0 drops the array even though the pointer passed in is valid.
  p.SetPageRects(rects, 0);
  EXPECT_EQ(p.GetNumPageRects(), 0u);
  EXPECT_EQ(p.GetPageRects(), nullptr);
}

TEST(PrintParams, AssignmentCopiesDeeplyAndClearsDimensions) {
  RECT rects[1] = {{0, 0, 10, 20}};
  CLayoutPrintParams source;
  source.SetPageRects(rects, 1);
  source.SetJobName("Letter");
  source.SetCurrentPhysicalPage(2);
  source.SetTotalPhysicalPages(5);

  CLayoutPrintParams target;
  // Only the target has dimensions before the assignment, so the check after it shows that they do
  // not survive.
  target.SetPageDimensions(SIZE{2100, 2970});
  ASSERT_TRUE(target.IsPageDimensionsValid());
  target = source;
  EXPECT_FALSE(target.IsPageDimensionsValid());
  EXPECT_STREQ(target.GetJobName(), "Letter");
  EXPECT_EQ(target.GetCurrentPhysicalPage(), 2u);
  EXPECT_EQ(target.GetTotalPhysicalPages(), 5u);
  ASSERT_EQ(target.GetNumPageRects(), 1u);
  // Two objects must not share one array, or changing or destroying one would affect the other.
  EXPECT_NE(target.GetPageRects(), source.GetPageRects());

  // Copy construction, unlike the assignment above, is expected to hand valid dimensions on.
  source.SetPageDimensions(SIZE{2100, 2970});
  CLayoutPrintParams copy(source);
  EXPECT_TRUE(copy.IsPageDimensionsValid());
  EXPECT_EQ(copy.GetPageDimensions().cy, 2970);
}

}  // namespace
