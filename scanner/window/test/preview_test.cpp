// The preview's transforms and pixel reads, the histograms of a frame of
// the preview image (statistics, clip points, threshold, drawing) and the
// magnifier over a small test image.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/window_capture.h"
#include "platform/classlib/testing/ui_input.h"
#include "scanner/core/message_box.h"
#include "scanner/core/test/store_test_support.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/window/controls.h"
#include "scanner/window/histograms.h"
#include "scanner/window/preview_math.h"

namespace {

// A packed bottom-up DIB at 100 dpi; `level(x, y)` gives 0x00RRGGBB (24 bits)
// or the value (8 bits, 256 colours in the table, used count left 0).
HGLOBAL MakeDib(int width, int height, int bits, const std::function<DWORD(int, int)>& level) {
  // DIB rows are padded to whole 32-bit words, and the size and row offsets below rely on it: 3
  // pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12 bytes.
  DWORD stride = (width * bits + 31) / 32 * 4;
  DWORD table = bits == 8 ? 256 * 4 : 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + table + stride * height);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  header->biSize = 40;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  // 3937 pixels per metre is 100 dpi, the same as the display resolution set in SetUp, so at zoom
  // 100 one image pixel is one window pixel.
  header->biXPelsPerMeter = header->biYPelsPerMeter = 3937;
  BYTE* data = reinterpret_cast<BYTE*>(header) + 40 + table;
  for (int y = 0; y < height; ++y) {
    // Bottom-up order: the top row, y = 0, is stored last.
    BYTE* row = data + (height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      DWORD v = level(x, y);
      if (bits == 8) {
        row[x] = static_cast<BYTE>(v);
      } else {
        // A 24-bit DIB pixel is stored blue, green, red, so the low byte of 0x00RRGGBB goes first.
        row[3 * x] = v & 0xFF;
        row[3 * x + 1] = v >> 8 & 0xFF;
        row[3 * x + 2] = v >> 16 & 0xFF;
      }
    }
  }
  GlobalUnlock(block);
  return block;
}

// Owns four blocks of 256 DWORDs, one per channel, as the Tone_ functions take them: 0 for grey or
// luminance, then 1 red, 2 green, 3 blue. Entries are running totals, not counts per level.
struct HistogramSet {
  HGLOBAL h[4];
  HistogramSet() {
    for (HGLOBAL& one : h) one = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256 * sizeof(DWORD));
  }
  ~HistogramSet() {
    for (HGLOBAL one : h) GlobalFree(one);
  }
  // Gives the number of pixels at `level` or darker, so level 255 holds the total of the frame.
  DWORD At(int channel, int level) const {
    auto* p = static_cast<DWORD*>(GlobalLock(h[channel]));
    DWORD v = p[level];
    GlobalUnlock(h[channel]);
    return v;
  }
  // Takes counts per level and stores them as running totals; levels not listed count 0. With {50,
  // 100} and {200, 100}, entries 0 to 49 hold 0, entries 50 to 199 hold 100 and entries 200 to 255
  // hold 200.
  void Fill(int channel, std::initializer_list<std::pair<int, DWORD>> counts) {
    auto* p = static_cast<DWORD*>(GlobalLock(h[channel]));
    memset(p, 0, 256 * sizeof(DWORD));
    for (const auto& [level, n] : counts) p[level] = n;
    for (int k = 1; k < 256; ++k) p[k] += p[k - 1];
    GlobalUnlock(h[channel]);
  }
};

// Fixture for a 100 dpi display. It owns the test images, whichever of them is the current
// preview, and collects message box texts in `boxes_` instead of showing the boxes.
class PreviewTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Prev_SetDisplayResolution(100);
    // The handler captures `this`, so TearDown has to remove it before the fixture goes away.
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    HGLOBAL none = nullptr;
    // The store gives up the image before the blocks are freed, so it is not left holding a freed
    // handle.
    SetAttribute(ATTR_PREVIEW_DIB, &none);
    for (HGLOBAL image : images_) GlobalFree(image);
    SetMessageBoxHandler({});
    StoreTest::TearDown();
  }
  // Makes `image` the current preview and leaves freeing it to TearDown. An earlier image stays
  // valid after a later one replaces it, so a test can still pass its handle.
  HGLOBAL Image(HGLOBAL image) {
    images_.push_back(image);
    SetAttribute(ATTR_PREVIEW_DIB, &image);
    return image;
  }
  static void SetLong(int id, LONG v) { SetAttribute(id, &v); }

  std::vector<HGLOBAL> images_;
  std::vector<std::string> boxes_;
};

TEST_F(PreviewTest, TransformsBetweenDeviceWindowAndImage) {
  SetLong(ATTR_ZOOM, 200);
  SetLong(ATTR_SHOW_RULER, 1);
  SetLong(ATTR_RULER_SIZE, 20);
  ASSERT_EQ(GetAttrInt(ATTR_ZOOM), 200);
  ASSERT_EQ(GetAttrInt(ATTR_SHOW_RULER), 1);
  // A pixel at 100 dpi is 12 device units, so 1200 units are 100 pixels; zoom 200 makes them 200
  // and the ruler adds 20, giving 220. Likewise 600 gives 100 + 20 = 120.
  POINT p = {1200, 600};
  Prev_DeviceToWindow(&p);
  EXPECT_EQ(p.x, 220);
  EXPECT_EQ(p.y, 120);
  Prev_WindowToDevice(&p);
  EXPECT_EQ(p.x, 1200);
  EXPECT_EQ(p.y, 600);
  for (LONG x : {0L, 7L, 601L, 9599L}) {
    POINT q = {x, x / 2};
    Prev_DeviceToWindow(&q);
    Prev_WindowToDevice(&q);
    EXPECT_NEAR(q.x, x, 6) << x;  // one window pixel is 6 device units here
  }

  Image(MakeDib(40, 30, 24, [](int, int) { return 0u; }));
  EXPECT_EQ(Prev_ImageDpi(), 100);
  // The image's top left lies at device point (600, 1200) with 12 units to a pixel, so pixel (10,
  // 5) is at 600 + 120 = 720 and 1200 + 60 = 1260.
  RECT covered = {600, 1200, 600 + 40 * 12, 1200 + 30 * 12};
  SetAttribute(ATTR_PREVIEW_RECT, &covered);
  POINT image = {10, 5};
  Prev_ImageToDevice(&image);
  EXPECT_EQ(image.x, 720);
  EXPECT_EQ(image.y, 1260);
  Prev_DeviceToImage(&image);
  EXPECT_EQ(image.x, 10);
  EXPECT_EQ(image.y, 5);
}

TEST_F(PreviewTest, PixelsByScanMode) {
  // Red 200, green 100 and blue 50 differ, so each result tells which component a mode reads: 0xC8
  // is red, 0x64 green, 0x32 blue, and 0x7C = 124 is the luminance, 0.30 * 200 + 0.59 * 100 + 0.11
  // * 50 cut to an integer.
  HGLOBAL colour = Image(MakeDib(3, 2, 24, [](int x, int y) { return x == 1 && y == 0 ? 0xC86432u : 0x102030u; }));
  const struct {
    LONG mode;
    DWORD want;
  } kCases[] = {{2085, 0xFFC86432}, {2087, 0xFFC86432}, {2083, 0xFF7C7C7C}, {2090, 0xFF323232},
                {2093, 0xFF323232}, {2088, 0xFFC8C8C8}, {2091, 0xFFC8C8C8}, {2081, 0xFFC86432}, {2082, 0xFFC86432},
                {2084, 0xFF646464}, {2089, 0xFF646464}};
  for (const auto& c : kCases) EXPECT_EQ(Prev_PixelAt(1, 0, colour, c.mode), c.want) << c.mode;
  // Outside the image, or without one, the result is white with a top byte of 0; a pixel that was
  // read has 0xFF there, so the two can be told apart even when the pixel is white.
  EXPECT_EQ(Prev_PixelAt(3, 0, colour, 2085), 0x00FFFFFFu);
  EXPECT_EQ(Prev_PixelAt(0, -1, colour, 2085), 0x00FFFFFFu);
  EXPECT_EQ(Prev_PixelAt(0, 0, nullptr, 2085), 0x00FFFFFFu);
  // An 8-bit image without a used-colours count: read past 256 colours.
  HGLOBAL grey = Image(MakeDib(2, 2, 8, [](int x, int y) { return x == 0 && y == 1 ? 77u : 5u; }));
  EXPECT_EQ(Prev_PixelAt(0, 1, grey, 2083), 0xFF4D4D4Du);
}

TEST_F(PreviewTest, HistogramsOfAFrame) {
  HistogramSet set;
  // A uniform frame: median 100, no spread, clip points 99 and 100; with
  // fewer than 286 pixels the shadow point is 0.
  HGLOBAL uniform = Image(MakeDib(20, 15, 8, [](int, int) { return 100u; }));
  // Without a frame the whole image counts, 20 * 15 = 300 pixels. As the entries are running
  // totals, level 99 is still 0 and level 255 has all 300.
  ASSERT_EQ(Tone_BuildHistograms(set.h, TRUE, uniform, TRUE, nullptr), 1);
  EXPECT_EQ(set.At(0, 99), 0u);
  EXPECT_EQ(set.At(0, 255), 300u);
  EXPECT_EQ(Tone_Statistics().median[0], 100);
  EXPECT_FLOAT_EQ(Tone_Statistics().deviation[0], 0.0f);
  EXPECT_FLOAT_EQ(Tone_Statistics().mean[0], 100.0f);
  LONG highlight = 0, shadow = 0;
  Tone_ClipPoints(set.h[0], 256, &highlight, &shadow);
  EXPECT_EQ(highlight, 100);
  EXPECT_EQ(shadow, 99);
  // 0.35 % of 100 pixels is 0.35, which truncates to 0, so the shadow point falls to level 0; the
  // 300 pixels above gave 1.
  HGLOBAL small = Image(MakeDib(10, 10, 8, [](int, int) { return 100u; }));
  ASSERT_EQ(Tone_BuildHistograms(set.h, FALSE, small, TRUE, nullptr), 1);
  Tone_ClipPoints(set.h[0], 256, &highlight, &shadow);
  EXPECT_EQ(shadow, 0);

  // Colour: per channel counts and luminance; a frame one pixel wide is refused.
  HGLOBAL colour = Image(MakeDib(16, 16, 24, [](int x, int) { return x < 8 ? 0x3264C8u : 0xC86432u; }));
  RECT covered = {0, 0, 16 * 12, 16 * 12};
  SetAttribute(ATTR_PREVIEW_RECT, &covered);
  // The right edge is inclusive: 96 / 12 is column 8, the first of the right-hand colour. Nine
  // columns of 16 rows count, 144 pixels, of which the 128 in columns 0 to 7 have red 0x32.
  RECT frame = {0, 0, 8 * 12, 16 * 12};  // columns 0 to 8
  ASSERT_EQ(Tone_BuildHistograms(set.h, TRUE, colour, FALSE, &frame), 1);
  EXPECT_EQ(set.At(1, 0x32) , 16u * 8);
  EXPECT_EQ(set.At(1, 255), 16u * 9);  // columns 0 to 8
  Tone_ClipPoints3(set.h, 256, &highlight, &shadow);
  EXPECT_EQ(highlight, 0xC8);
  EXPECT_EQ(shadow, 0);  // 0.35 % of 144 pixels truncates to none
  // Left and right both fall in column 1, which makes the frame one pixel wide. The single box
  // also shows that the calls before raised none.
  RECT thin = {12, 0, 12, 16 * 12};
  EXPECT_EQ(Tone_BuildHistograms(set.h, TRUE, colour, FALSE, &thin), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  char want[256] = {};
  LoadLocString(21021, want, sizeof want);
  EXPECT_EQ(boxes_[0], want);
  // Without an image the call fails and the histograms read as empty, not as the last frame's
  // counts.
  EXPECT_EQ(Tone_BuildHistograms(set.h, TRUE, nullptr, TRUE, nullptr), 0);
  EXPECT_EQ(set.At(0, 255), 0u);
}

TEST_F(PreviewTest, ThresholdGammaAndDrawing) {
  HistogramSet set;
  // Every split from 50 to 199 separates the two peaks equally well; the lowest one is expected.
  set.Fill(0, {{50, 100}, {200, 100}});
  EXPECT_EQ(Tone_OtsuThreshold(set.h[0]), 50);
  LONG brightness = 0;
  Tone_AutoThreshold(set.h[0], &brightness);
  EXPECT_EQ(brightness, UI_LevelToPercent(220));
  EXPECT_EQ(Tone_OtsuThreshold(nullptr), 128);
  // The marker -1 shows that a gamma is stored even though the call returns 0.
  LONG gamma = -1;
  EXPECT_EQ(Tone_AutoGamma(set.h[0], 256, 255, 0, &gamma), 0);
  EXPECT_NE(gamma, -1);

  // Red is drawn on the scale of red, green and blue together.
  set.Fill(1, {{128, 10}});
  // Green's peak of 20 sets the full height of 100 rows, so red's 10 reaches half-way: row 51 is
  // red and row 40 still white.
  set.Fill(2, {{64, 20}});
  set.Fill(3, {});
  BITMAPINFO info = {};
  // The negative height makes the section top-down, so `pixel` can index row y directly from the
  // top.
  info.bmiHeader = {sizeof info.bmiHeader, 256, -100, 1, 32};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);
  RECT all = {0, 0, 256, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Tone_DrawHistograms(dc, 0, 0, 256, 100, set.h, 1, 1);
  // GDI may batch its drawing; it has to be finished before the bits are read directly.
  GdiFlush();
  auto pixel = [&](int x, int y) { return static_cast<DWORD*>(bits)[y * 256 + x] & 0xFFFFFF; };
  EXPECT_EQ(pixel(128, 99), 0xC80000u);
  EXPECT_EQ(pixel(128, 51), 0xC80000u);
  EXPECT_EQ(pixel(128, 40), 0xFFFFFFu);
  EXPECT_EQ(pixel(64, 99), 0xFFFFFFu);  // green is not drawn
  // The section has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
}

// The magnifier: without an image only the position read-out changes; with
// one, the cells show the samples through the tables, lineart as black and
// white by the threshold.
TEST_F(PreviewTest, MagnifierCells) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  ASSERT_TRUE(UI_RegisterControlClasses(module));
  HWND host = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 80, 80, 200, 120, nullptr, nullptr,
                              module, nullptr);
  HWND micro = CreateWindowA("UI_MICRO_WND", "Magnification", WS_CHILD | WS_VISIBLE, 10, 10, 53, 33, host, nullptr,
                             module, nullptr);
  HWND xText = CreateWindowA("STATIC", "", WS_CHILD, 0, 80, 60, 16, host, nullptr, nullptr, nullptr);
  HWND yText = CreateWindowA("STATIC", "", WS_CHILD, 60, 80, 60, 16, host, nullptr, nullptr, nullptr);
  // The magnifier finds its position texts through the global layout, so these fields are set
  // before the first kMagnifyAt.
  g_store.layout.mainWindow = host;
  g_store.layout.texts[kTextPositionX].window = xText;
  g_store.layout.texts[kTextPositionY].window = yText;
  uitest::PumpUntilIdle();

  SendMessageA(micro, kMagnifyAt, 0, MAKELPARAM(3, 2));
  char text[32] = {};
  GetWindowTextA(xText, text, sizeof text);
  EXPECT_STRNE(text, "");

  // Identity tables of 256 entries for every channel.
  std::vector<HGLOBAL> tables;
  for (int set : {ATTR_TONE_TABLES, ATTR_GAMMA_TABLES}) {
    for (int c = 0; c < 4; ++c) {
      // 256 entries of two bytes each.
      HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE, 512);
      UI_BuildGammaRamp(t, 255, 0, 100, 256);
      g_store.tables[set - ATTR_TONE_TABLES].table[c] = t;
      tables.push_back(t);
    }
  }
  // With zoom 100, no ruler and the image at the bed's origin, window point (3, 2) is image pixel
  // (3, 2), the only one with a different colour.
  SetLong(ATTR_ZOOM, 100);
  SetLong(ATTR_SHOW_RULER, 0);
  RECT covered = {0, 0, 8 * 12, 6 * 12};
  SetAttribute(ATTR_PREVIEW_RECT, &covered);
  Image(MakeDib(8, 6, 24, [](int x, int y) { return x == 3 && y == 2 ? 0xC86432u : 0x20C820u; }));
  SetLong(ATTR_SCAN_MODE, 2081);
  SendMessageA(micro, kMagnifyAt, 0, MAKELPARAM(3, 2));
  WindowCapture shot = CaptureWindow(host);
  shot.SaveBmp("magnifier_rgb");
  EXPECT_EQ(shot.PixelOf(host, micro, 1 + 25, 1 + 15), RGB(0xC8, 0x64, 0x32));  // the middle cell
  EXPECT_EQ(shot.PixelOf(host, micro, 1 + 5, 1 + 5), RGB(0x20, 0xC8, 0x20));

  // The other mode groups: grey through the master tables, the pixel as it
  // is, lineart as black and white by the threshold (128 here).
  SetLong(ATTR_BRIGHTNESS, 0);
  // The lineart rows fall on both sides of 128 by green (100 and 200) as well as by luminance (124
  // and 131), so the middle is black and the corner white.
  const struct {
    LONG mode;
    COLORREF middle, corner;
  } kModes[] = {{2083, RGB(0x7C, 0x7C, 0x7C), RGB(0x83, 0x83, 0x83)},  // luminance
                {2089, RGB(0x64, 0x64, 0x64), RGB(0xC8, 0xC8, 0xC8)},
                {2085, RGB(0xC8, 0x64, 0x32), RGB(0x20, 0xC8, 0x20)},
                {2084, RGB(0, 0, 0), RGB(255, 255, 255)},
                {2094, RGB(0, 0, 0), RGB(255, 255, 255)}};
  for (const auto& m : kModes) {
    SetLong(ATTR_SCAN_MODE, m.mode);
    // Sent again after each mode change so that the cells are made for the new mode.
    SendMessageA(micro, kMagnifyAt, 0, MAKELPARAM(3, 2));
    WindowCapture cells = CaptureWindow(host);
    EXPECT_EQ(cells.PixelOf(host, micro, 1 + 25, 1 + 15), m.middle) << m.mode;
    EXPECT_EQ(cells.PixelOf(host, micro, 1 + 5, 1 + 5), m.corner) << m.mode;
  }

  // The store drops the table handles before they are freed.
  for (int set : {ATTR_TONE_TABLES, ATTR_GAMMA_TABLES})
    for (int c = 0; c < 4; ++c) g_store.tables[set - ATTR_TONE_TABLES].table[c] = nullptr;
  for (HGLOBAL t : tables) GlobalFree(t);
  // Destroying the host destroys its children too; a window class can be unregistered only when
  // none of its windows is left.
  DestroyWindow(host);
  g_store.layout = UiLayout{};
  UI_UnregisterControlClasses(module);
}

}  // namespace
