// The settings utility's TWAIN acquisition against the source manager
// stand-in and the test data sources (testing/test_source.cpp), read back
// from the sources' log: the scan mode's capabilities, the transfer kind,
// the frame, the memory transfer's rows, the page trimming, and the ends a
// faulty source may bring. The program runs in build/utility-twain with the
// manager and the imaging kit beside it; the 5 s pause between pages runs
// 100 times faster.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/testing/wine_version.h"
#include "common/twain/twain_types.h"
#include "utility/services/mfp_services.h"
#include "utility/services/twain_session.h"

namespace utility {
namespace {

// Set while the program's globals are initialised, so it is in the environment before the first
// test runs; the result is kept for SetUp to check, since an unscaled clock would make the page
// pauses real seconds.
const bool kClockScaled = SetEnvironmentVariableA("K940_CLOCK_SCALE", "100") != FALSE;

// The process id keeps two runs at the same time out of each other's folder. GetTempPathA ends its
// path with a backslash, so none is added, and creating a folder that exists just fails, which
// lets every SetUp call this.
std::string TestFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "k940-twain-tests-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The test source's pixel at (x, y) in red, green, blue (below white rows).
void SourcePixel(int x, int y, BYTE* rgb) {
  // The same formulas as the source's Pixel for the first page of a feeder, wrapped to a byte in
  // the same way; a change to one needs the other. Pixel (4, 0) is 36, 0, 12.
  rgb[0] = static_cast<BYTE>(x * 9);
  rgb[1] = static_cast<BYTE>(y * 7);
  rgb[2] = static_cast<BYTE>((x + y) * 3);
}

// Drives MFPServices and reads the outcome from two sides: the pages it returns and the log the
// source wrote. The source reads source.ini when it is opened, so Configure has to come before
// Acquire.
class TwainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kClockScaled);
    folder_ = TestFolder();
    // The source runs inside this process and finds its settings and log through this variable.
    SetEnvironmentVariableA("K940_TWAIN_TEST_DIR", folder_.c_str());
    UseSources("sources");
    // Without source.ini the source falls back to its own defaults: one page of 16 x 12 pixels, no
    // white rows, no fault. Settings of an earlier test can't leak in.
    DeleteFileA(Ini().c_str());
    DeleteFileA((folder_ + "\\source.log").c_str());
  }
  void TearDown() override {
    // The block holds only the handles of the pages, so freeing it doesn't free them; they go one
    // by one.
    for (HGLOBAL page : pages_) GlobalFree(page);
    if (block_) GlobalFree(block_);
  }

  static void UseSources(const char* sub) {
    SetEnvironmentVariableA("K940_TWAIN_DIR", (ProgramFolder() + sub).c_str());
  }
  std::string Ini() const { return folder_ + "\\source.ini"; }
  void Configure(const char* key, const std::string& value) {
    WritePrivateProfileStringA("source", key, value.c_str(), Ini().c_str());
  }
  std::string Log() const {
    std::ifstream in(folder_ + "\\source.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Searches the whole log since it was last deleted, so a check that something is absent needs
  // the log deleted before the acquisition.
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  // AcquirePage with the feeder loaded again; the pages are kept for the
  // checks and freed at the end.
  DWORD Acquire(int mode, int contrast, bool trim, int* count) {
    // The source takes this number off Pages when it opens. With Pages at 1, a 1 left by the
    // previous acquisition would show an empty feeder.
    WritePrivateProfileStringA("state", "Taken", "0", Ini().c_str());  // a full feeder
    MFPServices services;
    DWORD result = services.AcquirePage(mode, &block_, count, contrast, trim);
    if (block_) {
      auto* slots = static_cast<HGLOBAL*>(GlobalLock(block_));
      // The handles lie packed from the first slot; a null ends the list unless all slots are in
      // use.
      for (int i = 0; i < kMaxAcquiredPages && slots[i]; ++i) pages_.push_back(slots[i]);
      GlobalUnlock(block_);
    }
    return result;
  }
  const BITMAPINFOHEADER* Page(size_t i) {
    // The page stays locked for the caller to read and unlock; an index past the kept pages gives
    // null.
    return i < pages_.size() ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(pages_[i])) : nullptr;
  }

  std::string folder_;
  HGLOBAL block_ = nullptr;
  std::vector<HGLOBAL> pages_;
};

// The expected texts are the source's own log format: the capability in four hex digits, then its
// type and value. Each case also lists what must be absent, so a mode that sets one capability too
// many or takes the other transfer kind fails.
TEST_F(TwainTest, ScanModeAndContrastSetTheirCapabilitiesAndTransferKind) {
  struct Case {
    int mode, contrast;
    std::vector<const char*> logged, notLogged;
  } cases[] = {
      {4, 1,
       {"set cap 1002 type 6 1", "set cap 0101 type 4 2", "set cap 1118 fix32 150", "set cap 1119 fix32 150",
        "set cap 110a fix32 255", "set cap 1113 fix32 50", "set cap 1108 fix32 1.5", "memory buffer"},
       {"set cap 1101", "native transfer"}},
      {1, 3,
       {"set cap 0101 type 4 0", "get cap 111f msg 0003", "set cap 1118 fix32 300", "set cap 1101 fix32 750",
        "native transfer"},
       {"set cap 110a", "memory buffer"}},
      {2, 5, {"set cap 0101 type 4 1", "set cap 1118 fix32 300"}, {"set cap 1101", "set cap 110a", "set cap 1108"}},
      {9, 0, {"set cap 0101 type 4 0", "set cap 1118 fix32 200"}, {"set cap 1101"}},  // beyond 6: no tones
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " contrast " + std::to_string(c.contrast));
    // A fresh log for each case, or the notLogged texts could be found in the lines of the case
    // before.
    DeleteFileA((folder_ + "\\source.log").c_str());
    int count = 1;
    EXPECT_EQ(Acquire(c.mode, c.contrast, true, &count), 0u);
    EXPECT_EQ(count, 1);
    for (const char* text : c.logged) EXPECT_TRUE(Logged(text)) << text << "\n" << Log();
    for (const char* text : c.notLogged) EXPECT_FALSE(Logged(text)) << text;
    EXPECT_TRUE(Logged("application \"QB310\", version \"QB310\", protocol 1.6"));
    EXPECT_TRUE(Logged("enable showui 0 modalui 0"));
    EXPECT_TRUE(Logged("frame 0,0,8.4,14")) << Log();
  }
}

TEST_F(TwainTest, FrameIsElevenInchesWithoutTrimmingAndOnlyTheDevicesFamilyOpens) {
  int count = 1;
  EXPECT_EQ(Acquire(2, 0, false, &count), 0u);
  EXPECT_TRUE(Logged("frame 0,0,8.4,11")) << Log();
  EXPECT_FALSE(Logged("Other Source:")) << "the other family's source was opened";

  DeleteFileA((folder_ + "\\source.log").c_str());
  UseSources("other");
  {
    // The session has a scope of its own, so it is gone before AcquirePage opens the manager for
    // itself.
    CTwainSession session(nullptr);
    ASSERT_TRUE(session.OpenSourceManager());
    EXPECT_EQ(session.OpenSource(), TWRC_ENDOFLIST);
  }
  count = 1;
  EXPECT_EQ(Acquire(2, 0, true, &count), 1u);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(block_, nullptr);
  // The source answers a request for its identity without logging it, so an empty log means it was
  // at most looked at, never opened.
  EXPECT_EQ(Log(), "");
}

TEST_F(TwainTest, MemoryTransferTurnsTheRowsOverAndSwapsRedAndBlue) {
  // 5 x 3 pixels, 16 bytes a row, one row a buffer.
  Configure("Width", "5");
  // Five pixels of 3 bytes make 15, padded to 16; with a 16-byte buffer the picture arrives in
  // three strips that must be joined.
  Configure("Height", "3");
  Configure("Buffer", "16");
  int count = 1;
  ASSERT_EQ(Acquire(4, 1, false, &count), 0u);
  ASSERT_EQ(count, 1);
  const BITMAPINFOHEADER* header = Page(0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, 5);
  EXPECT_EQ(header->biHeight, 3);
  EXPECT_EQ(header->biBitCount, 24);
  // 150 dots an inch give 5905.5 a metre, and the cast drops the half: 5905.
  EXPECT_EQ(header->biXPelsPerMeter, static_cast<LONG>(150 * 0.3937 * 100));
  const BYTE* bits = reinterpret_cast<const BYTE*>(header + 1);
  for (int y = 0; y < 3; ++y) {
    const BYTE* row = bits + (2 - y) * 16;  // the last row received comes first
    for (int x = 0; x < 5; ++x) {
      BYTE rgb[3];
      SourcePixel(x, y, rgb);
      // The source sends red first, the bitmap stores blue first: pixel (4, 0), sent as 36, 0, 12,
      // must be found as 12, 0, 36.
      EXPECT_EQ(row[3 * x], rgb[2]) << x << "," << y;
      EXPECT_EQ(row[3 * x + 1], rgb[1]) << x << "," << y;
      EXPECT_EQ(row[3 * x + 2], rgb[0]) << x << "," << y;
    }
  }
  GlobalUnlock(pages_[0]);
}

TEST_F(TwainTest, TrimmingDropsTheWhiteRowsAboveTheContent) {
  Configure("Width", "20");
  Configure("Height", "12");
  Configure("WhiteRows", "4");
  for (bool trim : {true, false}) {
    SCOPED_TRACE(trim);
    int count = 1;
    ASSERT_EQ(Acquire(2, 0, trim, &count), 0u);
    // Pages pile up over both passes, so the last one belongs to this pass.
    const BITMAPINFOHEADER* header = Page(pages_.size() - 1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 20);
    EXPECT_EQ(header->biHeight, trim ? 8 : 12);
    GlobalUnlock(pages_.back());
  }
}

TEST_F(TwainTest, PagesStopAtTheAskedCountTheEmptyFeederOrFortyTwo) {
  struct Case {
    // One row for each limit: the asked count (3 loaded, 2 asked), the feeder running empty (2
    // loaded, 5 asked), and the cap of 42 with more both loaded and asked. An empty feeder is no
    // error: the result is 0 with no pages.
    int loaded, asked, taken;
  } cases[] = {{3, 2, 2}, {2, 5, 2}, {0, 1, 0}, {45, 50, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.loaded) + " loaded, " + std::to_string(c.asked) + " asked");
    Configure("Pages", std::to_string(c.loaded));
    for (HGLOBAL page : pages_) GlobalFree(page);
    // The size check below counts this case's pages alone, so those of the case before must be
    // gone.
    pages_.clear();
    if (block_) GlobalFree(block_);
    block_ = nullptr;
    int count = c.asked;
    EXPECT_EQ(Acquire(1, 0, false, &count), 0u);
    EXPECT_EQ(count, c.taken);
    EXPECT_EQ(static_cast<int>(pages_.size()), c.taken);
  }
}

TEST_F(TwainTest, FaultySourcesEndTheAcquisitionWithoutAPage) {
  // A close request instead of an image: the acquisition ends (it waited
  // for an image before); rows beyond the announced image: the transfer is
  // refused and ended, nothing is written past the block.
  struct Case {
    const char* fault;
    int mode;
    DWORD result;
    const char* logged;
  } cases[] = {{"closereq", 2, 1, "notify 0102"}, {"extrarows", 4, 0, "end transfer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    DeleteFileA((folder_ + "\\source.log").c_str());
    Configure("Fault", c.fault);
    // Mode 4's rows are 16 x 3 = 48 bytes, so 64 bytes hold one row. The 12 announced rows fit and
    // the 13th strip is the first beyond the image.
    Configure("Buffer", "64");
    int count = 1;
    EXPECT_EQ(Acquire(c.mode, 0, false, &count), c.result);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(block_, nullptr);
    EXPECT_TRUE(Logged(c.logged)) << Log();
    // The source must be disabled and closed even when no page came.
    EXPECT_TRUE(Logged("disable")) << Log();
    EXPECT_TRUE(Logged(": close")) << Log();
  }
}

TEST(TwainFix32, ConvertsBothWays) {
  struct Case {
    float value;
    TW_INT16 whole;
    TW_UINT16 frac;
  } cases[] = {{1.5f, 1, 32768}, {0.0f, 0, 0}, {150.0f, 150, 0}, {-1.5f, -2, 32768}, {8.4f, 8, 26214}};
  for (const Case& c : cases) {
    TW_FIX32 fix = CTwainSession::FloatToFix32(c.value);
    EXPECT_EQ(fix.Whole, c.whole) << c.value;
    EXPECT_EQ(fix.Frac, c.frac) << c.value;
    EXPECT_NEAR(CTwainSession::Fix32ToFloat(fix), c.value, 1.0 / 65536) << c.value;
  }
}

}  // namespace
}  // namespace utility
