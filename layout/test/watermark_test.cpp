// The watermark: the exact colour on whatever lies below, nothing else
// touched, and the turned text's box.
#include <gtest/gtest.h>

#include "layout/test/test_sheet.h"

using namespace layout_test;

namespace {

constexpr COLORREF kMark = RGB(200, 30, 90);
const COLORREF kStripes[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(201, 30, 90), RGB(10, 220, 60)};

// Renders a sheet of four stripes under a watermark; returns the box of the
// watermark's pixels and checks every other pixel kept its stripe colour.
RECT RenderOverStripes(short angle, const char* text) {
  Sheet sheet(400, 400);
  for (int i = 0; i < 4; ++i) sheet.Fill(kStripes[i], RECT{i * 100, 0, i * 100 + 100, 400});
  tag_DMLayout layout = PlainLayout();
  SetText(layout.Watermark.szText, text);
  layout.Watermark.lfFont = Font("Arial", -40);
  layout.Watermark.crColor = kMark;
  layout.Watermark.wAngle = static_cast<WORD>(angle);
  SolidPages p;  // pages draw nothing
  CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 10, 10}}, layout);
  EXPECT_TRUE(p.BeginPhysicalPage(params));
  EXPECT_TRUE(p.Render());
  int marked = 0, wrong = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      const COLORREF c = sheet.Pixel(x, y);
      if (c == kMark)
        ++marked;
      else if (c != kStripes[x / 100])
        ++wrong;
    }
  EXPECT_GT(marked, 50) << angle;
  EXPECT_EQ(wrong, 0) << angle;
  return sheet.Find(kMark);
}

TEST(Watermark, ExactColourAndNothingElseTouched) {
  const RECT flat = RenderOverStripes(0, "CONFIDENTIAL");
  EXPECT_GT(flat.right - flat.left, 2 * (flat.bottom - flat.top));
  // Centred on the sheet.
  EXPECT_NEAR((flat.left + flat.right) / 2, 200, 8);
  EXPECT_NEAR((flat.top + flat.bottom) / 2, 200, 8);
}

TEST(Watermark, NinetyDegreesSwapsTheBox) {
  const RECT flat = RenderOverStripes(0, "PROOF");
  const RECT turned = RenderOverStripes(90, "PROOF");
  EXPECT_NEAR(turned.right - turned.left, flat.bottom - flat.top, 4);
  EXPECT_NEAR(turned.bottom - turned.top, flat.right - flat.left, 4);
}

TEST(Watermark, LongerThanTheSheetIsCutToIt) {
  const RECT wide = RenderOverStripes(0, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE");
  EXPECT_GE(wide.left, 0);
  EXPECT_LE(wide.right, 400);
  EXPECT_GT(wide.right - wide.left, 350);
}

}  // namespace
