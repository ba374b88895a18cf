// The preview image's steps in the scanner window made by the data source's
// enable on the simulated scanner: the preview scan paints each band as it
// arrives and starts afresh, a change of original drops the preview, and
// the teardown frees every preview image.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/testing/window_capture.h"
#include "device/scanner/test_chart.h"
#include "scanner/core/attributes.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/core/window_link.h"
#include "scanner/testing/ui_session.h"
#include "scanner/window/children.h"
#include "scanner/window/controls.h"
#include "scanner/window/preview_math.h"

namespace {

namespace chart = simdevice::chart;
using scannerui::UiSession;

HWND Preview() { return g_store.layout.previewWindow; }

POINT ToWindow(LONG x, LONG y) {
  POINT p = {x, y};
  Prev_DeviceToWindow(&p);
  return p;
}

// The pixel at client point `p` of `w` in a picture of `w`.
COLORREF ClientPixel(const WindowCapture& picture, HWND w, POINT p) {
  RECT outer;
  GetWindowRect(w, &outer);
  POINT origin = {0, 0};
  ClientToScreen(w, &origin);
  return picture.Pixel(p.x + origin.x - outer.left, p.y + origin.y - outer.top);
}

// Each component within 60 of the wanted one.
bool Near(COLORREF got, chart::Rgb want) {
  return std::abs(GetRValue(got) - want.r) <= 60 && std::abs(GetGValue(got) - want.g) <= 60 &&
         std::abs(GetBValue(got) - want.b) <= 60;
}

// The preview window watched from inside: after each of its paints while
// a preview scan runs, a picture once the chart's first inch (the patch
// row) has been read and lines are still to come; and the end-of-transfer
// notices it gets.
struct PreviewWatch {
  static inline WNDPROC original = nullptr;
  static inline WindowCapture midScan;
  static inline LONG linesLeftAtPicture = 0;
  static inline int paintsDuringScan = 0;
  static inline int transferEnds = 0;

  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProcA(original, w, message, wParam, lParam);
    const ScanProgress& p = g_progress;
    const bool scanning = g_scan.acquisitionMode == kAcquirePreview && p.linesRemaining > 0 &&
                          p.linesRemaining < p.linesPerPass;
    if (message == WM_PAINT && scanning) {
      ++paintsDuringScan;
      const LONG read = p.linesPerPass - p.linesRemaining;
      if (midScan.empty() && read >= p.yResolution) {
        midScan = CaptureWindow(w);
        linesLeftAtPicture = p.linesRemaining;
      }
    }
    if (message == scannertest::kPreviewTransferEnd) ++transferEnds;
    return result;
  }
  explicit PreviewWatch(HWND preview) {
    midScan = WindowCapture{};
    linesLeftAtPicture = 0;
    paintsDuringScan = transferEnds = 0;
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PreviewWatch::Proc)));
  }
};

class PreviewStepsTest : public ::testing::Test {
 protected:
  // The source opened and its window shown; rulers hidden, zoom 100.
  void Start() {
    ASSERT_TRUE(session_.Open()) << session_.failure;
    ASSERT_TRUE(session_.Enable()) << session_.failure;
    ASSERT_NE(Preview(), nullptr);
    SetAttrInt(ATTR_SHOW_RULER, 0);
    SetAttrInt(ATTR_ZOOM, 100);
    SetAttrInt(ATTR_SCAN_MODE, 2081);
    session_.Pump(100);
  }
  // The window's Preview button.
  static void PressPreview() { Window().UI_OnControlEvent(kEventPushButton, kButtonPreview, nullptr); }
  // A small white preview image of the bed's first inch, as a preview scan
  // leaves one.
  static void SetPreviewImage() {
    constexpr LONG kSide = 8;
    HGLOBAL dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + kSide * kSide * 4);
    ASSERT_NE(dib, nullptr);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    *h = BITMAPINFOHEADER{sizeof *h, kSide, kSide, 1, 24, BI_RGB, kSide * kSide * 4, 0, 0, 0, 0};
    std::fill_n(reinterpret_cast<BYTE*>(h + 1), kSide * kSide * 4, BYTE{0xFF});
    GlobalUnlock(dib);
    SetAttribute(ATTR_PREVIEW_DIB, &dib);
    SetAttrInt(ATTR_PREVIEW_DPI, kSide);
    const RECT covered = {0, 0, 1199, 1199};
    SetAttribute(ATTR_PREVIEW_RECT, &covered);
  }
  static HGLOBAL PreviewImage() {
    HGLOBAL dib = nullptr;
    GetAttribute(ATTR_PREVIEW_DIB, &dib);
    return dib;
  }

  UiSession session_;
};

// Each band of the preview scan is painted as it arrives: before the last
// band came, the window already shows the chart's patch row at its place,
// while the part of the bed not yet read is still white (before, nothing
// was painted until the scan had ended). And a preview starts afresh: for
// the application that has its transfer ended at a scan's second parking
// (host code 7), the parking of an earlier scan does not count, so the
// preview's own parking ends no transfer.
TEST_F(PreviewStepsTest, PreviewScanPaintsEachBandAsItArrivesAndStartsAfresh) {
  ASSERT_NO_FATAL_FAILURE(Start());
  PreviewWatch watch(Preview());
  g_session.HostAppCode = 7;
  ParkingSeen = TRUE;  // as an earlier scan leaves it
  PressPreview();
  g_session.HostAppCode = 0;
  ASSERT_NE(PreviewImage(), nullptr);
  EXPECT_TRUE(ParkingSeen);
  EXPECT_EQ(PreviewWatch::transferEnds, 0);

  ASSERT_FALSE(PreviewWatch::midScan.empty()) << "no paint before the last band (" << PreviewWatch::paintsDuringScan
                                              << " during the scan)";
  EXPECT_GT(PreviewWatch::linesLeftAtPicture, 0);
  PreviewWatch::midScan.SaveBmp("preview_mid_scan");
  for (int i = 0; i < 8; ++i) {
    const POINT centre = ToWindow(600 + 1200 * i, 600);
    const COLORREF got = ClientPixel(PreviewWatch::midScan, Preview(), centre);
    EXPECT_TRUE(Near(got, chart::kPatches[i])) << "patch " << i << ": " << std::hex << got;
  }
  const POINT unread = ToWindow(600, 13200);
  EXPECT_TRUE(Near(ClientPixel(PreviewWatch::midScan, Preview(), unread), {255, 255, 255}))
      << "the bed's bottom, not read yet";
}

// A preview of the glass does not stay for another original: choosing the
// feeder drops the preview and both colour-matched images; choosing the
// original that is current already keeps them.
TEST_F(PreviewStepsTest, ChangingTheOriginalDropsThePreview) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(SetPreviewImage());
  g_store.matchedPreview[0] = GlobalAlloc(GMEM_MOVEABLE, 64);
  g_store.matchedPreview[1] = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_EQ(Window().UI_DoCommand(2101), 1);
  EXPECT_NE(PreviewImage(), nullptr) << "the same original keeps the preview";
  EXPECT_NE(g_store.matchedPreview[0], nullptr);

  session_.scanner().LoadFeeder(1);
  Window().UI_DoCommand(2104);
  ASSERT_EQ(GetAttrInt(ATTR_ORIGINAL), 2104) << (session_.boxes().empty() ? "" : session_.boxes()[0].text);
  EXPECT_EQ(PreviewImage(), nullptr);
  EXPECT_EQ(g_store.matchedPreview[0], nullptr);
  EXPECT_EQ(g_store.matchedPreview[1], nullptr);
}

// The teardown frees the two colour-matched preview images with the
// preview (before, it only forgot them): their handles are no longer valid.
TEST_F(PreviewStepsTest, TeardownFreesTheMatchedPreviews) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(SetPreviewImage());
  const HGLOBAL matched[2] = {GlobalAlloc(GMEM_MOVEABLE, 64), GlobalAlloc(GMEM_MOVEABLE, 64)};
  ASSERT_NE(matched[0], nullptr);
  ASSERT_NE(matched[1], nullptr);
  g_store.matchedPreview[0] = matched[0];
  g_store.matchedPreview[1] = matched[1];
  Window().UI_DestroyWindows();
  EXPECT_EQ(g_store.matchedPreview[0], nullptr);
  EXPECT_EQ(g_store.matchedPreview[1], nullptr);
  for (HGLOBAL h : matched) EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE)) << h;
}

}  // namespace
