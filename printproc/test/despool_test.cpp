// Despooling spool files of solid-colour pages through the Windows 9x
// printer driver stand-in (attached to this program and its libraries):
// sheet sides as the processor dumps them, depth, rotation, strips, and the
// jobs that must fail or print nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/driver9x/driver9x_testing.h"
#include "platform/driver9x/spool_writer.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "printproc/print_processor.h"

using namespace spooler_testing;

namespace {

constexpr int kDpi = 50;

std::string g_printer;

struct Sheet {
  DWORD bpp = 0;
  BOOL reset = FALSE;
  std::map<LONG, std::vector<BYTE>> rows;  // by row of the sheet
  std::vector<DWORD> stripRows;
};

class Recorder : public CPrintProcessor {
 public:
  explicit Recorder(bool colourCartridge = true)
      : CPrintProcessor(g_printer.data()), m_colour(colourCartridge) {}
  BOOL PageStart(BOOL reset) override {
    sheets.emplace_back();
    sheets.back().reset = reset;
    return TRUE;
  }
  BOOL BandDump(BYTE* bits, RECT* band, DWORD rowBytes, BOOL hasData) override {
    if (sheets.empty()) return TRUE;
    Sheet& s = sheets.back();
    s.bpp = m_BandInfo.bitsPerPixel;
    if (!hasData) {
      ++emptyDumps;
      return TRUE;
    }
    s.stripRows.push_back(static_cast<DWORD>(band->bottom - band->top));
    for (LONG y = band->top; y < band->bottom; ++y)
      s.rows[y].assign(bits + (y - band->top) * rowBytes, bits + (y - band->top + 1) * rowBytes);
    return TRUE;
  }
  BOOL IsPrinterColor() override { return m_colour; }

  bool Run(const std::string& spool) {
    if (!InitDespoolProcess(const_cast<char*>(spool.c_str()))) {
      TermDespoolProcess();
      return false;
    }
    int guard = 0;
    while (m_JobStatus.dwNumLogicalPages && ProcessPage() && ++guard < 50) {
    }
    TermDespoolProcess();
    return true;
  }

  std::vector<Sheet> sheets;
  int emptyDumps = 0;

 private:
  bool m_colour;
};

// A spool file of pages of the given colours, each filling its page.
std::string WriteSpool(const std::string& name, const std::vector<COLORREF>& colours, EXTDEVMODE dm,
                       bool colourSummary = true) {
  SpoolFileWriter w;
  const DWORD devmode = w.DevMode(dm);
  w.DocInfo("Despool test");
  w.EndFonts();
  const int width = 1480 * kDpi / 254, height = 2100 * kDpi / 254;  // A5, no margins
  for (COLORREF c : colours) {
    PAGE_INFO info = {};
    info.physicalWidth = info.printableWidth = static_cast<short>(width);
    info.physicalHeight = info.printableHeight = static_cast<short>(height);
    info.xDpi = info.yDpi = kDpi;
    w.BeginPage(info, devmode);
    w.OpaqueRect(RECT{0, 0, width, height}, c);
    PAGE_SUMMARY summary = {};
    summary.bColor = colourSummary ? 1 : 0;
    summary.dwVectorGraphics = 1;
    w.EndPage(summary);
  }
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + name + std::to_string(GetCurrentProcessId()) + ".spl";
  EXPECT_TRUE(w.Save(path));
  return path;
}

EXTDEVMODE DevMode(WORD colorType = 2) {
  EXTDEVMODE dm = DefaultDevMode9x();
  dm.dmPublic.dmPaperSize = DMPAPER_A5;
  dm.dmXDpi = dm.dmYDpi = kDpi;
  dm.dmColorType = colorType;
  dm.dmPublic.dmBitsPerPel = 24;
  return dm;
}

bool PixelIs(const Sheet& s, LONG y, int x, COLORREF c) {
  auto it = s.rows.find(y);
  if (it == s.rows.end() || it->second.size() < static_cast<size_t>(x * 3 + 3)) return false;
  const BYTE* p = it->second.data() + x * 3;
  return RGB(p[2], p[1], p[0]) == c;
}

class Despool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring name = UniqueName(L"Despool test");
    TestPrinter p;
    p.name = name;
    p.driver = L"Despool Test Driver";
    p.port = L"LPT9:";
    ASSERT_TRUE(CreatePrinter(p));
    g_printer.assign(name.begin(), name.end());
    ASSERT_TRUE(Driver9xAttachTree(GetModuleHandleA(nullptr)));
  }
  static void TearDownTestSuite() { DeletePrinter(std::wstring(g_printer.begin(), g_printer.end())); }
  void SetUp() override {
    Driver9xReset();
    Driver9xSetMargins(0, 0);
    Driver9xSetBandSize(100);
  }
};

TEST_F(Despool, OnePageASheetInColour) {
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};
  const std::string spool = WriteSpool("colour", {colours[0], colours[1], colours[2]}, DevMode());
  Recorder p;
  ASSERT_TRUE(p.Run(spool));
  ASSERT_EQ(p.sheets.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.sheets[i].bpp, 24u) << i;
    EXPECT_TRUE(PixelIs(p.sheets[i], 10, 10, colours[i])) << i;
    EXPECT_TRUE(PixelIs(p.sheets[i], 350, 200, colours[i])) << i;
  }
  DeleteFileA(spool.c_str());
}

// A sheet without colour on a 24-bit DC is reset to 1 bit per pixel.
TEST_F(Despool, MonoPagesGetOneBitPerPixel) {
  const std::string spool = WriteSpool("mono", {RGB(0, 0, 0)}, DevMode(1), false);
  Recorder p;
  ASSERT_TRUE(p.Run(spool));
  ASSERT_EQ(p.sheets.size(), 1u);
  EXPECT_EQ(p.sheets[0].bpp, 1u);
  EXPECT_TRUE(p.sheets[0].reset);
  DeleteFileA(spool.c_str());
}

// Two portrait pages a sheet: the sheet is turned to landscape, each band
// turned back before it is dumped; both pages are on the one sheet.
TEST_F(Despool, TwoUpTurnsTheSheet) {
  EXTDEVMODE dm = DevMode();
  dm.dmLayout.Arrangement.dwPagesPerSheet = 2;
  const std::string spool = WriteSpool("twoup", {RGB(200, 0, 0), RGB(0, 0, 220)}, dm);
  Recorder p;
  ASSERT_TRUE(p.Run(spool));
  ASSERT_EQ(p.sheets.size(), 1u);
  int red = 0, blue = 0;
  for (const auto& [y, row] : p.sheets[0].rows)
    for (size_t x = 0; x + 2 < row.size(); x += 3) {
      const COLORREF c = RGB(row[x + 2], row[x + 1], row[x]);
      red += c == RGB(200, 0, 0);
      blue += c == RGB(0, 0, 220);
    }
  EXPECT_GT(red, 1000);
  EXPECT_GT(blue, 1000);
  DeleteFileA(spool.c_str());
}

TEST_F(Despool, BandsOfManyRowsGoInStrips) {
  struct Case {
    UINT band;
    std::vector<DWORD> strips;
  } const cases[] = {{300, {300}}, {600, {300, 300}}, {1000, {334, 334, 332}}};
  for (const Case& c : cases) {
    Driver9xSetBandSize(c.band);
    EXTDEVMODE dm = DevMode();
    dm.dmPublic.dmPaperSize = DMPAPER_A4;
    dm.dmXDpi = dm.dmYDpi = 100;  // 1169 rows
    const std::string spool = WriteSpool("strips", {RGB(10, 20, 30)}, dm);
    Recorder p;
    ASSERT_TRUE(p.Run(spool));
    ASSERT_EQ(p.sheets.size(), 1u);
    ASSERT_GE(p.sheets[0].stripRows.size(), c.strips.size());
    for (size_t i = 0; i < c.strips.size(); ++i) EXPECT_EQ(p.sheets[0].stripRows[i], c.strips[i]) << c.band;
    DeleteFileA(spool.c_str());
  }
}

TEST_F(Despool, JobsThatPrintNothing) {
  // No page: nothing to play and no DC.
  const std::string empty = WriteSpool("empty", {}, DevMode());
  {
    Recorder p;
    EXPECT_TRUE(p.Run(empty));
    EXPECT_TRUE(p.sheets.empty());
  }
  Driver9xCounters counters;
  Driver9xGetCounters(&counters);
  EXPECT_EQ(counters.dcsCreated, 0u);
  DeleteFileA(empty.c_str());
  // A spool file that cannot be opened fails, and ending the despool after
  // that must not touch the handle the failed open left.
  Recorder p;
  EXPECT_FALSE(p.Run("C:\\no such spool file.spl"));
}

// Bands the driver describes wrongly are not dumped; the sheet fails.
TEST_F(Despool, UnsoundBandsFailTheSheet) {
  for (DWORD fault : {kDriver9xNullAddress, kDriver9xOversizeRect}) {
    Driver9xSetFault(fault);
    const std::string spool = WriteSpool("fault", {RGB(1, 2, 3)}, DevMode());
    Recorder p;
    p.Run(spool);
    EXPECT_TRUE(p.sheets.empty() || p.sheets[0].rows.empty()) << fault;
    DeleteFileA(spool.c_str());
  }
}

}  // namespace
