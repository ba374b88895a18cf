// The simulated scanner through its library entries: description, image
// sizes, whole scans against the test chart for every pixel code, levels and
// lookup tables, busy and paper conditions, the feeder, open rules and the
// network record forms of DLL32.DLL.
#include "device/scanner/scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/scanner/scan_image.h"
#include "device/scanner/test_chart.h"
#include "device/testing/device_folder.h"

namespace simdevice {
namespace {

using namespace dll32;

// The library stand-in reaches the same folder through the environment.
const std::string& Folder() {
  // Set up on the first call only; the fixture's scanner_ member makes that call, so the folder is
  // in place before a Scanner works in it.
  static const std::string folder = UseDeviceFolder("k940-scanner-tests");
  return folder;
}

// The defaults cover the whole glass: right and bottom are inclusive, so 10199 and 14039 mean
// 10200 by 14040 units of 1/1200 inch. A levels pair is the upper value, then the lower; 255 and 0
// leave samples as they are. Pair 0 serves grey, pair 1 red.
struct Window {
  int code = kPixelRgb, bits = 8, channel = 0;
  int xres = 30, yres = 30;
  int left = 0, top = 0, right = 10199, bottom = 14039;
  int original = 0, threshold = 128, source = 0;
  int levels[4][2] = {{255, 0}, {255, 0}, {255, 0}, {255, 0}};
};

// Low byte first, as the window block wants its words; bits above 16 are dropped, and at + 1 must
// lie inside the block.
void PutWord(Bytes& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Builds the block from zeros, so a field not set here goes out as 0. ImageSizeWindow puts the
// same geometry into the other record, which keeps a size query and a scan in step.
Bytes WindowBlock(const Window& w) {
  Bytes b(kWindowBlockSize, 0);
  b[0] = kWindowBlockSize;
  b[window::kLens] = 1;
  b[window::kOriginal] = static_cast<uint8_t>(w.original);
  b[window::kPixelCode] = static_cast<uint8_t>(w.code);
  b[window::kChannel] = static_cast<uint8_t>(w.channel);
  b[window::kBits] = static_cast<uint8_t>(w.bits);
  PutWord(b, window::kXResolution, w.xres);
  PutWord(b, window::kYResolution, w.yres);
  PutWord(b, window::kLeft, w.left);
  // The edges are four words in a row: left, top, right, bottom.
  PutWord(b, window::kLeft + 2, w.top);
  PutWord(b, window::kLeft + 4, w.right);
  PutWord(b, window::kLeft + 6, w.bottom);
  PutWord(b, 24, 255);
  PutWord(b, window::kThreshold, w.threshold);
  // Each pair takes four bytes, upper value first, so pair 3 ends at kLevels + 15.
  for (int pair = 0; pair < 4; ++pair) {
    PutWord(b, window::kLevels + 4 * pair, w.levels[pair][0]);
    PutWord(b, window::kLevels + 4 * pair + 2, w.levels[pair][1]);
  }
  b[window::kSource] = static_cast<uint8_t>(w.source);
  return b;
}

Bytes ModeBlock() {
  Bytes b(kModeBlockSize, 0);
  b[0] = kModeBlockSize;
  return b;
}

DeviceWindow ImageSizeWindow(const Window& w) {
  DeviceWindow d = {};
  d.size = sizeof d;
  d.pixelCode = static_cast<BYTE>(w.code);
  d.bitsPerSample = static_cast<BYTE>(w.bits);
  d.xResolution = static_cast<WORD>(w.xres), d.yResolution = static_cast<WORD>(w.yres);
  d.left = static_cast<WORD>(w.left), d.top = static_cast<WORD>(w.top);
  d.right = static_cast<WORD>(w.right), d.bottom = static_cast<WORD>(w.bottom);
  d.lens = 1;
  return d;
}

// A lookup-table block of one or three tables with entries f(index).
template <class F>
Bytes LookupBlock(int tables, int channel, int indexBits, int entryBits, F&& f) {
  // Bytes 4 to 7 of the header hold table count, channel, index bits and entry bits. With 8 and 8
  // bits three tables make 8 + 3 * 256 = 776 bytes; with 10 and 10 one table makes 8 + 1024 * 2 =
  // 2056.
  Bytes b = {8, 0, 0, 0, static_cast<uint8_t>(tables), static_cast<uint8_t>(channel),
             static_cast<uint8_t>(indexBits), static_cast<uint8_t>(entryBits)};
  for (int t = 0; t < tables; ++t) {
    for (int i = 0; i < (1 << indexBits); ++i) {
      int v = f(t, i);
      // Wide entries go high byte first, the opposite of the words in the window block and of the
      // 10-bit samples a scan delivers.
      if (entryBits > 8) b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
    }
  }
  return b;
}

// What a scan of the chart must deliver without levels or table.
Bytes ExpectedImage(const Window& w, int page, int base = 1200) {
  int pixels = chart::SampleCount(w.left, w.right, base, w.xres);
  int lines = chart::SampleCount(w.top, w.bottom, base, w.yres);
  DWORD lineBytes = LineBytes(w.code, w.bits, pixels);
  // The zeros matter for the one-bit codes, where the loop sets bits for white pixels only and
  // leaves black ones alone.
  Bytes image(lineBytes * lines, 0);
  for (int j = 0; j < lines; ++j) {
    uint8_t* line = image.data() + j * lineBytes;
    uint8_t* p = line;
    auto put = [&](uint8_t v) {
      if (w.bits > 8) {
        // A 10-bit sample is the 8-bit value times 4, low byte first: 255 becomes 1020, sent as
        // 0xFC 0x03.
        int wide = v << (w.bits - 8);
        *p++ = static_cast<uint8_t>(wide);
        *p++ = static_cast<uint8_t>(wide >> 8);
      } else {
        *p++ = v;
      }
    };
    int y = chart::SamplePosition(w.top, j, base, w.yres);
    for (int i = 0; i < pixels; ++i) {
      chart::Rgb c = chart::At(chart::SamplePosition(w.left, i, base, w.xres), y, page);
      uint8_t grey = chart::Grey(c, static_cast<uint8_t>(w.channel));
      // For line art a grey equal to the threshold counts as white. The dither depends on the
      // pixel's place i, j in the image, not on its chart position.
      bool white = w.code == kPixelLineArt ? grey >= w.threshold : chart::DitherWhite(grey, i, j);
      if (w.code == kPixelLineArt || w.code == kPixelDithered) {
        // The leftmost pixel is the top bit of its byte: pixel 0 sets 0x80 of byte 0, pixel 9 sets
        // 0x40 of byte 1.
        if (white) line[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      } else if (w.code == kPixelRgb) {
        put(c.r), put(c.g), put(c.b);
      } else {
        // Plain grey and the one-channel passes share this branch; w.channel has already picked
        // luminance or a single colour in the Grey call above.
        put(grey);
      }
    }
  }
  return image;
}

// GoogleTest makes a new fixture for each test, but the scanner's state lives in the folder and
// outlasts the object. Both resets in SetUp therefore give a test its known start, and TearDown
// runs even when an ASSERT has ended the test early.
class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
  }
  void TearDown() override { scanner_.Reset(); }

  // The size has to be filled in beforehand; a status block without it makes the call fail, as the
  // end of the open test shows.
  static ScannerStatus NewStatus() { return {kStatusSize, 0, {}}; }

  // A failed open is reported but does not stop the test, which then goes on with whatever the
  // handle holds.
  DWORD Open() {
    DWORD handle = 0;
    ScannerStatus status = NewStatus();
    EXPECT_EQ(scanner_.Open(&handle, 0, &status), 0u) << "condition " << status.condition;
    return handle;
  }
  DWORD Command(DWORD handle, DWORD code, void* in, void* out, DWORD* condition = nullptr) {
    ScannerStatus status = NewStatus();
    DWORD result = scanner_.Command(handle, code, in, out, &status);
    if (condition) *condition = status.condition;
    // Checked on each call made through this helper: a nonzero result and a nonzero condition must
    // come together, so a test may look at either one.
    EXPECT_EQ(result != 0, status.condition != 0) << "code " << code;
    return result;
  }
  DWORD TestReady(DWORD handle, DWORD unit, DWORD* condition = nullptr) {
    // The unit goes by address, and it is this function's own copy, so the pointer is good for the
    // length of the call only.
    return Command(handle, kCmdTestReady, &unit, nullptr, condition);
  }
  DWORD SetWindow(DWORD handle, const Window& w, Bytes* lut = nullptr, DWORD* condition = nullptr) {
    Bytes block = WindowBlock(w), mode = ModeBlock();
    // The directory holds pointers, not data. The block and mode it points to die when this
    // function returns, so the start and the reads that follow work from what the scanner itself
    // kept.
    ScanWindowDirectory directory = {sizeof directory, 1000, lut ? lut->data() : nullptr, block.data(), mode.data(), {}};
    return Command(handle, kCmdSetWindow, &directory, nullptr, condition);
  }
  // Set window, start, read everything in pieces of `piece` bytes, end.
  Bytes Scan(DWORD handle, const Window& w, Bytes* lut = nullptr, DWORD piece = 4000) {
    // The order is fixed: a start needs a window and a read needs a scan, or the scanner answers
    // with kConditionSequence. Failures are only recorded, and the steps run on.
    EXPECT_EQ(SetWindow(handle, w, lut), 0u);
    EXPECT_EQ(Command(handle, kCmdStartScan, nullptr, nullptr), 0u);
    Bytes image;
    for (;;) {
      Bytes chunk(piece);
      DWORD got = 0;
      ScannerStatus status = NewStatus();
      EXPECT_EQ(scanner_.Read(handle, chunk.data(), piece, &got, &status), 0u);
      image.insert(image.end(), chunk.begin(), chunk.begin() + got);
      // The first read that gives less than asked ends the image. When the size is a multiple of
      // piece, one more read returning 0 does it: 8000 bytes come as 4000, 4000, 0. The count is
      // used as a length within chunk, so an OverReport fault must not be pending here.
      if (got < piece) break;
    }
    uint8_t end = 0xFF;
    EXPECT_EQ(Command(handle, kCmdEndScan, &end, nullptr), 0u);
    return image;
  }

  Scanner scanner_{Folder()};
};

// The directory points into this object's own blocks, so a copy would still lead to the
// original's. Each block must carry its size in its first four bytes before the call, which the
// constructor sees to, and no block size may exceed 72.
struct Information {
  uint8_t blocks[5][72] = {};
  ScannerInfoDirectory directory = {sizeof(ScannerInfoDirectory), {}, {}};
  Information() {
    for (int i = 0; i < 5; ++i) {
      std::memcpy(blocks[i], &kInfoBlockSizes[i], 4);
      directory.blocks[i] = blocks[i];
    }
  }
  int Word(int block, int at) const { return blocks[block][at] | blocks[block][at + 1] << 8; }
  // Takes the full width, zero bytes included, so a comparison also covers the padding behind a
  // short text.
  std::string Text(int at, int width) const { return std::string(reinterpret_cast<const char*>(blocks[0] + at), width); }
};

TEST_F(ScannerTest, InformationAndIdentityDescribeTheScanner) {
  DWORD handle = Open();
  Information info;
  ASSERT_EQ(Command(handle, kCmdGetInfo, nullptr, &info.directory), 0u);
  // The explicit length is needed because a string built from the bare literal would stop at the
  // first zero byte: 7 letters and 5 zeros fill the 12-byte field.
  EXPECT_EQ(info.Text(8, 12), std::string("CORVANE\0\0\0\0\0", 12));
  EXPECT_EQ(info.Text(20, 13), std::string("K940 SCANNER\0", 13));
  EXPECT_EQ(info.Text(40, 5), std::string("1.00\0", 5));
  struct Field {
    // Blocks are counted from 0 here, while the failure message adds 1.
    int block, at, value;
  } fields[] = {{1, 4, 2400},    {1, 6, 1},      {1, 8, 600},     {1, 10, 1200},  {1, 12, 0x0200},
                {1, 16, 1200},   {1, 18, 1200},  {1, 24, 10200},  {1, 26, 14040}, {2, 36, 10200},
                {2, 38, 16800},  {2, 12, 0},     {3, 6, 127}};
  for (const Field& f : fields) EXPECT_EQ(info.Word(f.block, f.at), f.value) << "block " << f.block + 1 << " @" << f.at;
  EXPECT_EQ(info.blocks[1][14], 1);       // lenses
  EXPECT_EQ(info.blocks[1][15], 0);       // no adapter, feeder empty
  EXPECT_EQ(info.blocks[1][40], 0x0A);    // grey and one-pass colour
  EXPECT_EQ(info.blocks[1][42], 0x01);    // takes a lookup table
  EXPECT_EQ(info.blocks[1][44], 0);

  DeviceIdentity identity = {};
  ASSERT_EQ(Command(0, kCmdIdentify, nullptr, &identity), 0u);  // needs no handle
  EXPECT_STREQ(identity.vendor, "RAVERI");
  EXPECT_STREQ(identity.product, "KTS-RB11");

  // Every value can be changed; a text as long as its field is not terminated.
  ScannerValues values;
  // Sixteen letters for a field of twelve: the reply must cut the text at L and must not run into
  // the product name at offset 20.
  values.vendor = "ABCDEFGHIJKLMNOP";
  values.identityProduct = "KTS-RB10";
  values.colourFlags = 0x06;
  values.adapter = true;
  values.baseResolution = 600;
  // The set replaces the whole description while the scanner is open, and the same handle must see
  // the new values on its next call.
  scanner_.SetValues(values);
  scanner_.LoadFeeder(1);
  // The blocks are used again as the first reply left them, so this relies on their size words
  // still being right.
  ASSERT_EQ(Command(handle, kCmdGetInfo, nullptr, &info.directory), 0u);
  EXPECT_EQ(info.Text(8, 12), "ABCDEFGHIJKL");
  EXPECT_EQ(info.Text(20, 12), "K940 SCANNER");  // the next field untouched
  // Both bits are set now, one for the adapter and one for the loaded feeder; before, the byte was
  // 0.
  EXPECT_EQ(info.blocks[1][15], 0x03);
  EXPECT_EQ(info.blocks[1][40], 0x06);
  EXPECT_EQ(info.Word(1, 10), 600);
  EXPECT_EQ(info.Word(2, 12), 10200);  // transparency area
  ASSERT_EQ(Command(0, kCmdIdentify, nullptr, &identity), 0u);
  EXPECT_STREQ(identity.product, "KTS-RB10");

  // A block whose size word is wrong is refused and left alone.
  uint32_t wrong = 70;
  // Only one of the five blocks is spoilt, and that is enough to fail the whole call.
  std::memcpy(info.blocks[1], &wrong, 4);
  DWORD condition = 0;
  EXPECT_NE(Command(handle, kCmdGetInfo, nullptr, &info.directory, &condition), 0u);
  EXPECT_EQ(condition, kConditionBadRecord);
}

TEST_F(ScannerTest, ImageSizeFollowsTheWindowAndRefusesWhatTheDeviceCannotScan) {
  DWORD handle = Open();
  struct Case {
    const char* what;
    Window w;
    DWORD condition, bytes, lines;
  };
  // Each case starts from the default window and changes only what it names, so a refusal has a
  // single cause. Line art of 8 bits, for one, just keeps the default depth.
  auto with = [](auto change) {
    Window w;
    change(w);
    return w;
  };
  // Sizes are inclusive extent times resolution over 1200, rounded down: 9922 * 300 / 1200 gives
  // 2480 pixels, times 3 bytes. A 10-bit sample takes two bytes, so 100 of them make 200, and 100
  // one-bit pixels fill 13 bytes. The size query here names no original, so the longer feeder,
  // 16800 units, sets the limit for the height.
  Case cases[] = {
      {"A4 at 300 dpi RGB", with([](Window& w) { w.xres = w.yres = 300, w.right = 9921, w.bottom = 14039; }), 0,
       2480 * 3, 3510},
      {"grey 10 bits", with([](Window& w) { w.code = 2, w.bits = 10, w.xres = 100, w.right = 1199; }), 0, 200, 351},
      {"line art", with([](Window& w) { w.code = 0, w.bits = 1, w.xres = 100, w.right = 1203; }), 0, 13, 351},
      {"feeder length", with([](Window& w) { w.bottom = 16799, w.yres = 100, w.right = 1199; }), 0, 90, 1400},
      {"beyond the feeder", with([](Window& w) { w.bottom = 16800; }), kConditionBadRecord, 0, 0},
      {"right edge", with([](Window& w) { w.right = 10200; }), kConditionBadRecord, 0, 0},
      {"left after right", with([](Window& w) { w.left = 600, w.right = 599; }), kConditionBadRecord, 0, 0},
      {"above the maximum", with([](Window& w) { w.xres = 2401; }), kConditionBadRecord, 0, 0},
      {"12 bits", with([](Window& w) { w.bits = 12; }), kConditionBadRecord, 0, 0},
      {"pixel code 3", with([](Window& w) { w.code = 3; }), kConditionBadRecord, 0, 0},
      {"line art of 8 bits", with([](Window& w) { w.code = 0; }), kConditionBadRecord, 0, 0},
  };
  for (const Case& c : cases) {
    DeviceWindow window = ImageSizeWindow(c.w);
    DeviceImageSize size = {};
    DWORD condition = 0;
    Command(handle, kCmdGetImageSize, &window, &size, &condition);
    EXPECT_EQ(condition, c.condition) << c.what;
    // A refused window has no size to compare.
    if (c.condition) continue;
    EXPECT_EQ(size.bytesPerLine, c.bytes) << c.what;
    EXPECT_EQ(size.lines, c.lines) << c.what;
  }
}

TEST_F(ScannerTest, ScansDeliverTheChartForEveryPixelCode) {
  DWORD handle = Open();
  struct Case {
    const char* what;
    int code, bits, channel, threshold;
  } cases[] = {
      {"line art on luminance", kPixelLineArt, 1, 0, 128},
      {"line art on red", kPixelLineArt, 1, 0x80, 100},
      {"dither", kPixelDithered, 1, 0, 0},
      {"grey", kPixelGrey, 8, 0, 0},
      {"green channel", kPixelGrey, 8, 0x40, 0},
      {"red pass", kPixelOneChannel, 8, 0x80, 0},
      {"blue pass, 10 bits", kPixelOneChannel, 10, 0x20, 0},
      {"RGB", kPixelRgb, 8, 0, 0},
      {"RGB, 10 bits", kPixelRgb, 10, 0, 0},
  };
  for (const Case& c : cases) {
    Window w;
    w.code = c.code, w.bits = c.bits, w.channel = c.channel, w.threshold = c.threshold;
    w.left = 100, w.top = 50, w.xres = 37, w.yres = 23;  // sampling that does not land on whole units
    // The piece length is odd, so in the 10-bit cases the first read already ends in the middle of
    // a two-byte sample, and the pieces must still join without a gap.
    Bytes image = Scan(handle, w, nullptr, 9973);
    Bytes expected = ExpectedImage(w, 0);
    ASSERT_EQ(image.size(), expected.size()) << c.what;
    // Compared as a plain truth value, so a mismatch does not print two whole images.
    EXPECT_TRUE(image == expected) << c.what;
  }
  // The first line at 12 dpi: twelve pixels a patch, in the chart's order.
  Window w;
  // 9600 units at 12 dpi are 96 pixels, and 100 units down are a single line.
  w.xres = w.yres = 12, w.right = 9599, w.bottom = 99;
  Bytes line = Scan(handle, w);
  ASSERT_EQ(line.size(), 96u * 3);
  for (int patch = 0; patch < 8; ++patch) {
    const chart::Rgb& c = chart::kPatches[patch];
    // A patch is 12 pixels of 3 bytes, hence the step of 36; its first pixel stands for it.
    EXPECT_EQ(Bytes(line.begin() + patch * 36, line.begin() + patch * 36 + 3), (Bytes{c.r, c.g, c.b})) << patch;
  }
}

TEST_F(ScannerTest, LevelsThenTheLookupTableShapeTheSamples) {
  DWORD handle = Open();
  // The wedge at one sample a step: step n is grey 16 n.
  Window w;
  // At 2 dpi a sample falls every 600 units: 10200 units give 17 of them, and the 600 units from
  // 1200 to 1799 give one line.
  w.code = kPixelGrey, w.xres = w.yres = 2, w.top = 1200, w.bottom = 1799;
  w.levels[0][0] = 200, w.levels[0][1] = 50;
  Bytes wedge = Scan(handle, w);
  ASSERT_EQ(wedge.size(), 17u);
  for (int n = 0; n < 17; ++n) {
    int v = std::min(255, 16 * n);
    // At or below 50 turns black, at or above 200 white, and between them the 150 steps spread
    // over 0 to 255, with 75 added to round. Step 4 is 64, so (14 * 255 + 75) / 150 = 24; step 16
    // would be 256 and is capped at 255.
    int expected = v <= 50 ? 0 : v >= 200 ? 255 : ((v - 50) * 255 + 75) / 150;
    EXPECT_EQ(wedge[n], expected) << "step " << n;
  }

  // RGB takes the colour pairs: red 0..100 keeps red 255 of magenta and makes
  // 60 of the checkerboard 153; a table turns every value around after that.
  Window rgb;
  // Starting at X 600 leaves 9600 units, so 8 pixels a line, and 4800 units down give 4 lines.
  rgb.xres = rgb.yres = 1, rgb.left = 600, rgb.right = 10199, rgb.bottom = 3600 + 1199;
  rgb.levels[1][0] = 100, rgb.levels[1][1] = 0;
  Bytes invert = LookupBlock(3, 0, 8, 8, [](int, int i) { return 255 - i; });
  Bytes image = Scan(handle, rgb, &invert);
  ASSERT_EQ(image.size(), 8u * 4 * 3);
  // Line 0: the patches (a sample every 1200 units); line 3: the checkerboard
  // at Y 3600, where X 600 + 1200 i lies in (60,60,200) cells.
  EXPECT_EQ(Bytes(image.begin() + 4 * 3, image.begin() + 5 * 3), (Bytes{0, 255, 0}));      // magenta
  EXPECT_EQ(Bytes(image.begin() + 7 * 3, image.begin() + 8 * 3), (Bytes{255, 255, 255}));  // black
  // Skips three lines of 8 pixels with 3 bytes each.
  size_t checker = 3 * 8 * 3;
  // Red 60 is levelled to 153 and inverted to 102; green 60 and blue 200 keep the neutral levels
  // and only invert, to 195 and 55. With the table applied before the levels, red would come out
  // as 255.
  EXPECT_EQ(Bytes(image.begin() + checker, image.begin() + checker + 3), (Bytes{102, 195, 55}));

  // Ten index bits and ten entry bits, samples of 10 bits: v takes entry 4 v.
  Window deep;
  deep.code = kPixelGrey, deep.bits = 10, deep.xres = deep.yres = 1, deep.right = 9599, deep.bottom = 1199;
  Bytes ramp = LookupBlock(1, 0, 10, 10, [](int, int i) { return 1023 - i; });
  Bytes samples = Scan(handle, deep, &ramp);
  ASSERT_EQ(samples.size(), 16u);
  // White is index 1020, whose entry is 3. The sample arrives low byte first although the table
  // stored its entry high byte first.
  EXPECT_EQ(samples[0] | samples[1] << 8, 1023 - 4 * 255);  // white
  EXPECT_EQ(samples[14] | samples[15] << 8, 1023);          // black

  // The log shows the window, the table's header and its CRC.
  auto log = scanner_.ReadScanLog();
  const ScanLogEntry* set = nullptr;
  for (const ScanLogEntry& e : log) {
    // The search keeps the last match, which is the set window of the deep scan; the earlier scans
    // in this test logged the same code.
    if (e.call == "33") set = &e;
  }
  ASSERT_NE(set, nullptr);
  // The same four values as header bytes 4 to 7 of the block: one table, channel 0, 10 index bits,
  // 10 entry bits.
  EXPECT_EQ(set->Field("lut"), "1/0/10/10");
  char crc[16];
  // The CRC runs over the whole block, header included, and is logged as eight capital hex digits.
  std::snprintf(crc, sizeof crc, "%08lX", static_cast<unsigned long>(Crc32(ramp.data(), ramp.size())));
  EXPECT_EQ(set->Field("crc"), crc);
  EXPECT_EQ(set->Field("bits"), "10");
  EXPECT_EQ(set->Field("window"), "0,0,9599,1199");

  Bytes broken = ramp;
  // Byte 4 is the table count. Two is neither the single table nor the set of three used above,
  // and the block is refused as a bad record.
  broken[4] = 2;
  DWORD condition = 0;
  EXPECT_NE(SetWindow(handle, deep, &broken, &condition), 0u);
  EXPECT_EQ(condition, kConditionBadRecord);

  // A scanner that takes no table (its information says so) refuses one;
  // without one its samples are the levelled chart.
  ScannerValues values = scanner_.Values();
  values.byte42 = 0;
  scanner_.SetValues(values);
  EXPECT_NE(SetWindow(handle, rgb, &invert, &condition), 0u);
  EXPECT_EQ(condition, kConditionNotSupported);
  // The refused window does not matter here, since Scan sets its own. Without the table, magenta
  // is no longer inverted; red 255 is above the upper level and stays 255.
  image = Scan(handle, rgb);
  EXPECT_EQ(Bytes(image.begin() + 4 * 3, image.begin() + 5 * 3), (Bytes{255, 0, 255}));  // magenta
}

TEST_F(ScannerTest, BusyWhilePrintingAndScriptedConditions) {
  DWORD handle = Open();
  // Three strikes use the fault up, so the fourth test ready in the loop finds the scanner free.
  scanner_.AddFault(BusyFault(kCmdTestReady, 3));
  std::vector<DWORD> conditions;
  for (int i = 0; i < 4; ++i) {
    DWORD condition = 0;
    TestReady(handle, kUnitFlatbed, &condition);
    conditions.push_back(condition);
  }
  EXPECT_EQ(conditions, (std::vector<DWORD>{50, 50, 50, 0}));

  // The printer side holds the device: head commands are busy, others answer.
  Device& device = scanner_.device();
  DWORD print = 0;
  ASSERT_EQ(device.OpenChannel("USB", "PRINT", "K940", &print), 0u);
  Bytes lock = {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0};
  ASSERT_EQ(device.WriteChannel(print, 8, lock.data()), 0u);
  DWORD condition = 0;
  EXPECT_NE(TestReady(handle, kUnitFlatbed, &condition), 0u);
  EXPECT_EQ(condition, kConditionBusy);
  EXPECT_NE(SetWindow(handle, Window(), nullptr, &condition), 0u);
  EXPECT_EQ(condition, kConditionBusy);
  Information info;
  // Reading the information does not move the scan head, so it must work while the lock is held.
  EXPECT_EQ(Command(handle, kCmdGetInfo, nullptr, &info.directory), 0u);
  Bytes unlock = {0x1B, 0x50, 0x55, 0, 0, 0, 0, 0};
  ASSERT_EQ(device.WriteChannel(print, 8, unlock.data()), 0u);
  EXPECT_EQ(TestReady(handle, kUnitFlatbed), 0u);
  DWORD data = 0;
  // The lock is already released, so the busy answer below can only come from the transfer begun
  // on this channel.
  ASSERT_EQ(device.OpenChannel("USB", "PRINTDATA", "K940", &data), 0u);
  Bytes begin = {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0};
  ASSERT_EQ(device.WriteChannel(data, 8, begin.data()), 0u);
  EXPECT_NE(TestReady(handle, kUnitFlatbed, &condition), 0u);
  EXPECT_EQ(condition, kConditionBusy);
  // The transfer was begun but not finished; closing the channels has to free the scanner, or the
  // set window further down would answer busy.
  device.CloseChannel(data);
  device.CloseChannel(print);

  // A jam at the start, the cover opened during the read; each strikes once.
  scanner_.AddFault(JamFault(kCmdStartScan));
  // Both faults are queued together, yet the start calls leave this one alone because its call
  // does not match; it waits for the first read.
  scanner_.AddFault(CoverFault(kCallRead));
  ASSERT_EQ(SetWindow(handle, Window()), 0u);
  EXPECT_NE(Command(handle, kCmdStartScan, nullptr, nullptr, &condition), 0u);
  EXPECT_EQ(condition, kConditionPaperJam);
  // The start that jammed can simply be repeated; the window set before it is still in force.
  ASSERT_EQ(Command(handle, kCmdStartScan, nullptr, nullptr), 0u);
  Bytes buffer(100);
  DWORD got = 0;
  ScannerStatus status = NewStatus();
  EXPECT_NE(scanner_.Read(handle, buffer.data(), 100, &got, &status), 0u);
  EXPECT_EQ(status.condition, kConditionCoverOpen);
  // The failed read does not end the scan, and the next one delivers the full count.
  EXPECT_EQ(scanner_.Read(handle, buffer.data(), 100, &got, &status), 0u);
  EXPECT_EQ(got, 100u);

  // No adapter: its unit is not ready, with a condition no message shows.
  EXPECT_NE(TestReady(handle, kUnitAdapter, &condition), 0u);
  EXPECT_EQ(condition, kConditionSilent);
  // The feeder holds no sheet at this point and still counts as ready; only a scan from it finds
  // out.
  EXPECT_EQ(TestReady(handle, kUnitFeeder), 0u);
}

TEST_F(ScannerTest, EachStartTakesAFeederSheetAndAnEmptyFeederReadsNothing) {
  DWORD handle = Open();
  scanner_.LoadFeeder(2);
  // The page patch's centre at 1 dpi: sample (6, 4) of X 6000.., Y 4200...
  Window w;
  w.original = kUnitFeeder, w.code = kPixelGrey, w.xres = w.yres = 1, w.left = 6600, w.top = 4800;
  // The window spans 1200 units each way, so at 1 dpi the image is a single byte and the grey
  // tells the page: 32 for the first sheet, 64 for the second, 0 for the glass.
  w.right = 7799, w.bottom = 5999;
  EXPECT_EQ(Scan(handle, w), (Bytes{32}));
  EXPECT_EQ(Scan(handle, w), (Bytes{64}));
  EXPECT_EQ(scanner_.FeederSheets(), 0);

  ASSERT_EQ(SetWindow(handle, w), 0u);
  ScannerStatus status = NewStatus();
  // Called directly, because the flag is in the status block, which the fixture's Command helper
  // does not hand back. The start succeeds even though there is no sheet.
  ASSERT_EQ(scanner_.Command(handle, kCmdStartScan, nullptr, nullptr, &status), 0u);
  DWORD empty = 0;
  std::memcpy(&empty, reinterpret_cast<BYTE*>(&status) + kStatusFeederEmptyOffset, 4);
  EXPECT_EQ(empty, 1u);
  BYTE byte = 0;
  // The odd starting value shows that the read really writes 0 and does not just leave the count
  // alone.
  DWORD got = 99;
  EXPECT_EQ(scanner_.Read(handle, &byte, 1, &got, &status), 0u);
  EXPECT_EQ(got, 0u);
  uint8_t end = 0xFF;
  Command(handle, kCmdEndScan, &end, nullptr);

  w.original = kUnitFlatbed;  // the glass shows page 0
  EXPECT_EQ(Scan(handle, w), (Bytes{0}));
}

TEST_F(ScannerTest, OpenNeedsThePortAndTheScanChannel) {
  ScannerStatus status = NewStatus();
  DWORD handle = 0;
  // The factory description accepts port 0, so another number is turned away.
  EXPECT_NE(scanner_.Open(&handle, 768, &status), 0u);
  EXPECT_EQ(status.condition, kConditionBadPort);

  // The device's own open fault applies to the "SCAN" channel.
  scanner_.device().AddFault({FaultKind::OpenFails, "K940", 31, 0, 1});
  EXPECT_NE(scanner_.Open(&handle, 0, &status), 0u);
  EXPECT_EQ(status.condition, kConditionNoDevice);
  DWORD channelError = 0;
  std::memcpy(&channelError, reinterpret_cast<BYTE*>(&status) + kStatusChannelErrorOffset, 4);
  EXPECT_EQ(channelError, 31u);

  // Queued in the scanner itself this time. Both open faults strike once, so the Open that follows
  // goes through.
  scanner_.AddFault({ScanFaultKind::Condition, kCallOpen, 0x3E00, 0, 1});
  EXPECT_NE(scanner_.Open(&handle, 0, &status), 0u);
  EXPECT_EQ(status.condition, 0x3E00u);

  handle = Open();
  EXPECT_TRUE(scanner_.device().IsOpen("SCAN"));
  DWORD second = 0;
  // Only one open at a time. The refusal must leave the first handle working, which the
  // reservation calls below depend on.
  EXPECT_NE(scanner_.Open(&second, 0, &status), 0u);
  EXPECT_EQ(status.condition, kConditionSequence);
  DWORD condition = 0;
  EXPECT_NE(TestReady(handle + 1, kUnitFlatbed, &condition), 0u);
  EXPECT_EQ(condition, kConditionBadHandle);

  // Reservation: one at a time, released by its own value.
  DWORD reservation = 0, other = 0;
  ASSERT_EQ(Command(handle, kCmdReserve, nullptr, &reservation), 0u);
  EXPECT_NE(Command(handle, kCmdReserve, nullptr, &other), 0u);
  // A wrong value must not free the reservation; that the right one is still accepted afterwards
  // proves it was kept.
  DWORD wrong = reservation + 1;
  EXPECT_NE(Command(handle, kCmdRelease, &wrong, nullptr), 0u);
  EXPECT_EQ(Command(handle, kCmdRelease, &reservation, nullptr), 0u);

  // Unplugged, the scanner is gone until it is opened again.
  scanner_.device().Unplug();
  EXPECT_NE(TestReady(handle, kUnitFlatbed, &condition), 0u);
  EXPECT_EQ(condition, kConditionNoDevice);
  EXPECT_NE(scanner_.Open(&second, 0, &status), 0u);
  scanner_.device().Plug();
  // No Close came before this. The open succeeds because losing the device dropped the old open
  // state; otherwise it would be refused like the second open above.
  handle = Open();
  EXPECT_EQ(TestReady(handle, kUnitFlatbed), 0u);
  EXPECT_EQ(scanner_.Close(handle, &status), 0u);
  EXPECT_FALSE(scanner_.device().IsOpen("SCAN"));
  // The handle went with the first close, so closing again fails.
  EXPECT_NE(scanner_.Close(handle, &status), 0u);

  // A status block without its size is not touched and the call fails.
  ScannerStatus unsized = {};
  // With no usable status block, the return value is the only sign of failure.
  EXPECT_NE(scanner_.Open(&handle, 0, &unsized), 0u);
  EXPECT_EQ(unsized.condition, 0u);
}

TEST_F(ScannerTest, ShortAndOverReportedReads) {
  DWORD handle = Open();
  Window w;
  w.xres = w.yres = 10;
  ASSERT_EQ(SetWindow(handle, w), 0u);
  ASSERT_EQ(Command(handle, kCmdStartScan, nullptr, nullptr), 0u);
  // Each read counts against both faults. The first lowers the skips to 0 and 1 and passes, the
  // second is cut to 7 bytes while the other skip reaches 0, and the third delivers 50 bytes but
  // reports 55.
  scanner_.AddFault({ScanFaultKind::ShortRead, kCallRead, 7, 1, 1});
  scanner_.AddFault({ScanFaultKind::OverReport, kCallRead, 5, 2, 1});
  std::vector<DWORD> gots;
  Bytes all;
  for (int i = 0; i < 3; ++i) {
    Bytes buffer(50);
    DWORD got = 0;
    ScannerStatus status = NewStatus();
    ASSERT_EQ(scanner_.Read(handle, buffer.data(), 50, &got, &status), 0u);
    gots.push_back(got);
    // The reported 55 is more than the buffer holds, so the copy stops at 50. In total 50 + 7 + 50
    // = 107 bytes are kept.
    all.insert(all.end(), buffer.begin(), buffer.begin() + std::min<DWORD>(got, 50));
  }
  EXPECT_EQ(gots, (std::vector<DWORD>{50, 7, 55}));
  Bytes expected = ExpectedImage(w, 0);
  // The kept bytes must be the start of the image without a hole: the third read goes on at byte
  // 57, not at 100.
  EXPECT_TRUE(std::equal(all.begin(), all.end(), expected.begin()));  // nothing skipped by the short read
}

// ---- DLL32.DLL: the network record forms carry the same calls.

struct Library {
  HMODULE module = LoadLibraryA(kScannerLibraryFile);
  ~Library() {
    if (module) FreeLibrary(module);
  }
  template <class P>
  P Get(const char* name) {
    return reinterpret_cast<P>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

class NetworkForms {
 public:
  explicit NetworkForms(NaloNetCommandProc net) : net_(net) {}

  // One exchange; the reply's status and the bytes after it.
  bool Exchange(DWORD code, const Bytes& request, DWORD replyLength, ScannerStatus* status, Bytes* rest,
                BYTE* readBuffer = nullptr) {
    // Request and reply share one record, the reply overwriting the request, so it needs room for
    // the longer one: an open sends 2 bytes and gets 28 back.
    Bytes record(std::max<size_t>(request.size(), replyLength), 0);
    std::copy(request.begin(), request.end(), record.begin());
    NetExchange x = {sizeof x, code, record.data(), static_cast<DWORD>(request.size()), replyLength, readBuffer};
    // On a refused exchange status and rest keep their old contents, so a caller must not read
    // them then. True means only that the form was accepted; whether the call worked is in the
    // status condition.
    if (!net_(kNetExchange, &x)) return false;
    std::memcpy(status, record.data(), sizeof *status);
    // The reply length must be no less than the status block, or this range would start behind its
    // end.
    if (rest) rest->assign(record.begin() + sizeof *status, record.begin() + replyLength);
    return true;
  }
  static Bytes Dwords(std::initializer_list<DWORD> values) {
    Bytes b;
    for (DWORD v : values) {
      // Low byte first: 1000 goes out as E8 03 00 00.
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return b;
  }

 private:
  NaloNetCommandProc net_;
};

TEST_F(ScannerTest, NetworkRecordsGiveWhatDirectCallsGive) {
  Library dll;
  ASSERT_NE(dll.module, nullptr);
  auto open = dll.Get<ND_OpenProc>("ND_Open");
  auto close = dll.Get<ND_CloseProc>("ND_Close");
  auto read = dll.Get<ND_ReadProc>("ND_Read");
  auto command = dll.Get<ND_CommandProc>("ND_Command");
  auto net = dll.Get<NaloNetCommandProc>("NaloNetCommand");
  ASSERT_TRUE(open && close && read && command && net);

  Window w;
  w.code = kPixelGrey, w.xres = 40, w.yres = 20;
  Bytes block = WindowBlock(w), mode = ModeBlock();
  // Halving each value makes the table visible in the image, so a table lost on the network path
  // would break the comparison at the end.
  Bytes lut = LookupBlock(1, 0, 8, 8, [](int, int i) { return i / 2; });
  DWORD directLines = 0;
  Bytes direct;
  Information info;
  {
    ScannerStatus status = NewStatus();
    DWORD handle = 0;
    ASSERT_EQ(open(&handle, 0, &status), 0u);
    DeviceWindow size = ImageSizeWindow(w);
    DeviceImageSize image = {};
    ASSERT_EQ(command(handle, kCmdGetImageSize, &size, &image, &status), 0u);
    directLines = image.lines;
    ScanWindowDirectory directory = {sizeof directory, 1000, lut.data(), block.data(), mode.data(), {}};
    ASSERT_EQ(command(handle, kCmdSetWindow, &directory, nullptr, &status), 0u);
    ASSERT_EQ(command(handle, kCmdStartScan, nullptr, nullptr, &status), 0u);
    // The whole image is taken in one read here, 340 * 234 = 79560 bytes, while the network side
    // collects it in pieces.
    direct.resize(image.bytesPerLine * image.lines);
    DWORD got = 0;
    ASSERT_EQ(read(handle, direct.data(), static_cast<DWORD>(direct.size()), &got, &status), 0u);
    EXPECT_EQ(got, direct.size());
    BYTE end = 0xFF;
    command(handle, kCmdEndScan, &end, nullptr, &status);
    ASSERT_EQ(command(handle, kCmdGetInfo, nullptr, &info.directory, &status), 0u);
    // The scanner allows a single open, so the direct side has to close before the network side
    // can open.
    ASSERT_EQ(close(handle, &status), 0u);
  }

  NetworkForms forms(net);
  ScannerStatus status = {};
  Bytes rest;
  EXPECT_FALSE(forms.Exchange(kNetOpen, {0, 0}, 28, &status, &rest));  // not connected
  EXPECT_EQ(net(kNetConnect, const_cast<char*>("")), 0u);
  // Connecting reports success with a nonzero value, the reverse of the ND_ calls, where 0 is
  // success.
  ASSERT_NE(net(kNetConnect, const_cast<char*>("Fotivo")), 0u);

  ASSERT_TRUE(forms.Exchange(kNetOpen, {0, 0}, 28, &status, &rest));
  ASSERT_EQ(status.condition, 0u);
  DWORD handle = rest[0] | rest[1] << 8 | rest[2] << 16 | rest[3] << 24;

  ASSERT_TRUE(forms.Exchange(kCmdIdentify, forms.Dwords({handle}), 152, &status, &rest));
  EXPECT_STREQ(reinterpret_cast<const char*>(rest.data()), "RAVERI");
  EXPECT_STREQ(reinterpret_cast<const char*>(rest.data() + 64), "KTS-RB11");

  Bytes infoRequest = forms.Dwords({handle});
  infoRequest.push_back(0);
  ASSERT_TRUE(forms.Exchange(kCmdGetInfo, infoRequest, 288, &status, &rest));
  EXPECT_EQ(rest[0], 32);
  // Behind a first four-byte word the five blocks follow one another without gaps, each as long as
  // its entry in kInfoBlockSizes. They are compared with the blocks the direct call filled.
  size_t at = 4;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Bytes(rest.begin() + at, rest.begin() + at + kInfoBlockSizes[i]),
              Bytes(info.blocks[i], info.blocks[i] + kInfoBlockSizes[i]))
        << "block " << i + 1;
    at += kInfoBlockSizes[i];
  }

  DeviceWindow size = ImageSizeWindow(w);
  Bytes sizeRequest = forms.Dwords({handle});
  // The record itself follows the handle, where the direct call passes a pointer to it.
  sizeRequest.insert(sizeRequest.end(), reinterpret_cast<BYTE*>(&size), reinterpret_cast<BYTE*>(&size) + sizeof size);
  ASSERT_TRUE(forms.Exchange(kCmdGetImageSize, sizeRequest, 40, &status, &rest));
  EXPECT_EQ(rest[12] | rest[13] << 8, static_cast<int>(directLines));

  // Pointers cannot cross the network, so the table, window and mode blocks are appended in that
  // order, with the table's length in the fourth word. Four words and the 79-byte window leave 36
  // bytes of the 131 for the mode block.
  Bytes setRequest = forms.Dwords({handle, 32, 1000, static_cast<DWORD>(lut.size())});
  setRequest.insert(setRequest.end(), lut.begin(), lut.end());
  setRequest.insert(setRequest.end(), block.begin(), block.end());
  setRequest.insert(setRequest.end(), mode.begin(), mode.end());
  ASSERT_EQ(setRequest.size(), 131 + lut.size());
  ASSERT_TRUE(forms.Exchange(kCmdSetWindow, setRequest, 24, &status, nullptr));
  ASSERT_EQ(status.condition, 0u);
  ASSERT_TRUE(forms.Exchange(kCmdStartScan, forms.Dwords({handle}), 24, &status, nullptr));
  ASSERT_EQ(status.condition, 0u);

  Bytes viaNetwork;
  for (;;) {  // reads of 1000 bytes: handle and count go in the buffer's first 8 bytes
    Bytes buffer = forms.Dwords({handle, 1000});
    // Growing the buffer keeps the handle and count at its front; the delivered data then
    // overwrites them.
    buffer.resize(1000);
    ASSERT_TRUE(forms.Exchange(kNetRead, forms.Dwords({handle}), 28, &status, &rest, buffer.data()));
    DWORD got = rest[0] | rest[1] << 8;
    viaNetwork.insert(viaNetwork.end(), buffer.begin(), buffer.begin() + got);
    // The same end rule as in Scan: 79 full reads, then one of 560 bytes.
    if (got < 1000) break;
  }
  EXPECT_TRUE(viaNetwork == direct);
  Bytes endRequest = forms.Dwords({handle});
  endRequest.push_back(0xFF);
  ASSERT_TRUE(forms.Exchange(kCmdEndScan, endRequest, 24, &status, nullptr));
  ASSERT_TRUE(forms.Exchange(kNetClose, forms.Dwords({handle}), 24, &status, nullptr));
  EXPECT_EQ(status.condition, 0u);

  // Forms that do not match their code are refused before anything happens.
  EXPECT_FALSE(forms.Exchange(kCmdStartScan, forms.Dwords({handle, 0}), 24, &status, nullptr));
  EXPECT_FALSE(forms.Exchange(99, forms.Dwords({handle}), 24, &status, nullptr));
  EXPECT_FALSE(forms.Exchange(kCmdIdentify, forms.Dwords({handle}), 100, &status, nullptr));
  ASSERT_NE(net(kNetDisconnect, nullptr), 0u);
  // Disconnecting brings back the state from before the connect, where even an open is refused.
  EXPECT_FALSE(forms.Exchange(kNetOpen, {0, 0}, 28, &status, &rest));
}

}  // namespace
}  // namespace simdevice
