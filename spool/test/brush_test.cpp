// The brush emulation and the arc regions: a hatch enlarged to the device's
// resolution, transparent hatches, operations that ignore the brush, the
// wide-pen pie fallback, the clip left as it was, and degenerate geometry.
#include <gtest/gtest.h>

#include "spool/arc_regions.h"
#include "spool/brush_emulation.h"
#include "spool/record_player.h"
#include "spool/test/spool_test_support.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(220, 20, 30);
constexpr COLORREF kGreen = RGB(20, 160, 40);

// A mapping under which LPtoDP(LOGPIXELSX, LOGPIXELSY) gives `dpi`, as the
// layout renderer sets for a page at that resolution.
void MapToDpi(HDC dc, int dpi) {
  int logical = GetDeviceCaps(dc, LOGPIXELSX);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, logical, logical, nullptr);
  SetViewportExtEx(dc, dpi, dpi, nullptr);
}

RECT WholeCanvasLogical(const Canvas& canvas) {
  POINT corners[2] = {{0, 0}, {canvas.width(), canvas.height()}};
  DPtoLP(canvas.dc(), corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

struct Runs {
  int firstLength = 0;
  int period = 0;
};

// The first black run of a row and the distance between the first two runs.
Runs BlackRuns(const Canvas& canvas, int y) {
  Runs runs;
  std::vector<int> starts;
  for (int x = 0; x < canvas.width(); ++x) {
    bool black = canvas.At(x, y) == kBlack;
    bool before = x > 0 && canvas.At(x - 1, y) == kBlack;
    if (black && !before) starts.push_back(x);
    if (black && starts.size() == 1) ++runs.firstLength;
  }
  if (starts.size() >= 2) runs.period = starts[1] - starts[0];
  return runs;
}

TEST(SpoolBrush, HatchIsEnlargedToTheDeviceResolution) {
  struct Case {
    int dpi;
    int thickness, period;  // in device pixels
  };
  // 600 dpi: 4 x 4 logical units a pattern pixel; 150 dpi: a plain PatBlt.
  for (const Case& c : {Case{600, 4, 32}, Case{150, 1, 8}}) {
    Canvas canvas(480, 40);
    MapToDpi(canvas.dc(), c.dpi);
    double scale = c.dpi == 150 ? 1.0 : double(c.dpi) / GetDeviceCaps(canvas.dc(), LOGPIXELSX);
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, kBlack);
    EXPECT_TRUE(DrawOutputBrush(canvas.dc(), hatch, WholeCanvasLogical(canvas), PATCOPY, true)) << c.dpi;
    DeleteObject(hatch);
    Runs runs = BlackRuns(canvas, 20);
    EXPECT_NEAR(runs.firstLength, c.thickness * scale, 1.0) << c.dpi;
    EXPECT_NEAR(runs.period, c.period * scale, 1.0) << c.dpi;
  }
}

TEST(SpoolBrush, TransparentHatchLeavesThePaper) {
  Canvas canvas(200, 120);
  HBRUSH paper = CreateSolidBrush(kGreen);
  RECT all{0, 0, 200, 120};
  FillRect(canvas.dc(), &all, paper);
  DeleteObject(paper);
  MapToDpi(canvas.dc(), 600);
  SetBkMode(canvas.dc(), TRANSPARENT);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
  DrawOutputBrush(canvas.dc(), hatch, WholeCanvasLogical(canvas), PatternRopOfRop2(R2_COPYPEN), true);
  DeleteObject(hatch);
  int red = 0, green = 0, other = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      COLORREF c = canvas.At(x, y);
      (c == kRed ? red : c == kGreen ? green : other)++;
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, red);
  EXPECT_EQ(other, 0);
}

// Black, not, no-op and white ignore the brush: a PatBlt, however large the hatch.
TEST(SpoolBrush, OperationsWithoutThePatternArePatBlt) {
  for (int rop2 : {R2_BLACK, R2_NOT, R2_NOP, R2_WHITE}) {
    Canvas played(64, 64), expected(64, 64);
    for (Canvas* canvas : {&played, &expected}) {
      RECT half{0, 0, 32, 64};
      FillRect(canvas->dc(), &half, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
      MapToDpi(canvas->dc(), 600);
    }
    DWORD rop = PatternRopOfRop2(rop2);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kRed);
    DrawOutputBrush(played.dc(), hatch, WholeCanvasLogical(played), rop, true);
    RECT r = WholeCanvasLogical(expected);
    PatBlt(expected.dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
    DeleteObject(hatch);
    EXPECT_EQ(played.Differences(expected), 0) << rop2;
  }
}

// A mapping that shrinks the page to nothing must not divide by zero or loop.
TEST(SpoolBrush, ShrinkingMappingsStillDraw) {
  for (int viewport : {1, -1}) {
    Canvas canvas(32, 32);
    int logical = GetDeviceCaps(canvas.dc(), LOGPIXELSX);
    SetMapMode(canvas.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc(), logical * 10, logical * 10, nullptr);
    SetViewportExtEx(canvas.dc(), viewport, viewport, nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
    DrawOutputBrush(canvas.dc(), hatch, RECT{0, 0, 3200, 3200}, PATCOPY, true);
    DeleteObject(hatch);
  }
}

TEST(SpoolBrush, EmulatedFillLeavesTheClipAsItWas) {
  Canvas canvas(64, 64);
  PlaybackState state;
  state.emulate = true;
  MapToDpi(canvas.dc(), 600);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
  HGDIOBJ old = SelectObject(canvas.dc(), hatch);
  HRGN shape = CreateEllipticRgn(0, 0, 64, 64);
  SelectObject(canvas.dc(), FillShapeRegion(canvas.dc(), state, shape, RECT{0, 0, 10, 10}));
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(canvas.dc(), clip), 0);  // none before, none after

  HRGN band = CreateRectRgn(0, 10, 64, 30);
  SelectClipRgn(canvas.dc(), band);
  SelectObject(canvas.dc(), FillShapeRegion(canvas.dc(), state, shape, RECT{0, 0, 10, 10}));
  ASSERT_EQ(GetClipRgn(canvas.dc(), clip), 1);
  EXPECT_TRUE(EqualRgn(clip, band));
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), hatch);
  SelectObject(canvas.dc(), old);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(shape), static_cast<HGDIOBJ>(clip),
                    static_cast<HGDIOBJ>(band)}) {
    DeleteObject(o);
  }
}

TEST(SpoolBrush, PerimeterWalksAndDegenerateShapes) {
  const RECT r{0, 0, 10, 20};
  struct Case {
    const char* name;
    POINT a, b;
    std::vector<POINT> expected;
  };
  const Case cases[] = {
      {"left edge down to the bottom", {0, 5}, {4, 20}, {{0, 5}, {0, 20}, {4, 20}}},
      {"round to the top", {0, 5}, {4, 0}, {{0, 5}, {0, 20}, {10, 20}, {10, 0}, {4, 0}}},
      {"same point: the whole way round", {0, 5}, {0, 5}, {{0, 5}, {0, 20}, {10, 20}, {10, 0}, {0, 0}, {0, 5}}},
      {"off the border", {3, 3}, {4, 0}, {{3, 3}, {4, 0}}},
      {"both off the border", {3, 3}, {5, 5}, {{3, 3}, {5, 5}}},
  };
  for (const Case& c : cases) {
    std::vector<POINT> walked = WalkRectPerimeter(r, c.a, c.b);
    ASSERT_EQ(walked.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < walked.size(); ++i) {
      EXPECT_EQ(walked[i].x, c.expected[i].x) << c.name << " " << i;
      EXPECT_EQ(walked[i].y, c.expected[i].y) << c.name << " " << i;
    }
  }
  // A flat ellipse has no crossing and no fallback region.
  POINT p = IntersectLineWithEllipse(RECT{5, 5, 5, 5}, POINT{5, 5}, POINT{9, 7});
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 5);
  EXPECT_EQ(CreateChordRgn(RECT{0, 0, 0, 40}, POINT{0, 0}, POINT{0, 40}), nullptr);
  EXPECT_EQ(CreatePieRgn(RECT{0, 0, 30, 1}, POINT{0, 0}, POINT{30, 0}), nullptr);
}

// A 3,000 x 2,000 pie with a 5-pixel pen goes through the fallback (fill,
// curved outline within the wedge, radii within the ellipse) and looks like
// GDI's own pie but for the pen's ends.
TEST(SpoolBrush, WidePenOnALargePie) {
  constexpr int kW = 3000, kH = 2000;
  DrawPrefix prefix;
  prefix.pen = Pen16(PS_SOLID, 5, kRed);
  prefix.brush = Brush16(BS_SOLID, kGreen);
  SpoolBytes bytes = OnePage(
      [&](SpoolFileWriter& w) { w.Arc(DDI_OUT_PIE, prefix, RECT{0, 0, kW, kH}, POINT{kW, kH / 2}, POINT{kW / 2, 0}); },
      kW, kH);
  TempSpoolFile file("pie");
  ASSERT_TRUE(file.Write(bytes));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  Canvas played(kW, kH), expected(kW, kH);
  EXPECT_TRUE(Spool().DrawPage(h, played.dc(), 0));
  EXPECT_TRUE(Spool().Close(h));
  HPEN pen = CreatePen(PS_SOLID, 5, kRed);
  HBRUSH brush = CreateSolidBrush(kGreen);
  HGDIOBJ oldPen = SelectObject(expected.dc(), pen), oldBrush = SelectObject(expected.dc(), brush);
  Pie(expected.dc(), 0, 0, kW, kH, kW, kH / 2, kW / 2, 0);
  SelectObject(expected.dc(), oldPen);
  SelectObject(expected.dc(), oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);

  EXPECT_EQ(played.At(2200, 500), kGreen);   // inside the wedge
  EXPECT_EQ(played.At(750, 1500), RGB(255, 255, 255));  // the rest of the ellipse
  EXPECT_EQ(played.At(1500, 2), kRed);      // the curved outline at the top
  EXPECT_EQ(played.At(2200, 1000), kRed);   // the horizontal radius
  EXPECT_EQ(played.At(2560, 293), kRed);    // the curved outline at 45 degrees
  EXPECT_LT(played.Differences(expected), kW * kH / 200);
}

}  // namespace
