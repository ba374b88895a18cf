/*
 * Tests three things in turn: the packing of pixel rows and the rule that turns a pixel into ink
 * dots, the print library loaded as a DLL, and the decoder of the stream that library writes. In
 * the end-to-end test, rows go in through the DLL's C calls, its output callback gathers the bytes
 * in memory, and the decoder must give back the same pixels, margins and dot counts. The DLL tests
 * share one job structure that is changed between calls, so the order of assignments and calls
 * matters. Hand-built records then show that the decoder refuses broken input.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/imaging/imaging_library.h"
#include "device/printstream/print_stream_decoder.h"

using namespace printstream;

namespace {

// Folder of the running test program, with its trailing backslash so that a file name can be
// appended directly. The DLLs are looked up here rather than in the current directory.
std::string BinDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// Packs 0xRRGGBB values as three bytes a pixel, blue first and without row padding: 0xABCDEF
// becomes EF CD AB.
std::vector<BYTE> Row(std::initializer_list<DWORD> pixels) {
  std::vector<BYTE> out;
  for (DWORD p : pixels) {
    out.push_back(BYTE(p));  // blue of 0xRRGGBB
    out.push_back(BYTE(p >> 8));  // green
    out.push_back(BYTE(p >> 16));  // red
  }
  return out;
}

// Each case must survive packing and unpacking unchanged, and the unpacker must use up exactly the
// bytes it is given, which is why both a shorter and a longer input have to fail.
TEST(PixelPacking, RoundTripsRunsAndLiterals) {
  struct Case {
    const char* name;
    std::vector<BYTE> pixels;
  };
  std::vector<BYTE> long_run(3 * 300, 0x12);
  std::vector<BYTE> literals;
  // Spreading i over two bytes keeps all 400 pixels different (256 gives 0, 1, 7 where 0 gives 0,
  // 0, 7), so no run can form and the literal path has to split.
  for (int i = 0; i < 400; ++i) literals.insert(literals.end(), {BYTE(i), BYTE(i >> 8), 7});
  std::vector<BYTE> mixed = Row({1, 1, 2, 3, 3, 3, 3, 4, 5, 5});
  const Case cases[] = {
      {"one pixel", Row({0xABCDEF})},
      {"two equal pixels", Row({5, 5})},
      {"run longer than one control byte", long_run},
      {"literals longer than one control byte", literals},
      {"mixed", mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD count = DWORD(c.pixels.size() / 3);
    std::vector<BYTE> packed;
    PackPixels(c.pixels.data(), count, packed);
    std::vector<BYTE> back(c.pixels.size());
    ASSERT_TRUE(UnpackPixels(packed.data(), packed.size(), count, back.data()));
    EXPECT_EQ(back, c.pixels);
    // One byte short or one too many is refused.
    EXPECT_FALSE(UnpackPixels(packed.data(), packed.size() - 1, count, back.data()));
    packed.push_back(0);
    EXPECT_FALSE(UnpackPixels(packed.data(), packed.size(), count, back.data()));
  }
  // Round trips alone would pass with poor packing, so the size is pinned too: each run costs one
  // control byte and one three-byte pixel.
  std::vector<BYTE> run_packed;
  PackPixels(long_run.data(), 300, run_packed);
  EXPECT_EQ(run_packed.size(), 3u * 4);  // 130 + 130 + 40 pixels
}

// The counters stand in the order cyan, magenta, yellow, black, light magenta, light cyan. All six
// are compared, so an unexpected extra ink fails a case as surely as a missing one.
TEST(DotRule, CountsByInkSet) {
  struct Case {
    DWORD inkSet;
    DWORD rgb;
    DWORD dots[6];
  };
  const Case cases[] = {
      {2, 0xFFFFFF, {0, 0, 0, 0, 0, 0}},  // white
      {2, 0x000000, {0, 0, 0, 1, 0, 0}},  // black is black ink only
      {2, 0x00FFFF, {1, 0, 0, 0, 0, 0}},  // cyan
      {2, 0xFF00FF, {0, 1, 0, 0, 0, 0}},  // magenta
      {2, 0xFFFF00, {0, 0, 1, 0, 0, 0}},  // yellow
      {2, 0xFF0000, {0, 1, 1, 0, 0, 0}},  // red
      {0, 0xFFFF00, {0, 0, 0, 0, 0, 0}},  // yellow on black ink: light grey
      {0, 0x404040, {0, 0, 0, 1, 0, 0}},
      {3, 0x000000, {0, 0, 0, 1, 0, 0}},  // photo black
      {3, 0xA0FFFF, {0, 0, 0, 0, 0, 1}},  // light cyan
      {3, 0xFFA0FF, {0, 0, 0, 0, 1, 0}},  // light magenta
      {2, 0xA0FFFF, {0, 0, 0, 0, 0, 0}},  // light cyan without photo inks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ink set " << c.inkSet << " rgb " << std::hex << c.rgb);
    DWORD dots[6] = {};
    // The colour is taken apart into blue, green and red, the same byte order as in the rows.
    CountPixelDots(c.inkSet, BYTE(c.rgb), BYTE(c.rgb >> 8), BYTE(c.rgb >> 16), dots);
    EXPECT_EQ(0, memcmp(dots, c.dots, sizeof dots));
  }
}

// Takes the library's output; the fixture passes its address as the callback's context.
struct Collected {
  std::vector<BYTE> bytes;
  int calls = 0;
};

DWORD IPCAPI Collect(void* context, const BYTE* data, DWORD size) {
  auto* c = static_cast<Collected*>(context);
  c->bytes.insert(c->bytes.end(), data, data + size);
  ++c->calls;
  return size;
}

// Loads the library afresh for each test and prepares a job structure that the tests then adjust.
// The structure holds bare pointers to output_, colour_ and alignment_, so these are members and
// live as long as the calls that use them.
class ImagingStandIn : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA((BinDir() + "qzvjicur.dll").c_str());
    ASSERT_NE(module_, nullptr);
// The member, its function type and the exported name all come from one token, so a member must be
// spelled exactly like its export. A missing export ends SetUp, and the test body does not run.
#define K940_ENTRY(name) name = reinterpret_cast<PFN_##name>(reinterpret_cast<void*>(GetProcAddress(module_, #name))); \
  ASSERT_NE(name, nullptr)
    K940_ENTRY(IPCcreate_printer);
    K940_ENTRY(IPCcreate_job);
    K940_ENTRY(IPCstart_page);
    K940_ENTRY(IPCsend_rgb_image);
    K940_ENTRY(IPCend_page);
    K940_ENTRY(IPCend_job);
    K940_ENTRY(IPCdestroy_printer);
#undef K940_ENTRY
    // Kept in a member because info_ stores only the c_str() pointer; a temporary string would
    // leave it dangling.
    colour_ = BinDir() + "qzvjclr.dll";
    memset(&info_, 0, sizeof info_);
    output_ = {Collect, &out_};
    info_.output = &output_;
    info_.color_library = colour_.c_str();
    info_.alignment = alignment_;
    info_.ink_set = 2;
    info_.paper_size = 1;
    info_.job_number = 7;
    info_.resolution = 600;
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when module_ may still be null.
    if (module_) FreeLibrary(module_);
  }
  // Sends one unpadded row whose left end is at (x, y). The geometry fields stay set in info_
  // afterwards. A failed assertion leaves only this helper, and the calling test goes on.
  void Send(const std::vector<BYTE>& row, DWORD x, DWORD y) {
    info_.Image_data = row.data();
    info_.Number_of_rows = 1;
    info_.Number_of_columns = DWORD(row.size() / 3);
    info_.Padded_Row_length = DWORD(row.size());
    info_.x_position = x;
    info_.y_position = y;
    ASSERT_EQ(IPCsend_rgb_image(&info_), 1);
  }

  HMODULE module_ = nullptr;
  PFN_IPCcreate_printer IPCcreate_printer = nullptr;
  PFN_IPCcreate_job IPCcreate_job = nullptr;
  PFN_IPCstart_page IPCstart_page = nullptr;
  PFN_IPCsend_rgb_image IPCsend_rgb_image = nullptr;
  PFN_IPCend_page IPCend_page = nullptr;
  PFN_IPCend_job IPCend_job = nullptr;
  PFN_IPCdestroy_printer IPCdestroy_printer = nullptr;
  std::string colour_;
  BYTE alignment_[6] = {1, 2, 3, 4, 5, 6};
  Collected out_;
  IPCOutput output_ = {};
  IPCJobInfo info_ = {};
};

// Page one is 5 by 4 because the grey row starts at column 2 with 3 pixels and lies in row 3. Page
// two is 12 high because its two rows start at row 10.
TEST_F(ImagingStandIn, TwoPagesDecodeToTheRowsSentWithTheirDots) {
  ASSERT_EQ(IPCcreate_printer(600, &info_), 1);
  ASSERT_EQ(IPCcreate_job(2, &info_), 1);
  std::vector<BYTE> colours = Row({0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000000, 0x000000});
  std::vector<BYTE> grey = Row({0x808080, 0x808080, 0x808080});
  info_.left_margin = 150;
  info_.top_margin = 75;
  ASSERT_EQ(IPCstart_page(&info_), 1);
  Send(colours, 0, 0);
  Send(grey, 2, 3);  // rows 1 and 2 stay white
  ASSERT_EQ(IPCend_page(&info_), 1);
  // Saved now because the counts in info_ run on over the job: after page two the black count is
  // this page's 2 plus 2 more, while the decoded pages each carry their own.
  DWORD first[6];
  memcpy(first, info_.dot_counts, sizeof first);
  EXPECT_EQ(first[kDotCyan], 1u);
  EXPECT_EQ(first[kDotBlack], 2u);  // mid grey places no dot
  // With this ink set the yellow pixel on page two places no dot, so only its two black pixels
  // count.
  info_.ink_set = 0;
  ASSERT_EQ(IPCstart_page(&info_), 1);
  // Two rows in one call, a padded row length.
  std::vector<BYTE> two = Row({0x000000, 0xFFFFFF, 0xFFFF00, 0x000000});
  // Two pixels take 6 bytes, so two filler bytes at 6 and 7 move the second row to offset 8,
  // matching the padded length. If they were read as pixels, that row's second pixel would begin
  // with FF instead of 00.
  two.insert(two.begin() + 6, 0xEE);
  two.insert(two.begin() + 7, 0xEE);
  info_.Image_data = two.data();
  info_.Number_of_rows = 2;
  info_.Number_of_columns = 2;
  info_.Padded_Row_length = 8;
  info_.x_position = 0;
  info_.y_position = 10;
  ASSERT_EQ(IPCsend_rgb_image(&info_), 1);
  ASSERT_EQ(IPCend_page(&info_), 1);
  ASSERT_EQ(IPCend_job(&info_), 1);
  ASSERT_EQ(IPCdestroy_printer(&info_), 1);
  EXPECT_EQ(info_.dot_counts[kDotBlack], first[kDotBlack] + 2);

  // A record header is 8 bytes, so pieces of 7 split every header and make the decoder carry
  // partial records from one Feed to the next.
  Decoder decoder;
  for (size_t pos = 0; pos < out_.bytes.size(); pos += 7)
    ASSERT_TRUE(decoder.Feed(out_.bytes.data() + pos, std::min<size_t>(7, out_.bytes.size() - pos)));
  ASSERT_TRUE(decoder.Finish()) << decoder.Error();
  ASSERT_EQ(decoder.Jobs().size(), 1u);
  const DecodedJob& job = decoder.Jobs()[0];
  EXPECT_TRUE(job.ended);
  EXPECT_EQ(job.reportedPages, 2u);
  EXPECT_EQ(job.header.job_number, 7u);
  EXPECT_EQ(job.header.resolution, 600u);
  EXPECT_EQ(job.header.alignment[5], 6);
  ASSERT_EQ(job.pages.size(), 2u);
  const DecodedPage& p1 = job.pages[0];
  EXPECT_EQ(p1.header.left_margin, 150u);
  EXPECT_EQ(p1.width, 5u);
  EXPECT_EQ(p1.height, 4u);
  BYTE px[3];
  p1.Pixel(0, 0, px);
  EXPECT_EQ(px[0], 0xFF);  // cyan: blue and green full, red 0
  EXPECT_EQ(px[2], 0x00);
  p1.Pixel(1, 1, px);
  // The AND is 0xFF only when all three bytes are.
  EXPECT_EQ(px[0] & px[1] & px[2], 0xFF);  // an unsent row is white
  p1.Pixel(2, 3, px);
  EXPECT_EQ(px[1], 0x80);
  p1.Pixel(1, 3, px);
  EXPECT_EQ(px[1], 0xFF);  // left of the row's first column
  // Both the page's dots and the counts reported in the stream must equal what the library handed
  // back in info_.
  EXPECT_EQ(0, memcmp(p1.dots, first, sizeof first));
  EXPECT_EQ(0, memcmp(p1.reportedDots, first, sizeof first));
  const DecodedPage& p2 = job.pages[1];
  EXPECT_EQ(p2.height, 12u);
  p2.Pixel(1, 11, px);
  EXPECT_EQ(px[0], 0x00);  // padding bytes were skipped
  EXPECT_EQ(p2.dots[kDotBlack], 2u);
  EXPECT_EQ(0, memcmp(p2.dots, p2.reportedDots, sizeof p2.dots));

  // The page is viewable: a BMP of the right size.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring bmp = std::wstring(temp) + L"printstream_test_page.bmp";
  ASSERT_TRUE(WritePageBmp(p1, bmp));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(bmp.c_str(), GetFileExInfoStandard, &data));
  // File header, info header, then four rows of 5 pixels: 15 bytes each, padded to 16 as BMP rows
  // need a multiple of four. That makes 118 bytes.
  EXPECT_EQ(data.nFileSizeLow, 14u + 40u + 16u * 4u);
  // Windows itself loads the file, which checks the headers as well as the size.
  HBITMAP loaded = static_cast<HBITMAP>(
      LoadImageW(nullptr, bmp.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  EXPECT_NE(loaded, nullptr);
  if (loaded) DeleteObject(loaded);
  DeleteFileW(bmp.c_str());
}

// Walks through the calls in their required order, printer, job, page, row, and tries each step
// too early first. A refused call must leave the state as it was, since the next valid call is
// expected to succeed.
TEST_F(ImagingStandIn, RefusesWhatTheContractDoesNotAllow) {
  EXPECT_EQ(IPCcreate_printer(400, &info_), 0);
  std::string missing = BinDir() + "no_such_colour_library.dll";
  info_.color_library = missing.c_str();
  EXPECT_EQ(IPCcreate_printer(600, &info_), 0);
  info_.color_library = colour_.c_str();
  EXPECT_EQ(IPCstart_page(&info_), 0);  // no printer yet
  ASSERT_EQ(IPCcreate_printer(600, &info_), 1);
  EXPECT_EQ(IPCstart_page(&info_), 0);  // no job yet
  EXPECT_EQ(IPCcreate_job(5, &info_), 0);
  ASSERT_EQ(IPCcreate_job(1, &info_), 1);
  std::vector<BYTE> row = Row({0});
  info_.Image_data = row.data();
  info_.Number_of_rows = 1;
  info_.Number_of_columns = 1;
  info_.Padded_Row_length = 3;
  EXPECT_EQ(IPCsend_rgb_image(&info_), 0);  // no page yet
  ASSERT_EQ(IPCstart_page(&info_), 1);
  info_.Padded_Row_length = 2;  // shorter than its pixels
  EXPECT_EQ(IPCsend_rgb_image(&info_), 0);
  // The refused row did not close the page, so it ends normally once; the second attempt finds no
  // open page.
  EXPECT_EQ(IPCend_page(&info_), 1);
  EXPECT_EQ(IPCend_page(&info_), 0);
  EXPECT_EQ(IPCend_job(&info_), 1);
  EXPECT_EQ(IPCdestroy_printer(&info_), 1);
  EXPECT_EQ(IPCdestroy_printer(&info_), 0);
}

// Builds a stream record: four bytes of tag, four of payload size, then the payload. A size below
// the structure's own makes a deliberately short record, and size 0 allows a null payload.
std::vector<BYTE> Record(DWORD tag, const void* payload, DWORD size) {
  std::vector<BYTE> out(8 + size);
  memcpy(out.data(), &tag, 4);
  memcpy(out.data() + 4, &size, 4);
  if (size) memcpy(out.data() + 8, payload, size);
  return out;
}

// Each case puts one bad record after a valid prefix, so the refusal comes from that record. The
// failure must stay: Finish is refused as well.
TEST(Decoder, RefusesDamagedStreams) {
  JobRecord job = {};
  job.version = kStreamVersion;
  PageRecord page = {};
  std::vector<BYTE> good = Record(kTagJob, &job, sizeof job);
  std::vector<BYTE> withPage = good;
  auto p = Record(kTagPage, &page, sizeof page);
  withPage.insert(withPage.end(), p.begin(), p.end());
  // One pixel over the limit, to test the boundary itself.
  RowHeader wide = {0, 0, kMaxRowPixels + 1};
  struct Case {
    const char* name;
    std::vector<BYTE> prefix;
    std::vector<BYTE> record;
  };
  JobRecord old = job;
  old.version = 9;
  const Case cases[] = {
      {"unknown tag", good, Record(Tag('X', 'X', 'X', 'X'), nullptr, 0)},
      {"page outside a job", {}, Record(kTagPage, &page, sizeof page)},
      {"row outside a page", good, Record(kTagRow, &wide, sizeof wide)},
      {"row too wide", withPage, Record(kTagRow, &wide, sizeof wide)},
      {"job inside a job", good, Record(kTagJob, &job, sizeof job)},
      {"other version", {}, Record(kTagJob, &old, sizeof old)},
      {"short job record", {}, Record(kTagJob, &job, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoder d;
    std::vector<BYTE> all = c.prefix;
    all.insert(all.end(), c.record.begin(), c.record.end());
    EXPECT_FALSE(d.Feed(all.data(), all.size()));
    EXPECT_TRUE(d.Failed());
    EXPECT_FALSE(d.Finish());
  }
  Decoder cut;
  // Missing bytes are no error while more may follow, so Feed accepts them and only Finish can
  // tell that the stream was cut.
  EXPECT_TRUE(cut.Feed(good.data(), good.size() - 1));
  EXPECT_FALSE(cut.Finish());  // ends inside a record
  // A bare header with no payload behind it: the decoder must refuse at once instead of waiting
  // for the announced bytes.
  DWORD huge[2] = {kTagRow, 0x7FFFFFFF};
  Decoder big;
  EXPECT_FALSE(big.Feed(huge, sizeof huge));  // refused before it is buffered
}

}  // namespace
