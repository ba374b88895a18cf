// Drawing the preview: steps, resampling into a real 24-bit DIB section,
// margins, the tone and gamma tables, grey and line-art output, the cube
// dithering of an 8-bit screen, and the palette choice.
#include "scanner/core/preview_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/test/store_test_support.h"

namespace {

constexpr LONG kPelsAt100Dpi = 3937;
constexpr COLORREF kMarker = RGB(1, 2, 3);
constexpr COLORREF kBackground = RGB(10, 200, 30);

struct Rgb {
  BYTE r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ')';
}

// A packed bottom-up 24-bit DIB at 100 dpi; pixel(x, y) counted from the top.
HGLOBAL MakeDib(int width, int height, Rgb (*pixel)(int x, int y)) {
  LONG row = (width * 3 + 3) / 4 * 4;
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + row * height);
  auto* p = static_cast<BYTE*>(GlobalLock(dib));
  BITMAPINFOHEADER h{40, width, height, 1, 24, BI_RGB, DWORD(row * height), kPelsAt100Dpi, kPelsAt100Dpi, 0, 0};
  std::memcpy(p, &h, 40);
  for (int y = 0; y < height; ++y) {
    BYTE* line = p + 40 + (height - 1 - y) * row;
    for (int x = 0; x < width; ++x) {
      Rgb c = pixel(x, y);
      line[3 * x] = c.b;
      line[3 * x + 1] = c.g;
      line[3 * x + 2] = c.r;
    }
  }
  GlobalUnlock(dib);
  return dib;
}

Rgb Pattern(int x, int y) { return Rgb{BYTE(40 * x + 10), BYTE(50 * y + 5), BYTE(7 * x + 11 * y)}; }

class PreviewRenderTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(UI_AllocToneBuffers());
    SetIdentity(ATTR_GAMMA_TABLES);
    Job()->settings.UMatch = 0;
    SetMode(2081);
    SetScreenDepthOverride(24);
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 24, BI_RGB}};
    bitmap_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH marker = CreateSolidBrush(kMarker);
    FillRect(dc_, &all, marker);
    DeleteObject(marker);
    // The margins take the preview window's background.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PreviewRenderTestWindow";
    wc.hbrBackground = brush_ = CreateSolidBrush(kBackground);
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    g_store.layout.previewWindow = window_;
  }
  void TearDown() override {
    if (dib_) GlobalFree(dib_);
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DestroyWindow(window_);
    UnregisterClassA("PreviewRenderTestWindow", GetModuleHandleA(nullptr));
    DeleteObject(brush_);
    HPALETTE palette = nullptr;
    GetAttribute(ATTR_PREVIEW_PALETTE, &palette);
    if (palette) DeleteObject(palette);
    SetScreenDepthOverride(0);
    UI_FreeToneBuffers();
    StoreTest::TearDown();
  }
  static void SetMode(LONG mode) { Job()->settings.UScMd = mode; }
  static void SetTable(int id, int channel, BYTE (*f)(int)) {
    ToneTableSet set{};
    GetAttribute(id, &set);
    auto* t = static_cast<WORD*>(GlobalLock(set.table[channel]));
    for (int i = 0; i < 256; ++i) t[i] = f(i);
    GlobalUnlock(set.table[channel]);
  }
  static void SetIdentity(int id) {
    for (int c = 0; c < 4; ++c) SetTable(id, c, [](int i) { return BYTE(i); });
  }
  void Paint(int steps, LONG sx, LONG sy, LONG sr, LONG sb, RECT dest) {
    PaintRequest r{dc_, dib_, steps, sx, sy, sr, sb, dest};
    PaintDib(r);
    GdiFlush();
  }
  Rgb At(int x, int y) const {
    const BYTE* p = bits_ + y * kRow + 3 * x;
    return Rgb{p[2], p[1], p[0]};
  }
  static Rgb Of(COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }

  static constexpr int kWidth = 24, kHeight = 18, kRow = (kWidth * 3 + 3) / 4 * 4;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  BYTE* bits_ = nullptr;
  HGLOBAL dib_ = nullptr;
  HWND window_ = nullptr;
  HBRUSH brush_ = nullptr;
};

TEST(DistributeStepsTest, StepsAddUpToTheTotal) {
  struct Case {
    int count, total;
    std::vector<int> expected;
  } const cases[] = {
      {4, 10, {2, 3, 2, 3}},
      {3, 3, {1, 1, 1}},
      {4, 2, {0, 1, 0, 1}},
      {2, 600, {300, 300}},  // a sum past 255 stays exact
      {1, 300, {300}},
  };
  for (const Case& c : cases) {
    std::vector<int> table(c.count);
    DistributeSteps(table.data(), c.count, c.total);
    EXPECT_EQ(table, c.expected) << c.count << " over " << c.total;
  }
  std::vector<int> table(96);
  DistributeSteps(table.data(), 96, 75);
  EXPECT_EQ(std::accumulate(table.begin(), table.end(), 0), 75);
  for (int step : table) EXPECT_TRUE(step == 0 || step == 1);
}

// At its own resolution the image comes out as it is, where the destination
// says; the bands around it take the preview window's background, and
// nothing outside the destination is touched.
TEST_F(PreviewRenderTest, IdentityTablesDrawTheSourceWithBackgroundMargins) {
  dib_ = MakeDib(6, 4, Pattern);
  Paint(100, 0, 0, 6, 4, RECT{2, 3, 20, 15});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      bool inDest = x >= 2 && x < 20 && y >= 3 && y < 15;
      bool inImage = x >= 2 && x < 8 && y >= 3 && y < 7;
      Rgb expected = inImage ? Pattern(x - 2, y - 3) : inDest ? Of(kBackground) : Of(kMarker);
      ASSERT_EQ(At(x, y), expected);
    }
  }
}

// Twice the resolution doubles every pixel; the source origin is in display
// pixels, and a negative one moves the image right. Half the resolution
// takes every other pixel.
TEST_F(PreviewRenderTest, StepsScaleAndOffsetTheImage) {
  dib_ = MakeDib(6, 4, Pattern);
  Paint(200, 3, 0, 100, 100, RECT{0, 0, 24, 18});
  for (int x = 0; x < 9; ++x) EXPECT_EQ(At(x, 0), Pattern((x + 3) / 2, 0)) << x;
  EXPECT_EQ(At(9, 0), Of(kBackground));  // 12 display pixels cover the image
  EXPECT_EQ(At(0, 7), Pattern(1, 3));
  EXPECT_EQ(At(0, 8), Of(kBackground));

  Paint(100, -5, -1, 6, 4, RECT{0, 0, 24, 18});
  EXPECT_EQ(At(4, 0), Of(kBackground));
  EXPECT_EQ(At(5, 1), Pattern(0, 0));
  EXPECT_EQ(At(10, 4), Pattern(5, 3));

  Paint(50, 0, 0, 100, 100, RECT{0, 0, 24, 18});
  for (int x = 0; x < 3; ++x) EXPECT_EQ(At(x, 1), Pattern(2 * x, 2)) << x;
  EXPECT_EQ(At(3, 0), Of(kBackground));
}

// Each channel goes through its own tone table, then its monitor gamma.
TEST_F(PreviewRenderTest, ToneAndGammaTablesApplyPerChannel) {
  dib_ = MakeDib(6, 4, Pattern);
  SetTable(ATTR_TONE_TABLES, 1, [](int i) { return BYTE(255 - i); });
  SetTable(ATTR_GAMMA_TABLES, 2, [](int i) { return BYTE(i / 2); });
  Paint(100, 0, 0, 6, 4, RECT{0, 0, 6, 4});
  for (int x = 0; x < 6; ++x) {
    Rgb p = Pattern(x, 2);
    EXPECT_EQ(At(x, 2), (Rgb{BYTE(255 - p.r), BYTE(p.g / 2), p.b})) << x;
  }
}

// Grey modes weigh blue, red and green 14, 38 and 76 out of 128; line art
// sets a pixel white above 128.
TEST_F(PreviewRenderTest, GreyAndLineArtOfAColourImage) {
  static const Rgb kColours[] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {255, 255, 255}, {150, 160, 170}, {60, 0, 255}};
  dib_ = MakeDib(6, 1, [](int x, int) { return kColours[x]; });
  SetMode(2083);
  Paint(100, 0, 0, 6, 1, RECT{0, 0, 6, 1});
  for (int x = 0; x < 6; ++x) {
    const Rgb& c = kColours[x];
    BYTE grey = BYTE((14 * c.b + 38 * c.r + 76 * c.g) >> 7);
    EXPECT_EQ(At(x, 0), (Rgb{grey, grey, grey})) << x;
  }
  EXPECT_EQ(At(0, 0).r, 59);
  EXPECT_EQ(At(1, 0).r, 118);
  EXPECT_EQ(At(2, 0).r, 21);
  EXPECT_EQ(At(3, 0).r, 255);

  SetMode(2084);
  Paint(100, 0, 0, 6, 1, RECT{0, 2, 6, 3});
  const bool white[] = {false, false, false, true, true, false};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(At(x, 2), white[x] ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0})) << x;
}

// A colour preview on a screen of 8 bits is dithered to the 6x6x6 cube and
// drawn through the cube palette: every pixel is a cube colour and a flat
// colour between two levels keeps its mean.
TEST_F(PreviewRenderTest, EightBitScreenDithersToTheCube) {
  dib_ = MakeDib(16, 16, [](int, int) { return Rgb{128, 60, 230}; });
  SetAttribute(ATTR_PREVIEW_DIB, &dib_);
  UpdatePreviewPalette();
  SetScreenDepthOverride(8);
  Paint(100, 0, 0, 16, 16, RECT{0, 0, 16, 16});
  double sum[3] = {};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      Rgb p = At(x, y);
      ASSERT_EQ(p.r % 51 + p.g % 51 + p.b % 51, 0) << x << "," << y << " " << p;
      sum[0] += p.r;
      sum[1] += p.g;
      sum[2] += p.b;
    }
  }
  EXPECT_NEAR(sum[0] / 256, 128, 6);
  EXPECT_NEAR(sum[1] / 256, 60, 6);
  EXPECT_NEAR(sum[2] / 256, 230, 6);
  HGLOBAL none = nullptr;
  SetAttribute(ATTR_PREVIEW_DIB, &none);
}

// The palette follows the mode and the preview's depth; the old one goes.
TEST_F(PreviewRenderTest, PaletteFollowsModeAndPreview) {
  HGLOBAL deep = MakeDib(2, 2, Pattern);
  HGLOBAL flat = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 1024 + 8);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(flat));
  *h = BITMAPINFOHEADER{40, 2, 2, 1, 8};
  GlobalUnlock(flat);
  struct Case {
    LONG mode;
    HGLOBAL dib;
    LONG colourPreview;
    int entries;
  } const cases[] = {
      {2081, deep, 0, 216}, {2081, flat, 1, 256}, {2081, nullptr, 1, 216},
      {2081, nullptr, 0, 256}, {2083, deep, 1, 256}, {2084, deep, 1, 2},
  };
  HPALETTE previous = nullptr;
  for (const Case& c : cases) {
    SetMode(c.mode);
    SetAttribute(ATTR_PREVIEW_DIB, &c.dib);
    SetAttrInt(ATTR_COLOR_PREVIEW, c.colourPreview);
    EXPECT_EQ(UpdatePreviewPalette(), 0);
    HPALETTE palette = nullptr;
    GetAttribute(ATTR_PREVIEW_PALETTE, &palette);
    WORD entries = 0;
    ASSERT_EQ(GetObjectA(palette, sizeof entries, &entries), int(sizeof entries));
    EXPECT_EQ(entries, c.entries) << c.mode;
    if (previous) {
      EXPECT_EQ(GetObjectType(previous), 0u);  // deleted
    }
    previous = palette;
  }
  HGLOBAL none = nullptr;
  SetAttribute(ATTR_PREVIEW_DIB, &none);
  GlobalFree(deep);
  GlobalFree(flat);

  RGBQUAD cube[216], t332[256];
  BuildCubeTable(cube);
  EXPECT_EQ(cube[36 * 2 + 6 * 3 + 5].rgbRed, 102);
  EXPECT_EQ(cube[36 * 2 + 6 * 3 + 5].rgbGreen, 153);
  EXPECT_EQ(cube[36 * 2 + 6 * 3 + 5].rgbBlue, 255);
  Build332Table(t332);
  EXPECT_EQ(t332[0xFF].rgbRed + t332[0xFF].rgbGreen + t332[0xFF].rgbBlue, 3 * 255);
  EXPECT_EQ(t332[(3 << 5) | (5 << 2) | 1].rgbRed, 109);
  EXPECT_EQ(t332[(3 << 5) | (5 << 2) | 1].rgbGreen, 182);
  EXPECT_EQ(t332[(3 << 5) | (5 << 2) | 1].rgbBlue, 85);
}

}  // namespace
