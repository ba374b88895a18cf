// Despooling spool files of solid-colour pages through the Windows 9x
// printer driver stand-in (attached to this program and its libraries):
// sheet sides as the processor dumps them, depth, rotation, strips, and the
// jobs that must fail or print nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/run_as_version.h"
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
    const LONG dumps = InterlockedIncrement(&dumpCalls);
    if (dumps == 1 && controlOnFirstDump) Control(controlOnFirstDump, 0, nullptr, nullptr);
    if (sheets.empty()) return TRUE;
    Sheet& s = sheets.back();
    s.bpp = m_BandInfo.bitsPerPixel;
    if (!hasData) {
      ++emptyDumps;
      if (bits == m_pBandBits) ++emptyDumpsAsGiven;
      return TRUE;
    }
    s.stripRows.push_back(static_cast<DWORD>(band->bottom - band->top));
    for (LONG y = band->top; y < band->bottom; ++y)
      s.rows[y].assign(bits + (y - band->top) * rowBytes, bits + (y - band->top + 1) * rowBytes);
    return TRUE;
  }
  BOOL IsPrinterColor() override { return m_colour; }
  WORD Intent() { return GetDocumentIntent(); }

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
  int emptyDumpsAsGiven = 0;  // handed on in the driver's own buffer, not turned
  volatile LONG dumpCalls = 0;
  DWORD controlOnFirstDump = 0;  // pause or cancel, sent from the dump thread

 private:
  bool m_colour;
};

// A spool file of pages of the given colours, each filling its page.
// Landscape pages (dmOrientation 2) are drawn on a page turned on its side;
// `band` paints the left third of each page in the second colour.
struct PageStyle {
  bool colourSummary = true;
  DWORD colourBitmapArea = 0;
  COLORREF leftThird = CLR_INVALID;
  SpoolBytes devmodeBytes;  // a devmode record of other than 618 bytes
};

std::string WriteSpool(const std::string& name, const std::vector<COLORREF>& colours, EXTDEVMODE dm,
                       const PageStyle& style = {}) {
  SpoolFileWriter w;
  const DWORD devmode =
      style.devmodeBytes.empty() ? w.DevMode(dm) : w.Record(SPOOL_OP_DEVMODE, 0, style.devmodeBytes);
  w.DocInfo("Despool test");
  w.EndFonts();
  int width = 1480 * kDpi / 254, height = 2100 * kDpi / 254;  // A5, no margins
  if (dm.dmPublic.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, height);
  for (COLORREF c : colours) {
    PAGE_INFO info = {};
    info.physicalWidth = info.printableWidth = static_cast<short>(width);
    info.physicalHeight = info.printableHeight = static_cast<short>(height);
    info.xDpi = info.yDpi = kDpi;
    w.BeginPage(info, devmode);
    w.OpaqueRect(RECT{0, 0, width, height}, c);
    if (style.leftThird != CLR_INVALID) w.OpaqueRect(RECT{0, 0, width / 3, height}, style.leftThird);
    PAGE_SUMMARY summary = {};
    summary.bColor = style.colourSummary ? 1 : 0;
    summary.dwClrBitmapArea = style.colourBitmapArea;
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
    EXPECT_TRUE(RunningAsWindowsVersion("win98"));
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
  PageStyle mono;
  mono.colourSummary = false;
  const std::string spool = WriteSpool("mono", {RGB(0, 0, 0)}, DevMode(1), mono);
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

// A landscape sheet is dumped in strips turned back to the paper's rows:
// sheet row r is the landscape page's column r. A mirrored sheet is flipped
// before it is turned (within each band, with the band's own width), and
// the narrower last strip keeps its own width.
TEST_F(Despool, LandscapeBandsAreMirroredThenTurned) {
  const COLORREF left = RGB(220, 0, 0), rest = RGB(0, 0, 200);
  const LONG width = 2100 * kDpi / 254;  // landscape A5 columns
  struct Case {
    UINT bandColumns;
    bool mirror;
  } const cases[] = {{1000, false}, {1000, true}, {150, false}};
  for (const Case& c : cases) {
    Driver9xSetBandSize(c.bandColumns);
    EXTDEVMODE dm = DevMode();
    dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmMirror = c.mirror ? 1 : 0;
    PageStyle style;
    style.leftThird = left;
    const std::string spool = WriteSpool("landscape", {rest}, dm, style);
    Recorder p;
    ASSERT_TRUE(p.Run(spool));
    ASSERT_EQ(p.sheets.size(), 1u) << c.bandColumns;
    const Sheet& s = p.sheets[0];
    EXPECT_EQ(static_cast<LONG>(s.rows.size()), width) << c.bandColumns;
    for (LONG r : {LONG{2}, width / 3 - 2, width / 3 + 2, width - 3}) {
      const bool leftPart = c.mirror ? r >= width - width / 3 : r < width / 3;
      EXPECT_TRUE(PixelIs(s, r, 5, leftPart ? left : rest)) << c.bandColumns << " mirror " << c.mirror << " row " << r;
    }
    DeleteFileA(spool.c_str());
  }
}

// A band without data is dumped once, as it is: no strips, no turning.
TEST_F(Despool, BandsWithoutDataAreDumpedOnceUnturned) {
  Driver9xSetBandSize(150);
  EXTDEVMODE dm = DevMode();
  dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  const std::string spool = WriteSpool("blank", {RGB(255, 255, 255)}, dm);
  Recorder p;
  ASSERT_TRUE(p.Run(spool));
  ASSERT_EQ(p.sheets.size(), 1u);
  EXPECT_TRUE(p.sheets[0].rows.empty());
  EXPECT_EQ(p.emptyDumps, 3);  // 413 columns in bands of 150
  EXPECT_EQ(p.emptyDumpsAsGiven, 3);
  DeleteFileA(spool.c_str());
}

TEST_F(Despool, DevmodesAreMadeFitForTheLayout) {
  struct Case {
    DWORD layout, pagesPerSheet;
    short paper, duplex;
    DWORD wantLayout, wantPagesPerSheet;
    short wantPaper, wantDuplex;
  } const cases[] = {
      {2, 1, 321, DMDUP_SIMPLEX, 2, 2, DMPAPER_A4, DMDUP_HORIZONTAL},      // booklet paper A4
      {2, 1, DMPAPER_A4, DMDUP_SIMPLEX, 1, 2, DMPAPER_A4, DMDUP_HORIZONTAL},  // not a booklet paper
      {1, 4, DMPAPER_LETTER, DMDUP_VERTICAL, 1, 2, DMPAPER_LETTER, DMDUP_HORIZONTAL},
      {3, 1, DMPAPER_A4, DMDUP_VERTICAL, 3, 1, DMPAPER_A4, DMDUP_SIMPLEX},  // posters are one-sided
      {0, 0, DMPAPER_A4, DMDUP_SIMPLEX, 0, 1, DMPAPER_A4, DMDUP_SIMPLEX},
  };
  Recorder p;
  for (const Case& c : cases) {
    EXTDEVMODE dm = DevMode();
    dm.dmLayout.Arrangement.dwLayoutType = c.layout;
    dm.dmLayout.Arrangement.dwPagesPerSheet = c.pagesPerSheet;
    dm.dmPublic.dmPaperSize = c.paper;
    dm.dmPublic.dmDuplex = c.duplex;
    p.MangleDM(&dm);
    EXPECT_EQ(dm.dmLayout.Arrangement.dwLayoutType, c.wantLayout) << c.layout << "/" << c.paper;
    EXPECT_EQ(dm.dmLayout.Arrangement.dwPagesPerSheet, c.wantPagesPerSheet) << c.layout << "/" << c.paper;
    EXPECT_EQ(dm.dmPublic.dmPaperSize, c.wantPaper) << c.layout << "/" << c.paper;
    EXPECT_EQ(dm.dmPublic.dmDuplex, c.wantDuplex) << c.layout << "/" << c.paper;
  }
}

// The colour type the job starts with: a fixed one as set; "automatic"
// (1) from the pages: none coloured 0, coloured drawing 3, a page mostly
// colour picture 2.
TEST_F(Despool, DocumentIntentFollowsThePages) {
  const DWORD pictureArea = 1480 * kDpi / 254 * (2100 * kDpi / 254) / 2;
  struct Case {
    WORD colourType;
    bool colour;
    DWORD pictureArea;
    WORD intent;
  } const cases[] = {
      {2, false, 0, 2}, {0, true, 0, 0}, {1, false, 0, 0}, {1, true, 0, 3}, {1, true, pictureArea, 2},
  };
  for (const Case& c : cases) {
    PageStyle style;
    style.colourSummary = c.colour;
    style.colourBitmapArea = c.pictureArea;
    const std::string spool = WriteSpool("intent", {RGB(0, 0, 0), RGB(9, 9, 9)}, DevMode(c.colourType), style);
    Recorder p;
    ASSERT_TRUE(p.InitDespoolProcess(const_cast<char*>(spool.c_str())));
    EXPECT_EQ(p.Intent(), c.intent) << c.colourType << " " << c.colour << " " << c.pictureArea;
    p.TermDespoolProcess();
    DeleteFileA(spool.c_str());
  }
}

// A device mode of another size than the driver's is not despooled.
TEST_F(Despool, ShortDevmodeFailsTheJob) {
  const EXTDEVMODE dm = DevMode();
  PageStyle style;
  style.devmodeBytes.assign(reinterpret_cast<const BYTE*>(&dm), reinterpret_cast<const BYTE*>(&dm) + sizeof dm - 1);
  const std::string spool = WriteSpool("short", {RGB(1, 2, 3)}, dm, style);
  Recorder p;
  EXPECT_FALSE(p.Run(spool));
  EXPECT_TRUE(p.sheets.empty());
  DeleteFileA(spool.c_str());
}

// Paused after its first band the sheet stops between bands until it is
// resumed; cancelled, it ends early and fails.
TEST_F(Despool, PauseHoldsBandsAndCancelEndsTheSheet) {
  // Two pages of 413 rows, bands of 100: 5 a sheet.
  const std::string spool = WriteSpool("control", {RGB(0, 90, 0), RGB(0, 90, 0)}, DevMode());
  {
    Recorder p;
    p.controlOnFirstDump = print9x::kControlPause;
    ASSERT_TRUE(p.InitDespoolProcess(const_cast<char*>(spool.c_str())));
    LONG whilePaused = -1;
    std::thread resumer([&] {
      for (DWORD waited = 0; p.dumpCalls == 0 && waited < Patient(20000); waited += 10) Sleep(10);
      StaysFalseFor(kNegativeWaitMs, [&] { return p.dumpCalls > 1; });  // the sheet would move on within it
      whilePaused = p.dumpCalls;
      p.Control(print9x::kControlResume, 0, nullptr, nullptr);
    });
    EXPECT_TRUE(p.ProcessPage());  // TRUE: a next sheet follows
    resumer.join();
    EXPECT_EQ(whilePaused, 1);
    EXPECT_EQ(p.dumpCalls, 5);
    EXPECT_EQ(p.GetJobStatus()->dwNumPhysicalPagesPrinted, 1u);
    p.TermDespoolProcess();
  }
  Recorder p;
  p.controlOnFirstDump = print9x::kControlCancel;
  ASSERT_TRUE(p.InitDespoolProcess(const_cast<char*>(spool.c_str())));
  EXPECT_FALSE(p.ProcessPage());
  EXPECT_LT(p.dumpCalls, 5);
  EXPECT_EQ(p.GetJobStatus()->dwNumPhysicalPagesPrinted, 0u);
  p.TermDespoolProcess();
  DeleteFileA(spool.c_str());
}

// The reinsert instruction page goes out as a sheet of its own on the
// printer's DC (600 dpi here, 1 bit a pixel), or not at all when the
// devmode asks for no instructions.
TEST_F(Despool, InstructionPageIsASheetOfItsOwn) {
  const int dpi = 600, rowBytes = 1480 * dpi / 254 / 8;
  for (DWORD instructions : {1u, 0u}) {
    EXTDEVMODE dm = DevMode(0);
    dm.dmXDpi = dm.dmYDpi = dpi;
    dm.dmPublic.dmBitsPerPel = 1;
    dm.dmPublic.dmColor = DMCOLOR_MONOCHROME;
    dm.dmPublic.dmDuplex = DMDUP_VERTICAL;
    dm.dmLayout.Arrangement.dwDuplexInstructions = instructions;
    const std::string spool = WriteSpool("instruction", {RGB(255, 255, 255)}, dm);
    Recorder p;
    ASSERT_TRUE(p.InitDespoolProcess(const_cast<char*>(spool.c_str())));
    EXPECT_TRUE(p.PrintManualDuplexInstructionPage());
    p.TermDespoolProcess();
    DeleteFileA(spool.c_str());
    if (!instructions) {
      EXPECT_TRUE(p.sheets.empty());
      continue;
    }
    ASSERT_EQ(p.sheets.size(), 1u);
    int inked = 0;
    for (const auto& [y, row] : p.sheets[0].rows)
      if (row.size() >= static_cast<size_t>(rowBytes) &&
          std::any_of(row.begin(), row.begin() + rowBytes, [&](BYTE b) { return b != row[0]; }))
        ++inked;
    EXPECT_GT(inked, 100);  // a line of large type, arrows and frame at 600 dpi
  }
}

}  // namespace
