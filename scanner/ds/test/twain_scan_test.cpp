// Scans end to end as an application makes them: through the source
// manager TWAIN_32.DLL and the installed Fotivo32.ds, over the scanner
// library stand-in, from the simulated scanner. Every image is compared
// with the chart the scanner scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "device/scanner/scanner.h"
#include "device/scanner/test_chart.h"
#include "scanner/core/test/scanner_test_support.h"
#include "tools/twainscan/box_answerer.h"
#include "tools/twainscan/chart_check.h"
#include "tools/twainscan/source_install.h"
#include "tools/twainscan/twain_app.h"

namespace {

namespace chart = simdevice::chart;

const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-twain-scan", simdevice::kDeviceDirVariable);
}

std::string WindowsFile(const char* name) {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\" + name;
}

struct Result {
  bool ok = false;
  std::string error;
  std::vector<ScannedImage> images;
  std::vector<std::string> verdicts;  // the chart check of each image
  std::vector<std::string> boxes;
  int statusDialogs = 0;
};

class TwainScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ClockNow();  // this program's clock stays the real one
    // The manager's steps, for a scan that stops somewhere.
    SetEnvironmentVariableA("K940_TWAIN_LOG", (scannertest::ProgramFolder() + "\\twain_scan_tests.log").c_str());
    std::string error;
    ASSERT_TRUE(InstallDataSource(&error)) << error;
  }
  static void TearDownTestSuite() { UninstallDataSource(); }
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
  }

  Result Scan(ScanRequest request) {
    request.readyTimeoutMs = Patient(10000);
    request.filePattern = WindowsFile("twain-scan-%d.bmp");
    Result r;
    BoxAnswerer answerer("ok", false);
    TwainApp app;
    r.ok = app.Scan(request, [&](ScannedImage& image) {
      r.verdicts.push_back(CheckChart(image, app.layout(), request.feeder ? static_cast<int>(r.images.size()) + 1 : 0));
      r.images.push_back(image);
    });
    r.error = app.error();
    r.boxes = answerer.boxes();
    r.statusDialogs = answerer.otherDialogs();
    return r;
  }
  static ScanRequest Request(Transfer transfer, int pixelType, double dpi) {
    ScanRequest request;
    request.transfer = transfer;
    request.pixelType = pixelType;
    request.resolution = dpi;
    request.setHighlight = request.setShadow = request.setGamma = true;  // identity tones
    request.highlight = 255;
    request.shadow = 0;
    request.gamma = 1.0;
    return request;
  }

  simdevice::Scanner scanner_{DeviceFolder()};
};

// The default frame (2 x 2 inches) in colour by every transfer: the chart.
TEST_F(TwainScanTest, ColourByEveryTransferIsTheChart) {
  const struct {
    Transfer transfer;
    const char* name;
  } transfers[] = {{Transfer::kNative, "native"},
                   {Transfer::kMemory, "memory"},
                   {Transfer::kMemoryHandle, "memhandle"},
                   {Transfer::kFile, "file"}};
  for (const auto& t : transfers) {
    SCOPED_TRACE(t.name);
    Result r = Scan(Request(t.transfer, TWPT_RGB, 150));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.images.size(), 1u);
    EXPECT_EQ(r.images[0].Width(), 300);
    EXPECT_EQ(r.images[0].Height(), 300);
    EXPECT_EQ(r.images[0].Bits(), 24);
    EXPECT_EQ(r.verdicts[0], "match");
    EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  }
}

// Grey and line art match the chart; the palette shows the patches; the
// source's default tones leave pure colours as they are.
TEST_F(TwainScanTest, GreyLineArtPaletteAndDefaultTones) {
  Result grey = Scan(Request(Transfer::kMemory, TWPT_GRAY, 100));
  ASSERT_TRUE(grey.ok) << grey.error;
  EXPECT_EQ(grey.images[0].Bits(), 8);
  EXPECT_EQ(grey.verdicts[0], "match");
  EXPECT_GT(grey.statusDialogs, 0);  // the status dialog during the transfer

  Result bw = Scan(Request(Transfer::kNative, TWPT_BW, 100));
  ASSERT_TRUE(bw.ok) << bw.error;
  ASSERT_EQ(bw.images[0].Bits(), 1);
  EXPECT_EQ(bw.verdicts[0], "match");  // the chart's grey cut at 128
  // In the frame from 1 to 3 inches: the wedge's fourth step (grey 48) is
  // black, the colour ramp below it (grey 153) white.
  EXPECT_EQ(bw.images[0].Pixel(50, 50).rgbRed, 0);
  EXPECT_EQ(bw.images[0].Pixel(25, 150).rgbRed, 255);

  ScanRequest wide = Request(Transfer::kMemory, TWPT_PALETTE, 50);
  wide.frameGiven = true;
  const double frame[4] = {0, 0, 8, 1};
  std::copy(frame, frame + 4, wide.frame);
  Result palette = Scan(wide);
  ASSERT_TRUE(palette.ok) << palette.error;
  ASSERT_EQ(palette.images[0].Bits(), 8);
  const ScannedImage& p = palette.images[0];
  EXPECT_EQ(p.Row(25)[5 * 50 + 25], 0xE0);  // the red patch
  const RGBQUAD red = p.Pixel(5 * 50 + 25, 25);
  EXPECT_EQ(std::vector<int>({red.rgbRed, red.rgbGreen, red.rgbBlue}), std::vector<int>({255, 0, 0}));

  ScanRequest defaults;
  defaults.transfer = Transfer::kNative;
  defaults.pixelType = TWPT_RGB;
  defaults.resolution = 50;
  defaults.frameGiven = true;
  std::copy(frame, frame + 4, defaults.frame);
  Result tones = Scan(defaults);
  ASSERT_TRUE(tones.ok) << tones.error;
  for (int patch = 0; patch < 8; ++patch) {
    const RGBQUAD got = tones.images[0].Pixel(patch * 50 + 25, 25);
    const chart::Rgb want = chart::kPatches[patch];
    EXPECT_EQ(std::vector<int>({got.rgbRed, got.rgbGreen, got.rgbBlue}), std::vector<int>({want.r, want.g, want.b}))
        << patch;
  }
}

// Two sheets in the feeder: two images, each with its own page patch.
TEST_F(TwainScanTest, FeederSheetsComeOneImageEach) {
  scanner_.LoadFeeder(2);
  ScanRequest request = Request(Transfer::kNative, TWPT_RGB, 50);
  request.feeder = true;
  request.frameGiven = true;
  const double frame[4] = {4.5, 3.25, 6.5, 4.75};  // around the page patch
  std::copy(frame, frame + 4, request.frame);
  Result r = Scan(request);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.images.size(), 2u);
  EXPECT_EQ(r.verdicts, (std::vector<std::string>{"match", "match"}));
  EXPECT_EQ(r.images[1].Pixel(50, 50).rgbRed, chart::PageGrey(2));
}

// The printer holds the device: the open fails with its reason and nothing
// hangs. Without the texts file the open says so.
TEST_F(TwainScanTest, BusyPrinterAndMissingTextsFailTheOpen) {
  simdevice::Device& device = scanner_.device();
  DWORD print = 0;
  ASSERT_EQ(device.OpenChannel("USB", "PRINT", "K940", &print), 0u);
  BYTE lock[8] = {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0};
  ASSERT_EQ(device.WriteChannel(print, 8, lock), 0u);
  SetEnvironmentVariableA("K940_CLOCK_SCALE", "200");  // the source's waits for the device
  Result busy = Scan(Request(Transfer::kNative, TWPT_RGB, 100));
  SetEnvironmentVariableA("K940_CLOCK_SCALE", nullptr);
  device.CloseChannel(print);
  EXPECT_FALSE(busy.ok);
  EXPECT_NE(busy.error.find("MSG_OPENDS failed, condition 5"), std::string::npos) << busy.error;

  const std::string texts = WindowsFile("Fotivo.loc");
  ASSERT_TRUE(MoveFileExA(texts.c_str(), (texts + ".away").c_str(), MOVEFILE_REPLACE_EXISTING));
  Result missing = Scan(Request(Transfer::kNative, TWPT_RGB, 100));
  MoveFileExA((texts + ".away").c_str(), texts.c_str(), MOVEFILE_REPLACE_EXISTING);
  EXPECT_FALSE(missing.ok);
  ASSERT_EQ(missing.boxes.size(), 1u);
  EXPECT_NE(missing.boxes[0].find("Can not found the localization file"), std::string::npos) << missing.boxes[0];
}

// The scanner window of this process once it is shown and enabled.
BOOL CALLBACK FindScannerWindow(HWND w, LPARAM found) {
  char name[32] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  GetClassNameA(w, name, sizeof name);
  if (process != GetCurrentProcessId() || strcmp(name, "UI_MAIN_WND") != 0 || !IsWindowEnabled(w) ||
      !IsWindowVisible(w)) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}
HWND ScannerWindow() {
  HWND found = nullptr;
  EnumWindows(FindScannerWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The scanner window's Scan command (its menu's, and the key table's).
constexpr WPARAM kScanCommand = 2062;

// With the source's own window: its close box asks the application to close
// the source, and the session ends without an image and without an error.
TEST_F(TwainScanTest, TheWindowsCloseBoxEndsASessionWithTheWindow) {
  ScanRequest request = Request(Transfer::kNative, TWPT_RGB, 100);
  request.showUi = true;
  request.readyTimeoutMs = Patient(20000);
  bool posted = false;
  std::thread closer([&] {
    for (DWORD start = ClockNow(); ClockNow() - start < Patient(15000); ClockSleep(100)) {
      if (HWND w = ScannerWindow()) {
        posted = PostMessageA(w, WM_CLOSE, 0, 0) != FALSE;
        return;
      }
    }
  });
  BoxAnswerer answerer("ok", false);
  TwainApp app;
  int images = 0;
  const bool ok = app.Scan(request, [&](ScannedImage&) { ++images; });
  closer.join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(ok) << app.error();
  EXPECT_TRUE(app.closeRequested());
  EXPECT_EQ(images, 0);
  EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0];
}

// A file of the Windows folder put back as it was when the test ends.
struct KeptFile {
  explicit KeptFile(std::string file) : path(std::move(file)) {
    std::ifstream in(path, std::ios::binary);
    existed = in.good();
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~KeptFile() {
    if (!existed) {
      DeleteFileA(path.c_str());
      return;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string path;
  bool existed = false;
  std::string bytes;
};

// The source's kept settings (bvds32.ini): a job on the glass for each
// frame (1/1200 inch), each of 100 dpi colour with neutral tones, and
// `user` lines added to the jobs' keys.
void WriteSettings(const std::string& path, const std::vector<RECT>& frames, const std::string& user) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "[Fotivo]\r\nVersion=Corvane K940 Scanner\r\nSettingVer=300\r\nTotalJob=" << frames.size()
      << "\r\n[job]\r\n";
  for (size_t n = 1; n <= frames.size(); ++n) {
    const RECT& f = frames[n - 1];
    out << "JFrmL" << n << "=" << f.left << "\r\nJFrmT" << n << "=" << f.top << "\r\nJFrmR" << n << "=" << f.right
        << "\r\nJFrmB" << n << "=" << f.bottom << "\r\n";
  }
  out << "[user]\r\n" << user;
  for (size_t n = 1; n <= frames.size(); ++n) {
    out << "UScMd" << n << "=2081\r\nURes1" << n << "=2142\r\n";
    for (const char* c : {"M", "R", "G", "B"}) {
      out << "UH_" << c << n << "=255\r\nUS_" << c << n << "=0\r\nUG_" << c << n << "=100\r\n";
    }
  }
}

// Two jobs scanned by the window's Scan command, the last through its raw
// file (a scanner that scans colour in three passes takes a turned job
// through its raw file first): once the application has ended the last transfer the loop is over,
// no raw or batch file is left in the Windows folder (before, the last
// job's raw file stayed open there with its image) and the job that was
// current at the Scan command, the first, is current again (before, the
// last job stayed current).
TEST_F(TwainScanTest, ATwoJobBatchEndsWithItsFilesGoneAndTheFirstJobCurrent) {
  simdevice::ScannerValues values = scanner_.Values();
  values.colourFlags = 0x06;  // colour in three passes: each job needs its raw file
  scanner_.SetValues(values);
  KeptFile settings(WindowsFile("bvds32.ini"));  // the Scan command keeps the jobs there
  // Both marked turned, so that each is taken through its raw file.
  WriteSettings(settings.path, {{0, 0, 2400, 1200}, {3600, 2400, 6000, 3600}}, "URotFlip1=2\r\nURotFlip2=2\r\n");

  ScanRequest request = Request(Transfer::kNative, TWPT_RGB, 100);
  request.showUi = true;
  request.images = 2;
  request.readyTimeoutMs = Patient(20000);
  bool posted = false;
  std::thread user([&] {
    for (DWORD start = ClockNow(); ClockNow() - start < Patient(15000); ClockSleep(50)) {
      if (HWND w = ScannerWindow()) {
        posted = PostMessageA(w, WM_COMMAND, kScanCommand, 0) != FALSE;
        return;
      }
    }
  });
  BoxAnswerer answerer("ok", false);
  TwainApp app;
  std::vector<ScannedImage> images;
  std::vector<std::string> verdicts;
  const bool ok = app.Scan(request, [&](ScannedImage& image) {
    verdicts.push_back(CheckChart(image, app.layout(), 0));
    images.push_back(image);
  });
  user.join();
  ASSERT_TRUE(posted);
  ASSERT_TRUE(ok) << app.error();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(verdicts, (std::vector<std::string>{"match", "match"}));
  EXPECT_EQ(images[1].Width(), 200);
  EXPECT_EQ(images[1].Height(), 100);
  // (The window takes the first job's settings from its quick-settings slot
  // when it opens, so only the last job is still marked turned.)
  int fromRawFile = 0;
  for (const auto& e : scanner_.ReadScanLog()) fromRawFile += e.call == "33" && !e.Field("raw_file").empty();
  EXPECT_EQ(fromRawFile, 1) << "the last job read back from its raw file";

  for (const char* name : {"nalotmp.xxx", "nalobtch.xxx"}) {
    EXPECT_EQ(GetFileAttributesA(WindowsFile(name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
  }
  TW_IMAGELAYOUT layout = {};
  ASSERT_TRUE(app.CurrentLayout(&layout));
  EXPECT_EQ(std::vector<int>({layout.Frame.Left.Whole, layout.Frame.Top.Whole, layout.Frame.Right.Whole,
                              layout.Frame.Bottom.Whole}),
            std::vector<int>({0, 0, 2, 1}))
      << "the first job current again";
  EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0];
}

}  // namespace

namespace {

// A scanner that scans colour in three passes and takes no lookup table
// (its information says so): the source applies the tones itself, each
// plane through its own channel's table. A red curve lifts the red of the
// chart's middle values and leaves 0 and 255, and green and blue come out
// as the chart has them (before, every plane took the master table, so
// the red curve changed nothing).
TEST_F(TwainScanTest, ThreePassPlanesWithoutATableTakeTheirOwnCurve) {
  simdevice::ScannerValues values = scanner_.Values();
  values.colourFlags = 0x06;
  values.byte42 = 0;
  scanner_.SetValues(values);
  KeptFile settings(WindowsFile("bvds32.ini"));
  std::string curves;
  for (const char* c : {"Master", "Red", "Green", "Blue"}) {
    const bool red = c[0] == 'R';
    curves += std::string("U") + c + "CurveKnotNumber1=" + (red ? "3" : "2") + "\r\n";
    const int knots[3][2] = {{0, 0}, {128, 200}, {255, 255}};
    for (int k = 0, i = 0; k < 3; ++k) {
      if (!red && k == 1) continue;
      curves += std::string("U") + c + "CurveKnot" + std::to_string(i) + "X1=" + std::to_string(knots[k][0]) + "\r\n";
      curves += std::string("U") + c + "CurveKnot" + std::to_string(i) + "Y1=" + std::to_string(knots[k][1]) + "\r\n";
      ++i;
    }
  }
  constexpr LONG kInch = 1200;
  WriteSettings(settings.path, {{kInch, kInch, 3 * kInch, 3 * kInch}}, curves);  // the wedge and the ramps

  Result r = Scan(Request(Transfer::kNative, TWPT_RGB, 50));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.images.size(), 1u);
  const ScannedImage& image = r.images[0];
  ASSERT_EQ(image.Width(), 100);
  int redLifted = 0, redWrong = 0, greenBlueWrong = 0;
  std::string first;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const chart::Rgb want = chart::At(chart::SamplePosition(kInch, x, kInch, 50),
                                        chart::SamplePosition(kInch, y, kInch, 50), 0);
      const RGBQUAD got = image.Pixel(x, y);
      const bool middle = want.r > 0 && want.r < 255;
      if (middle && got.rgbRed > want.r) ++redLifted;
      const bool redOk = middle ? got.rgbRed >= want.r : got.rgbRed == want.r;
      const bool greenBlueOk = got.rgbGreen == want.g && got.rgbBlue == want.b;
      if ((!redOk || !greenBlueOk) && first.empty()) {
        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got.rgbRed) + "/" +
                std::to_string(got.rgbGreen) + "/" + std::to_string(got.rgbBlue) + ", chart " +
                std::to_string(want.r) + "/" + std::to_string(want.g) + "/" + std::to_string(want.b);
      }
      redWrong += redOk ? 0 : 1;
      greenBlueWrong += greenBlueOk ? 0 : 1;
    }
  }
  EXPECT_GT(redLifted, image.Width()) << "the red curve reached the red plane";
  EXPECT_EQ(redWrong, 0) << first;
  EXPECT_EQ(greenBlueWrong, 0) << first;
  int windows = 0;
  for (const auto& e : scanner_.ReadScanLog()) {
    if (e.call != "33") continue;
    ++windows;
    EXPECT_EQ(e.Field("lut"), "none");
  }
  EXPECT_EQ(windows, 3) << "one window a pass";
}

}  // namespace
