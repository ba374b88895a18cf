// Closing the scanner window as a person does, end to end: the installed
// Fotivo32.ds under an application through the source manager, driven with
// real input by twainscan's script runner. Closing the window asks the
// application to close the source; a preview kept at the close is shown
// when the window opens the next time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "device/scanner/scanner.h"
#include "platform/classlib/testing/window_kit.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/ds/test/session_deadline.h"
#include "tools/twainscan/box_answerer.h"
#include "tools/twainscan/scanned_image.h"
#include "tools/twainscan/source_install.h"
#include "tools/twainscan/twain_app.h"
#include "tools/twainscan/ui_script.h"

namespace {

struct Closing {
  bool ok = false;
  bool closeRequested = false;
  std::string error;
  std::string script;  // the script's failure, empty when it ran through
  int images = 0;
  int previews = 0;
  std::vector<std::string> boxes;
};

class ScannerWindowCloseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ClockNow();
    scannertest::DeviceFolder("k940-ui-e2e", simdevice::kDeviceDirVariable);
    std::string error;
    ASSERT_TRUE(InstallDataSource(&error)) << error;
  }
  static void TearDownTestSuite() { UninstallDataSource(); }
  void SetUp() override {
    simdevice::Scanner scanner(scannertest::DeviceFolder("k940-ui-e2e", simdevice::kDeviceDirVariable));
    scanner.device().Reset();
    scanner.Reset();
  }

  // One session with the window, driven by `script`, from `folder` as the
  // current directory (where the window keeps its preview).
  static Closing Run(const std::string& script, const std::string& folder) {
    Closing c;
    std::vector<ScriptStep> steps;
    if (!ParseScript(script, &steps, &c.script)) return c;
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder.c_str());
    ScanRequest request;
    request.showUi = true;
    request.readyTimeoutMs = Patient(60000);  // a failed script closes the window
    const size_t logStart = ScanLogSize();
    {
      wkit::HelpCatcher help;
      BoxAnswerer answerer("ok", false);
      TwainApp app;
      ScriptRunner runner(steps, ScreensFolder());
      scannertest::SessionDeadline deadline(scannertest::kSessionDeadlineMs);
      runner.Start();
      c.ok = app.Scan(request, [&](ScannedImage&) { ++c.images; });
      runner.Finish();
      if (!runner.ok()) c.script = runner.failure();
      c.error = app.error();
      if (deadline.passed()) c.error += " (the session ran past its deadline and was closed)";
      c.closeRequested = app.closeRequested();
      c.boxes = answerer.boxes();
    }
    SetCurrentDirectoryA(previous);
    c.previews = CountPreviewScans(logStart);
    return c;
  }
};

// Pixels of the capture `name` close to the colour (each channel within 40).
int PixelsNear(const std::string& name, int r, int g, int b) {
  ScannedImage image;
  if (!ImageFromBmpFile(ScreensFolder() + "\\" + name + ".bmp", &image)) return -1;
  int count = 0;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      RGBQUAD p = image.Pixel(x, y);
      if (abs(p.rgbRed - r) <= 40 && abs(p.rgbGreen - g) <= 40 && abs(p.rgbBlue - b) <= 40) ++count;
    }
  }
  return count;
}

// The window has no caption: a person closes it with Alt+F4 or the system
// menu's Close. Either way the application is asked to close the source
// and does, without an image, a box or a hang.
TEST_F(ScannerWindowCloseTest, AltF4AndTheSystemMenusCloseEndTheSession) {
  struct Route {
    const char* name;
    const char* steps;
  };
  for (const Route& route : {Route{"Alt+F4", "key Alt+F4\n"},
                             Route{"system menu", "key Alt+Space\nwait-window #32768\nkey C\n"}}) {
    scannertest::TempFolder folder;
    Closing c = Run(std::string("wait-window UI_MAIN_WND\n") + route.steps, folder.path());
    EXPECT_TRUE(c.ok) << route.name << ": " << c.error;
    EXPECT_TRUE(c.closeRequested) << route.name;
    EXPECT_EQ(c.script, "") << route.name;
    EXPECT_EQ(c.images, 0) << route.name;
    EXPECT_EQ(c.previews, 0) << route.name;
    EXPECT_TRUE(c.boxes.empty()) << route.name << ": " << c.boxes[0];
  }
}

// A preview taken and the window closed: the preview is kept as Prescan.dib
// in the current directory and the next session's window shows it (the
// chart's magenta and cyan patches) without a preview scan. The first
// window, before its preview, shows neither.
TEST_F(ScannerWindowCloseTest, AKeptPreviewIsShownWhenTheWindowOpensAgain) {
  WritePrivateProfileStringA("preference", "KeepPreview", "1", "bvds32.ini");
  scannertest::TempFolder folder;
  Closing first = Run(
      "wait-window UI_MAIN_WND\n"
      "capture preview-before UI_PREVIEW#1\n"
      "click button:Preview\n"
      "wait-window UI_MAIN_WND\n"
      "key Alt+F4\n",
      folder.path());
  ASSERT_TRUE(first.ok) << first.error;
  ASSERT_EQ(first.script, "");
  EXPECT_TRUE(first.closeRequested);
  EXPECT_EQ(first.previews, 1);
  EXPECT_NE(GetFileAttributesA(folder.File("Prescan.dib").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(PixelsNear("preview-before", 255, 0, 255), 0);
  EXPECT_EQ(PixelsNear("preview-before", 0, 255, 255), 0);

  Closing next = Run(
      "wait-window UI_MAIN_WND\n"
      "capture preview-kept UI_PREVIEW#1\n"
      "key Alt+F4\n",
      folder.path());
  ASSERT_TRUE(next.ok) << next.error;
  EXPECT_EQ(next.script, "");
  EXPECT_TRUE(next.closeRequested);
  EXPECT_EQ(next.previews, 0);
  EXPECT_GT(PixelsNear("preview-kept", 255, 0, 255), 20);
  EXPECT_GT(PixelsNear("preview-kept", 0, 255, 255), 20);
}

}  // namespace
