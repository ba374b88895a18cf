// The attribute store: which ids it knows, the computed reads, and what
// writes do besides storing.
#include "scanner/core/attributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scanner/core/settings_file.h"
#include "scanner/core/test/store_test_support.h"
#include "scanner/core/ui_helpers.h"

namespace {

using AttributeStoreTest = StoreTest;

// Ids the store does not know, or knows only one way, change nothing.
TEST_F(AttributeStoreTest, UnknownAndOneWayIds) {
  // One value serves all the writes below; only the return code of each write is compared, 0 when
  // the id takes it and -1 when it does not.
  LONG value = 12345;
  struct Case {
    int id;
    bool get, set;
  } cases[] = {
      {7000, false, true},  {7211, false, false}, {7231, false, false}, {7016, false, false},
      {7437, true, false},  {7438, false, false}, {6999, false, false}, {7002, true, false},
      {7014, true, false},  {7412, true, false},  {7424, true, false},  {7116, true, true},
  };
  for (const Case& c : cases) {
    // GetAttribute gets an untyped pointer and writes as many bytes as the id's kind needs, so the
    // buffer must fit the largest kind, while the check looks at the first LONG alone.
    union {
      LONG first;
      BYTE bytes[64];  // room for the largest of these kinds (a rectangle)
    } out;
    // Set again on each pass, because a successful read overwrites it. If 777 survives a refused
    // read, the store left the caller's memory alone.
    out.first = 777;
    EXPECT_EQ(GetAttribute(c.id, &out), c.get ? 0 : -1) << c.id;
    if (!c.get) {
      EXPECT_EQ(out.first, 777) << c.id;
    }
    if (c.id != 7000 && c.id != 7116) {
      EXPECT_EQ(SetAttribute(c.id, &value), c.set ? 0 : -1) << c.id;
    }
  }
}

// With no job, some reads still have an answer to give, while a plain stored attribute such as
// contrast is refused both ways. The sizes are in 1/1200 inch, so 9600 is 8 inches and 14160 is
// 11.8.
TEST_F(AttributeStoreTest, AnswersWithoutAJob) {
  FreeJobs(TRUE);
  ASSERT_EQ(Job(), nullptr);
  struct Case {
    int id;
    LONG value;
  } cases[] = {{ATTR_MAX_WIDTH, 9600}, {ATTR_MAX_HEIGHT, 14160}, {ATTR_SCAN_MODE, 2081},
               {ATTR_ORIGINAL, 0},     {ATTR_COLOR_MATCH, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetAttrInt(c.id), c.value) << c.id;
  LONG out = 5;
  EXPECT_EQ(GetAttribute(ATTR_CONTRAST, &out), -1);
  EXPECT_EQ(SetAttribute(ATTR_CONTRAST, &out), -1);
}

// Round trips of stored attributes of each kind.
TEST_F(AttributeStoreTest, StoredValuesReadBack) {
  for (int id : {ATTR_CONTRAST, ATTR_FILTER, ATTR_LENS, ATTR_TOOL, ATTR_KEEP_SETTING, ATTR_JPEG_OPTION,
                 ATTR_PREVIEW_DPI, ATTR_AUTO_CROP, ATTR_SCALE, ATTR_WIDTH_UNIT}) {
    SetAttrInt(id, 4321);
    EXPECT_EQ(GetAttrInt(id), 4321) << id;
  }
  // The variable behind the pointer has to match the id's kind, here a float. 150.5 has an exact
  // binary form, so comparing with plain equality is sound.
  float scale = 150.5f, read = 0;
  SetAttribute(ATTR_X_SCALE, &scale);
  GetAttribute(ATTR_X_SCALE, &read);
  EXPECT_EQ(read, 150.5f);
  RECT frame = {600, 600, 2400, 3000}, back = {};
  SetAttribute(ATTR_FRAME, &frame);
  GetAttribute(ATTR_FRAME, &back);
  EXPECT_TRUE(EqualRect(&frame, &back));
  WORD port = 0x378, portBack = 0;
  SetAttribute(ATTR_PORT_ADDRESS, &port);
  GetAttribute(ATTR_PORT_ADDRESS, &portBack);
  EXPECT_EQ(portBack, 0x378);
  // Reading the whole settings block must show what single writes put there: UCnt holds the 4321
  // written by the loop above, so this check depends on the loop having run first.
  JobSettings settings;
  ASSERT_EQ(GetAttribute(ATTR_JOB_SETTINGS, &settings), 0);
  EXPECT_EQ(settings.UCnt, 4321);
}

// The value being written is the one that gives way, channel by channel. Against shadows 0, 30,
// 10, 20, a highlight of 20 becomes 31 in the second channel and 21 in the fourth, where equal is
// not enough, but stays 20 in the third.
TEST_F(AttributeStoreTest, ToneWritesKeepHighlightAboveShadow) {
  Quad shadows = {{0, 30, 10, 20}};
  SetAttribute(ATTR_SHADOW, &shadows);
  Quad highlights = {{100, 20, 20, 20}};
  SetAttribute(ATTR_HIGHLIGHT, &highlights);
  Quad stored;
  GetAttribute(ATTR_HIGHLIGHT, &stored);
  EXPECT_EQ(stored.v[0], 100);
  EXPECT_EQ(stored.v[1], 31);
  EXPECT_EQ(stored.v[2], 20);
  EXPECT_EQ(stored.v[3], 21);
  Quad lowShadows = {{200, 40, 40, 40}};
  SetAttribute(ATTR_SHADOW, &lowShadows);
  GetAttribute(ATTR_SHADOW, &stored);
  EXPECT_EQ(stored.v[0], 99);  // not below its highlight of 100
  EXPECT_EQ(stored.v[1], 30);
  EXPECT_NE(ToneRefreshTimer(), 0u);  // the tone rebuild is deferred
  UI_DeferToneRefresh(0);
}

// The read is computed: the stored step of 3 comes back as 3 x 20 = 60, so a value read here must
// not be written back unchanged.
TEST_F(AttributeStoreTest, BrightnessReadsTwentyTimes) {
  SetAttrInt(ATTR_BRIGHTNESS, 3);
  EXPECT_EQ(GetAttrInt(ATTR_BRIGHTNESS), 60);
  UI_DeferToneRefresh(0);
}

// With lens 1 the second optics' 2400 is the base. The limit of 12000 is five times that, yet the
// answer is 9600, four times, so it is not simply the largest whole multiple.
TEST_F(AttributeStoreTest, HighestResolutionKeptToOpticalMultiple) {
  g_store.info.caps.maxResolution = 12000;
  g_store.info.caps.lensCount = 2;
  g_store.info.caps.lens2OpticalX = 2400;
  SetAttrInt(ATTR_LENS, 1);
  EXPECT_EQ(GetAttrInt(ATTR_OPTICAL_DPI_X), 2400);
  EXPECT_EQ(GetAttrInt(ATTR_MAX_DPI), 9600);
  SetAttrInt(ATTR_LENS, 2);  // first optics on a two-lens device: M x X1 / X2
  // Changed after the lens is chosen, so the next read has to work from the current capabilities
  // and not from a result kept since the write.
  g_store.info.caps.maxResolution = 2400;
  EXPECT_EQ(GetAttrInt(ATTR_MAX_DPI), 2400 * 600 / 2400);
}

// The 2400 wide strip is placed on a bed 9600 wide: at the far side it starts at 9600 - 2400 =
// 7200, centred at half of that, 3600. The right edge is inclusive, left + 2400 - 1, unlike a
// frame's.
TEST_F(AttributeStoreTest, PreviewWidthPlacedByAlignment) {
  struct Case {
    LONG align, left, right;
  } cases[] = {{2, 7200, 9599}, {1, 3600, 5999}, {0, 0, 2399}};
  for (const Case& c : cases) {
    // The alignment goes first, so that the width write after it places the area by the alignment
    // under test.
    SetAttrInt(ATTR_PREVIEW_ALIGN, c.align);
    SetAttrInt(ATTR_PREVIEW_WIDTH, 2400);
    RECT area;
    GetAttribute(ATTR_PREVIEW_AREA, &area);
    EXPECT_EQ(area.left, c.left) << c.align;
    EXPECT_EQ(area.right, c.right) << c.align;
  }
}

TEST_F(AttributeStoreTest, PixelUnitFollowsResolution) {
  struct Case {
    LONG unit;
    float factor;
  } cases[] = {{2019, 1.0f}, {2020, 2.54f}, {2021, 25.4f}, {2023, 6.0f}, {2024, 72.0f}, {2022, 300.0f}};
  for (const Case& c : cases) {
    SetAttrInt(ATTR_UNIT, c.unit);
    float factor = 0;
    GetAttribute(ATTR_UNIT_FACTOR, &factor);
    EXPECT_FLOAT_EQ(factor, c.factor) << c.unit;
  }
  SetAttrInt(ATTR_RESOLUTION, 2132);  // 1200 dpi, limited by the device's 2400
  float factor = 0;
  GetAttribute(ATTR_UNIT_FACTOR, &factor);
  EXPECT_FLOAT_EQ(factor, 1200.0f);
}

TEST_F(AttributeStoreTest, OrientationTable) {
  // Rows are rotation steps; columns count the flips, with vertical as the low bit and horizontal
  // as the high one. Step 1 with a horizontal flip only is column 2, giving 7. Both flips together
  // give the first column read from the bottom up: 2, 3, 1, 0.
  static const LONG kTable[4][4] = {{0, 5, 4, 2}, {1, 6, 7, 3}, {3, 7, 6, 1}, {2, 4, 5, 0}};
  for (LONG r = 0; r < 4; ++r) {
    for (int hv = 0; hv < 4; ++hv) {
      g_store.rotationStep = r;
      g_store.flipHorizontal = hv >= 2;
      g_store.flipVertical = hv % 2;
      EXPECT_EQ(GetAttrInt(ATTR_ORIENTATION), kTable[r][hv]) << r << " " << hv;
    }
  }
  // Both flips are still set from the last pass, so the table would give 3 for this step. The
  // zeros below therefore come from the host code, then from the scan mode, with the host code put
  // back in between to keep the two apart.
  g_store.rotationStep = 1;
  g_session.HostAppCode = 10;
  EXPECT_EQ(GetAttrInt(ATTR_ORIENTATION), 0);
  g_session.HostAppCode = 0;
  SetAttrInt(ATTR_SCAN_MODE, 2084);  // one bit a sample
  EXPECT_EQ(GetAttrInt(ATTR_ORIENTATION), 0);
}

TEST_F(AttributeStoreTest, InvertAndColourMatch) {
  SetAttrInt(ATTR_INVERT, 1);
  EXPECT_EQ(GetAttrInt(ATTR_INVERT), 1);
  g_session.HostAppCode = 11;
  EXPECT_EQ(GetAttrInt(ATTR_INVERT), 0);
  SetAttrInt(ATTR_COLOR_MATCH, 1);  // mode 2081, reflective original
  EXPECT_EQ(GetAttrInt(ATTR_COLOR_MATCH), 1);
  EXPECT_EQ(GetAttrInt(ATTR_INVERT), 0);
  // Under host code 11 invert reads 0 anyway, so the check above could not tell the causes apart.
  // With the code back at 0, where invert read 1 earlier, it still reads 0 after colour matching
  // was turned on.
  g_session.HostAppCode = 0;
  EXPECT_EQ(GetAttrInt(ATTR_INVERT), 0);
}

// Frames that no longer fit a smaller scan area: moved up keeping their
// size, or clipped when larger than the area.
TEST_F(AttributeStoreTest, RefreshFrameLimitsFitsTheFrame) {
  g_store.info.caps.bedHeight = 6000;
  struct Case {
    RECT frame, fitted;
  } cases[] = {
      {{1200, 7200, 3600, 8400}, {1200, 4800, 3600, 6000}},
      {{0, 0, 12000, 8000}, {0, 0, 9600, 6000}},
      {{1200, 1200, 3600, 3600}, {1200, 1200, 3600, 3600}},
  };
  for (const Case& c : cases) {
    SetAttribute(ATTR_FRAME, &c.frame);
    RefreshFrameLimits(FALSE);
    RECT frame;
    GetAttribute(ATTR_FRAME, &frame);
    EXPECT_TRUE(EqualRect(&frame, &c.fitted)) << frame.left << "," << frame.top << "," << frame.right << ","
                                              << frame.bottom;
  }
}

// Setting the original that is current already does nothing, not even a
// refresh of the window.
int g_refreshes = 0;
int CountRefresh() { return ++g_refreshes; }

// The first write relies on 2101 being the original the fixture starts with. The second shows that
// the callback is really connected, without which a count of 0 would prove nothing.
TEST_F(AttributeStoreTest, SameOriginalDoesNothing) {
  WindowLink link = {};
  link.UI_RefreshFromJob = CountRefresh;
  SetWindowLink(link);
  g_refreshes = 0;
  SetAttrInt(ATTR_ORIGINAL, 2101);
  EXPECT_EQ(g_refreshes, 0);
  SetAttrInt(ATTR_ORIGINAL, 2102);
  EXPECT_EQ(g_refreshes, 1);
  EXPECT_EQ(GetAttrInt(ATTR_ORIGINAL), 2102);
  ResetWindowLink();
}

// A session reset forgets the settings file last loaded or saved, and the
// job's own file and colour matching.
TEST_F(AttributeStoreTest, SessionResetForgetsTheSettingsFile) {
  SetCurrentSettingsFile("C:\\Scans\\mine.twn");
  // These start out nonzero so that the reset has something visible to clear.
  Job()->toFile = 1;
  Job()->settings.UMatch = 1;
  LONG none = 0;
  EXPECT_EQ(SetAttribute(ATTR_SESSION_RESET, &none), 0);
  EXPECT_STREQ(CurrentSettingsFile(), "");
  EXPECT_EQ(Job()->toFile, 0);
  EXPECT_EQ(Job()->settings.UMatch, 0);
}

// The tables run from the low to the high bound, so the end entries show both: index 0 holds 16
// and index 255 holds 235.
TEST_F(AttributeStoreTest, ToneBuffersAndRanges) {
  ASSERT_TRUE(UI_AllocToneBuffers());
  Quad low = {{16, 16, 16, 16}}, high = {{235, 235, 235, 235}};
  SetAttribute(ATTR_RANGE_MIN, &low);
  SetAttribute(ATTR_RANGE_MAX, &high);
  ToneTableSet set;
  GetAttribute(ATTR_RANGE_TABLES, &set);
  // The table is a global memory handle, not a pointer. The entries may be used only between lock
  // and unlock, and the unlock comes before the buffers are freed.
  auto* entries = static_cast<WORD*>(GlobalLock(set.table[0]));
  EXPECT_EQ(entries[0], 16);
  EXPECT_EQ(entries[255], 235);
  GlobalUnlock(set.table[0]);
  UI_FreeToneBuffers();
}

TEST_F(AttributeStoreTest, ShowFrameSizeInLayoutSlots) {
  HWND width = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 50, 18, nullptr, nullptr, nullptr, nullptr);
  HWND height = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 50, 18, nullptr, nullptr, nullptr, nullptr);
  g_store.layout.texts[kTextFrameWidth].window = width;
  g_store.layout.texts[kTextFrameHeight].window = height;
  RECT frame = {0, 0, 2400, 1200};
  SetAttribute(ATTR_FRAME, &frame);
  // Changing the unit alone rewrites both texts. A width of 2400 is 2 inches, so 2 x 2.54 gives
  // 5.08; in pixels it is 2 x 300 = 600, shown without decimals.
  SetAttrInt(ATTR_UNIT, 2020);  // centimetres
  char text[64];
  GetWindowTextA(width, text, sizeof text);
  EXPECT_STREQ(text, "W:5.08");
  GetWindowTextA(height, text, sizeof text);
  EXPECT_STREQ(text, "H:2.54");
  SetAttrInt(ATTR_UNIT, 2022);  // pixels at 300 dpi
  GetWindowTextA(width, text, sizeof text);
  EXPECT_STREQ(text, "W:600");
  // The slots are emptied before the windows go, so the store never holds a handle to a destroyed
  // window.
  g_store.layout.texts[kTextFrameWidth].window = nullptr;
  g_store.layout.texts[kTextFrameHeight].window = nullptr;
  DestroyWindow(width);
  DestroyWindow(height);
}

}  // namespace
