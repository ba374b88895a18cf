// The scanner window's small dialogs on an in-process session of the data
// source (simulated scanner): each dialog is opened through its launcher on
// this thread while a helper thread types into it, presses its buttons or
// clicks and drags for real, reads what it shows and leaves it; the
// attributes it stored are checked afterwards. Recorded message boxes stand
// in for real ones.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "platform/classlib/testing/ui_input.h"
#include "scanner/core/attributes.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/dialogs/dialog_install.h"
#include "scanner/dialogs/gamma_prefs.h"
#include "scanner/dialogs/preview_rotate.h"
#include "scanner/dialogs/scale.h"
#include "scanner/dialogs/small_dialogs.h"
#include "scanner/testing/ui_session.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/ui_seams.h"

namespace {

using scannerui::UiSession;

// ---- driving a dialog from a helper thread

std::string Text(HWND dialog, int id) {
  char text[128] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Selects the field's whole text and types over it (an empty text clears it).
void Type(HWND dialog, int id, const char* text) {
  HWND field = GetDlgItem(dialog, id);
  SendMessageA(field, EM_SETSEL, 0, -1);
  if (!*text) SendMessageA(field, WM_CHAR, VK_BACK, 0);
  for (const char* c = text; *c; ++c) SendMessageA(field, WM_CHAR, static_cast<unsigned char>(*c), 0);
}

void Press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

RECT ClientRectOf(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A capture of the dialog with client coordinates.
struct ClientCapture {
  WindowCapture picture;
  POINT origin{};  // the client origin in the capture
  COLORREF At(int x, int y) const { return picture.Pixel(origin.x + x, origin.y + y); }
};

ClientCapture CaptureClient(HWND dialog, const char* name) {
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  wkit::WaitForPainted(dialog);
  ClientCapture c;
  c.picture = CaptureWindow(dialog);
  c.picture.SaveBmp(name);
  RECT w;
  GetWindowRect(dialog, &w);
  POINT o{0, 0};
  ClientToScreen(dialog, &o);
  c.origin = {o.x - w.left, o.y - w.top};
  return c;
}

// Opens a dialog with `open` on this thread; `act` runs on a helper thread
// once the dialog with `caption` shows. A dialog `act` leaves open is
// closed. Whether the dialog came; what `open` answered in `result`.
bool DriveWith(const char* caption, const std::function<int()>& open, const std::function<void(HWND)>& act,
               int* result = nullptr) {
  std::atomic<bool> came{false};
  int answer = 0;
  {
    uitest::RunWhenWindow helper("#32770", caption, [&](HWND dialog) {
      came = true;
      act(dialog);
      if (IsWindow(dialog)) PostMessageA(dialog, WM_CLOSE, 0, 0);
    }, Patient(10000));
    answer = open();
  }
  if (result) *result = answer;
  return came;
}

// The dialog through its link, as the router's buttons open it.
bool Drive(const char* caption, int (*DialogLinks::*link)(), const std::function<void(HWND)>& act,
           int* result = nullptr) {
  return DriveWith(caption, [link] { return (Dialogs().*link)(); }, act, result);
}

// The dialog through the scanner window's command dispatcher (its menu item).
bool DriveCommand(const char* caption, int command, const std::function<void(HWND)>& act) {
  return DriveWith(caption, [command] { return Window().UI_DoCommand(command); }, act);
}

class SmallDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dlg_InstallLinks();
    ASSERT_TRUE(session_.Open()) << session_.failure;
    ASSERT_TRUE(session_.Enable()) << session_.failure;
    ASSERT_NE(session_.Main(), nullptr);
    session_.Pump(50);
  }
  size_t Boxes() const { return session_.boxes().size(); }
  std::string LastBox() const { return session_.boxes().empty() ? "" : session_.boxes().back().text; }

  void TearDown() override { ResetDialogLinks(); }

  UiSession session_;
};

// Every dialog built here is installed; none of them is left answering
// "cancelled".
TEST(SmallDialogLinks, InstalledInPlaceOfTheStandIns) {
  Dlg_InstallLinks();
  std::vector<std::string> left = DefaultDialogLinks();
  for (const char* name : {"Dlg_MonitorGamma", "Dlg_Preferences", "Dlg_CustomPreview", "Dlg_CustomDpi", "Dlg_Scale",
                           "Dlg_RotateFlip", "Dlg_CustomUnit", "Dlg_Histogram"}) {
    EXPECT_EQ(std::find(left.begin(), left.end(), name), left.end()) << name;
  }
  ResetDialogLinks();
}

// ---- Custom Resolution

TEST_F(SmallDialogsTest, MaximumCustomResolution) {
  struct Case {
    LONG optical;
    LONG unit;
    float factor;
    LONG expected;
  } cases[] = {
      {600, 2206, 1.5f, 2400}, {1600, 2206, 1.5f, 2400}, {1200, 2206, 1.5f, 4800}, {300, 2206, 1.5f, 1200},
      {600, 2207, 2.0f, 1200}, {600, 2207, 1.5f, 1600},
      // A factor of 0 (or below) from the settings file counts as 1.5.
      {600, 2207, 0.0f, 1600}, {600, 2207, -3.0f, 1600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.optical << " dpi, unit " << c.unit << ", factor " << c.factor);
    g_store.info.caps.opticalX = c.optical;
    g_store.info.caps.lens2OpticalX = c.optical;
    SetAttribute(ATTR_LPI_FACTOR, &c.factor);
    EXPECT_EQ(Dlg_MaxCustomDpi(c.unit), c.expected);
  }
}

TEST_F(SmallDialogsTest, CustomResolutionCorrectsOutOfRangeValuesOnceAndStoresTheChoice) {
  g_store.info.caps.opticalX = g_store.info.caps.lens2OpticalX = 600;
  SetAttrInt(ATTR_RES_UNIT, 2206);
  LONG custom[9] = {150, 250, 350, 0, 0, 0, 0, 0, 0};
  SetAttribute(ATTR_CUSTOM_RES, custom);
  std::string maximum, shown[3], afterFirstOk[3];
  bool secondChosen = false, stillOpen = false;
  size_t boxesBefore = Boxes();
  ASSERT_TRUE(DriveCommand("Custom Resolution", 2145, [&](HWND d) {
    maximum = Text(d, 261);
    for (int i = 0; i < 3; ++i) shown[i] = Text(d, 265 + i);
    Type(d, 266, "9999");   // above the maximum
    secondChosen = Checked(d, 22173) && !Checked(d, 22172);
    Type(d, 265, "");       // empty counts as 0
    Type(d, 266, "9999");
    Press(d, 22000);
    stillOpen = IsWindow(d) != FALSE;
    for (int i = 0; i < 3; ++i) afterFirstOk[i] = Text(d, 265 + i);
    Press(d, 22173);
    Press(d, 22000);
  }));
  EXPECT_EQ(maximum, "2400 dpi");
  EXPECT_EQ(shown[0], "150");
  EXPECT_EQ(shown[2], "350");
  EXPECT_TRUE(secondChosen) << "typing into the second field chooses #2";
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(afterFirstOk[0], "1");
  EXPECT_EQ(afterFirstOk[1], "2400");
  ASSERT_EQ(Boxes(), boxesBefore + 1) << "one warning a press";
  EXPECT_EQ(LastBox(), "The resolution is out of range.");
  GetAttribute(ATTR_CUSTOM_RES, custom);
  EXPECT_EQ(custom[0], 1);
  EXPECT_EQ(custom[1], 2400);
  EXPECT_EQ(custom[2], 350);
  EXPECT_EQ(GetAttrInt(ATTR_RESOLUTION), 2147);
}

// ---- Custom Unit: a real click changes the unit (and the rulers) before OK.

TEST_F(SmallDialogsTest, CustomUnitTakesEffectAtOnce) {
  SetAttrInt(ATTR_UNIT, 2019);
  float factorWhileOpen = 0;
  LONG unitWhileOpen = 0;
  bool inchChecked = false, clicked = false;
  ASSERT_TRUE(Drive("Custom Unit", &DialogLinks::Dlg_CustomUnit, [&](HWND d) {
    inchChecked = Checked(d, 21101);
    RECT r = ClientRectOf(d, 21102);
    clicked = uitest::Click(d, {r.left + 6, (r.top + r.bottom) / 2});
    // The unit and then its factor change: wait for both.
    WaitUntil(5000, [] {
      float factor = 1;
      GetAttribute(ATTR_UNIT_FACTOR, &factor);
      return GetAttrInt(ATTR_UNIT) != 2019 && factor != 1.0f;
    });
    unitWhileOpen = GetAttrInt(ATTR_UNIT);
    GetAttribute(ATTR_UNIT_FACTOR, &factorWhileOpen);
  }));
  EXPECT_TRUE(inchChecked);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(unitWhileOpen, 2020);
  EXPECT_NEAR(factorWhileOpen, 2.54f, 0.001f);
}

// ---- Histogram: a real drag over the box shows the range and its share.

TEST_F(SmallDialogsTest, HistogramDragShowsTheRangeAndItsShare) {
  HGLOBAL* set = UI_HistogramSet(0);
  ASSERT_NE(set, nullptr);
  for (int c = 0; c < 4; ++c) {
    DWORD* h = static_cast<DWORD*>(GlobalLock(set[c]));
    ASSERT_NE(h, nullptr);
    for (int level = 0; level < 256; ++level) h[level] = 4 * (level + 1);  // 4 pixels a level
    GlobalUnlock(set[c]);
  }
  std::string range, share, hoverLevel;
  bool dragged = false;
  ASSERT_TRUE(Drive("Histogram", &DialogLinks::Dlg_Histogram, [&](HWND d) {
    RECT box = ClientRectOf(d, 427);
    InflateRect(&box, -2, -2);
    int width = box.right - box.left;
    auto x = [&](int level) { return box.left + static_cast<int>(level * width / 256.0); };
    int y = (box.top + box.bottom) / 2;
    dragged = uitest::Drag(d, {x(50), y}, {x(100), y}, 6);
    // Let go: the range gives way to the level under the pointer.
    WaitUntil(5000, [&] {
      const std::string shown = Text(d, 568);
      return shown.find("..") == std::string::npos && std::abs(atoi(shown.c_str()) - 100) <= 1;
    });
    range = Text(d, 568);
    share = Text(d, 569);
    Press(d, 22000);
  }));
  ASSERT_TRUE(dragged);
  // After the button is let go the level under the pointer shows.
  int level = atoi(range.c_str());
  EXPECT_NEAR(level, 100, 1);
  char expected[32];
  snprintf(expected, sizeof expected, "%.2f%%", (level + 1) * 100.0 / 256);
  EXPECT_EQ(share, expected);
}

TEST_F(SmallDialogsTest, HistogramRangeDuringADrag) {
  HGLOBAL* set = UI_HistogramSet(0);
  ASSERT_NE(set, nullptr);
  for (int c = 0; c < 4; ++c) {
    DWORD* h = static_cast<DWORD*>(GlobalLock(set[c]));
    for (int level = 0; level < 256; ++level) h[level] = level + 1;
    GlobalUnlock(set[c]);
  }
  std::string range, share;
  ASSERT_TRUE(Drive("Histogram", &DialogLinks::Dlg_Histogram, [&](HWND d) {
    RECT box = ClientRectOf(d, 427);
    InflateRect(&box, -2, -2);
    int width = box.right - box.left;
    auto at = [&](int level) {
      return MAKELPARAM(box.left + static_cast<int>(level * width / 256.0), (box.top + box.bottom) / 2);
    };
    SendMessageA(d, WM_LBUTTONDOWN, MK_LBUTTON, at(50));
    SendMessageA(d, WM_MOUSEMOVE, MK_LBUTTON, at(80));
    SendMessageA(d, WM_MOUSEMOVE, MK_LBUTTON, at(100));
    range = Text(d, 568);
    share = Text(d, 569);
    SendMessageA(d, WM_LBUTTONUP, 0, at(100));
    Press(d, 22000);
  }));
  int from = 0, to = 0;
  ASSERT_EQ(sscanf(range.c_str(), "%d..%d", &from, &to), 2) << range;
  EXPECT_NEAR(from, 50, 1);
  EXPECT_NEAR(to, 100, 1);
  // Levels from+1 .. to: (to - from) of 256 pixels.
  char expected[32];
  snprintf(expected, sizeof expected, "%.2f%%", (to - from) * 100.0 / 256);
  EXPECT_EQ(share, expected);
}

// ---- Monitor Gamma

TEST(GammaPatchLevel, HalfwayLevelsOfTheGamma) {
  EXPECT_EQ(Dlg_GammaPatchLevel(0, 255, 1.60), 165);
  EXPECT_EQ(Dlg_GammaPatchLevel(0, 255, 1.0), 127);
  EXPECT_EQ(Dlg_GammaPatchLevel(0, 255, 0.0), 0);
  EXPECT_EQ(Dlg_GammaPatchLevel(0, 255, 4.0), 214);
}

TEST_F(SmallDialogsTest, MonitorGammaFieldsBarsSameBoxDefaultAndOk) {
  LONG gammas[4] = {160, 160, 160, 160};
  SetAttribute(ATTR_MONITOR_GAMMA, gammas);
  SetAttrInt(ATTR_SAME_GAMMA, 0);
  std::string typedHigh, typedLow, greenAfterBar, blueAfterBar, afterDefault[3];
  int highPos = 0, lowPos = 0;
  bool sameAfterDefault = false;
  LONG storedWhileOpen[4] = {};
  ClientCapture picture;
  RECT patch{};
  ASSERT_TRUE(DriveCommand("Monitor Gamma", 2007, [&](HWND d) {
    patch = ClientRectOf(d, 487);
    picture = CaptureClient(d, "monitor_gamma");
    Type(d, 481, "5");
    typedHigh = Text(d, 481);
    highPos = GetScrollPos(GetDlgItem(d, 484), SB_CTL);
    Type(d, 481, "0.3");
    lowPos = GetScrollPos(GetDlgItem(d, 484), SB_CTL);
    typedLow = Text(d, 481);
    GetAttribute(ATTR_MONITOR_GAMMA, storedWhileOpen);
    // With the same-gamma box, the red bar moves green and blue along.
    Press(d, 22261);
    SendMessageA(d, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(GetDlgItem(d, 484)));
    greenAfterBar = Text(d, 482);
    blueAfterBar = Text(d, 483);
    Press(d, 22004);
    for (int i = 0; i < 3; ++i) afterDefault[i] = Text(d, 481 + i);
    sameAfterDefault = Checked(d, 22261);
    Press(d, 22261);  // off again: the channels part
    Type(d, 481, "1.00");
    Type(d, 482, "1.60");
    Type(d, 483, "2.20");
    Press(d, 22000);
  }));
  EXPECT_EQ(highPos, 400);
  EXPECT_EQ(lowPos, 50);
  EXPECT_EQ(storedWhileOpen[1], 160) << "nothing is stored before OK";
  EXPECT_EQ(typedHigh, "5") << "the field keeps what was typed";
  EXPECT_EQ(greenAfterBar, "1.65");
  EXPECT_EQ(blueAfterBar, "1.65");
  for (const std::string& t : afterDefault) EXPECT_EQ(t, "1.60");
  EXPECT_TRUE(sameAfterDefault);
  LONG stored[4] = {};
  GetAttribute(ATTR_MONITOR_GAMMA, stored);
  EXPECT_EQ(stored[0], 160);
  EXPECT_EQ(stored[1], 100);
  EXPECT_EQ(stored[2], 160);
  EXPECT_EQ(stored[3], 220);
  EXPECT_EQ(GetAttrInt(ATTR_SAME_GAMMA), 0);
  // The red patch at 1.60: the black and red checkerboard tile, then the
  // solid colour the gamma gives (165, 0, 0).
  ASSERT_FALSE(picture.picture.empty());
  int y = patch.top + 6;
  COLORREF a = picture.At(patch.left + 4, y), b = picture.At(patch.left + 5, y);
  EXPECT_TRUE((a == RGB(255, 0, 0) && b == RGB(0, 0, 0)) || (a == RGB(0, 0, 0) && b == RGB(255, 0, 0)))
      << std::hex << a << " " << b;
  EXPECT_EQ(picture.At(patch.left + 24, y), RGB(165, 0, 0));
}

// ---- Preferences

TEST_F(SmallDialogsTest, PreferencesWithoutTheQualityChoiceKeepItsValue) {
  g_store.info.caps.features &= static_cast<BYTE>(~0x10);
  Preferences p{};
  GetAttribute(ATTR_PREFERENCES, &p);
  p.KeepPreview = 0;
  p.KeepSetting = 1;
  p.QualityScan = 1;
  p.PrevCurrentParam = 0;
  p.AutoCrop = 7;
  SetAttribute(ATTR_PREFERENCES, &p);
  bool groupEnabled = true, keepSettingShown = false;
  ASSERT_TRUE(DriveCommand("Preferences", 2027, [&](HWND d) {
    groupEnabled = IsWindowEnabled(GetDlgItem(d, 22216)) || IsWindowEnabled(GetDlgItem(d, 22217));
    keepSettingShown = Checked(d, 22213) && !Checked(d, 22212);
    Press(d, 22212);
    Press(d, 22214);
    Press(d, 22000);
  }));
  EXPECT_FALSE(groupEnabled);
  EXPECT_TRUE(keepSettingShown);
  GetAttribute(ATTR_PREFERENCES, &p);
  EXPECT_EQ(p.KeepPreview, 1);
  EXPECT_EQ(p.KeepSetting, 1);
  EXPECT_EQ(p.PrevCurrentParam, 1);
  EXPECT_EQ(p.QualityScan, 1);
  EXPECT_EQ(p.AutoCrop, 7);

  // With the choice, Speed scan is stored; Cancel stores nothing.
  g_store.info.caps.features |= 0x10;
  ASSERT_TRUE(DriveCommand("Preferences", 2027, [&](HWND d) {
    groupEnabled = IsWindowEnabled(GetDlgItem(d, 22217)) != FALSE;
    Press(d, 22217);
    Press(d, 22000);
  }));
  EXPECT_TRUE(groupEnabled);
  EXPECT_EQ(GetAttrInt(ATTR_QUALITY_SCAN), 0);
  ASSERT_TRUE(DriveCommand("Preferences", 2027, [&](HWND d) {
    Press(d, 22216);
    Press(d, 22001);
  }));
  EXPECT_EQ(GetAttrInt(ATTR_QUALITY_SCAN), 0);
}

// ---- Preview size

TEST_F(SmallDialogsTest, PreviewSizeTooSmallIsCorrectedThenStored) {
  SetAttrInt(ATTR_UNIT, 2019);
  SetAttrInt(ATTR_PREVIEW_WIDTH, 6000);
  SetAttrInt(ATTR_PREVIEW_HEIGHT, 7200);
  std::string width, afterFirst, unitLabel;
  bool stayed = false;
  size_t boxesBefore = Boxes();
  std::string firstBox;
  ASSERT_TRUE(DriveCommand("Preview Size", 2017, [&](HWND d) {
    width = Text(d, 342);
    unitLabel = Text(d, 20061);
    Type(d, 342, "0.5");
    Press(d, 22000);
    stayed = IsWindow(d) != FALSE;
    afterFirst = Text(d, 342);
    firstBox = LastBox();
    Press(d, 22224);
    Press(d, 22000);
  }));
  EXPECT_EQ(width, "5.000");
  EXPECT_EQ(unitLabel, "inch");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(afterFirst, "1.000");
  EXPECT_EQ(firstBox, "The scan area is too small.");
  EXPECT_EQ(Boxes(), boxesBefore + 1);
  EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_WIDTH), 1200);
  EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_HEIGHT), 7200);
  EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_ALIGN), 2);

  // In centimetres the fields show the length in cm.
  SetAttrInt(ATTR_UNIT, 2020);
  SetAttrInt(ATTR_PREVIEW_WIDTH, 10200);
  ASSERT_TRUE(DriveCommand("Preview Size", 2017, [&](HWND d) {
    width = Text(d, 342);
    unitLabel = Text(d, 20061);
    Press(d, 22001);
  }));
  EXPECT_EQ(width, "21.590");
  EXPECT_EQ(unitLabel, "cm");
}

// ---- Rotation & Flip

// Where the thumbnail of orientation `code` takes pixel (x, y) from in the
// normal one of side n.
POINT SourceOf(int code, int x, int y, int n) {
  const POINT table[8] = {{x, y},         {y, n - 1 - x}, {n - 1 - x, n - 1 - y}, {n - 1 - y, x},
                          {n - 1 - x, y}, {x, n - 1 - y}, {n - 1 - y, n - 1 - x}, {y, x}};
  return table[code];
}

struct Thumbs {
  ClientCapture picture;
  RECT square[8];
  int n = 0;
};

Thumbs CaptureThumbs(HWND d, const char* name) {
  Thumbs t;
  for (int k = 0; k < 8; ++k) {
    t.square[k] = ClientRectOf(d, 530 + k);
    InflateRect(&t.square[k], -3, -3);
    Dlg_SquareInRect(&t.square[k]);
  }
  t.n = t.square[0].right - t.square[0].left;
  t.picture = CaptureClient(d, name);
  return t;
}

TEST_F(SmallDialogsTest, RotationThumbnailsShowThePictureInEightOrientations) {
  HGLOBAL none = nullptr;
  SetAttribute(ATTR_PREVIEW_DIB, &none);
  SetAttrInt(ATTR_ORIENTATION, 0);
  Thumbs t;
  bool doubleClicked = false, closed = false;
  ASSERT_TRUE(Drive("Rotation & Flip", &DialogLinks::Dlg_RotateFlip, [&](HWND d) {
    t = CaptureThumbs(d, "rotation_without_preview");
    RECT box = ClientRectOf(d, 533);
    doubleClicked = uitest::DoubleClick(d, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    closed = wkit::WaitForWindowGone(d);
  }));
  ASSERT_GT(t.n, 20);
  // The normal thumbnail holds the picture's ink, and each other one is it
  // turned or flipped as its label says.
  int ink = 0, mismatches = 0;
  for (int y = 2; y < t.n - 2; ++y)
    for (int x = 2; x < t.n - 2; ++x)
      if (t.picture.At(t.square[0].left + x, t.square[0].top + y) == RGB(0, 0, 160)) ++ink;
  EXPECT_GT(ink, 50);
  for (int code = 1; code < 8; ++code) {
    for (int y = 2; y < t.n - 2; y += 3)
      for (int x = 2; x < t.n - 2; x += 3) {
        POINT s = SourceOf(code, x, y, t.n);
        if (t.picture.At(t.square[code].left + x, t.square[code].top + y) !=
            t.picture.At(t.square[0].left + s.x, t.square[0].top + s.y))
          ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << "orientation " << code;
    mismatches = 0;
  }
  EXPECT_TRUE(doubleClicked);
  EXPECT_TRUE(closed) << "a double click closes as OK does";
  EXPECT_EQ(CurrentJob()->settings.URotFlip, 3);
}

// The frame of a preview image in the eight orientations: a black "L" on
// white, scanned at 60 dpi over one inch, the frame the whole inch.
TEST_F(SmallDialogsTest, RotationThumbnailsShowTheFrameOfThePreviewImage) {
  const int side = 60, stride = side * 3;
  HGLOBAL image = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * side);
  ASSERT_NE(image, nullptr);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
  header->biSize = sizeof *header;
  header->biWidth = side;
  header->biHeight = side;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biSizeImage = stride * side;
  header->biXPelsPerMeter = header->biYPelsPerMeter = 2362;  // 60 dpi
  BYTE* bits = reinterpret_cast<BYTE*>(header + 1);
  for (int y = 0; y < side; ++y)  // top-down y; rows are bottom-up
    for (int x = 0; x < side; ++x) {
      bool ink = (x >= 10 && x < 22 && y >= 8 && y < 52) || (x >= 10 && x < 48 && y >= 40 && y < 52);
      memset(bits + (side - 1 - y) * stride + x * 3, ink ? 0 : 255, 3);
    }
  GlobalUnlock(image);
  HGLOBAL kept = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &kept);
  SetAttribute(ATTR_PREVIEW_DIB, &image);
  RECT whole{0, 0, 1200, 1200};
  RECT previewRect{};
  GetAttribute(ATTR_PREVIEW_RECT, &previewRect);
  SetAttribute(ATTR_PREVIEW_RECT, &whole);
  SetAttribute(ATTR_FRAME, &whole);
  Thumbs t;
  ASSERT_TRUE(Drive("Rotation & Flip", &DialogLinks::Dlg_RotateFlip, [&](HWND d) {
    t = CaptureThumbs(d, "rotation_of_the_preview");
    Press(d, 22001);
  }));
  SetAttribute(ATTR_PREVIEW_DIB, &kept);
  SetAttribute(ATTR_PREVIEW_RECT, &previewRect);
  GlobalFree(image);
  ASSERT_GT(t.n, 20);
  auto dark = [&](int code, int x, int y) {
    COLORREF c = t.picture.At(t.square[code].left + x, t.square[code].top + y);
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96;
  };
  // The normal thumbnail: the upright stroke and the foot are ink, the
  // upper right is not.
  int n = t.n;
  EXPECT_TRUE(dark(0, n * 16 / 60, n * 20 / 60));
  EXPECT_TRUE(dark(0, n * 40 / 60, n * 46 / 60));
  EXPECT_FALSE(dark(0, n * 45 / 60, n * 15 / 60));
  for (int code = 1; code < 8; ++code) {
    int mismatches = 0;
    for (int y = 2; y < n - 2; y += 3)
      for (int x = 2; x < n - 2; x += 3) {
        POINT s = SourceOf(code, x, y, n);
        if (dark(code, x, y) != dark(0, s.x, s.y)) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << "orientation " << code;
  }
}

// A frame without width over a preview image leaves every thumbnail blank
// (nothing divides by its width).
TEST_F(SmallDialogsTest, RotationThumbnailsOfAFrameWithoutWidthAreBlank) {
  const int side = 16, stride = side * 3;
  HGLOBAL image = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * side);
  ASSERT_NE(image, nullptr);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
  header->biSize = sizeof *header;
  header->biWidth = side;
  header->biHeight = side;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biXPelsPerMeter = header->biYPelsPerMeter = 1181;  // 30 dpi
  GlobalUnlock(image);
  HGLOBAL kept = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &kept);
  SetAttribute(ATTR_PREVIEW_DIB, &image);
  RECT frame{1200, 1200, 1200, 4800};
  SetAttribute(ATTR_FRAME, &frame);
  Thumbs t;
  ASSERT_TRUE(Drive("Rotation & Flip", &DialogLinks::Dlg_RotateFlip, [&](HWND d) {
    t = CaptureThumbs(d, "rotation_frame_without_width");
    Press(d, 22001);
  }));
  SetAttribute(ATTR_PREVIEW_DIB, &kept);
  GlobalFree(image);
  ASSERT_GT(t.n, 20);
  int other = 0;
  for (int code = 0; code < 8; ++code)
    for (int y = 3; y < t.n - 3; y += 2)
      for (int x = 3; x < t.n - 3; x += 2)
        if (t.picture.At(t.square[code].left + x, t.square[code].top + y) != RGB(192, 192, 192)) ++other;
  EXPECT_EQ(other, 0);
}

// ---- Units and scaling

TEST(UnitShowValue, ThreeDecimalsForLengthsWholeNumbersOtherwise) {
  HWND field = CreateWindowA("EDIT", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  char text[32];
  EXPECT_EQ(Unit_ShowValue(field, 2.54f, 1), 2);
  GetWindowTextA(field, text, sizeof text);
  EXPECT_STREQ(text, "2.540");
  EXPECT_EQ(Unit_ShowValue(field, 299.9f, 3), 299);
  GetWindowTextA(field, text, sizeof text);
  EXPECT_STREQ(text, "299");
  DestroyWindow(field);
}

TEST_F(SmallDialogsTest, ScaleLimitsAndTheLockedRatio) {
  ScanJob* job = CurrentJob();
  ASSERT_NE(job, nullptr);
  // A 300 dpi job on a scanner whose highest resolution is 600 dpi.
  g_store.info.caps.maxResolution = 600;
  g_store.info.caps.lensCount = 1;
  job->settings.ULenId = 0;
  SetAttrInt(ATTR_RES_UNIT, 2206);
  SetAttrInt(ATTR_RESOLUTION, 2139);
  ASSERT_EQ(GetJobResolution(job), 300);
  ASSERT_EQ(GetAttrInt(ATTR_MAX_DPI), 600);
  EXPECT_NEAR(Scale_LimitPercent(300, 300), 200, 0.01);
  EXPECT_NEAR(Scale_LimitPercent(300, 0.1f), 100 / 300.0f, 0.001);
  EXPECT_FLOAT_EQ(Scale_LimitPercent(300, 150), 150);
  g_store.info.caps.maxResolution = 700;  // not a whole multiple: 233.33 %
  EXPECT_NEAR(Scale_LimitPercent(300, 300), 233.33f, 0.01);
  g_store.info.caps.maxResolution = 600;

  RECT frame{0, 0, 2400, 1200};  // 2 x 1 inch
  SetAttribute(ATTR_FRAME, &frame);
  SetAttrInt(ATTR_SCALE, kScale100);
  SetAttrInt(ATTR_LOCK_RATIO, 1);
  std::string width, height, fourth;
  int beeps = 0;
  int answer = 0;
  ASSERT_TRUE(Drive("Custom Scaling", &DialogLinks::Dlg_Scale, [&](HWND d) {
    Type(d, 242, "50");
    width = Text(d, 242);
    height = Text(d, 247);
    int before = UI_BeepCount();
    Type(d, 247, "1234");
    beeps = UI_BeepCount() - before;
    fourth = Text(d, 247);
    Type(d, 242, "50");
    Press(d, 22000);
  }, &answer));
  EXPECT_EQ(width, "50");
  EXPECT_EQ(height, "50") << "the locked ratio keeps the percentages equal";
  EXPECT_EQ(fourth, "123");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(GetAttrInt(ATTR_SCALE), kScaleCustom);
  float x = 0, y = 0;
  GetAttribute(ATTR_X_SCALE, &x);
  GetAttribute(ATTR_Y_SCALE, &y);
  EXPECT_FLOAT_EQ(x, 50);
  EXPECT_FLOAT_EQ(y, 50);

  // 200 % passes; 300 % is brought back to 200 % with message 20302 and
  // the dialog stays open; Cancel restores what was there at opening.
  SetAttrInt(ATTR_LOCK_RATIO, 0);
  size_t boxesBefore = Boxes();
  std::string corrected;
  bool stayed = false;
  ASSERT_TRUE(Drive("Custom Scaling", &DialogLinks::Dlg_Scale, [&](HWND dialog) {
    Type(dialog, 242, "300");
    Press(dialog, 22000);
    stayed = IsWindow(dialog) != FALSE;
    corrected = Text(dialog, 242);
    Press(dialog, 22001);
  }, &answer));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Boxes(), boxesBefore + 1);
  EXPECT_EQ(LastBox(), "The scale is out of range.");
  EXPECT_EQ(corrected, "200");
  EXPECT_EQ(answer, 0);
  GetAttribute(ATTR_X_SCALE, &x);
  EXPECT_FLOAT_EQ(x, 50) << "Cancel writes back the values at opening";
  EXPECT_EQ(GetAttrInt(ATTR_LOCK_RATIO), 0);

  ASSERT_TRUE(Drive("Custom Scaling", &DialogLinks::Dlg_Scale, [&](HWND dialog) {
    Type(dialog, 242, "200");
    Press(dialog, 22000);
  }, &answer));
  EXPECT_EQ(answer, 1);
  GetAttribute(ATTR_X_SCALE, &x);
  EXPECT_FLOAT_EQ(x, 200);
}

}  // namespace
