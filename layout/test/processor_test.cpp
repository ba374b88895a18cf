// A sheet side drawn by the layout processor: placeholders, header room,
// gaps, bands, posters, orientation and the duplex instruction sheet.
#include <gtest/gtest.h>

#include <string>

#include "layout/test/test_sheet.h"

using namespace layout_test;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The buffer starts full of 'x', so a result without its own terminator would show up as trailing
// x characters. Going through c_str() cuts the result at the first zero byte, and the string's own
// final zero bounds that read.
std::string Expand(SolidPages& p, const char* source, UINT size, const char* job, UINT current,
                   UINT total) {
  std::string buffer(size, 'x');
  p.BuildHeaderFooterString(source, buffer.data(), size, job, current, total);
  return std::string(buffer.c_str());
}

// The page index passed in counts from 0 while the text counts from 1, so index 2 of 5 prints as
// "Page 3 of 5". Tags match in any letter case, and unknown ones such as <PAGE> stay as they are.
// The size includes the terminator: 6 bytes hold "abcde".
TEST(HeaderFooterString, Placeholders) {
  SolidPages p;
  const std::string longJob(40, 'J');
  struct Case {
    const char* source;
    UINT size;
    const char* job;
    const char* expected;
  } const cases[] = {
      {"Page <PAGE#> of <#PAGES>", 520, "Job", "Page 3 of 5"},
      {"<page#>/<#pages>", 520, "Job", "3/5"},
      {"<PAGE> <JobName>", 520, "Job", "<PAGE> Job"},
      {"<", 520, "Job", "<"},
      {"", 520, "Job", ""},
      // a value that does not fit is dropped; the text after it still comes
      {"[<JOBNAME>] end", 32, longJob.c_str(), "[] end"},
      {"0123456789<PAGE#>", 12, "Job", "0123456789"},
      {"abcdefghij", 6, "Job", "abcde"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Expand(p, c.source, c.size, c.job, 2, 5), c.expected) << c.source;

  // Date and time come from when the processor was made: equal on every sheet.
  const std::string first = Expand(p, "<DATE> <TIME>", 520, "", 0, 1);
  // More than four characters rules out two empty values, which would make the comparison below
  // pass for nothing.
  EXPECT_GT(first.size(), 4u);
  // Tag case, page index and total all differ from the first call, and none of them may change the
  // result.
  EXPECT_EQ(Expand(p, "<date> <time>", 520, "", 4, 9), first);
}

// A sheet must be opened before Render and closed before the next one is opened. A rejected
// opening leaves the processor closed, so the valid parameters can still open it afterwards.
TEST(Processor, OpenRenderCloseStates) {
  Sheet sheet(100, 100);
  SolidPages p({kRed});
  EXPECT_FALSE(p.Render());  // no sheet open
  CLayoutPrintParams bad;
  EXPECT_FALSE(p.BeginPhysicalPage(bad));
  CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 50, 50}}, PlainLayout());
  ASSERT_TRUE(p.BeginPhysicalPage(params));
  EXPECT_FALSE(p.BeginPhysicalPage(params));  // already open
  EXPECT_TRUE(p.Render());
  p.EndPhysicalPage();
  EXPECT_FALSE(p.Render());
  EXPECT_TRUE(p.BeginPhysicalPage(params));  // the next sheet
  // No Render follows the second opening, so this red is from the first sheet. The 50x50 page was
  // enlarged to fill the 100x100 sheet.
  EXPECT_EQ(sheet.Find(kRed).right, 100);
}

// Paper of size 0 marked valid would divide by zero; the DC's resolution is used.
TEST(Processor, ResolutionFromPaperOrDc) {
  Sheet sheet(100, 100);
  const int logX = GetDeviceCaps(sheet.dc(), LOGPIXELSX);
  struct Case {
    bool valid;
    SIZE paper;
    LONG expectedX;
  } const cases[] = {
      {false, {0, 0}, logX},
      {true, {0, 2970}, logX},
      {true, {-10, 2970}, logX},
      {true, {508, 508}, 50},  // 100 pixels on 2 inches (a hair under: 49 or 50)
  };
  // Paper sizes are in tenths of a millimetre: 508 is 50.8 mm, or 2 inches, so 100 pixels across
  // give 50 per inch. A width of 0 or below falls back to the DC's value, which must match
  // exactly; only the computed value gets a tolerance of 1.
  for (const Case& c : cases) {
    SolidPages p;
    CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 10, 10}}, PlainLayout());
    // Without this call the parameters hold no valid paper size, which is the first row's case.
    if (c.valid) params.SetPageDimensions(c.paper);
    ASSERT_TRUE(p.BeginPhysicalPage(params));
    EXPECT_NEAR(p.GetDPI().cx, c.expectedX, c.expectedX == 50 ? 1 : 0) << c.paper.cx;
  }
}

TEST(Processor, RightAlignedHeaderTakesOneAndAHalfLines) {
  Sheet sheet(400, 600);
  tag_DMLayout layout = PlainLayout();
  SetText(layout.Header.szText, "Header");
  layout.Header.lfFont = Font("Arial", -20);
  layout.Header.crColor = kBlue;
  layout.Header.dwAlignment = kAlignRight;
  SolidPages p({kRed});
  CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 100, 1000}}, layout);  // tall: fills the height
  ASSERT_TRUE(p.BeginPhysicalPage(params));
  ASSERT_TRUE(p.Render());

  // The same font is built by hand, with the weight and character set that Font() gives the
  // header, so that its line height can be measured on the same DC.
  LOGFONTA lf = {};
  lf.lfHeight = -20;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = ANSI_CHARSET;
  strcpy(lf.lfFaceName, "Arial");
  // The scaling needs the resolution of the opened sheet, so it comes after BeginPhysicalPage.
  SolidPages::ScaleFontToDPI(lf, p.GetDPI());
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(sheet.dc(), font);
  SIZE text;
  GetTextExtentPoint32A(sheet.dc(), "Header", 6, &text);
  // The font has to leave the DC before it is deleted.
  SelectObject(sheet.dc(), old);
  DeleteObject(font);

  const RECT image = sheet.Find(kRed);
  // The image starts one and a half text lines down, in whole pixels: a line of 31 gives 93 / 2 =
  // 46.
  EXPECT_EQ(image.top, 3 * text.cy / 2);
  EXPECT_EQ(image.bottom, 600);
  // The area stops where the image starts, so red pixels do not count. Searching for anything but
  // white also catches smoothed glyph edges, which are not exactly blue.
  const RECT header = sheet.FindOther(kWhite, RECT{0, 0, 400, image.top});
  EXPECT_GE(header.left, 400 - text.cx - 1);
  EXPECT_GE(header.right, 400 - 4);  // ends at the right edge (less the glyph's bearing)
  EXPECT_LE(header.bottom, text.cy);
}

TEST(Processor, BookletGapBetweenTheTwoImages) {
  Sheet sheet(400, 300);
  tag_DMLayout layout = PlainLayout();
  layout.Arrangement.dwLayoutType = 1;
  layout.Arrangement.dwPageGap = 3;  // a quarter inch like any unknown value
  SolidPages p({kRed, kGreen});
  CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 200, 300}, {0, 0, 200, 300}}, layout);
  ASSERT_TRUE(p.BeginPhysicalPage(params));
  ASSERT_TRUE(p.Render());
  // At 96 dpi both gaps are 24 pixels: 48 lie between the two images and 12 above and below, while
  // the outer left and right edges stay flush with the sheet.
  const LONG gx = p.GetDPI().cx / 4, gy = p.GetDPI().cy / 4;
  const RECT left = sheet.Find(kRed), right = sheet.Find(kGreen);
  EXPECT_EQ(left.left, 0);
  EXPECT_EQ(right.right, 400);
  EXPECT_EQ(right.left - left.right, 2 * gx);
  EXPECT_EQ(left.top, gy / 2);
  EXPECT_EQ(300 - left.bottom, gy / 2);
}

TEST(Processor, GapAroundEveryGridImage) {
  Sheet sheet(400, 300);
  tag_DMLayout layout = PlainLayout();
  layout.Arrangement.dwPagesPerSheet = 2;
  layout.Arrangement.dwPageGap = 2;  // an eighth of an inch
  SolidPages p({kRed, kGreen});
  CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 200, 300}, {0, 0, 200, 300}}, layout);
  ASSERT_TRUE(p.BeginPhysicalPage(params));
  ASSERT_TRUE(p.Render());
  // At 96 dpi this is 12 pixels. Each image keeps its own margin, so the margins of the two
  // neighbours add up to 24 in the middle, and 12 remain at each outer edge, where the booklet
  // leaves none.
  const LONG gx = p.GetDPI().cx / 8;
  const RECT left = sheet.Find(kRed), right = sheet.Find(kGreen);
  EXPECT_EQ(left.left, gx);
  EXPECT_EQ(right.left - left.right, 2 * gx);
  EXPECT_EQ(400 - right.right, gx);
}

// Each band of a sheet draws its slice of the same header, footer, borders and watermark.
TEST(Processor, BandsDrawTheSameSheetAsOnePiece) {
  tag_DMLayout layout = PlainLayout();
  layout.Arrangement.dwPagesPerSheet = 2;
  layout.Arrangement.dwBorderStyle = 1;
  SetText(layout.Header.szText, "Page <PAGE#> of <#PAGES>");
  layout.Header.lfFont = Font("Arial", -14);
  SetText(layout.Footer.szText, "<JOBNAME>");
  layout.Footer.lfFont = Font("Arial", -10);
  layout.Footer.crColor = RGB(0, 128, 0);
  SetText(layout.Watermark.szText, "DRAFT");
  layout.Watermark.lfFont = Font("Arial", -60);
  layout.Watermark.crColor = RGB(40, 90, 200);
  layout.Watermark.wAngle = 30;
  const std::vector<RECT> pages = {{0, 0, 850, 1100}, {0, 0, 850, 1100}};

  // Both sheets have the same size and so the same row layout, which lets their bytes be compared
  // directly.
  Sheet whole(300, 400), banded(300, 400);
  SolidPages p({RGB(250, 200, 0), RGB(0, 200, 250)});
  CLayoutPrintParams one = SheetParams(whole, pages, layout, 2, 5);
  ASSERT_TRUE(p.BeginPhysicalPage(one));
  ASSERT_TRUE(p.Render());
  p.EndPhysicalPage();

  CLayoutPrintParams two = SheetParams(banded, pages, layout, 2, 5);
  // The banded sheet is opened once and rendered once per band, so what is prepared at the opening
  // has to last through several Render calls.
  ASSERT_TRUE(p.BeginPhysicalPage(two));
  // The bands start at 0, 150 and 300. The last one reaches to 450, past the sheet's 400 rows, and
  // the bitmap cuts it off.
  for (int top = 0; top < 400; top += 150) {
    HRGN band = CreateRectRgn(0, top, 300, top + 150);
    SelectClipRgn(banded.dc(), band);
    // SelectClipRgn works with a copy of the region, so it can be deleted at once.
    DeleteObject(band);
    ASSERT_TRUE(p.Render());
  }
  SelectClipRgn(banded.dc(), nullptr);
  p.EndPhysicalPage();
  EXPECT_EQ(whole.Bytes(), banded.Bytes());
  // Find returns an empty box when the colour is missing, so this shows that the watermark was
  // drawn and that the sheets are not equal merely because both lack it.
  EXPECT_NE(whole.Find(RGB(40, 90, 200)).right, 0);
}

TEST(Processor, PosterWithoutTilesDrawsNothing) {
  Sheet sheet(200, 200);
  tag_DMLayout layout = PlainLayout();
  layout.Arrangement.dwLayoutType = 3;
  for (DWORD mode : {0u, 5u}) {
    layout.Arrangement.dwPosterMode = mode;  // 5 with 0 percent: no tile either
    layout.Arrangement.dwPosterPercent = 0;
    // Each mode gets a new processor because the loop does not close the sheet. The bitmap is
    // shared, so red left by the first mode would fail the second as well.
    SolidPages p({kRed});
    CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 200, 200}}, layout, 3, 4);
    ASSERT_TRUE(p.BeginPhysicalPage(params));
    // Having no tile to draw is still a success, not an error.
    EXPECT_TRUE(p.Render());
    EXPECT_EQ(sheet.Find(kRed).right, 0) << mode;
  }
}

TEST(Processor, PosterTileShowsItsPartOfThePage) {
  Sheet sheet(200, 200);
  tag_DMLayout layout = PlainLayout();
  layout.Arrangement.dwLayoutType = 3;
  layout.Arrangement.dwPosterMode = 2;
  // The page's left half red, right half blue; the second sheet (tile 1,
  // top right) shows only blue.
  class Halves : public SolidPages {
   public:
    // The drawing uses the page's own 200x200 coordinates and ignores the tile. Enlarging and
    // cutting to the tile is left to what the processor has set up on the DC.
    BOOL RenderPage(UINT, HDC dc) override {
      RECT l{0, 0, 100, 200}, r{100, 0, 200, 200};
      HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
      FillRect(dc, &l, red);
      FillRect(dc, &r, blue);
      DeleteObject(red);
      DeleteObject(blue);
      return TRUE;
    }
  } p;
  // Index 1 of 4 sheets selects the second tile of the poster.
  CLayoutPrintParams params = SheetParams(sheet, {{0, 0, 200, 200}}, layout, 1, 4);
  ASSERT_TRUE(p.BeginPhysicalPage(params));
  ASSERT_TRUE(p.Render());
  // Not one red pixel may cross the seam, which falls on the tile's left edge.
  EXPECT_EQ(sheet.Find(kRed).right, 0);
  const RECT blue = sheet.Find(kBlue);
  EXPECT_EQ(blue.right, 200);
  EXPECT_EQ(blue.top, 0);
}

// Two upright pages gain from a turned sheet. Upright, each fits at 2400x3300, half size. On
// 6600x4800 each gets a 3300x4800 half and fits at 3300x4537. A single page of the sheet's own
// shape already fills it, and a null layout or a page count of 0 gives FALSE.
TEST(Processor, ShouldRotatePage) {
  const RECT sheet{0, 0, 4800, 6600};
  RECT pages[2] = {sheet, sheet};
  tag_DMLayout layout = PlainLayout();
  layout.Arrangement.dwPagesPerSheet = 2;
  EXPECT_TRUE(CLayoutProcessor::ShouldRotatePage(&layout, sheet, pages, 2));
  layout.Arrangement.dwPagesPerSheet = 1;
  EXPECT_FALSE(CLayoutProcessor::ShouldRotatePage(&layout, sheet, pages, 1));
  EXPECT_FALSE(CLayoutProcessor::ShouldRotatePage(nullptr, sheet, pages, 1));
  EXPECT_FALSE(CLayoutProcessor::ShouldRotatePage(&layout, sheet, pages, 0));
}

TEST(DuplexInstructionPage, TextAndArrowsFromTheDcsOwnSize) {
  // A memory DC reports the size and resolution of the screen, not of the bitmap selected into it.
  // The sheets below are therefore made W by H, so that positions taken from these values fall
  // inside the bitmap.
  HDC probe = CreateCompatibleDC(nullptr);
  const int W = GetDeviceCaps(probe, HORZRES), H = GetDeviceCaps(probe, VERTRES);
  const int dx = GetDeviceCaps(probe, LOGPIXELSX), dy = GetDeviceCaps(probe, LOGPIXELSY);
  DeleteDC(probe);
  // The sample points are offsets of up to two and a half inches from the top and bottom edges, so
  // the sheet must be tall enough to keep them apart.
  ASSERT_GT(H, 6 * dy);

  char text[] = "Take the printed sheets out and put them back face down to print the other side.";
  EXPECT_FALSE(CLayoutProcessor::RenderDuplexInstructionPage(nullptr, text, FALSE));
  {
    Sheet sheet(W, H);
    EXPECT_FALSE(CLayoutProcessor::RenderDuplexInstructionPage(sheet.dc(), nullptr, FALSE));
  }
  // The sample points are the middle of an arrow's shaft, its tip and a spot beyond the tip. With
  // H = 1080 and 96 dpi the downward arrow is probed at 468, 888 and 960, the upward one at 612,
  // 192 and 120.
  struct Case {
    int upsideDown;
    int shaftY, tipY, clearY;
  } const cases[] = {
      {FALSE, (dy + H - 2 * dy - dy / 2) / 2, H - 2 * dy, H - dy - dy / 4},
      {TRUE, (H - dy + 2 * dy + dy / 2) / 2, 2 * dy, dy + dy / 4},
  };
  for (const Case& c : cases) {
    Sheet sheet(W, H);
    const int oldMode = GetMapMode(sheet.dc());
    ASSERT_TRUE(CLayoutProcessor::RenderDuplexInstructionPage(sheet.dc(), text, c.upsideDown));
    // The function may change the mapping mode while it draws but has to put it back for the
    // caller.
    EXPECT_EQ(GetMapMode(sheet.dc()), oldMode);
    // The two arrows stand one inch in from the left and right edges.
    for (int x : {dx, W - dx}) {
      EXPECT_EQ(sheet.Pixel(x, c.shaftY), kBlack) << c.upsideDown;
      EXPECT_EQ(sheet.Pixel(x, c.tipY), kBlack) << c.upsideDown;
      EXPECT_EQ(sheet.Pixel(x, c.clearY), kWhite) << c.upsideDown;  // beyond the tip
    }
    // The text, wrapped, in the middle band between the arrows.
    const RECT text = sheet.FindOther(kWhite, RECT{dx + dx / 2, 0, W - dx - dx / 2, H});
    EXPECT_GT(text.right - text.left, dx) << c.upsideDown;
    EXPECT_LE(text.right - text.left, W - 2 * dx) << c.upsideDown;
  }
}

}  // namespace
