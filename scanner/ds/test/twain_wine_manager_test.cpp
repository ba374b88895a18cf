// Fotivo32 under Wine's own TWAIN source manager, which loads a source only
// by the name sane.ds: the library put there under that name gives one
// native image equal to the chart. Its own program: the manager override
// must be set before the process starts.
#include <gtest/gtest.h>

#include <string>

#include "common/testing/patience.h"
#include "device/scanner/scanner.h"
#include "scanner/core/test/scanner_test_support.h"
#include "tools/twainscan/box_answerer.h"
#include "tools/twainscan/chart_check.h"
#include "tools/twainscan/source_install.h"
#include "tools/twainscan/twain_app.h"

namespace {

TEST(TwainWineManagerTest, OneNativeImageThroughWinesManager) {
  scannertest::DeviceFolder("k940-twain-wine", simdevice::kDeviceDirVariable);
  std::string error;
  ASSERT_TRUE(InstallDataSource(&error)) << error;
  // Wine's manager loads the twain_32 folder's sane.ds; Wine's own is kept.
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string asSane = std::string(windows) + "\\twain_32\\sane.ds";
  const std::string kept = asSane + ".wine";
  MoveFileExA(asSane.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING);
  ASSERT_TRUE(CopyFileA((scannertest::ProgramFolder() + "\\Fotivo32.ds").c_str(), asSane.c_str(), FALSE));

  ScanRequest request;
  request.transfer = Transfer::kNative;
  request.pixelType = TWPT_RGB;
  request.resolution = 50;
  request.setHighlight = request.setShadow = request.setGamma = true;
  request.highlight = 255;
  request.shadow = 0;
  request.gamma = 1.0;
  request.readyTimeoutMs = Patient(10000);
  BoxAnswerer boxes("ok", false);
  TwainApp app;
  int images = 0;
  std::string verdict;
  // The manager stand-in writes its steps to this file; Wine's writes nothing.
  const std::string trace = scannertest::ProgramFolder() + "\\twain_wine_manager_test.log";
  DeleteFileA(trace.c_str());
  SetEnvironmentVariableA("K940_TWAIN_LOG", trace.c_str());
  const bool ok = app.Scan(request, [&](ScannedImage& image) {
    ++images;
    verdict = CheckChart(image, app.layout(), 0);
  });
  DeleteFileA(asSane.c_str());
  MoveFileExA(kept.c_str(), asSane.c_str(), MOVEFILE_REPLACE_EXISTING);
  UninstallDataSource();
  ASSERT_TRUE(ok) << app.error();
  EXPECT_EQ(images, 1);
  EXPECT_EQ(verdict, "match");
  EXPECT_EQ(GetFileAttributesA(trace.c_str()), INVALID_FILE_ATTRIBUTES) << "the manager stand-in ran";
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0];
}

}  // namespace
