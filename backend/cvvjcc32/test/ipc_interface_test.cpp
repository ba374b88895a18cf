/*
 * Drives the imaging interface from device mode to printer stream and checks what comes out at
 * each stage. The fixture installs the libraries, resets the ink double and puts in a manual
 * clock; a test then sets cartridges, makes a device mode, starts a job, sends pages and bands,
 * and ends the job. The output gathers in a collector and is decoded once the job has ended, while
 * the double's log shows which ink calls were made and in what order. The lookup tables are tested
 * without a job, and the folder rule through a probe program run under several Windows versions.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include <winspool.h>

#include "backend/cvvjcc32/test/inkcart_double.h"
#include "backend/cvvjcc32/test/test_support.h"
#include "backend/imaging/ipc_interface.h"
#include "backend/imaging/ipc_settings.h"
#include "common/clock.h"
#include "common/testing/wine_version.h"

namespace {

TEST(MappingTables, GiveTheFirstMatchOrTheDefault) {
  struct Case {
    const char* table_name;
    const SettingTable& table;
    long key;
    DWORD expected;
  };
  // An expected value alone does not tell a row of the table from the default: paper 4, which is
  // not in the table, gives 29, and so does 384.
  const Case cases[] = {
      {"paper", kPaperSizeTable, DMPAPER_A4, 1},
      {"paper", kPaperSizeTable, DMPAPER_LETTER, 0},
      {"paper", kPaperSizeTable, 4, 29},  // not in the table
      {"paper", kPaperSizeTable, 6, 2},  // Statement
      {"paper", kPaperSizeTable, 260, 32},
      {"paper", kPaperSizeTable, 268, 11},
      {"paper", kPaperSizeTable, 336, 9},
      {"paper", kPaperSizeTable, 338, 33},
      {"paper", kPaperSizeTable, 384, 29},
      {"source", kPaperSourceTable, 4, 2},
      {"source", kPaperSourceTable, 6, 2},
      {"source", kPaperSourceTable, 7, 1},
      {"source", kPaperSourceTable, 1, 1},
      {"media", kPaperTypeTable, 2, 4},
      {"media", kPaperTypeTable, 258, 5},
      {"media", kPaperTypeTable, 259, 6},
      {"media", kPaperTypeTable, 257, 2},
      {"media", kPaperTypeTable, 260, 3},
      {"media", kPaperTypeTable, 99, 1},
      {"halftone", kHalftoneTable, 2, 1},
      {"halftone", kHalftoneTable, 8, 3},
      {"halftone", kHalftoneTable, 16, 2},
      {"halftone", kHalftoneTable, 3, 0},
      {"quality", kPrintQualityTable, -1, 1},
      {"quality", kPrintQualityTable, -4, 4},
      {"quality", kPrintQualityTable, -3, 3},
      {"quality", kPrintQualityTable, 600, 2},
      {"shingle", kShingleTable, 2, 0},
      {"shingle", kShingleTable, 3, 2},
      {"shingle", kShingleTable, 7, 2},
      {"colour quality", kColorQualityTable, 2, 0},
      {"colour quality", kColorQualityTable, 1, 1},
      {"colour quality", kColorQualityTable, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.table_name << " " << c.key);
    EXPECT_EQ(LookupSetting(c.table, c.key), c.expected);
  }
}

// The job is given the address of out_, so it has to end before the fixture goes. The tests hold
// the interface in a local pointer, which is gone before the fixture's members are.
class InterfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = InstallImagingLibraries();
    // The double's settings and log are shared by the whole program, so without this a test would
    // see the cartridges, failures and calls of the one before.
    InkDoubleReset();
    SetClock(&clock_);
  }
  // SetClock was given the address of a member, so the clock must be taken out before the fixture
  // is destroyed.
  void TearDown() override { SetClock(nullptr); }

  // Gives an empty pointer when the job is refused, so callers check it before use. The address of
  // dm goes to the interface; the tests declare dm before the pointer, so that it outlives the
  // job.
  std::unique_ptr<CDIPCInterface> Start(EXTDEVMODE& dm, int job = 1) {
    std::unique_ptr<CDIPCInterface> ipc(IPCStartJob(job, nullptr, &dm, OutputCollector::Callback, &out_));
    return ipc;
  }
  // Ends the job the way _IPCEndJob@8 does (the interface is gone afterwards).
  void End(std::unique_ptr<CDIPCInterface>& ipc) { EXPECT_TRUE(IPCEndJob(ipc.release(), FALSE)); }

  std::string folder_;
  OutputCollector out_;
  ManualClock clock_;
};

TEST_F(InterfaceTest, LoadsTheLibrariesByFullPathAndLeavesTheCurrentDirectory) {
  char before[MAX_PATH], after[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  EXTDEVMODE dm = MakeSettings(16, 16, 24);
  auto ipc = Start(dm);
  ASSERT_TRUE(ipc);
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(before, after);
  char loaded[MAX_PATH];
  GetModuleFileNameA(ipc->Library().m_hModule, loaded, MAX_PATH);
  // Compared without regard to case, as Windows file names are, since the loader may report the
  // path in another spelling than the folder was given in.
  EXPECT_EQ(0, lstrcmpiA(loaded, (folder_ + "qzvjicur.dll").c_str())) << loaded;
  EXPECT_EQ(0, lstrcmpiA(ipc->ColorLibraryPath(), (folder_ + "qzvjclr.dll").c_str()));
  // Holds only while the test program itself runs as an NT version; run as Windows 98 the folder
  // would be the system directory.
  EXPECT_NE(folder_.find("\\3\\"), std::string::npos) << folder_;
  End(ipc);
}

TEST_F(InterfaceTest, JobBlockFromTheSettings) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(EXTDEVMODE&);
    int left, right;  // cartridge types
    DWORD print_quality, resolution, paper_size, paper_type, ink_set, shingle, color_quality;
  };
  // Read each row against what MakeSettings gives with colour and black cartridges: quality 2,
  // resolution 600, paper size 1, paper type 1, ink set 2, shingle 2, colour quality 1. Whatever
  // differs is the effect of the row's change. Draft, for example, gives quality 1 and resolution
  // 300. Colour type 2 turns both shingle and colour quality to 0, but with dmColorQuality set to
  // 1 the colour quality is 1 and only the shingle stays 0.
  const Case cases[] = {
      {"draft quality", [](EXTDEVMODE& d) { d.dmQuality = -1; }, 2, 1, 1, 300, 1, 1, 2, 2, 1},
      {"best quality", [](EXTDEVMODE& d) { d.dmQuality = -4; }, 2, 1, 4, 600, 1, 1, 2, 2, 1},
      {"unknown paper", [](EXTDEVMODE& d) { d.dmPublic.dmPaperSize = 4; }, 2, 1, 2, 600, 29, 1, 2, 2, 1},
      {"colour type 2", [](EXTDEVMODE& d) { d.dmColorType = 2; }, 2, 1, 2, 600, 1, 1, 2, 0, 0},
      {"colour quality set", [](EXTDEVMODE& d) { d.dmColorType = 2; d.dmColorQuality = 1; }, 2, 1, 2, 600, 1, 1, 2, 0, 1},
      {"monochrome", [](EXTDEVMODE& d) { d.dmPublic.dmColor = DMCOLOR_MONOCHROME; }, 2, 1, 2, 600, 1, 1, 0, 2, 1},
      {"colour type 0", [](EXTDEVMODE& d) { d.dmColorType = 0; }, 2, 1, 2, 600, 1, 1, 0, 2, 1},
      {"black alone", [](EXTDEVMODE&) {}, 0, 4, 2, 600, 1, 1, 0, 2, 1},
      {"photo on the right", [](EXTDEVMODE&) {}, 2, 3, 2, 600, 1, 1, 3, 2, 1},
      {"colour alone: set 1 becomes 2", [](EXTDEVMODE&) {}, 2, 0, 2, 600, 1, 5, 2, 2, 1},
      {"colour alone on transparency media type 3", [](EXTDEVMODE& d) { d.dmPublic.dmMediaType = 3; }, 2, 0, 2, 600, 1, 3, 2, 2, 1},
      {"transparency", [](EXTDEVMODE& d) { d.dmPublic.dmMediaType = 260; }, 2, 1, 2, 600, 1, 3, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the start, because the job reads the cartridges while it starts; a later change
    // would not reach the job block checked here.
    InkDoubleSetCartridges(c.left, c.right);
    EXTDEVMODE dm = MakeSettings(16, 16, 24);
    c.change(dm);
    auto ipc = Start(dm);
    ASSERT_TRUE(ipc);
    const IPCJobInfo& j = ipc->JobInfo();
    EXPECT_EQ(j.print_quality, c.print_quality);
    EXPECT_EQ(j.resolution, c.resolution);
    EXPECT_EQ(j.paper_size, c.paper_size);
    EXPECT_EQ(j.paper_type, c.paper_type);
    EXPECT_EQ(j.ink_set, c.ink_set);
    EXPECT_EQ(j.shingle_intent, c.shingle);
    EXPECT_EQ(j.color_quality, c.color_quality);
    EXPECT_EQ(j.job_number, 1u);
    EXPECT_EQ(j.output->callback, &OutputCollector::Callback);
    End(ipc);
  }
}

// Only the black types 1 and 4 on the right and the colour types 2 and 5 on
// the left count as a black and colour pair; types 6 and 7 take the last row.
TEST_F(InterfaceTest, InkSetFromTheListedCartridgeTypes) {
  struct Case {
    int left, right;
    DWORD ink_set, paper_type;
  };
  // The side matters: 2 + 1 gives set 2 on paper 1, while the same types swapped, 1 + 2, fall
  // through to the last rule and give set 2 on paper 5. The ink set alone would not tell these two
  // apart, so the paper type is checked with it.
  const Case cases[] = {
      {2, 1, 2, 1}, {5, 4, 2, 1}, {2, 4, 2, 1}, {5, 1, 2, 1},  // colour and black
      {7, 1, 0, 1}, {0, 1, 0, 1}, {7, 4, 0, 1},                  // black alone
      {7, 6, 2, 5}, {2, 6, 2, 5}, {1, 2, 2, 5}, {4, 5, 2, 5},    // otherwise: set 1, printed as 2 on paper 5
      {2, 0, 2, 5}, {0, 0, 2, 5}, {7, 3, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " + " << c.right);
    InkDoubleSetCartridges(c.left, c.right);
    EXTDEVMODE dm = MakeSettings(16, 16, 24);
    auto ipc = Start(dm);
    ASSERT_TRUE(ipc);
    EXPECT_EQ(ipc->JobInfo().ink_set, c.ink_set);
    EXPECT_EQ(ipc->JobInfo().paper_type, c.paper_type);
    End(ipc);
  }
}

TEST_F(InterfaceTest, PhotoCartridgeChangesAlignmentAndInkUsage) {
  const BYTE align[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // Set once for both cases: changing the cartridges leaves the double's alignment values as they
  // are.
  InkDoubleSetAlignment(align);
  struct Case {
    int right;
    BYTE expected[6];
  };
  // Each value is its index plus 10, so the expected bytes show where they were taken from:
  // indices 0, 1, 3, 2, 7, 6 with the black cartridge and 4, 5, 9, 8, 9, 8 with the photo
  // cartridge.
  const Case cases[] = {
      {INKCART_TYPE_BLACK, {10, 11, 13, 12, 17, 16}},
      {INKCART_TYPE_PHOTO, {14, 15, 19, 18, 19, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.right);
    InkDoubleSetCartridges(INKCART_TYPE_COLOR, c.right);
    EXTDEVMODE dm = MakeSettings(4, 4, 24);
    auto ipc = Start(dm);
    ASSERT_TRUE(ipc);
    EXPECT_EQ(0, memcmp(ipc->Alignment(), c.expected, 6));
    EXPECT_EQ(0, memcmp(ipc->JobInfo().alignment, c.expected, 6));
    End(ipc);
  }
  // The photo set's counters 3, 4, 5 are photo black, photo magenta, photo cyan.
  out_.bytes.clear();
  InkDoubleSetCartridges(INKCART_TYPE_COLOR, INKCART_TYPE_PHOTO);
  EXTDEVMODE dm = MakeSettings(4, 3, 24);
  auto ipc = Start(dm);
  ASSERT_TRUE(ipc);
  ASSERT_TRUE(IPCStartPage(ipc.get(), 0, 0));
  // Black (photo black), light magenta, light cyan + full cyan.
  std::vector<BYTE> bits = Rows24(4, {0x000000, 0xFFA0FF, 0xA0FFFF});
  RECT band = {0, 0, 4, 3};
  ASSERT_TRUE(IPCOutputBand(ipc.get(), &band, bits.data(), TRUE));
  ASSERT_TRUE(IPCEndPage(ipc.get()));
  // Copied before End, which gives up the interface and leaves the pointer empty.
  _INKDOTUSAGE usage = ipc->DotUsage();
  // Each of the three rows has four equal pixels and adds 4 to one photo counter; the zeros below
  // show that nothing went to the ordinary black and cyan counters.
  EXPECT_EQ(usage.dwPhotoBlack, 4u);
  EXPECT_EQ(usage.dwPhotoMagenta, 4u);
  EXPECT_EQ(usage.dwPhotoCyan, 4u);
  EXPECT_EQ(usage.dwBlack, 0u);
  EXPECT_EQ(usage.dwCyan, 0u);
  End(ipc);
  std::string log = InkDoubleLog();
  // Searched for, not compared whole, because the log also holds the calls of the two jobs in the
  // loop. Ending a job selects the printer again, reports the usage and then selects null, in that
  // order.
  EXPECT_NE(log.find("select Backend Test Printer\nusage 0 0 0 0 4 4 4\nselect (null)\n"), std::string::npos) << log;
}

TEST_F(InterfaceTest, InkLibraryAnswersDecideWhetherTheJobStarts) {
  struct Case {
    int failures;
    bool starts;
    const char* log;
  };
  // A failed cached query falls back to the full one, and only when both fail is the job refused.
  // Alignment has no fallback, so its failure refuses the job. A failed select is different: the
  // job starts without asking for anything more.
  const Case cases[] = {
      {0, true, "select Backend Test Printer\ncached\nalignment\n"},
      {kFailCachedInfo, true, "select Backend Test Printer\ncached\ninfo\nalignment\n"},
      {kFailCachedInfo | kFailInkInfo, false, "select Backend Test Printer\ncached\ninfo\n"},
      {kFailAlignment, false, "select Backend Test Printer\ncached\nalignment\n"},
      {kFailSelect, true, "select Backend Test Printer\n"},  // no ink data: all zeros
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    // Needed for each case, since ending the previous job added its own lines to the log and the
    // log is compared whole below.
    InkDoubleReset();
    InkDoubleSetFailures(c.failures);
    EXTDEVMODE dm = MakeSettings(4, 4, 24);
    auto ipc = Start(dm);
    EXPECT_EQ(bool(ipc), c.starts);
    // Checked before End, which would add the usage and select lines.
    EXPECT_STREQ(InkDoubleLog(), c.log);
    if (ipc) {
      if (c.failures == kFailSelect) {
        // Zero cartridge types on both sides take the last rule, like the 0 + 0 row of the ink set
        // test, and end as set 2.
        EXPECT_EQ(ipc->JobInfo().ink_set, 2u);
      }
      End(ipc);
    }
  }
}

TEST_F(InterfaceTest, RowsAreSentExpandedAndWhiteRowsOnlyCounted) {
  struct Case {
    const char* name;
    DWORD bpp;
    std::vector<BYTE> bits;  // two rows of 9 pixels each
    BYTE pixel0, pixel1;  // first two pixels of the first row as decoded (grey level)
  };
  // Rows are padded to 4 bytes, so nine grey pixels take 12 bytes. Only the first nine bytes are
  // grey; the second row stays white.
  std::vector<BYTE> grey(2 * 12, 0xFF);
  std::fill(grey.begin(), grey.begin() + 9, 0x80);
  // Nine pixels of 1 bit need two bytes and are padded to 4. The highest bit is the first pixel
  // and a set bit is white, so 0x80 followed by 0x00 gives one white pixel and eight black ones.
  std::vector<BYTE> mono(2 * 4, 0xFF);
  mono[0] = 0x80;
  mono[1] = 0x00;
  mono[2] = 0x00;  // bits beyond the ninth pixel
  std::vector<BYTE> rgb = Rows24(9, {0x808080, 0xFFFFFF});
  const Case cases[] = {
      {"24 bits", 24, rgb, 0x80, 0x80},
      {"8 bits", 8, grey, 0x80, 0x80},
      {"1 bit", 1, mono, 0xFF, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The collector serves all three cases; without this the decoder would find the earlier jobs
    // too.
    out_.bytes.clear();
    EXTDEVMODE dm = MakeSettings(9, 4, c.bpp);
    auto ipc = Start(dm);
    ASSERT_TRUE(ipc);
    ASSERT_TRUE(IPCStartPage(ipc.get(), 0, 0));
    // The second row is white: not sent, but the next band starts below it.
    RECT band = {0, 0, 9, 2};
    ASSERT_TRUE(IPCOutputBand(ipc.get(), &band, c.bits.data(), TRUE));
    RECT next = {0, 2, 9, 4};
    ASSERT_TRUE(IPCOutputBand(ipc.get(), &next, c.bits.data(), TRUE));
    RECT none = {0, 4, 9, 5};
    // A band without data is accepted with null bits and must add nothing to the page.
    ASSERT_TRUE(IPCOutputBand(ipc.get(), &none, nullptr, FALSE));
    ASSERT_TRUE(IPCEndPage(ipc.get()));
    End(ipc);
    printstream::Decoder d = out_.Decode();
    ASSERT_EQ(d.Jobs().size(), 1u);
    ASSERT_EQ(d.Jobs()[0].pages.size(), 1u);
    const printstream::DecodedPage& page = d.Jobs()[0].pages[0];
    // The second band starts at row 2 with the same bits, so its grey or black row lands there.
    // Its white row 3 is the last of the page and is not sent, which makes the height 3 and not 4.
    ASSERT_EQ(page.height, 3u);  // rows 0 and 2 were sent
    EXPECT_EQ(page.width, 9u);
    // The white row between the two sent rows keeps its place, but holds no pixels.
    EXPECT_TRUE(page.rows[1].empty());
    BYTE px[3];
    page.Pixel(0, 0, px);
    EXPECT_EQ(px[0], c.pixel0);
    EXPECT_EQ(px[1], c.pixel0);
    EXPECT_EQ(px[2], c.pixel0);
    // Row 2 comes from the same source row as row 0. With 1 bit, pixel 8 is the top bit of the
    // second byte, so this also checks the step from one byte to the next.
    page.Pixel(1, 2, px);
    EXPECT_EQ(px[0], c.pixel1);
    page.Pixel(8, 2, px);
    EXPECT_EQ(px[2], c.pixel1);
  }
}

TEST_F(InterfaceTest, BannerOfThreePagesIsOneLongPage) {
  InkDoubleSetCartridges(INKCART_TYPE_COLOR, INKCART_TYPE_BLACK);
  EXTDEVMODE dm = MakeSettings(4, 5, 24);
  dm.dmPublic.dmPaperSize = 336;
  dm.dmPageDelay = 5;  // no delay inside one long page
  auto ipc = Start(dm);
  ASSERT_TRUE(ipc);
  DWORD start = clock_.NowMs();
  for (DWORD p = 0; p < 3; ++p) {
    ASSERT_TRUE(IPCStartPage(ipc.get(), 0, 0));
    // The page number goes into the lowest byte of the colour, which the decoder gives back as
    // px[0]; it tells the three rows apart while they stay almost black.
    std::vector<BYTE> bits = Rows24(4, {0x000000 + p});
    RECT band = {0, 1, 4, 2};
    ASSERT_TRUE(IPCOutputBand(ipc.get(), &band, bits.data(), TRUE));
    ASSERT_TRUE(IPCEndPage(ipc.get()));
  }
  EXPECT_EQ(clock_.NowMs(), start);
  EXPECT_EQ(ipc->DotUsage().dwBlack, 0u);  // the page has not ended yet
  End(ipc);
  printstream::Decoder d = out_.Decode();
  ASSERT_EQ(d.Jobs().size(), 1u);
  const printstream::DecodedJob& job = d.Jobs()[0];
  ASSERT_EQ(job.pages.size(), 1u);
  const printstream::DecodedPage& page = job.pages[0];
  EXPECT_TRUE(page.ended);
  EXPECT_EQ(page.height, 12u);  // row 1 of the third page: 2 * 5 + 1
  for (DWORD p = 0; p < 3; ++p) {
    BYTE px[3];
    // Each page is 5 rows high and its band is row 1, so the rows land at 1, 6 and 11 of the long
    // page.
    page.Pixel(0, p * 5 + 1, px);
    EXPECT_EQ(px[0], p) << p;
  }
  std::string log = InkDoubleLog();
  // Three rows of four almost black pixels count as 12. They are reported only now because the end
  // of the job is what ends the long page.
  EXPECT_NE(log.find("usage 0 0 0 12 0 0 0"), std::string::npos) << log;
}

TEST_F(InterfaceTest, PageDelayWaitsBeforeEveryPageButTheFirst) {
  EXTDEVMODE dm = MakeSettings(4, 4, 24);
  dm.dmPageDelay = 5;
  auto ipc = Start(dm);
  ASSERT_TRUE(ipc);
  DWORD start = clock_.NowMs();
  ASSERT_TRUE(IPCStartPage(ipc.get(), 0, 0));
  EXPECT_EQ(clock_.NowMs() - start, 0u);
  ASSERT_TRUE(IPCEndPage(ipc.get()));
  ASSERT_TRUE(IPCStartPage(ipc.get(), 0, 0));
  // dmPageDelay counts seconds and the clock milliseconds: 5 becomes 5000, and the third page adds
  // the same again.
  EXPECT_EQ(clock_.NowMs() - start, 5000u);
  ASSERT_TRUE(IPCEndPage(ipc.get()));
  ASSERT_TRUE(IPCStartPage(ipc.get(), 0, 0));
  EXPECT_EQ(clock_.NowMs() - start, 10000u);
  ASSERT_TRUE(IPCEndPage(ipc.get()));
  End(ipc);
  EXPECT_EQ(out_.Decode().Jobs()[0].pages.size(), 3u);
}

TEST_F(InterfaceTest, WithoutACallbackTheOutputGoesToTheDeviceContext) {
  // A device context whose driver does not take the private escape: the
  // output is offered once and dropped, nothing waits.
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXTDEVMODE dm = MakeSettings(4, 4, 24);
  std::unique_ptr<CDIPCInterface> ipc(IPCStartJob(1, dc, &dm, nullptr, nullptr));
  ASSERT_TRUE(ipc);
  EXPECT_EQ(ipc->JobInfo().output->callback, &CDIPCInterface::EscapeOutputCallback);
  // With no callback given the interface uses its own and passes itself as the context, so the
  // output depends on the interface staying alive.
  EXPECT_EQ(ipc->JobInfo().output->context, ipc.get());
  ASSERT_TRUE(IPCStartPage(ipc.get(), 0, 0));
  std::vector<BYTE> bits = Rows24(4, {0x000000});
  RECT band = {0, 0, 4, 1};
  ASSERT_TRUE(IPCOutputBand(ipc.get(), &band, bits.data(), TRUE));
  // The page ends with success even though the device context took none of its output.
  EXPECT_TRUE(IPCEndPage(ipc.get()));
  std::vector<BYTE> big(200000, 1);
  EXPECT_EQ(CDIPCInterface::EscapeOutputCallback(ipc.get(), big.data(), DWORD(big.size())), 0u);
  End(ipc);
  // Deleted after the job has ended, because until then the interface may still send output to it.
  DeleteDC(dc);
}

TEST_F(InterfaceTest, NullInterfaceAndRefusedStarts) {
  RECT band = {0, 0, 1, 1};
  BYTE row[4] = {};
  EXPECT_FALSE(IPCStartPage(nullptr, 0, 0));
  EXPECT_FALSE(IPCOutputBand(nullptr, &band, row, TRUE));
  EXPECT_FALSE(IPCEndPage(nullptr));
  EXPECT_FALSE(IPCEndJob(nullptr, FALSE));
  // The imaging library refuses a page it has not started.
  EXTDEVMODE dm = MakeSettings(4, 4, 24);
  auto ipc = Start(dm);
  ASSERT_TRUE(ipc);
  // A refused page end does not spoil the job, which still ends normally below.
  EXPECT_FALSE(IPCEndPage(ipc.get()));
  End(ipc);
}

}  // namespace

namespace {

TEST(ImagingFolder, SystemDirectoryOnWindows9xElseTheDriverVersionFolder) {
  char system[MAX_PATH], drivers[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  DWORD needed = 0;
  // The driver directory comes without a closing backslash, which is why the expected folders add
  // one before and after the 3.
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), MAX_PATH, &needed));
  struct Case {
    const char* version;
    std::string expected;
  };
  const Case cases[] = {
      {"win98", std::string(system) + "\\"},
      {"nt40", std::string(drivers) + "\\3\\"},
      {"winxp", std::string(drivers) + "\\3\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The version is set for the probe's file name alone, so this program keeps its own and the
    // probe has to be started anew for each case.
    ASSERT_TRUE(SetProgramWindowsVersion("imaging_folder_probe.exe", c.version));
    // The probe returns 0, 1 or 2, so a 99 left here cannot be taken for one of its answers.
    DWORD exitCode = 99;
    // The folder goes unquoted: a quote after its closing backslash would be taken as part of it.
    ASSERT_EQ(c.expected.find(' '), std::string::npos);
    ASSERT_TRUE(RunProgram("\"" + ProgramFolder() + "imaging_folder_probe.exe\" " + c.expected, 30000, &exitCode));
    EXPECT_EQ(exitCode, 0u) << c.expected;
  }
  SetProgramWindowsVersion("imaging_folder_probe.exe", "");
}

}  // namespace
