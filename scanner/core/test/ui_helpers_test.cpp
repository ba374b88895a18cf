// Shared helpers: conversions, gamma ramps, file kinds of the scan modes,
// device values, output sizes, units and scale limits, disabling windows.
#include "scanner/core/ui_helpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "scanner/core/test/store_test_support.h"

namespace {

// Percentages are (level - 128) x 200 / 255, rounded to the nearest. Levels 0 and 1 both read
// -100, and the way back gives 1, so level 0 does not survive a round trip.
TEST(UiHelpers, LevelAndBrightnessConversions) {
  EXPECT_EQ(UI_LevelToPercent(0), -100);
  EXPECT_EQ(UI_LevelToPercent(128), 0);
  EXPECT_EQ(UI_LevelToPercent(255), 100);  // 25400 / 255 to the nearest: the top reads 100 %
  EXPECT_EQ(UI_LevelToPercent(1), -100);
  EXPECT_EQ(UI_LevelToPercent(129), 1);
  EXPECT_EQ(UI_LevelToPercent(127), -1);
  EXPECT_EQ(UI_BrightnessToLevel(-100), 1);
  EXPECT_EQ(UI_BrightnessToLevel(0), 128);
  EXPECT_EQ(UI_BrightnessToLevel(100), 255);
}

// Runs the builder on a movable block of n words and returns a copy, so the block can be freed
// here. The builder's own return value goes to result. The block starts zeroed, so entries the
// builder skipped would show up as 0.
std::vector<WORD> Ramp(LONG h, LONG s, LONG g, int n, int* result) {
  HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n * sizeof(WORD));
  *result = UI_BuildGammaRamp(table, h, s, g, n);
  auto* e = static_cast<WORD*>(GlobalLock(table));
  std::vector<WORD> out(e, e + n);
  GlobalUnlock(table);
  GlobalFree(table);
  return out;
}

TEST(UiHelpers, GammaRamps) {
  int result = 0;
  std::vector<WORD> identity = Ramp(255, 0, 100, 256, &result);
  EXPECT_EQ(result, 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(identity[i], i) << i;
  // Highlight equal to shadow leaves no span to divide by. The builder answers -1 but still writes
  // the identity, so the table remains usable.
  std::vector<WORD> flat = Ramp(100, 100, 100, 256, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(flat[77], 77);
  std::vector<WORD> clipped = Ramp(200, 50, 100, 256, &result);
  EXPECT_EQ(clipped[50], 0);
  EXPECT_EQ(clipped[125], 128);  // (75 / 150) x 255 + 0.5
  EXPECT_EQ(clipped[200], 255);
  // Highlight and shadow stay on the 0 to 255 scale whatever the table size; they are stretched to
  // the 4096 entries, and the output then runs up to 4095.
  std::vector<WORD> wide = Ramp(255, 0, 100, 4096, &result);
  EXPECT_EQ(wide[4095], 4095);
  EXPECT_EQ(wide[2048], 2048);
  EXPECT_EQ(UI_BuildGammaRamp(nullptr, 255, 0, 100, 256), 0);
}

// Each string holds one digit per format index, in the order given beside the field; "010100"
// allows TIF and PSD only. Index 6 lies past the last format and must be refused, even for the
// mode that allows all six.
TEST(UiHelpers, FileKindsOfScanModes) {
  struct Case {
    LONG mode;
    const char* allowed;  // BMP TIF PCX PSD TGA JPG
  } cases[] = {{2081, "111111"}, {2082, "010100"}, {2084, "111100"}, {2085, "000000"},
               {2087, "111110"}, {2096, "111110"}, {2098, "111100"}, {2099, "000000"}};
  for (const Case& c : cases) {
    for (int f = 0; f < 6; ++f) EXPECT_EQ(UI_ModeAllowsFormat(c.mode, f), c.allowed[f] == '1') << c.mode << " " << f;
  }
  EXPECT_FALSE(UI_ModeAllowsFormat(2081, 6));
}

// The target unit comes before the source unit in the arguments. The last two arguments are the
// original length in inches, which unit 6 (percent) needs, and the resolution, which unit 3
// (pixels) needs. So 50 % of 2 inches is 1 inch, and 100 % in pixels is 2 x 300 = 600.
TEST(UiHelpers, UnitConversions) {
  struct Case {
    float v;
    int to, from;
    float expected;
  } cases[] = {
      {1, 1, 0, 2.54f},  {254, 0, 2, 10.0000032f}, {300, 0, 3, 1.0f},    {1, 3, 0, 300.0f},
      {50, 0, 6, 1.0f},  {2, 6, 0, 100.0f},        {12, 5, 4, 144.0f},   {72, 4, 5, 6.0f},
      {5, 5, 5, 5.0f},   {1, 3, 1, 118.110234f},   {100, 3, 6, 600.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Unit_Convert(c.v, c.to, c.from, 2.0f, 300.0f), c.expected, 1e-3) << c.from << "->" << c.to;
  }
  // Commands count up from 2019, so 2022 is unit 3. 2025 would be 6 by the same sum but falls back
  // to 0.
  EXPECT_EQ(Unit_FromCommand(2019), 0);
  EXPECT_EQ(Unit_FromCommand(2022), 3);
  EXPECT_EQ(Unit_FromCommand(2025), 0);
}

// The codes can't be had by subtracting a base from the id: 2233 lies ten above 2223, yet its
// filter code is 6.
TEST(UiHelpers, DeviceValues) {
  EXPECT_EQ(UI_DescreenToLpi(2211), 0);
  EXPECT_EQ(UI_DescreenToLpi(2213), 133);
  EXPECT_EQ(UI_FilterToCode(2223), 0);
  EXPECT_EQ(UI_FilterToCode(2233), 6);
  EXPECT_EQ(UI_OriginalToCode(2105), 2);
  EXPECT_EQ(UI_OriginalToCode(2114), 3);
  EXPECT_EQ(UI_HalftoneToValue(2092), 64);
}

using UiHelpersStoreTest = StoreTest;

// At the same resolution choice 2139, the scales 2241, 2242 and 2245 give 1200, 750 and 300
// pixels. Both sides are scaled alike, so y is compared with the expected x.
TEST_F(UiHelpersStoreTest, OutputSizes) {
  struct Case {
    LONG choice, scale, x;
  } cases[] = {{2139, 2242, 750}, {2143, 2247, 18}, {2139, 2241, 1200}, {2139, 2245, 300}, {2141, 2244, 225}};
  for (const Case& c : cases) {
    Job()->settings.URes[0] = c.choice;
    Job()->settings.UScaleId = c.scale;
    LONG x = 0, y = 0;
    UI_GetOutputSize(Job(), &x, &y, FALSE);
    EXPECT_EQ(x, c.x) << c.choice << " " << c.scale;
    EXPECT_EQ(y, c.x);
  }
  // Custom 200 % by 50 % of a 2 x 1 inch frame at 300 dpi.
  ScanJob* job = Job();
  job->frame = RECT{0, 0, 2400, 1200};
  job->settings.URes[0] = 2139;
  job->settings.UScaleId = 2249;
  job->settings.ULock = 0;
  job->settings.UXScale = 200;
  job->settings.UYScale = 50;
  LONG x = 0, y = 0;
  UI_GetOutputSize(job, &x, &y, FALSE);
  EXPECT_EQ(x, 600);
  EXPECT_EQ(y, 150);
  // The call also leaves its result in the store, packed with the width in the low word and the
  // height in the high word.
  EXPECT_EQ(GetAttrInt(ATTR_SCAN_PIXELS), MAKELONG(600, 150));
}

TEST_F(UiHelpersStoreTest, ScaleAspectAndLimits) {
  ScanJob* job = Job();
  job->frame = RECT{0, 0, 2400, 1200};
  job->settings.UScaleId = 2249;
  job->settings.ULock = 1;
  job->settings.scaleWidthLeads = 1;
  // The frame is twice as wide as high, so a leading width of 4 inches makes the height 2. In
  // percent, unit 6 below, both sides take the same figure instead, since equal percentages
  // already keep the shape.
  job->settings.UWidthUnitId = 0;  // inches: the height follows the frame's shape
  job->settings.UXScale = 4;
  Scale_SyncAspect(job);
  EXPECT_FLOAT_EQ(job->settings.UYScale, 2);
  job->settings.UWidthUnitId = 6;
  job->settings.UXScale = 150;
  Scale_SyncAspect(job);
  EXPECT_FLOAT_EQ(job->settings.UYScale, 150);
  // 300 dpi job on a 2400 dpi device: 800 % is the most, below 1 dpi fails.
  EXPECT_TRUE(Scale_WithinLimit(job, 800, 800));
  // Each axis is checked by itself, so 801 % across fails although 100 % down is fine. At the
  // lower end, 0.2 % of 300 dpi is 0.6 dpi, less than the 1 dpi needed.
  EXPECT_FALSE(Scale_WithinLimit(job, 801, 100));
  EXPECT_FALSE(Scale_WithinLimit(job, 100, 0.2f));
}

TEST_F(UiHelpersStoreTest, DisableWindowsGivesFocusBack) {
  HWND main = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  HWND preview = CreateWindowA("EDIT", "", WS_POPUP | WS_VISIBLE, 50, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  g_store.layout.mainWindow = main;
  SetAttribute(ATTR_PREVIEW_WND, &preview);
  // The focus has to be set before disabling, because the window that holds it at that moment is
  // the one that must get it back. A disabled window can't take the focus, so both windows have to
  // be enabled again first.
  SetFocus(preview);
  UI_DisableWindows(TRUE);
  EXPECT_TRUE(UI_WindowsDisabled());
  EXPECT_FALSE(IsWindowEnabled(main));
  EXPECT_FALSE(IsWindowEnabled(preview));
  UI_DisableWindows(FALSE);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(IsWindowEnabled(preview));
  EXPECT_EQ(GetFocus(), preview);
  // The store lets go of both handles before the windows are destroyed, so it never refers to a
  // dead window.
  g_store.layout.mainWindow = nullptr;
  HWND none = nullptr;
  SetAttribute(ATTR_PREVIEW_WND, &none);
  DestroyWindow(main);
  DestroyWindow(preview);
}

}  // namespace
