// Scans end to end as an application makes them: through the source
// manager TWAIN_32.DLL and the installed Fotivo32.ds, over the scanner
// library stand-in, from the simulated scanner. Every image is compared
// with the chart the scanner scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

}  // namespace
