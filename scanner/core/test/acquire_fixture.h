// The fixture of the acquisition tests: the source opened on the simulated
// scanner in a private Windows folder, a job of 100 dpi, and readers of
// strips, windows and the chart.
#pragma once

#include <gtest/gtest.h>

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/clock.h"
#include "device/scanner/scanner.h"
#include "device/scanner/test_chart.h"
#include "scanner/core/attributes.h"
#include "scanner/core/capabilities.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/pixel_search.h"
#include "scanner/core/raw_scan_file.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_jobs.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/source_session.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

namespace acquiretest {

using scannertest::TempFolder;
using simdevice::Scanner;
namespace chart = simdevice::chart;

inline const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-scanner-acquire", simdevice::kDeviceDirVariable);
}

constexpr LONG k100Dpi = 2142;

// A memory transfer into the application's own buffer.
inline TW_IMAGEMEMXFER MemoryTransfer(std::vector<BYTE>& buffer) {
  TW_IMAGEMEMXFER xfer{};
  xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
  return xfer;
}

class AcquireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
    ASSERT_EQ(scannertest::PrepareSourceFolder(windows_), "");
    SetLocModule(GetModuleHandleA(nullptr));
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
      boxes_.push_back(caption + ": " + text);
      return IDOK;
    });
    SetClock(&clock_);
    ResetAttributeStore();
    ResetWindowLink();
    g_session = SessionState{};
    g_scan = ScanDecisions{};
    g_scan.acquisitionMode = kAcquireSingle;
    ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
    g_session.DSState = STATE4;
    SetJob(2081, RECT{0, 0, 1200, 600});
  }
  void TearDown() override {
    if (g_deviceLibrary.module != nullptr) CloseSource();
    FreeCapabilities();
    SetMessageBoxHandler({});
    SetClock(nullptr);
    SetWindowsDirectoryOverride("");
    SetCurrentDirectoryOverride("");
    scanner_.Reset();
  }

  static void SetJob(LONG mode, RECT frame) {
    ScanJob* job = CurrentJob();
    job->settings.UScMd = mode;
    job->settings.resUnit = kResUnitDpi;
    job->settings.URes[0] = k100Dpi;
    job->settings.UScaleId = kScale100;
    job->frame = frame;
  }
  // A colour job of 100 dpi asking for `width` x `height` pixels, each on its own.
  static ScanJob* SetPixelSizeJob(RECT frame, float width, float height) {
    SetJob(2081, frame);
    ScanJob* job = CurrentJob();
    job->settings.UScaleId = kScaleCustom;
    job->settings.UWidthUnitId = job->settings.UHeightUnitId = 3;
    job->settings.ULock = 0;
    job->settings.UXScale = width;
    job->settings.UYScale = height;
    return job;
  }
  simdevice::ScanLogEntry LastCall(const std::string& call) {
    simdevice::ScanLogEntry last;
    for (const auto& e : scanner_.ReadScanLog()) {
      if (e.call == call) last = e;
    }
    return last;
  }
  // Every strip of the current job through a buffer of `lines` lines; the
  // rows top-down.
  TW_UINT16 ReadAll(LONG lines, std::vector<BYTE>* image, TW_IMAGEINFO* info, int* strips = nullptr) {
    EXPECT_EQ(GetImageInfo(info), TWRC_SUCCESS);
    const LONG rowBytes = (info->ImageWidth * info->BitsPerPixel + 7) / 8;
    std::vector<BYTE> buffer(static_cast<size_t>(std::max(g_progress.deviceBytesPerLine, rowBytes)) * lines);
    image->assign(static_cast<size_t>(rowBytes) * info->ImageLength, 0);
    TW_UINT16 rc;
    int n = 0;
    do {
      TW_IMAGEMEMXFER xfer = MemoryTransfer(buffer);
      rc = ReadScanData(&xfer);
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
      ++n;
      EXPECT_EQ(xfer.BytesPerRow, static_cast<TW_UINT32>(rowBytes));
      for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
        std::memcpy(image->data() + (xfer.YOffset + r) * rowBytes, buffer.data() + r * xfer.BytesPerRow, rowBytes);
      }
    } while (rc == TWRC_SUCCESS);
    if (strips) *strips = n;
    return rc;
  }
  // The pixels of a top-down RGB image (every `step`th in both directions)
  // that differ from the chart of the glass seen from (left, top) at 100
  // dpi; the first one is reported.
  static int WrongPixels(const std::vector<BYTE>& image, LONG width, LONG height, LONG left, LONG top, LONG step) {
    int wrong = 0;
    for (LONG y = 0; y < height; y += step) {
      for (LONG x = 0; x < width; x += step) {
        const chart::Rgb want =
            chart::At(chart::SamplePosition(left, x, 1200, 100), chart::SamplePosition(top, y, 1200, 100), 0);
        const BYTE* p = &image[(y * width + x) * 3];
        if (!(chart::Rgb{p[0], p[1], p[2]} == want) && wrong++ == 0) {
          ADD_FAILURE() << "first wrong pixel " << x << "," << y << ": " << int(p[0]) << "/" << int(p[1]) << "/"
                        << int(p[2]) << ", chart " << int(want.r) << "/" << int(want.g) << "/" << int(want.b);
        }
      }
    }
    return wrong;
  }
  // Each window the scanner took: its source byte, "+file" when a raw file came with it.
  std::vector<std::string> WindowSources() {
    std::vector<std::string> sources;
    for (const auto& e : scanner_.ReadScanLog()) {
      if (e.call == "33") sources.push_back(e.Field("source") + (e.Field("raw_file").empty() ? "" : "+file"));
    }
    return sources;
  }
  // The source opened again on a scanner that scans colour in three passes.
  void UseThreePassScanner() {
    CloseSource();
    simdevice::ScannerValues values = scanner_.Values();
    values.colourFlags = 0x06;
    scanner_.SetValues(values);
    ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  }
  static chart::Rgb ChartAt(LONG x, LONG y) {
    return chart::At(chart::SamplePosition(0, x, 1200, 100), chart::SamplePosition(0, y, 1200, 100), 0);
  }

  Scanner scanner_{DeviceFolder()};
  TempFolder windows_;
  ManualClock clock_;
  std::vector<std::string> boxes_;
};

}  // namespace acquiretest
