// The Windows 9x print road on small pages, as Windows 98: the simulated
// device prints what the driver's own spool file holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/printstream/print_stream_decoder.h"
#include "platform/driver9x/spool_writer.h"
#include "tools/printdemo/last_job.h"
#include "tools/printdemo/print_road9x.h"

namespace {

constexpr int kDpi = 50;
constexpr int kWidth = 1480 * kDpi / 254, kHeight = 2100 * kDpi / 254;  // A5

struct Fill {
  RECT rect;
  COLORREF colour;
};
const std::vector<Fill> kFills = {
    {{4, 4, 40, 30}, RGB(200, 30, 60)}, {{30, 20, 70, 50}, RGB(0, 120, 255)}, {{0, 76, 73, 88}, RGB(0, 0, 0)}};

EXTDEVMODE DevMode() {
  EXTDEVMODE dm = DefaultDevMode9x();
  dm.dmPublic.dmPaperSize = DMPAPER_A5;
  dm.dmXDpi = dm.dmYDpi = kDpi;
  dm.dmPublic.dmBitsPerPel = 24;
  dm.dmColorType = 2;
  return dm;
}

// Pages of one colour each (CLR_INVALID: the fills on white).
std::vector<BYTE> SpoolFile(const EXTDEVMODE& dm, const std::vector<COLORREF>& pages) {
  SpoolFileWriter w;
  const DWORD devmode = w.DevMode(dm);
  w.DocInfo("9x road document");
  w.EndFonts();
  int width = kWidth, height = kHeight;
  if (dm.dmPublic.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, height);
  for (COLORREF c : pages) {
    w.BeginPage(printroad9x::DriverPageInfo(width, height, kDpi), devmode);
    if (c == CLR_INVALID)
      for (const Fill& f : kFills) w.OpaqueRect(f.rect, f.colour);
    else
      w.OpaqueRect(RECT{0, 0, width, height}, c);
    PAGE_SUMMARY summary = {};
    summary.bColor = 1;
    summary.dwVectorGraphics = 1;
    w.EndPage(summary);
  }
  return w.Finish();
}

class PrintRoad9x : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "printroad9x_" + std::to_string(GetCurrentProcessId());
  }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(road_.Open(folder_, &error)) << error;
  }

  // Prints the spool file; the device's decoded pages.
  std::vector<printstream::DecodedPage> Print(const std::vector<BYTE>& spool) {
    printroad9x::Result result;
    std::string error;
    const bool printed = road_.Print(spool, L"9x road test", &result, &error);
    EXPECT_TRUE(printed) << error;
    if (!printed) return {};
    printstream::DecodedJob job;
    const bool decoded = printroad::DecodeLastJob(road_.Device(), &job, &error);
    EXPECT_TRUE(decoded) << error;
    return decoded ? job.pages : std::vector<printstream::DecodedPage>{};
  }

  static std::string folder_;
  printroad9x::Road road_;
};

std::string PrintRoad9x::folder_;

COLORREF At(const printstream::DecodedPage& page, LONG x, LONG y) {
  BYTE px[3];
  page.Pixel(static_cast<DWORD>(x), static_cast<DWORD>(y), px);
  return RGB(px[2], px[1], px[0]);
}

// Colour, turned and monochrome pages (printed in greys): the fills' centres and the white
// paper where the page drew them. A turned page lies with its left edge at
// the top of the sheet and its top edge at the sheet's right.
TEST_F(PrintRoad9x, PagesReachTheDeviceAsDrawn) {
  enum Kind { kColour, kLandscape, kMono };
  for (Kind kind : {kColour, kLandscape, kMono}) {
    SCOPED_TRACE(kind == kColour ? "colour" : kind == kLandscape ? "landscape" : "monochrome");
    EXTDEVMODE dm = DevMode();
    if (kind == kLandscape) dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
    if (kind == kMono) {
      dm.dmColorType = 0;
      dm.dmPublic.dmBitsPerPel = 1;
      dm.dmPublic.dmColor = DMCOLOR_MONOCHROME;
    }
    const std::vector<printstream::DecodedPage> pages = Print(SpoolFile(dm, {CLR_INVALID}));
    ASSERT_EQ(pages.size(), 1u);
    const printstream::DecodedPage& page = pages[0];
    auto device = [&](LONG x, LONG y) {
      return kind == kLandscape ? At(page, static_cast<LONG>(page.width) - 1 - y, x) : At(page, x, y);
    };
    for (const Fill& f : kFills) {
      const LONG x = (f.rect.left + f.rect.right) / 2, y = (f.rect.top + f.rect.bottom) / 2;
      const COLORREF c = device(x, y);
      if (kind != kMono) {
        EXPECT_EQ(c, f.colour) << "fill at " << x << "," << y;
        continue;
      }
      // In shades of grey, black staying black.
      EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) < 255)
          << std::hex << c << " for the fill at " << std::dec << x << "," << y;
      if (f.colour == RGB(0, 0, 0)) {
        EXPECT_EQ(c, f.colour);
      }
    }
    EXPECT_EQ(device(60, 70), RGB(255, 255, 255));
  }
}

// Two copies, collated, last page first: the device prints 3 2 1 3 2 1.
TEST_F(PrintRoad9x, CollatedCopiesInReverseOrder) {
  EXTDEVMODE dm = DevMode();
  dm.dmPublic.dmCopies = 2;
  dm.dmPublic.dmCollate = DMCOLLATE_TRUE;
  dm.dmReverseOrder = 1;
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
  const std::vector<printstream::DecodedPage> pages = Print(SpoolFile(dm, {red, green, blue}));
  const std::vector<COLORREF> expected = {blue, green, red, blue, green, red};
  ASSERT_EQ(pages.size(), expected.size());
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(At(pages[i], 100, 100), expected[i]) << "sheet " << i + 1;
}

// Four pages two a sheet, with a header, a footer and a watermark: two
// sheets, each with one page in its upper half and the next in its lower.
// Header and footer say the same, so they print alike when both fall inside
// the printable area.
TEST_F(PrintRoad9x, TwoPagesASheet) {
  EXTDEVMODE dm = DevMode();
  tag_DMLayout& layout = dm.dmLayout;
  layout.Arrangement.dwPagesPerSheet = 2;
  layout.Arrangement.dwBorderStyle = 1;
  strcpy(layout.Header.szText, "Page <PAGE#> of <#PAGES>");
  strcpy(layout.Footer.szText, "Page <PAGE#> of <#PAGES>");
  strcpy(layout.Watermark.szText, "DRAFT");
  layout.Watermark.wAngle = 45;
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), yellow = RGB(255, 255, 0);
  const std::vector<printstream::DecodedPage> pages = Print(SpoolFile(dm, {red, green, blue, yellow}));
  ASSERT_EQ(pages.size(), 2u);
  const COLORREF upper[] = {red, blue}, lower[] = {green, yellow};
  auto inked = [](COLORREF c) { return std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) < 160; };
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("sheet " + std::to_string(i + 1));
    const printstream::DecodedPage& sheet = pages[i];
    EXPECT_EQ(At(sheet, 40, 100), upper[i]);
    EXPECT_EQ(At(sheet, 40, 300), lower[i]);
    // The sheet lies turned: its top at the picture's right, its bottom at
    // the left. The columns inked beyond the pages on either side are the
    // header's and the footer's lines.
    const LONG width = static_cast<LONG>(sheet.width), height = static_cast<LONG>(sheet.height);
    LONG first = 0, last = width - 1;
    while (first < width && !inked(At(sheet, first, 100))) ++first;
    while (last > first && !inked(At(sheet, last, 100))) --last;
    ASSERT_LT(first, last);
    auto inkedColumns = [&](LONG from, LONG to) {
      LONG count = 0;
      for (LONG x = from; x < to; ++x) {
        bool any = false;
        for (LONG y = 0; y < height && !any; ++y) any = inked(At(sheet, x, y));
        count += any;
      }
      return count;
    };
    const LONG header = inkedColumns(last + 1, width), footer = inkedColumns(0, first);
    EXPECT_GT(header, 0);
    EXPECT_NEAR(footer, header, 1) << "the footer's line is cut off";
  }
}

}  // namespace
