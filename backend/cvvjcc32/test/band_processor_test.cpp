#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "backend/cvvjcc32/band_processor.h"
#include "backend/cvvjcc32/test/inkcart_double.h"
#include "backend/cvvjcc32/test/test_support.h"
#include "common/clock.h"
#include "common/quality_word.h"

namespace {

// GDIINFO fields inside dgGdiInfo.
void SetGdiInfo(EXTDEVMODEW& w, DWORD horz, DWORD vert, DWORD bpp, LONG offX, LONG offY) {
  // The offsets are written out as numbers, apart from the constants in the code under test, so a
  // changed offset there makes these tests fail.
  BYTE* g = w.dmGraphicsBlock.dgGdiInfo;
  memcpy(g + 16, &horz, 4);
  memcpy(g + 20, &vert, 4);
  memcpy(g + 24, &bpp, 4);
  memcpy(g + 88, &offX, 4);
  memcpy(g + 92, &offY, 4);
}

// Builds a portrait A4 colour mode that the tests then alter. The two physical offsets, 150 and
// 75, differ so that swapping them shows.
EXTDEVMODEW MakeWide(DWORD horz, DWORD vert, DWORD bpp) {
  EXTDEVMODEW w = {};
  wcscpy(w.dmPublic.dmDeviceName, L"Wide Name");
  w.dmPublic.dmSize = kExtDevModeWPublicSize;
  w.dmPublic.dmDriverExtra = kExtDevModeWDriverExtra;
  w.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  w.dmPublic.dmPaperSize = DMPAPER_A4;
  w.dmPublic.dmColor = DMCOLOR_COLOR;
  w.dmPublic.dmMediaType = 1;
  w.dmPublic.dmDefaultSource = 7;
  QualityWord q;
  q.qualityIndex = 2;
  q.colorTypeIndex = 1;
  q.halftone = 1;
  w.dmColorBlock.dcQuality = PackQualityWord(q);
  SetGdiInfo(w, horz, vert, bpp, 150, 75);
  return w;
}

// Covers both index mappings, including the values that fall through to the defaults.
TEST(Conversion, QualityWordAndColourType) {
  struct Case {
    unsigned qualityIndex, colorTypeIndex;
    short dmColor;
    short quality;
    WORD colorType;
  };
  // The last row pairs colour type index 1, which would give 3, with a monochrome mode, which must
  // force 0. Its quality index 7 has no case of its own and gives -2.
  const Case cases[] = {
      {0, 1, DMCOLOR_COLOR, -1, 3}, {4, 2, DMCOLOR_COLOR, -3, 2}, {5, 0, DMCOLOR_COLOR, -4, 1},
      {1, 3, DMCOLOR_COLOR, -2, 1}, {7, 1, DMCOLOR_MONOCHROME, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.qualityIndex << "/" << c.colorTypeIndex << "/" << c.dmColor);
    EXTDEVMODEW w = MakeWide(100, 200, 24);
    QualityWord q;
    q.qualityIndex = c.qualityIndex;
    q.colorTypeIndex = c.colorTypeIndex;
    q.halftone = 16;
    w.dmColorBlock.dcQuality = PackQualityWord(q);
    w.dmPublic.dmColor = c.dmColor;
    EXTDEVMODE a = {};
    ConvertToExtDevmode(&w, &a);
    EXPECT_EQ(a.dmQuality, c.quality);
    EXPECT_EQ(a.dmColorType, c.colorType);
    EXPECT_EQ(a.dmHalftone, 16);
  }
}

// Gives the source fields distinct, recognisable values, so that a field that was missed or taken
// from the wrong place is noticed.
TEST(Conversion, FieldsOfTheWideForm) {
  EXTDEVMODEW w = MakeWide(4800, 6300, 8);
  wcscpy(w.dmPublic.dmDeviceName, L"A printer name longer than thirty-one characters");
  wcscpy(w.dmPublic.dmFormName, L"User paper");
  // Above 255, so it counts as a custom paper: 258 - 255 is the index 3 expected below.
  w.dmPublic.dmPaperSize = 258;
  w.dmPublic.dmPrintQuality = 600;
  w.dmPublic.dmYResolution = 300;
  w.dmPublic.dmCopies = 3;
  w.dmPublic.dmCollate = 1;
  w.dmPublic.dmMediaType = 259;
  const signed char adjust[6] = {-5, 4, -3, 2, -1, 0};
  memcpy(w.dmColorBlock.dcAdjust, adjust, 6);
  // Not a multiple of 1000, to show that the remainder is dropped and 7 is left.
  w.dmColorBlock.dcPageDelay = 7500;
  w.dmColorBlock.dcSecondPassSameOrder = 1;
  // Set on purpose: the converted mode must still have dmMirror 0.
  w.dmColorBlock.dcMirror = 1;
  w.dmLayoutBlock.dlReverseOrder = 1;
  w.dmLayoutBlock.dlLayout.dwSize = 376;
  strcpy(w.dmLayoutBlock.dlLayout.szStyleName, "Style");
  EXTDEVMODE a = {};
  ConvertToExtDevmode(&w, &a);
  // Exactly 31 characters, which leaves the last of the 32 bytes for the terminator.
  EXPECT_STREQ(a.dmPublic.dmDeviceName, "A printer name longer than thir");
  EXPECT_STREQ(a.dmPublic.dmFormName, "User paper");
  // Literal values pin the binary form: 148 public bytes and 470 driver bytes make 618.
  EXPECT_EQ(a.dmPublic.dmSize, 148);
  EXPECT_EQ(a.dmPublic.dmDriverExtra, 470);
  EXPECT_EQ(a.dmSignature, 0x4E53);
  EXPECT_EQ(a.dmEndMark, 0x5250);
  EXPECT_EQ(a.dmPublic.dmCopies, 3);
  EXPECT_EQ(a.dmPublic.dmCollate, 1);
  EXPECT_EQ(a.dmPublic.dmMediaType, 259u);
  EXPECT_EQ(a.dmXDpi, 600);
  EXPECT_EQ(a.dmYDpi, 300);
  EXPECT_EQ(a.dmCustomPaper.cpIndex, 3u);
  EXPECT_EQ(a.dmCustomPaper.cpSize, 48u);
  EXPECT_STREQ(a.dmCustomPaper.cpName, "User paper");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.dmColorAdjust[i], adjust[i]);
  EXPECT_EQ(a.dmPageDelay, 7);
  EXPECT_EQ(a.dmSecondPassSameOrder, 1);
  EXPECT_EQ(a.dmMirror, 0);
  EXPECT_EQ(a.dmColorQuality, 0);
  EXPECT_EQ(a.dmReverseOrder, 1);
  EXPECT_STREQ(a.dmLayout.szStyleName, "Style");
  EXPECT_EQ(a.dmPublic.dmBitsPerPel, 8u);
  EXPECT_EQ(a.dmPublic.dmPelsWidth, 4800u);
  EXPECT_EQ(a.dmPublic.dmPelsHeight, 6300u);
}

// The spooler as the output writer sees it.
struct FakeSpooler {
  // Its length is part of the record size that FakeGetPrinter demands, so a test can make the
  // record grow by extending the name.
  std::string name = "Backend Band Printer";
  int pausedReads = 0;  // reads that still report a paused printer
  int reads = 0;
  int calls = 0;  // every GetPrinter call, size queries and refusals included
  BYTE* cancelAtRead = nullptr;  // set to 1 at the third read
  struct Answer {
    BOOL ok;
    DWORD error;
    DWORD take;  // bytes taken; ~0u for all
  };
  std::deque<Answer> answers;  // then every write succeeds
  std::vector<BYTE> written;
  int writes = 0;
};
FakeSpooler* g_fake = nullptr;

// Refuses size queries and short buffers with the insufficient-buffer error that the kept-buffer
// reader relies on to grow. Refusals raise calls but not reads.
BOOL WINAPI FakeGetPrinter(HANDLE, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  ++g_fake->calls;
  // The name is stored right behind the structure, so the record needs room for it and its
  // terminator.
  DWORD want = sizeof(PRINTER_INFO_2A) + DWORD(g_fake->name.size()) + 1;
  *needed = want;
  if (level != 2 || !buffer || size < want) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  ++g_fake->reads;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
  memset(info, 0, sizeof *info);
  char* name = reinterpret_cast<char*>(buffer + sizeof *info);
  strcpy(name, g_fake->name.c_str());
  info->pPrinterName = name;
  // Only a successful read uses up a paused answer, so size queries do not shorten the pause.
  if (g_fake->pausedReads > 0) {
    --g_fake->pausedReads;
    info->Status = PRINTER_STATUS_PAUSED;
  }
  // The cancel arrives while the printer is being read, as if the user had cancelled in the middle
  // of a pause.
  if (g_fake->cancelAtRead && g_fake->reads == 3) *g_fake->cancelAtRead = 1;
  return TRUE;
}

// Takes the next scripted answer, or accepts everything once the script has run out.
BOOL WINAPI FakeWritePrinter(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
  ++g_fake->writes;
  DWORD take = size;
  BOOL ok = TRUE;
  if (!g_fake->answers.empty()) {
    FakeSpooler::Answer a = g_fake->answers.front();
    g_fake->answers.pop_front();
    // Limited to size, so a scripted count cannot read past the caller's data.
    take = a.take == ~0u ? size : (a.take < size ? a.take : size);
    ok = a.ok;
    SetLastError(a.error);
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // Bytes are kept even when the answer is a failure, which lets a test model a write that failed
  // after taking part of the block.
  g_fake->written.insert(g_fake->written.end(), bytes, bytes + take);
  *written = take;
  return ok;
}

struct Strip {
  LONG top, bottom, right;
};
// The strip hook has no context argument, so the recorder finds its list here; a test sets it
// before sending bands.
std::vector<Strip>* g_strips = nullptr;
// Ignores the interface pointer, so bands can be recorded without an open job.
BOOL WINAPI RecordStrip(CDIPCInterface*, const RECT* band, const BYTE*, BOOL) {
  g_strips->push_back({band->top, band->bottom, band->right});
  return TRUE;
}

// The processor is a member, so it is built before SetUp and destroyed after TearDown.
class BandProcessorTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallImagingLibraries();
    InkDoubleReset();
    g_fake = &fake_;
    saved_ = g_BackEndSpooler;
    // Has to be in place before a test calls NewSettings, which already asks the spooler for the
    // printer name.
    g_BackEndSpooler = {FakeGetPrinter, FakeWritePrinter};
    SetClock(&clock_);
  }
  // Also puts back the strip hook, so a test that replaces it need not do so. A job still open
  // here would be ended with the saved spooler calls back in place; the tests end the documents
  // they start.
  void TearDown() override {
    g_BackEndSpooler = saved_;
    g_pfnOutputStrip = IPCOutputBand;
    SetClock(nullptr);
    g_fake = nullptr;
  }

  FakeSpooler fake_;
  BackEndSpoolerCalls saved_{};
  ManualClock clock_;
  // The handle values are arbitrary: they are only passed on, and the fake spooler ignores them.
  CBandDataProcessor processor_{reinterpret_cast<HANDLE>(0x1234), reinterpret_cast<HANDLE>(0x5678), nullptr};
};

// Checks strip edges, the row size and the consumed count, first in portrait and then in
// landscape.
TEST_F(BandProcessorTest, BandsAreCutIntoStripsOfAtMost256Rows) {
  std::vector<Strip> strips;
  g_strips = &strips;
  g_pfnOutputStrip = RecordStrip;
  EXTDEVMODEW w = MakeWide(10, 2000, 24);  // rows of 32 bytes
  ASSERT_TRUE(processor_.NewSettings(&w));
  EXPECT_EQ(processor_.RowBytes(), 32u);
  // 600 full rows and 5 stray bytes, too few for another row of 32.
  std::vector<BYTE> band(600 * 32 + 5, 0xFF);
  // Starts nonzero so that the check sees the value being written.
  DWORD consumed = 1;
  ASSERT_TRUE(processor_.ProcessBand(band.data(), DWORD(band.size()), &consumed));
  EXPECT_EQ(consumed, 600u * 32u);  // the partial row is left
  ASSERT_EQ(strips.size(), 3u);
  const Strip expected[] = {{0, 256, 10}, {256, 512, 10}, {512, 600, 10}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(strips[i].top, expected[i].top);
    EXPECT_EQ(strips[i].bottom, expected[i].bottom);
    EXPECT_EQ(strips[i].right, expected[i].right);
  }
  // A landscape page's rows run down the turned page: dmPelsHeight pixels.
  strips.clear();
  w.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_TRUE(processor_.NewSettings(&w));
  // NewSettings leaves the row counter at 600, and without a job BeginPage is not used to reset
  // it.
  processor_.m_RowCounter = 0;
  // 2000 pixels of 3 bytes are 6000, already a multiple of 4, so the band below is a single row.
  EXPECT_EQ(processor_.RowBytes(), 6000u);
  ASSERT_TRUE(processor_.ProcessBand(band.data(), 6000, &consumed));
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_EQ(strips[0].right, 2000);
  g_strips = nullptr;
}

TEST_F(BandProcessorTest, BandsBeforeSettingsOrWithoutBitsFailCleanly) {
  DWORD consumed = 7;
  BYTE bits[64] = {};
  // Cleared so that an error left by earlier calls cannot satisfy the check.
  SetLastError(0);
  // Without settings the row size is 0, which is refused before a strip is cut.
  EXPECT_FALSE(processor_.ProcessBand(bits, sizeof bits, &consumed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(consumed, 0u);
  EXTDEVMODEW w = MakeWide(10, 20, 24);
  ASSERT_TRUE(processor_.NewSettings(&w));
  EXPECT_FALSE(processor_.ProcessBand(nullptr, 64, &consumed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The band holds one full row of 32 bytes, so this time the strip call itself is reached and
  // fails for lack of a job.
  EXPECT_FALSE(processor_.ProcessBand(bits, 32, &consumed));  // no open job
  EXPECT_FALSE(processor_.BeginPage());
  EXPECT_FALSE(processor_.FinishPage());
  EXPECT_TRUE(processor_.EndDocument());
}

// The device name is cut to 31 characters, while the job start receives the name in full.
TEST_F(BandProcessorTest, NewSettingsUseThePrinterNameAndTheInkLibraryTheWholeName) {
  fake_.name = "A shared printer whose name is longer than thirty-one characters";
  EXTDEVMODEW w = MakeWide(8, 8, 24);
  ASSERT_TRUE(processor_.NewSettings(&w));
  // The 31st character is the space after "is", hence the trailing blank.
  EXPECT_STREQ(processor_.m_DevMode.dmPublic.dmDeviceName, "A shared printer whose name is ");
  ASSERT_TRUE(processor_.StartDocument());
  ASSERT_TRUE(processor_.EndDocument());
  std::string log = InkDoubleLog();
  std::string select = "select " + fake_.name + "\n";
  // The log must open with the whole name, and a usage line must directly follow a selection of
  // that name.
  EXPECT_EQ(log.find(select), 0u) << log;
  EXPECT_NE(log.find(select + "usage"), std::string::npos) << log;
}

// Runs a complete document in the order the driver uses and decodes what reached the fake spooler.
TEST_F(BandProcessorTest, APageGoesToThePrinterAsTheRowsSent) {
  EXTDEVMODEW w = MakeWide(6, 5, 24);
  ASSERT_TRUE(processor_.NewSettings(&w));
  ASSERT_TRUE(processor_.StartDocument());
  ASSERT_TRUE(processor_.BeginPage());
  // Each row has one colour of its own, so rows that are lost, repeated or out of order change the
  // decoded page.
  std::vector<DWORD> colours = {0xFF0000, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x123456};
  std::vector<BYTE> bits = Rows24(6, colours);
  DWORD consumed = 0;
  // Six pixels of 3 bytes are 18, padded to 20 a row. The page is sent as bands of two and three
  // rows, so the second must continue at row 2.
  ASSERT_TRUE(processor_.ProcessBand(bits.data(), 2 * 20, &consumed));
  ASSERT_TRUE(processor_.ProcessBand(bits.data() + 40, 3 * 20, &consumed));
  ASSERT_TRUE(processor_.FinishPage());
  ASSERT_TRUE(processor_.EndDocument());
  printstream::DecodedJob job;
  std::string error;
  ASSERT_TRUE(printstream::DecodeOneJob(fake_.written.data(), fake_.written.size(), &job, &error)) << error;
  ASSERT_EQ(job.pages.size(), 1u);
  const printstream::DecodedPage& page = job.pages[0];
  EXPECT_EQ(page.header.left_margin, 150u);
  EXPECT_EQ(page.header.top_margin, 75u);
  ASSERT_EQ(page.height, 5u);
  for (DWORD y = 0; y < 5; ++y)
    for (DWORD x = 0; x < 6; ++x) {
      BYTE px[3];
      page.Pixel(x, y, px);
      // The decoded pixel starts with the colour's low byte.
      EXPECT_EQ(px[0], BYTE(colours[y]));
      EXPECT_EQ(px[1], BYTE(colours[y] >> 8));
      EXPECT_EQ(px[2], BYTE(colours[y] >> 16));
    }
  _INKDOTUSAGE usage;
  InkDoubleLastUsage(&usage);
  // The usage reported to the ink library must agree with the dots counted in the decoded stream.
  EXPECT_EQ(usage.dwMagenta, page.dots[1]);
  EXPECT_EQ(usage.dwYellow, 6u + 6u);  // red and green
}

// MakeWide sets the offsets to 150 and 75; the turned page must carry them as left 75 and top 150.
// No bands are needed, as only the page header is checked.
TEST_F(BandProcessorTest, LandscapePageOffsetsAreTurned) {
  EXTDEVMODEW w = MakeWide(6, 5, 24);
  w.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_TRUE(processor_.NewSettings(&w));
  ASSERT_TRUE(processor_.StartDocument());
  ASSERT_TRUE(processor_.BeginPage());
  ASSERT_TRUE(processor_.FinishPage());
  ASSERT_TRUE(processor_.EndDocument());
  printstream::Decoder d;
  ASSERT_TRUE(d.Feed(fake_.written.data(), fake_.written.size()));
  const printstream::DecodedPage& page = d.Jobs().at(0).pages.at(0);
  EXPECT_EQ(page.header.left_margin, 75u);
  EXPECT_EQ(page.header.top_margin, 150u);
}

// Four paused reads cost four waits of 500 ms, 2000 in all; the fifth read finds the printer
// running and the block goes out in one write.
TEST_F(BandProcessorTest, PausedPrinterHoldsTheOutput) {
  fake_.pausedReads = 4;
  BYTE data[10] = {1, 2, 3};
  EXPECT_EQ(processor_.WriteOutput(data, sizeof data), 10u);
  EXPECT_EQ(fake_.writes, 1);
  EXPECT_EQ(fake_.reads, 5);
  EXPECT_EQ(clock_.NowMs() - 1000, 4 * kPausePollMs);
  EXPECT_EQ(fake_.written.size(), 10u);
}

TEST_F(BandProcessorTest, CancelDuringThePauseDropsTheOutput) {
  BYTE cancel = 0;
  BYTE* pointer = &cancel;
  // The processor is given the address of the byte, so what is passed is a pointer to that
  // pointer.
  ASSERT_EQ(processor_.AddedFunction(kAddedSetCancelFlag, 4, &pointer, 0, nullptr), 1);
  // Far more paused reads than the test allows, so only the cancel can end the wait.
  fake_.pausedReads = 100;
  fake_.cancelAtRead = &cancel;
  BYTE data[10] = {};
  // The block is dropped, yet the result is nonzero.
  EXPECT_NE(processor_.WriteOutput(data, sizeof data), 0u);
  EXPECT_EQ(fake_.writes, 0);
  EXPECT_EQ(fake_.reads, 3);
  // Later bands of the job fail at once.
  EXTDEVMODEW w = MakeWide(10, 20, 24);
  // New settings do not clear a cancel, so the band after them must still be refused.
  ASSERT_TRUE(processor_.NewSettings(&w));
  DWORD consumed = 0;
  std::vector<BYTE> band(64);
  EXPECT_FALSE(processor_.ProcessBand(band.data(), 64, &consumed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
}

// The pause check reads the printer once a block into a buffer it keeps; a
// printer record that grew makes it grow the buffer once.
TEST_F(BandProcessorTest, PauseCheckReadsThePrinterOnceABlock) {
  CBandDataProcessor p(nullptr, nullptr, nullptr);
  BYTE data[4] = {1, 2, 3, 4};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.WriteOutput(data, sizeof data), 4u);
  // The first block costs two calls and the next two cost one each.
  EXPECT_EQ(fake_.calls, 1 + 3);  // the size query, then one read a block
  // The kept buffer is now too small by the added text, which forces one refusal.
  fake_.name += " with a longer name";
  fake_.calls = 0;
  EXPECT_EQ(p.WriteOutput(data, sizeof data), 4u);
  EXPECT_EQ(fake_.calls, 2);  // refused, then read into the grown buffer
  // Four blocks of 4 bytes: the refused read neither lost a block nor repeated one.
  EXPECT_EQ(fake_.written.size(), 16u);
}

// Each case scripts the spooler's answers and states the result, the cancel state, the number of
// writes, the time slept and the bytes taken.
TEST_F(BandProcessorTest, WriteErrors) {
  struct Case {
    const char* name;
    std::deque<FakeSpooler::Answer> answers;
    DWORD result;
    bool cancelled;
    int writes;
    DWORD slept;
    size_t written;
  };
  const DWORD kNotReady = ERROR_NOT_READY;
  // Twenty failures, more than the ten attempts, so the script cannot run out and turn into
  // success.
  std::deque<FakeSpooler::Answer> dead(20, FakeSpooler::Answer{FALSE, kNotReady, 0});
  // In the short-write case 10 bytes go as 4, 3 and 3 with no wait, since progress was made even
  // in the failing write, and the result is the last count, 3. The dead port sees ten writes and
  // nine waits of a second.
  const Case cases[] = {
      {"cancelled by the spooler", {{FALSE, ERROR_PRINT_CANCELLED, 0}}, ERROR_PRINT_CANCELLED, true, 1, 0, 0},
      {"invalid parameter", {{FALSE, ERROR_INVALID_PARAMETER, 3}}, ERROR_INVALID_PARAMETER, true, 1, 0, 3},
      {"insufficient buffer", {{FALSE, ERROR_INSUFFICIENT_BUFFER, 0}}, ERROR_INSUFFICIENT_BUFFER, true, 1, 0, 0},
      {"short writes go on", {{TRUE, 0, 4}, {FALSE, kNotReady, 3}, {TRUE, 0, ~0u}}, 3, false, 3, 0, 10},
      {"a failed write is tried again", {{FALSE, kNotReady, 0}, {FALSE, kNotReady, 0}}, 10, false, 3,
       2 * kWriteRetryDelayMs, 10},
      {"a dead port gives the job up", dead, kNotReady, true, kWriteAttempts,
       (kWriteAttempts - 1) * kWriteRetryDelayMs, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpooler fresh;
    // Assigning into the same object resets the counters and the script while the global pointer
    // stays correct.
    fake_ = fresh;
    fake_.answers = c.answers;
    BYTE cancel = 0;
    BYTE* pointer = &cancel;
    // A new processor for each case, because a job given up leaves its failure flag set.
    CBandDataProcessor p(nullptr, nullptr, nullptr);
    ASSERT_EQ(p.AddedFunction(kAddedSetCancelFlag, 4, &pointer, 0, nullptr), 1);
    DWORD start = clock_.NowMs();
    BYTE data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(p.WriteOutput(data, sizeof data), c.result);
    EXPECT_EQ(cancel != 0, c.cancelled);
    EXPECT_EQ(p.Cancelled(), c.cancelled);
    EXPECT_EQ(fake_.writes, c.writes);
    EXPECT_EQ(clock_.NowMs() - start, c.slept);
    ASSERT_EQ(fake_.written.size(), c.written);
    // The data counts up from 0, so this proves that each retry resumed exactly behind the bytes
    // already taken.
    for (size_t i = 0; i < c.written; ++i) EXPECT_EQ(fake_.written[i], i);
    if (c.cancelled) {  // further data is dropped
      int before = fake_.writes;
      EXPECT_NE(p.WriteOutput(data, sizeof data), 0u);
      EXPECT_EQ(fake_.writes, before);
    }
  }
  // Without a cancel byte a dead port still ends the job.
  FakeSpooler fresh;
  fake_ = fresh;
  fake_.answers = dead;
  CBandDataProcessor p(nullptr, nullptr, nullptr);
  BYTE data[4] = {};
  EXPECT_EQ(p.WriteOutput(data, sizeof data), kNotReady);
  // With no byte registered, only the processor's own failure flag can make this true.
  EXPECT_TRUE(p.Cancelled());
}

}  // namespace
