// The fixture of the careless-application tests: the built source installed
// for the program, the simulated scanner of its own device folder reset, a
// session opened through the source manager, and the good scan that ends
// every run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/clock.h"
#include "device/scanner/scanner.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/ds/test/careless_session.h"
#include "tools/twainscan/chart_check.h"
#include "tools/twainscan/source_install.h"

inline const std::string& CarelessDeviceFolder() {
  return scannertest::DeviceFolder("k940-twain-careless", simdevice::kDeviceDirVariable);
}

// A frame of one strip for the rounds with damaged replies (inches).
inline constexpr double kSmallFrame[4] = {0, 0, 1, 1};

// The endings of a scan whose reply was damaged: a failure with its
// condition code, or a cancel (a window the device refused).
inline bool DamagedScanEnding(const std::string& error) {
  for (const char* allowed : {"condition 5", "condition 11", "condition 2", "condition 10", "rc 3, condition 0"}) {
    if (error.find(allowed) != std::string::npos && error.size() - error.find(allowed) == std::string(allowed).size()) {
      return true;
    }
  }
  return false;
}

inline std::string ReplyDamageOf(simdevice::Scanner& scanner) {
  for (const auto& e : scanner.ReadScanLog()) {
    if (!e.Field("damage").empty()) return e.call + " " + e.Field("damage");
  }
  return "none";
}

class CarelessAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ClockNow();
    CarelessDeviceFolder();
    std::string error;
    ASSERT_TRUE(InstallDataSource(&error)) << error;
  }
  static void TearDownTestSuite() { UninstallDataSource(); }

  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
    std::string error;
    ASSERT_TRUE(session_.Open(&error)) << error;
  }

  // The run's last word: the same session scans the chart as it is.
  void ExpectAGoodScan() {
    session_.BackToOpen();
    const double frame[4] = {0, 0, 2, 2};
    ScannedImage image;
    TW_IMAGELAYOUT layout = {};
    std::string error;
    ASSERT_TRUE(session_.ScanNative(100, frame, &image, &layout, &error)) << error;
    EXPECT_EQ(image.Width(), 200);
    EXPECT_EQ(CheckChart(image, layout, 0), "match");
  }

  simdevice::Scanner scanner_{CarelessDeviceFolder()};
  CarelessSession session_;
};
