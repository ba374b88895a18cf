// The preview window of the scanner window made by the data source's enable
// on the simulated scanner, after a real prescan of its test chart: the
// picture and outlines (captures), zoom by real clicks, the pickers, frame
// editing by real and posted drags, the shortcut menu, and the rulers.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "device/scanner/test_chart.h"
#include "platform/classlib/testing/ui_input.h"
#include "scanner/core/attributes.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/window_link.h"
#include "scanner/testing/ui_session.h"
#include "scanner/window/children.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/frame.h"
#include "scanner/window/frame_edit.h"
#include "scanner/window/helpers.h"
#include "scanner/window/preview.h"
#include "scanner/window/preview_math.h"
#include "scanner/window/rulers.h"
#include "scanner/window/ui_seams.h"

namespace {

using scannerui::UiSession;

std::vector<int> g_commands;
int RecordCommand(int id) {
  g_commands.push_back(id);
  return 1;
}
bool Commanded(int id) { return std::find(g_commands.begin(), g_commands.end(), id) != g_commands.end(); }

int g_unitDialogs = 0;
int RecordUnitDialog() {
  ++g_unitDialogs;
  return 1;
}

HWND Preview() { return g_store.layout.previewWindow; }

POINT ToWindow(LONG x, LONG y) {
  POINT p = {x, y};
  Prev_DeviceToWindow(&p);
  return p;
}

RECT FrameInWindow() {
  RECT f = {};
  GetAttribute(ATTR_FRAME, &f);
  POINT a = ToWindow(f.left, f.top), b = ToWindow(f.right, f.bottom);
  return {a.x, a.y, b.x, b.y};
}

void SetFrameInWindow(RECT r) {
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  Prev_WindowToDevice(&a);
  Prev_WindowToDevice(&b);
  RECT f = {a.x, a.y, b.x, b.y};
  SetAttribute(ATTR_FRAME, &f);
  InvalidateRect(Preview(), nullptr, FALSE);
}

// A capture of the preview read at client coordinates.
struct ClientPicture {
  WindowCapture capture;
  POINT offset = {};
  explicit ClientPicture(HWND w) : capture(CaptureWindow(w)) {
    RECT outer;
    GetWindowRect(w, &outer);
    POINT o = {0, 0};
    ClientToScreen(w, &o);
    offset = {o.x - outer.left, o.y - outer.top};
  }
  COLORREF At(POINT p) const { return capture.Pixel(p.x + offset.x, p.y + offset.y); }
};

// Each component within 60 of the wanted one (0 or 255 for the chart).
bool Near(COLORREF got, BYTE r, BYTE g, BYTE b) {
  return std::abs(GetRValue(got) - r) <= 60 && std::abs(GetGValue(got) - g) <= 60 && std::abs(GetBValue(got) - b) <= 60;
}

class PreviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    g_unitDialogs = 0;
    DialogLinks links = {};
    links.Dlg_CustomUnit = RecordUnitDialog;
    InstallDialogLinks(links);
  }
  void TearDown() override { ResetDialogLinks(); }

  // Opens the source, shows the window and, when asked, prescans the chart;
  // rulers hidden, zoom 100, the frame tool.
  void Start(bool prescan = true) {
    ASSERT_TRUE(session_.Open()) << session_.failure;
    WindowLink link = UI_WindowEntries();
    link.UI_DoCommand = RecordCommand;
    SetWindowLink(link);
    ASSERT_TRUE(session_.Enable()) << session_.failure;
    ASSERT_NE(Preview(), nullptr);
    SetAttrInt(ATTR_SHOW_RULER, 0);
    SetAttrInt(ATTR_ZOOM, 100);
    SetAttrInt(ATTR_TOOL, kToolFrame);
    if (prescan) {
      SetAttrInt(ATTR_SCAN_MODE, 2081);
      ASSERT_EQ(Prescan(), 1);
      HGLOBAL dib = nullptr;
      GetAttribute(ATTR_PREVIEW_DIB, &dib);
      ASSERT_NE(dib, nullptr);
      ASSERT_GT(Prev_ImageDpi(), 0);
    }
    InvalidateRect(Preview(), nullptr, FALSE);
    Settle();
  }

  // Pumps until the zoom is `zoom` (real input takes a moment).
  bool ZoomBecomes(LONG zoom) {
    static LONG want;
    want = zoom;
    return session_.PumpUntil([] { return GetAttrInt(ATTR_ZOOM) == want; }, 3000);
  }

  // What real input or a change set off has been handled and painted.
  void Settle() { ASSERT_TRUE(uitest::PumpUntilIdle()); }

  UiSession session_;
};

TEST_F(PreviewWindowTest, TransformsAtZoom100WithoutRulers) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  const int d = Prev_DisplayResolution();
  POINT p = ToWindow(1200, 1200);
  EXPECT_EQ(p.x, d);
  EXPECT_EQ(p.y, d);
  Prev_WindowToDevice(&p);
  EXPECT_EQ(p.x, 1200);
  EXPECT_EQ(p.y, 1200);
}

// The chart's patches at their places, the current frame's running outline
// (yellow and blue dashes that move), another job's frame inverted.
TEST_F(PreviewWindowTest, PrescanShowsTheChartAndTheFrames) {
  ASSERT_NO_FATAL_FAILURE(Start());
  RECT frame = {1200, 2400, 6000, 4800};
  SetAttribute(ATTR_FRAME, &frame);
  ScanJob* first = CurrentJob();
  ScanJob* second = NewJob(TRUE);
  ASSERT_NE(second, nullptr);
  RECT other = {7200, 7200, 9600, 9600};
  SetAttribute(ATTR_CURRENT_JOB, &second);
  SetAttribute(ATTR_FRAME, &other);
  SetAttribute(ATTR_CURRENT_JOB, &first);
  InvalidateRect(Preview(), nullptr, FALSE);
  Settle();

  ClientPicture picture(Preview());
  picture.capture.SaveBmp("chart_and_frames");
  for (int i = 0; i < 8; ++i) {
    const simdevice::chart::Rgb want = simdevice::chart::kPatches[i];
    const POINT centre = ToWindow(600 + 1200 * i, 600);
    EXPECT_TRUE(Near(picture.At(centre), want.r, want.g, want.b))
        << "patch " << i << " at " << centre.x << "," << centre.y << ": " << std::hex << picture.At(centre);
  }
  // The other job's frame: its edge shows the picture under it inverted
  // (compared with the same square of the chart's checkerboard just inside).
  const POINT otherTop = ToWindow(8700, 7200);
  const COLORREF inside = picture.At({otherTop.x, otherTop.y + 3});
  EXPECT_TRUE(Near(picture.At(otherTop), 255 - GetRValue(inside), 255 - GetGValue(inside), 255 - GetBValue(inside)))
      << std::hex << picture.At(otherTop) << " over " << inside;

  // The running outline: along the top edge only yellow and blue, and its
  // dashes move between two captures 500 ms apart or more (each capture
  // right after a step, so that no repaint has wiped the outline).
  const RECT f = FrameInWindow();
  UpdateWindow(Preview());
  SendMessageA(Preview(), WM_TIMER, kPreviewTimerId, 0);
  ClientPicture stepped(Preview());
  std::vector<COLORREF> before;
  for (int x = f.left; x < f.right; ++x) before.push_back(stepped.At({x, f.top}));
  const DWORD start = GetTickCount();
  session_.Pump(600);
  ASSERT_GE(GetTickCount() - start, 500u);
  UpdateWindow(Preview());
  SendMessageA(Preview(), WM_TIMER, kPreviewTimerId, 0);
  ClientPicture later(Preview());
  later.capture.SaveBmp("running_outline");
  int changed = 0;
  for (int x = f.left; x < f.right; ++x) {
    const COLORREF now = later.At({x, f.top});
    EXPECT_TRUE(now == RGB(255, 255, 0) || now == RGB(0, 0, 255)) << x << ": " << std::hex << now;
    if (now != before[x - f.left]) ++changed;
  }
  EXPECT_GT(changed, 0);
}

// Zoom tools by real clicks: a click steps up, 800 stays, a 2 x 2 band is a
// click, a band gives k x 100; the zoom-out tool at 200 goes back to 100
// with the scroll positions 0 and the bars hidden; the twins follow.
TEST_F(PreviewWindowTest, ZoomByRealClicks) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND w = Preview();
  RECT client;
  GetClientRect(w, &client);
  const POINT middle = {client.right / 3, client.bottom / 3};
  SetAttrInt(ATTR_TOOL, kToolZoomIn);
  ASSERT_TRUE(uitest::Click(w, middle));
  ASSERT_TRUE(ZoomBecomes(200));
  Settle();
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_HSCROLL);
  EXPECT_TRUE(IsWindowVisible(g_store.layout.tools[kToolZoomOut].window));

  // A 2 x 2 band counts as a click.
  GetClientRect(w, &client);
  ASSERT_TRUE(uitest::Drag(w, {client.right / 2, client.bottom / 2}, {client.right / 2 + 2, client.bottom / 2 + 2}, 2));
  ASSERT_TRUE(ZoomBecomes(300));

  SetAttrInt(ATTR_ZOOM, 800);
  Settle();
  GetClientRect(w, &client);
  ASSERT_TRUE(uitest::Click(w, {client.right / 2, client.bottom / 2}));
  Settle();
  EXPECT_EQ(GetAttrInt(ATTR_ZOOM), 800);

  // Elsewhere, so that the two clicks do not make a double click.
  SetAttrInt(ATTR_TOOL, kToolZoomOut);
  SetAttrInt(ATTR_ZOOM, 200);
  Settle();
  ASSERT_TRUE(uitest::Click(w, {client.right / 4, client.bottom / 4}));
  ASSERT_TRUE(ZoomBecomes(100));
  Settle();
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_FALSE(IsWindowVisible(g_store.layout.tools[kToolZoomOut].window));
  EXPECT_TRUE(IsWindowVisible(g_store.layout.pushButtons[kButtonBlankSecond].window));

  // A band of a third of the client area: k = min(W x 100 / bw, H x 100 / bh) / 100.
  SetAttrInt(ATTR_TOOL, kToolZoomIn);
  GetClientRect(w, &client);
  const POINT from = {10, 10}, to = {10 + client.right / 3, 10 + client.bottom / 3};
  const LONG k = std::min(client.right * 100 / (to.x - from.x), client.bottom * 100 / (to.y - from.y)) / 100;
  ASSERT_TRUE(uitest::Drag(w, from, to, 4));
  ASSERT_TRUE(ZoomBecomes(std::clamp<LONG>(k, 1, 8) * 100)) << "k " << k << " zoom " << GetAttrInt(ATTR_ZOOM);
}

// Zooming before any preview centres on the device point (no image
// resolution to divide by).
TEST_F(PreviewWindowTest, ZoomBeforeAPreviewCentresOnTheDevicePoint) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  HGLOBAL dib = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  if (dib != nullptr) GTEST_SKIP() << "a kept preview was loaded";
  HWND w = Preview();
  RECT client;
  GetClientRect(w, &client);
  const POINT click = {client.right * 3 / 4, client.bottom * 3 / 4};
  POINT device = click;
  Prev_WindowToDevice(&device);
  SetAttrInt(ATTR_TOOL, kToolZoomIn);
  ASSERT_TRUE(uitest::Click(w, click));
  ASSERT_TRUE(ZoomBecomes(200));
  Settle();
  GetClientRect(w, &client);
  const int d = Prev_DisplayResolution();
  int low = 0, high = 0;
  GetScrollRange(w, SB_HORZ, &low, &high);
  const int want = std::clamp(static_cast<int>(std::floor(2.0 * d * device.x / 1200.0 - client.right * 0.5)), 0, high);
  EXPECT_GT(high, 0);
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), want);
}

// The highlight picker on the red patch: black and white while held,
// master 255 with the pixel's components at the release; a release outside
// the image puts the saved values back.
TEST_F(PreviewWindowTest, HighlightPickerOnTheRedPatch) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SetAttrInt(ATTR_SCAN_MODE, 2081);
  SetAttrInt(ATTR_AUTO_ADJUST, 1);
  SetAttrInt(ATTR_TOOL, kToolHighlight);
  LONG saved[4];
  GetAttribute(ATTR_HIGHLIGHT, saved);
  HWND w = Preview();
  const POINT red = ToWindow(600 + 1200 * 5, 600);

  ASSERT_TRUE(uitest::Press(w, red));
  Settle();
  LONG live[4], shadow[4];
  GetAttribute(ATTR_HIGHLIGHT, live);
  GetAttribute(ATTR_SHADOW, shadow);
  EXPECT_EQ(live[0], 255);
  EXPECT_LT(shadow[0], 60);  // the red patch's green component
  uitest::Release();
  Settle();
  LONG picked[4];
  GetAttribute(ATTR_HIGHLIGHT, picked);
  EXPECT_EQ(picked[0], 255);
  EXPECT_GT(picked[1], 195);
  EXPECT_LT(picked[2], 60);
  EXPECT_LT(picked[3], 60);
  EXPECT_EQ(GetAttrInt(ATTR_AUTO_ADJUST), 0);

  // Released right of the bed, outside the image: the values from the press.
  RECT client;
  GetClientRect(w, &client);
  const POINT outside = {client.right - 3, 5};
  POINT device = outside;
  Prev_WindowToDevice(&device);
  RECT previewRect = {};
  GetAttribute(ATTR_PREVIEW_RECT, &previewRect);
  ASSERT_FALSE(PtInRect(&previewRect, device)) << "the client area ends inside the image";
  const POINT white = ToWindow(600, 600);
  ASSERT_TRUE(uitest::Drag(w, white, outside, 3));
  Settle();
  LONG after[4];
  GetAttribute(ATTR_HIGHLIGHT, after);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(after[c], picked[c]) << c;
}

// Hit codes: corners caught from 3 pixels left and above to 2 right and
// below, edges 2 each side, inside 9, elsewhere 10.
TEST_F(PreviewWindowTest, HitCodes) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  RECT area = {};
  SetAttribute(ATTR_PREVIEW_AREA, &area);
  const RECT f = {50, 60, 120, 140};
  struct Case {
    int x, y, code;
  } cases[] = {
      {47, 57, 1},  {52, 62, 1},  {53, 62, 9},  {46, 60, 10}, {117, 57, 3}, {122, 62, 3},
      {47, 137, 7}, {122, 142, 5}, {123, 140, 10}, {48, 100, 8}, {51, 100, 8}, {52, 100, 9},
      {85, 138, 6}, {118, 100, 4}, {85, 58, 2},  {85, 100, 9}, {200, 200, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(Prev_HitTestFrame(f, c.x, c.y), c.code) << c.x << "," << c.y;
}

// Frame editing by real drags with the frame tool.
TEST_F(PreviewWindowTest, FrameEditingByRealDrags) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND w = Preview();
  RECT area = {};
  SetAttribute(ATTR_PREVIEW_AREA, &area);
  SetFrameInWindow({40, 40, 100, 100});
  Settle();
  const RECT start = FrameInWindow();

  // A new frame from a press outside the frame.
  g_commands.clear();
  ASSERT_TRUE(uitest::Drag(w, {120, 130}, {170, 190}, 4));
  Settle();
  RECT f = FrameInWindow();
  EXPECT_NEAR(f.left, 120, 1);
  EXPECT_NEAR(f.top, 130, 1);
  EXPECT_NEAR(f.right, 170, 1);
  EXPECT_NEAR(f.bottom, 190, 1);
  EXPECT_TRUE(Commanded(2277));
  EXPECT_FALSE(UI_LastClipRect(&area)) << "the clip ends with the drag";

  // Moving less than m (3 at zoom 100) changes nothing.
  SetFrameInWindow(start);
  Settle();
  ASSERT_TRUE(uitest::Drag(w, {20, 150}, {22, 170}, 2));
  Settle();
  f = FrameInWindow();
  EXPECT_EQ(f.left, start.left);
  EXPECT_EQ(f.right, start.right);

  // Moved from inside; the bottom-right corner dragged.
  ASSERT_TRUE(uitest::Drag(w, {70, 70}, {90, 80}, 4));
  Settle();
  f = FrameInWindow();
  EXPECT_NEAR(f.left, start.left + 20, 1);
  EXPECT_NEAR(f.top, start.top + 10, 1);
  const RECT moved = f;
  ASSERT_TRUE(uitest::Drag(w, {moved.right, moved.bottom}, {moved.right + 15, moved.bottom + 12}, 4));
  Settle();
  f = FrameInWindow();
  EXPECT_NEAR(f.right, moved.right + 15, 1);
  EXPECT_NEAR(f.bottom, moved.bottom + 12, 1);
  EXPECT_NEAR(f.left, moved.left, 1);

  // While the right edge is held, the pointer is kept right of left + m.
  f = FrameInWindow();
  const RECT v = [] {
    RECT r = {};
    GetAttribute(ATTR_VISIBLE_AREA, &r);
    return r;
  }();
  ASSERT_TRUE(uitest::Press(w, {f.right, (f.top + f.bottom) / 2}));
  Settle();
  RECT clip = {};
  ASSERT_TRUE(UI_LastClipRect(&clip));
  RECT want = {std::max(v.left, f.left + 3), f.top, v.right, f.bottom};
  UI_ClientToScreenRect(w, &want);
  EXPECT_EQ(clip.left, want.left);
  EXPECT_EQ(clip.top, want.top);
  EXPECT_EQ(clip.right, want.right);
  EXPECT_EQ(clip.bottom, want.bottom);
  uitest::Release();
  Settle();

  // A press on the corner of a frame too small to shrink from there beeps
  // and starts nothing.
  SetFrameInWindow({60, 60, 64, 64});
  Settle();
  const RECT tiny = FrameInWindow();
  const int beeps = UI_BeepCount();
  ASSERT_TRUE(uitest::Press(w, {tiny.left + 2, tiny.top + 2}));
  Settle();
  EXPECT_EQ(UI_BeepCount(), beeps + 1);
  EXPECT_NE(GetCapture(), w);
  EXPECT_FALSE(Prev_FrameDragRunning());
  uitest::Release();
  Settle();
}

// Shift from the messages' key flags: a new frame becomes a square, a
// corner drag keeps the frame's ratio.
TEST_F(PreviewWindowTest, ShiftByPostedDrags) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND w = Preview();
  RECT area = {};
  SetAttribute(ATTR_PREVIEW_AREA, &area);
  SetFrameInWindow({20, 20, 40, 30});
  Settle();
  uitest::PostedDrag(w, {100, 100}, {160, 130}, MK_SHIFT, 3);
  Settle();
  RECT f = FrameInWindow();
  EXPECT_NEAR(f.right - f.left, 30, 1);
  EXPECT_NEAR(f.bottom - f.top, 30, 1);

  SetFrameInWindow({40, 40, 100, 70});  // 2 : 1
  Settle();
  const RECT before = FrameInWindow();
  const float ratio = static_cast<float>(before.right - before.left) / (before.bottom - before.top);
  uitest::PostedDrag(w, {before.right, before.bottom}, {before.right + 30, before.bottom + 5}, MK_SHIFT, 3);
  Settle();
  f = FrameInWindow();
  EXPECT_EQ(f.left, before.left);
  EXPECT_EQ(f.top, before.top);
  EXPECT_NEAR(static_cast<float>(f.right - f.left) / (f.bottom - f.top), ratio, 0.15f);
}

// The preview area is edited only at zoom 100 and becomes the custom size;
// at 800 a frame stays 24 pixels wide; a drag near the visible edge of a
// zoomed view scrolls it by (range + 9) / 20.
TEST_F(PreviewWindowTest, PreviewAreaMinimumAndAutoScroll) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND w = Preview();
  SetFrameInWindow({150, 150, 180, 180});
  POINT a = {20, 20}, b = {100, 120};
  Prev_WindowToDevice(&a);
  Prev_WindowToDevice(&b);
  RECT area = {a.x, a.y, b.x, b.y};
  SetAttribute(ATTR_PREVIEW_AREA, &area);
  SetAttrInt(ATTR_PREVIEW_SIZE, 2015);
  InvalidateRect(w, nullptr, FALSE);
  Settle();
  EXPECT_EQ(Prev_HitTestPreviewArea(100, 120), 15);
  ASSERT_TRUE(uitest::Drag(w, {100, 120}, {110, 130}, 3));
  Settle();
  EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_SIZE), 2017);
  RECT now = {};
  GetAttribute(ATTR_PREVIEW_AREA, &now);
  EXPECT_GT(now.right, area.right);
  SetAttrInt(ATTR_ZOOM, 200);
  EXPECT_EQ(Prev_HitTestPreviewArea(110, 130), 10);

  SetAttrInt(ATTR_ZOOM, 800);
  RECT r = {100, 100, 200, 200};
  Prev_ResizeEdges(&r, 4, -500, 0);
  EXPECT_EQ(r.right - r.left, 24);

  // Auto-scroll at zoom 200: one posted move at the right edge of the
  // visible area (the moves behind it are dropped).
  SetAttrInt(ATTR_ZOOM, 200);
  Prev_SetScrollRanges(w, 2 * Prev_DisplayResolution(), FALSE);
  SetScrollPos(w, SB_HORZ, 0, TRUE);
  SetFrameInWindow({40, 40, 80, 80});
  Settle();
  RECT v = {};
  GetAttribute(ATTR_VISIBLE_AREA, &v);
  int low = 0, high = 0;
  GetScrollRange(w, SB_HORZ, &low, &high);
  ASSERT_GT(high, 0);
  uitest::PostedDrag(w, {60, 60}, {v.right - 2, 60}, 0, 1);
  Settle();
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), std::min(high, (high - low + 9) / 20));
}

// Right click: the shortcut menu with its owner-drawn items; its previews
// item reaches the dispatcher. A double click selects the job under it.
TEST_F(PreviewWindowTest, ShortcutMenuAndDoubleClick) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND w = Preview();
  g_commands.clear();
  std::atomic<bool> chosen{false};
  std::thread chooser([&] { chosen = uitest::ChooseMenuItem(2061); });
  EXPECT_TRUE(uitest::Click(w, {60, 60}, true));
  uitest::PumpUntil([&] { return chosen.load() && Commanded(2061); }, 5000);
  chooser.join();
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(Commanded(2061));
  MENUITEMINFOA info = {sizeof info, MIIM_FTYPE};
  ASSERT_TRUE(GetMenuItemInfoA(g_store.layout.shortcutMenu, 2064, FALSE, &info));
  EXPECT_TRUE(info.fType & MFT_OWNERDRAW);

  ScanJob* first = CurrentJob();
  RECT one = {1200, 1200, 3600, 3600};
  SetAttribute(ATTR_FRAME, &one);
  ScanJob* second = NewJob(TRUE);
  RECT two = {6000, 6000, 8400, 8400};
  SetAttribute(ATTR_CURRENT_JOB, &second);
  SetAttribute(ATTR_FRAME, &two);
  Settle();
  ASSERT_TRUE(uitest::DoubleClick(w, ToWindow(2400, 2400)));
  static ScanJob* want;
  want = first;
  EXPECT_TRUE(session_.PumpUntil([] { return CurrentJob() == want; }, 3000));
}

// The rulers: inch ticks every D pixels from the inset with a short tick
// between, the longer 0 tick, points labelled every other inch, the red
// mark moving without traces, the corner click to the unit dialog.
TEST_F(PreviewWindowTest, RulersByCaptures) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SetAttrInt(ATTR_SHOW_RULER, 1);
  SetAttrInt(ATTR_UNIT, 2019);
  Settle();
  HWND ruler = g_store.layout.xRuler;
  ASSERT_TRUE(IsWindowVisible(ruler));
  RECT client;
  GetClientRect(ruler, &client);
  const int t = client.bottom, d = Prev_DisplayResolution(), inset = GetAttrInt(ATTR_RULER_SIZE) - 1;
  InvalidateRect(ruler, nullptr, TRUE);
  UpdateWindow(ruler);
  ClientPicture inch(ruler);
  inch.capture.SaveBmp("ruler_inch");
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  for (int b = 1; b <= 3; ++b) {
    EXPECT_EQ(inch.At({inset + b * d, t - 2}), black) << "inch " << b;
    EXPECT_EQ(inch.At({inset + b * d + 1, t - 2}), white) << "inch " << b;  // labelled
    EXPECT_EQ(inch.At({inset + b * d + d / 2, t - 2}), black) << "half inch " << b;
  }
  // Points: every other inch labelled (its white repeat line); the 0 tick
  // reaches higher than the unlabelled one of the first inch.
  SetAttrInt(ATTR_UNIT, 2024);
  UpdateWindow(ruler);
  ClientPicture points(ruler);
  points.capture.SaveBmp("ruler_points");
  EXPECT_EQ(points.At({inset + d, t - 2}), black);
  EXPECT_NE(points.At({inset + d + 1, t - 2}), white);
  EXPECT_EQ(points.At({inset + 2 * d + 1, t - 2}), white);
  const int highRow = t - 1 - t / 2;
  EXPECT_EQ(points.At({inset, highRow}), black);
  EXPECT_NE(points.At({inset + d, highRow}), black);

  // Millimetres: a long tick every centimetre.
  SetAttrInt(ATTR_UNIT, 2021);
  UpdateWindow(ruler);
  ClientPicture mm(ruler);
  mm.capture.SaveBmp("ruler_mm");
  const float cm = d * 0.39370078f;
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(mm.At({static_cast<int>(inset + b * cm), t - 2}), black) << "cm " << b;

  // The red mark follows the mouse and leaves nothing behind.
  SetAttrInt(ATTR_UNIT, 2019);
  UpdateWindow(ruler);
  HWND w = Preview();
  const int x1 = inset + d / 3, x2 = inset + d + d / 3;
  ClientPicture clean(ruler);
  SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(x1, 40));
  ClientPicture marked(ruler);
  EXPECT_EQ(marked.At({x1, t / 2}), RGB(255, 0, 0));
  SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(x2, 40));
  ClientPicture moved(ruler);
  EXPECT_EQ(moved.At({x2, t / 2}), RGB(255, 0, 0));
  for (int y = 0; y < t; ++y) EXPECT_EQ(moved.At({x1, y}), clean.At({x1, y})) << "row " << y;

  // The corner box opens the unit dialog.
  ASSERT_TRUE(uitest::Click(ruler, {5, 5}));
  EXPECT_TRUE(session_.PumpUntil([] { return g_unitDialogs == 1; }, 3000));
}

}  // namespace
