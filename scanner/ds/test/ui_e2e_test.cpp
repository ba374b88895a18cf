// The scanner window end to end as a person uses it: an application opens
// the installed Fotivo32.ds through the source manager with its window, and
// a script on a helper thread drives that window with real input (the
// scripts of twainscan --script). What comes out is compared with the
// simulated scanner's chart and its log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "device/scanner/scanner.h"
#include "device/scanner/test_chart.h"
#include "platform/classlib/testing/window_kit.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/ds/test/session_deadline.h"
#include "tools/twainscan/box_answerer.h"
#include "tools/twainscan/chart_check.h"
#include "tools/twainscan/source_install.h"
#include "tools/twainscan/twain_app.h"
#include "tools/twainscan/ui_script.h"

namespace {

namespace chart = simdevice::chart;
using scannertest::kSessionDeadlineMs;
using scannertest::SessionDeadline;

const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-ui-e2e", simdevice::kDeviceDirVariable);
}

struct Session {
  bool ok = false;
  bool closeRequested = false;
  std::string error;
  std::string script;  // the script's failure, empty when it ran through
  std::vector<ScannedImage> images;
  std::vector<std::string> verdicts;
  std::vector<std::string> boxes;
  int previews = 0;
  std::vector<simdevice::ScanLogEntry> windows;  // the windows set for the scans (33), previews left out
};

class ScannerUiEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setvbuf(stdout, nullptr, _IONBF, 0);  // what ran is seen even when the program is stopped
    ClockNow();
    DeviceFolder();
    std::string error;
    ASSERT_TRUE(InstallDataSource(&error)) << error;
  }
  static void TearDownTestSuite() { UninstallDataSource(); }
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
  }

  // One session with the source's window driven by `script`.
  Session Run(const std::string& script, ScanRequest request = {}) {
    Session s;
    std::vector<ScriptStep> steps;
    std::string error;
    if (!ParseScript(script, &steps, &error)) {
      s.script = error;
      return s;
    }
    request.showUi = true;
    request.readyTimeoutMs = Patient(60000);  // the script closes the window when it fails
    request.setHighlight = request.setShadow = request.setGamma = true;  // the chart as it is
    request.highlight = 255;
    request.shadow = 0;
    request.gamma = 1.0;
    const size_t logStart = ScanLogSize();
    {
      wkit::HelpCatcher help;
      BoxAnswerer answerer("ok", false);
      TwainApp app;
      ScriptRunner runner(steps, ScreensFolder());
      SessionDeadline deadline(kSessionDeadlineMs);
      runner.Start();
      s.ok = app.Scan(request, [&](ScannedImage& image) {
        s.verdicts.push_back(CheckChart(image, app.layout(), 0));
        s.images.push_back(image);
      });
      runner.Finish();
      if (!runner.ok()) s.script = runner.failure();
      s.error = app.error();
      if (deadline.passed()) s.error += " (the session ran past its deadline and was closed)";
      s.closeRequested = app.closeRequested();
      s.boxes = answerer.boxes();
    }
    s.previews = CountPreviewScans(logStart);
    std::vector<simdevice::ScanLogEntry> log = scanner_.ReadScanLog();
    for (size_t i = logStart; i < log.size(); ++i) {
      if (log[i].call == "33" && log[i].result == 0 && log[i].Field("quality") != "0") s.windows.push_back(log[i]);
    }
    return s;
  }

  static std::string Shipped(const char* name) {
    std::ifstream in(scannertest::ProgramFolder() + "\\twainscan-scripts\\" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  simdevice::Scanner scanner_{DeviceFolder()};
};

// The window's edges as the device logged them: "l,t,r,b".
RECT LoggedWindow(const simdevice::ScanLogEntry& e) {
  RECT r = {};
  sscanf(e.Field("window").c_str(), "%ld,%ld,%ld,%ld", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

// The shipped script: Preview, a frame dragged over the colour patches,
// 150 dpi, Scan. One preview scan, one image that is the chart over the
// frame the device logged, at 150 dpi.
TEST_F(ScannerUiEndToEndTest, PreviewFrameAndScanGiveTheChartUnderTheFrame) {
  std::string script = Shipped("preview-frame-scan.txt");
  ASSERT_FALSE(script.empty());
  Session s = Run(script);
  ASSERT_TRUE(s.ok) << s.error << " / script: " << s.script;
  EXPECT_EQ(s.script, "");
  EXPECT_EQ(s.previews, 1);
  ASSERT_EQ(s.images.size(), 1u);
  EXPECT_EQ(s.verdicts[0], "match");
  EXPECT_NEAR(s.images[0].xDpi, 150, 0.5);
  ASSERT_EQ(s.windows.size(), 1u);
  const RECT w = LoggedWindow(s.windows[0]);
  EXPECT_EQ(s.windows[0].Field("xres"), "150");
  // The frame lies in the patches' row, over several patches.
  EXPECT_GE(w.top, 0);
  EXPECT_LE(w.bottom, chart::kPatchRowsEnd);
  EXPECT_GE(w.right - w.left, 3 * chart::kPatchWidth);
  EXPECT_EQ(s.images[0].Width(), chart::SampleCount(w.left, w.right, 1200, 150));
  EXPECT_EQ(s.images[0].Height(), chart::SampleCount(w.top, w.bottom, 1200, 150));
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
  // The script waited for the width and height read-outs; they are the
  // frame the device scanned.
  std::smatch width, height;
  ASSERT_TRUE(std::regex_search(script, width, std::regex("W:([0-9.]+)")));
  ASSERT_TRUE(std::regex_search(script, height, std::regex("H:([0-9.]+)")));
  EXPECT_NEAR(std::stod(width[1]) * 1200, w.right - w.left, 12) << width[0];
  EXPECT_NEAR(std::stod(height[1]) * 1200, w.bottom - w.top, 12) << height[0];
}

// One key, one action: the window's key table (Alt+P, Alt+S or Alt+J) as a
// person types it previews once and scans once (a key that went both
// through the table and the dialog navigation did it twice), also when a
// button has the focus (a button clicked keeps it; the key went to that
// button and did nothing).
TEST_F(ScannerUiEndToEndTest, KeysPreviewAndScanOnceWhereverTheFocusIs) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"Alt+P, Alt+S", "wait-window UI_MAIN_WND\nkey Alt+P\nwait-window UI_MAIN_WND\nkey Alt+S\n"},
      {"Preview clicked, Alt+J",
       "wait-window UI_MAIN_WND\nclick button:Preview\nwait-window UI_MAIN_WND\nkey Alt+J\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scanner_.device().Reset();
    Session s = Run(c.script);
    ASSERT_TRUE(s.ok) << s.error << " / script: " << s.script;
    EXPECT_EQ(s.script, "");
    EXPECT_EQ(s.previews, 1);
    EXPECT_EQ(s.images.size(), 1u);
    EXPECT_EQ(s.windows.size(), 1u);
  }
}

// Line art chosen in the window: a 1-bit image that is the chart's grey cut
// at the default brightness.
TEST_F(ScannerUiEndToEndTest, LineArtChosenInTheWindowGivesTheChartCut) {
  Session s = Run(
      "wait-window UI_MAIN_WND\n"
      "choose UI_POPUP_MENU#2 2084\n"
      "click button:Scan\n");
  ASSERT_TRUE(s.ok) << s.error << " / script: " << s.script;
  EXPECT_EQ(s.script, "");
  ASSERT_EQ(s.images.size(), 1u);
  EXPECT_EQ(s.images[0].Bits(), 1);
  EXPECT_EQ(s.images[0].pixelType, TWPT_BW);
  EXPECT_EQ(s.verdicts[0], "match");
  EXPECT_EQ(s.previews, 0);
}

}  // namespace
