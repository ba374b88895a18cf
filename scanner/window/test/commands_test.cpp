// The scanner window's router and dispatcher on the real window and the
// simulated scanner: tone fields and sliders, channel buttons, scan mode,
// original, resolution and scale commands, quick-settings slots, the
// preview and the scan, and the dialogs reached through their links.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "device/scanner/scanner.h"
#include "platform/classlib/testing/ui_input.h"
#include "platform/classlib/testing/window_kit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/testing/ui_session.h"
#include "scanner/window/children.h"
#include "scanner/window/children_table.h"
#include "scanner/window/commands.h"
#include "scanner/window/controls.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/frame.h"
#include "scanner/window/histograms.h"
#include "scanner/window/preview_math.h"
#include "scanner/window/router.h"
#include "scanner/window/ui_seams.h"

namespace {

using scannerui::Group;
using scannerui::UiSession;

// What the dialog links were asked, and whether the windows were disabled
// around each.
struct DialogCall {
  std::string name;
  int argument;
  bool disabled;
};
std::vector<DialogCall> g_calls;
int g_answer = 0;  // what the recorded dialogs answer
int Record(const char* name, int argument = 0) {
  g_calls.push_back({name, argument, UI_WindowsDisabled() != FALSE});
  return g_answer;
}

DialogLinks Recorders() {
  DialogLinks l = {};
  l.Dlg_MonitorGamma = [] { return Record("gamma"); };
  l.Dlg_Preferences = [] { return Record("preferences"); };
  l.Dlg_CustomPreview = [] { return Record("preview size"); };
  l.Dlg_CustomDpi = [] { return Record("custom dpi"); };
  l.Dlg_Scale = [] { return Record("scale"); };
  l.UI_SaveJobAs = [](HWND, ScanJob*) { return Record("save as"); };
  l.Dlg_ScannerInfo = [] { return Record("scanner info"); };
  l.UI_ShowAbout = [](HWND) { return Record("about"); };
  l.Dlg_Enhancement = [](int page) { return Record("enhancement", page); };
  l.Dlg_RotateFlip = [] {
    g_store.rotationStep = 3;  // 180 degrees
    return Record("rotate");
  };
  l.Dlg_CustomUnit = [] { return Record("unit"); };
  l.UI_OpenWebLink = [] { return Record("web"); };
  l.Prev_SetDocumentFrame = [](int type) { Record("document", type); };
  return l;
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_answer = 0;
    UI_ResetCommandState();
    SettingSlot = 0;
    ResetDialogLinks();
    InstallDialogLinks(Recorders());
    UiSession::ClearManagerMessages();
  }
  void TearDown() override {
    SetDiskFreeQuery(nullptr);
    ResetDialogLinks();
  }
  // Opens the source with the job in `mode` (kept in the defaults slot the
  // window starts from) and shows the window.
  void Start(LONG mode = 2081) {
    ASSERT_TRUE(session_.Open()) << session_.failure;
    static LONG wanted;
    wanted = mode;
    SetAttrInt(ATTR_SCAN_MODE, wanted);
    WriteSettingSlot(&g_store.session, 0);
    ASSERT_TRUE(session_.Enable()) << session_.failure;
    ASSERT_EQ(GetAttrInt(ATTR_SCAN_MODE), mode);
    answers_.clear();
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT flags) {
      boxes_.push_back(caption + ": " + text);
      if (!answers_.empty()) {
        int a = answers_.front();
        answers_.erase(answers_.begin());
        return a;
      }
      return (flags & MB_YESNO) ? IDYES : IDOK;
    });
  }
  HWND Push(int i) { return session_.Control(Group::Push, i); }
  HWND Option(int i) { return session_.Control(Group::Option, i); }
  HWND Slider(int i) { return session_.Control(Group::Slider, i); }
  HWND Edit(int i) { return session_.Control(Group::Edit, i); }
  ScanJob& Job() { return *CurrentJob(); }

  void ShowTab(int tab) {
    SendMessageA(UI_TabControl(), TCM_SETCURSEL, tab, 0);
    NMHDR change = {UI_TabControl(), 101, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(session_.Main(), WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&change));
    uitest::PumpUntilIdle();
  }
  // A real click in the middle of a control, then its messages handled.
  void ClickControl(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    ASSERT_TRUE(uitest::Click(w, {r.right / 2, r.bottom / 2}));
    uitest::PumpUntilIdle();
  }
  // A real pick of `id` from a choice list's menu.
  void Pick(HWND list, UINT id) {
    RECT r;
    GetClientRect(list, &r);
    static LONG before;
    before = UI_GetWord(list, kWordChoice);
    uitest::RunWhenWindow picker("#32768", nullptr, [id](HWND) { uitest::ChooseMenuItem(id); });
    ASSERT_TRUE(uitest::Click(list, {r.right / 2, r.bottom / 2}));
    static HWND watched;
    watched = list;
    session_.PumpUntil([] { return UI_GetWord(watched, kWordChoice) != before; }, 5000);
    uitest::PumpUntilIdle();
  }
  // Text typed into a tone field that has the focus, as the edit reports it.
  void Type(int slider, const char* text) {
    SetFocus(Edit(slider));
    SetWindowTextA(Edit(slider), text);
    uitest::PumpUntilIdle();
  }

  UiSession session_;
  std::vector<std::string> boxes_;
  std::vector<int> answers_;
};

bool Visible(HWND w) { return w != nullptr && (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE); }

// Typed tone values: limits, the shadow kept below the highlight, gamma in
// hundredths, a bad text beeps and keeps what is valid; lineart steps.
TEST_F(CommandsTest, TypedToneValuesAreLimited) {
  ASSERT_NO_FATAL_FAILURE(Start(2083));
  ShowTab(kTabImageQuality);
  Job().settings.US.v[0] = 40;
  Job().settings.UH.v[0] = 200;
  Type(kSliderHighlight, "300");
  EXPECT_EQ(Job().settings.UH.v[0], 255);
  EXPECT_EQ(UI_GetSliderValue(Slider(kSliderHighlight)), 255);
  Type(kSliderHighlight, "30");
  EXPECT_EQ(Job().settings.UH.v[0], 41);
  Type(kSliderShadow, "90");
  EXPECT_EQ(Job().settings.US.v[0], 40);  // not below the highlight 41: 40
  Type(kSliderGamma, "1.234");
  EXPECT_EQ(Job().settings.UG.v[0], 123);
  Type(kSliderGamma, "99");
  EXPECT_EQ(Job().settings.UG.v[0], 1000);
  const int beeps = UI_BeepCount();
  Type(kSliderHighlight, "12a3");
  EXPECT_EQ(UI_BeepCount(), beeps + 1);
  char text[16] = {};
  GetWindowTextA(Edit(kSliderHighlight), text, sizeof text);
  EXPECT_STREQ(text, "12");
  EXPECT_EQ(Job().settings.UH.v[0], 41);  // 12 is below the shadow: 41

  // A typed change switches the automatic adjustment off.
  Job().settings.UAAdj = 1;
  Type(kSliderHighlight, "180");
  EXPECT_EQ(Job().settings.UAAdj, 0);
  EXPECT_EQ(Job().settings.UH.v[0], 180);

  UI_DoCommand(2084);
  ASSERT_TRUE(UI_IsLineart());
  Type(kSliderHighlight, "5");
  EXPECT_EQ(Job().settings.UBrt, 2);
  EXPECT_EQ(GetAttrInt(ATTR_BRIGHTNESS), 40);
}

// Real drags and clicks: the shadow slider dragged past the highlight stops
// below it; the Red button shows the red values; the scale steps.
TEST_F(CommandsTest, SlidersChannelButtonsAndScaleSteps) {
  ASSERT_NO_FATAL_FAILURE(Start(2081));
  ShowTab(kTabImageQuality);
  for (int c = 0; c < 4; ++c) {
    Job().settings.UH.v[c] = 200 + c;
    Job().settings.US.v[c] = 10 + c;
    Job().settings.UG.v[c] = 100 + 10 * c;
  }
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonRed)));
  EXPECT_EQ(GetAttrInt(ATTR_CHANNEL), kButtonRed);
  EXPECT_EQ(UI_GetSliderValue(Slider(kSliderHighlight)), 201);
  EXPECT_EQ(UI_GetSliderValue(Slider(kSliderShadow)), 11);
  char text[16] = {};
  GetWindowTextA(Edit(kSliderGamma), text, sizeof text);
  EXPECT_STREQ(text, "1.10");

  HWND shadow = Slider(kSliderShadow);
  RECT r;
  GetClientRect(shadow, &r);
  const int thumb = static_cast<int>(std::floor((r.right - 44) * 11.0 / 254 + 21));
  ASSERT_TRUE(uitest::Drag(shadow, {thumb, r.bottom / 2}, {r.right - 2, r.bottom / 2}, 8));
  uitest::PumpUntilIdle();
  EXPECT_EQ(Job().settings.US.v[1], 200);  // the red highlight 201 less one
  EXPECT_EQ(Job().settings.US.v[0], 10);   // the master stays

  // Scale larger at 2400 dpi from 200 % stays; smaller at 25 % stays.
  ShowTab(kTabBasic);
  UI_DoCommand(2154);
  UI_DoCommand(2243);
  ASSERT_EQ(GetAttrInt(ATTR_SCALE), 2243);
  ASSERT_TRUE(Visible(Push(kButtonScaleLarger)));
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonScaleLarger)));
  EXPECT_EQ(GetAttrInt(ATTR_SCALE), 2243);
  UI_DoCommand(2139);
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonScaleLarger)));
  EXPECT_EQ(GetAttrInt(ATTR_SCALE), 2242);
  UI_DoCommand(2247);
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonScaleSmaller)));
  EXPECT_EQ(GetAttrInt(ATTR_SCALE), 2247);
}

// Scan mode picks: lineart takes its resolution list, 300 dpi and 100 %
// with the scale list disabled; RGB again restores the dpi list with
// 300 dpi checked. A mode the job's file cannot take asks for a file;
// cancelling keeps the mode.
TEST_F(CommandsTest, ScanModeBringsTheControlsInLine) {
  ASSERT_NO_FATAL_FAILURE(Start(2081));
  UI_DoCommand(2132);
  UI_DoCommand(2243);
  ASSERT_EQ(GetAttrInt(ATTR_RESOLUTION), 2132);
  ASSERT_NO_FATAL_FAILURE(Pick(Option(kOptionScanMode), 2084));
  EXPECT_EQ(GetAttrInt(ATTR_SCAN_MODE), 2084);
  EXPECT_EQ(GetAttrInt(ATTR_RESOLUTION), 2139);
  EXPECT_EQ(GetAttrInt(ATTR_SCALE), 2245);
  EXPECT_FALSE(IsWindowEnabled(Option(kOptionScale)));
  EXPECT_EQ(UI_GetWord(Option(kOptionResolution), kWordMenu),
            static_cast<LONG>(reinterpret_cast<LONG_PTR>(UI_OptionMenu(kMenuLineartDpi))));
  for (int i : {kButtonMaster, kButtonRed}) EXPECT_FALSE(IsWindowEnabled(Push(i)));
  EXPECT_FALSE(IsWindowEnabled(Slider(kSliderShadow)));
  LONG low = 0, high = 0;
  UI_GetSliderRange(Slider(kSliderHighlight), &low, &high);
  EXPECT_EQ(low, -2);
  EXPECT_EQ(high, 2);

  ASSERT_NO_FATAL_FAILURE(Pick(Option(kOptionScanMode), 2081));
  EXPECT_EQ(GetAttrInt(ATTR_SCAN_MODE), 2081);
  HMENU dpi = UI_OptionMenu(kMenuDpi);
  EXPECT_EQ(UI_GetWord(Option(kOptionResolution), kWordMenu), static_cast<LONG>(reinterpret_cast<LONG_PTR>(dpi)));
  EXPECT_EQ(UI_GetWord(Option(kOptionResolution), kWordChoice), 2139);
  EXPECT_TRUE(GetMenuState(dpi, 2139, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(Push(kButtonRed)));
  UI_GetSliderRange(Slider(kSliderHighlight), &low, &high);
  EXPECT_EQ(high, 255);

  // A JPEG job cannot be CMYK: the box, the save-as link, cancelled.
  Job().toFile = 1;
  Job().fileFormat = 5;
  g_answer = 0;
  UI_DoCommand(2082);
  EXPECT_EQ(GetAttrInt(ATTR_SCAN_MODE), 2081);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].name, "save as");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], LocText(21002) + ": " + LocText(21068));
  g_answer = 1;
  UI_DoCommand(2082);
  EXPECT_EQ(GetAttrInt(ATTR_SCAN_MODE), 2082);
}

// An adapter or feeder that is not ready: its message, the original kept.
// A scale the device cannot make falls back to 100 % with its message.
TEST_F(CommandsTest, UnreadyUnitsAndImpossibleScales) {
  ASSERT_NO_FATAL_FAILURE(Start(2081));
  const LONG original = GetAttrInt(ATTR_ORIGINAL);
  struct Case {
    int command, message;
  } cases[] = {{2102, 21022}, {2103, 21022}, {2105, 21022}, {2104, 21057}};
  for (const Case& c : cases) {
    boxes_.clear();
    UI_DoCommand(c.command);
    EXPECT_EQ(GetAttrInt(ATTR_ORIGINAL), original) << c.command;
    ASSERT_EQ(boxes_.size(), 1u) << c.command;
    EXPECT_EQ(boxes_[0], LocText(21002) + ": " + LocText(c.message)) << c.command;
  }
  // With the feeder loaded it is taken.
  session_.scanner().LoadFeeder(2);
  boxes_.clear();
  UI_DoCommand(2104);
  EXPECT_EQ(GetAttrInt(ATTR_ORIGINAL), 2104);
  EXPECT_TRUE(boxes_.empty());
  UI_DoCommand(2101);

  // 400 % at 1200 dpi is beyond the scanner's 2400 dpi.
  UI_DoCommand(2139);
  UI_DoCommand(2241);
  ASSERT_EQ(GetAttrInt(ATTR_SCALE), 2241);
  boxes_.clear();
  const int beeps = UI_BeepCount();
  UI_DoCommand(2132);
  EXPECT_EQ(GetAttrInt(ATTR_SCALE), 2245);
  EXPECT_EQ(UI_GetWord(Option(kOptionScale), kWordChoice), 2245);
  EXPECT_EQ(UI_BeepCount(), beeps + 1);
  EXPECT_EQ(boxes_.size(), 1u);  // the device's message 51
  EXPECT_EQ(UI_ApplyScale(), 1);
}

// Quick-settings slots: a slot's channel and rotation, Save As into slot 5
// without a slot, Delete resets the slot's file.
TEST_F(CommandsTest, QuickSettingsSlots) {
  ASSERT_NO_FATAL_FAILURE(Start(2081));
  const std::string slot3 = session_.windows().File("bvnew03.ini");
  const std::string slot5 = session_.windows().File("bvnew05.ini");
  WriteSettingSlot(&g_store.session, 3);
  WritePrivateProfileStringA("system", "nColorChannel", "5", slot3.c_str());
  WritePrivateProfileStringA("system", "nSRotate", "1", slot3.c_str());
  WritePrivateProfileStringA("system", "nFlipVertical", "1", slot3.c_str());
  ShowTab(kTabBasic);
  ASSERT_NO_FATAL_FAILURE(Pick(Option(kOptionSavedSetting), 2263));
  EXPECT_EQ(SettingSlot, 3);
  EXPECT_EQ(GetAttrInt(ATTR_CHANNEL), kButtonGreen);
  EXPECT_EQ(UI_GetWord(Push(kButtonGreen), kWordState), 1);
  EXPECT_EQ(UI_GetWord(Push(kButtonMaster), kWordState), 0);
  EXPECT_EQ(UI_GetWord(Option(kOptionRotation), kWordChoice), 2252);
  EXPECT_EQ(g_store.rotationStep, 1);
  EXPECT_TRUE(g_store.flipVertical);
  EXPECT_FALSE(g_store.flipHorizontal);
  EXPECT_EQ(UI_ReadSlotKey(3, "nSRotate"), 1);
  EXPECT_EQ(UI_ReadSlotKey(3, "NoSuchKey"), 0);

  // Delete: reset job, written back to slot 3 with version "0".
  Job().settings.UH.v[0] = 150;
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonDelete)));
  EXPECT_EQ(Job().settings.UH.v[0], 255);
  char version[16] = {};
  GetPrivateProfileStringA("Fotivo", "SettingVer", "", version, sizeof version, slot3.c_str());
  EXPECT_STREQ(version, "0");

  // Save As with no slot chosen writes slot 5; any slot above 5 reads it.
  SettingSlot = 0;
  DeleteFileA(slot5.c_str());
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonSaveAs)));
  EXPECT_NE(GetFileAttributesA(slot5.c_str()), INVALID_FILE_ATTRIBUTES);
  WritePrivateProfileStringA("system", "nSRotate", "2", slot5.c_str());
  EXPECT_EQ(UI_ReadSlotKey(7, "nSRotate"), 2);
}

// Preview: a real prescan of the chart; with the auto flag the tones of a
// frame over the wedge's levels 32-112 become shadow 31, highlight 112.
TEST_F(CommandsTest, PreviewScansTheChartAndSetsAutomaticTones) {
  ASSERT_NO_FATAL_FAILURE(Start(2083));
  session_.scanner().ClearScanLog();
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonPreview)));
  static HGLOBAL dib;
  dib = nullptr;
  ASSERT_TRUE(session_.PumpUntil([] { return GetAttribute(ATTR_PREVIEW_DIB, &dib) == 0 && dib != nullptr; }, 30000));
  uitest::PumpUntilIdle();
  int scans = 0;
  for (const auto& e : session_.scanner().ReadScanLog()) scans += e.call == "49";
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_TAKEN), 1);
  EXPECT_TRUE(IsWindowEnabled(Push(kButtonScan)));
  EXPECT_FALSE(UI_WindowsDisabled());
  // The preview holds the wedge: level 16 x (x / 600).
  for (LONG x : {1500, 2700, 4500}) {
    POINT p = {x, 1800};
    Prev_DeviceToImage(&p);
    const int level = static_cast<int>(Prev_PixelAt(p.x, p.y, dib, 2083) & 0xFF);
    EXPECT_NEAR(level, 16 * (x / 600), 2) << x;
  }
  Job().frame = {1300, 1300, 4700, 2300};
  Job().settings.UAAdj = 1;
  ASSERT_EQ(UI_AutoToneFromPreview(1300, 1300, 4700, 2300), 1);
  EXPECT_EQ(Job().settings.US.v[0], 31);
  EXPECT_EQ(Job().settings.UH.v[0], 112);
  // Switching the box off brings the manual values back.
  ManualToneValues.highlight[0] = 250;
  ManualToneValues.shadow[0] = 5;
  Job().settings.UAAdj = 0;
  UI_AutoToneOnToggle(1300, 1300, 4700, 2300);
  EXPECT_EQ(Job().settings.UH.v[0], 250);
  EXPECT_EQ(Job().settings.US.v[0], 5);
}

BOOL NoFreeSpace(const char*, DWORD* a, DWORD* b, DWORD* c, DWORD* d) {
  *a = *b = 512;
  *c = 0;
  *d = 100;
  return TRUE;
}

// Scan: No to the disk question scans nothing; otherwise the application is
// told an image is ready, with the settings kept in bvds32.ini.
TEST_F(CommandsTest, ScanAsksForDiskSpaceAndTellsTheApplication) {
  ASSERT_NO_FATAL_FAILURE(Start(2081));
  Job().toFile = 1;
  strcpy(Job().folder, "C:\\scans\\");
  SetDiskFreeQuery(NoFreeSpace);
  answers_ = {IDNO};
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonScan)));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], LocText(21001) + ": " + LocText(21048));
  EXPECT_TRUE(UiSession::ManagerMessages().empty());

  SetDiskFreeQuery(nullptr);
  Job().toFile = 0;
  SetAttrInt(ATTR_KEEP_SETTING, 1);
  const std::string ini = session_.windows().File("bvds32.ini");
  DeleteFileA(ini.c_str());
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonScan)));
  ASSERT_TRUE(session_.PumpUntil([] { return !UiSession::ManagerMessages().empty(); }, 10000));
  EXPECT_EQ(UiSession::ManagerMessages().front(), MSG_XFERREADY);
  EXPECT_EQ(GetPrivateProfileIntA("system", "ScanType", 0, ini.c_str()), 2081);
}

// The dialogs reached by commands and controls go through their links with
// the windows disabled around the modal ones; a cancelled scale dialog
// changes nothing, an accepted one sets the custom scale.
TEST_F(CommandsTest, DialogsGoThroughTheirLinks) {
  ASSERT_NO_FATAL_FAILURE(Start(2081));
  struct Case {
    int command;
    const char* name;
    bool modal;
  } cases[] = {{2007, "gamma", true},       {2017, "preview size", true}, {2027, "preferences", true},
               {2045, "save as", true},     {2052, "scanner info", true}, {2054, "about", false},
               {2145, "custom dpi", true},  {2249, "scale", true},        {2272, "document", false}};
  for (const Case& c : cases) {
    g_calls.clear();
    UI_DoCommand(c.command);
    ASSERT_EQ(g_calls.size(), 1u) << c.command;
    EXPECT_EQ(g_calls[0].name, c.name) << c.command;
    EXPECT_EQ(g_calls[0].disabled, c.modal) << c.command;
    EXPECT_FALSE(UI_WindowsDisabled()) << c.command;
  }
  EXPECT_EQ(g_calls[0].argument, 1);  // A4 is document frame 1
  EXPECT_NE(GetAttrInt(ATTR_SCALE), 2249);
  g_answer = 1;
  UI_DoCommand(2249);
  EXPECT_EQ(GetAttrInt(ATTR_SCALE), 2249);
  EXPECT_EQ(UI_GetWord(Option(kOptionScale), kWordChoice), 2249);

  // Controls: Advanced, the level picture, the rotation toggle, web, unit.
  struct Event {
    int kind, index;
    const char* name;
    int argument;
  } events[] = {{kEventPushButton, kButtonAdvanced, "enhancement", 0},
                {kEventPictureButton, 1, "enhancement", 1},
                {kEventToggle, kToggleFlipRotate, "rotate", 0},
                {kEventPushButton, kButtonWebLink, "web", 0},
                {kEventPushButton, kButtonUnit, "unit", 0}};
  for (const Event& e : events) {
    g_calls.clear();
    EXPECT_EQ(UI_OnControlEvent(e.kind, e.index, session_.Control(Group::Toggle, kToggleFlipRotate)), 1);
    ASSERT_EQ(g_calls.size(), 1u) << e.name;
    EXPECT_EQ(g_calls[0].name, e.name);
    EXPECT_EQ(g_calls[0].argument, e.argument) << e.name;
  }
  EXPECT_EQ(GetAttrInt(ATTR_ORIENTATION), 2);
  EXPECT_EQ(UI_GetWord(session_.Control(Group::Toggle, kToggleFlipRotate), kWordState), 2);
  EXPECT_EQ(UI_OnControlEvent(kEventPushButton, 99, nullptr), 0);
  EXPECT_EQ(UI_OnControlEvent(42, 0, nullptr), 0);
  EXPECT_EQ(UI_OnControlEvent(kEventText, 3, nullptr), 1);

  // Help: the contents of bvds32.ini's help file, by default Fotivo.hlp.
  wkit::HelpCatcher catcher;
  ASSERT_NO_FATAL_FAILURE(ClickControl(Push(kButtonHelp)));
  ASSERT_TRUE(catcher.WaitForRequest(5000));
  EXPECT_EQ(catcher.Requests()[0].command, static_cast<UINT>(HELP_CONTENTS));
  EXPECT_NE(catcher.Requests()[0].file.find("Fotivo.hlp"), std::string::npos);
}

// The preview-size presets: centred across the scan area.
TEST(PreviewPresets, CentredAcrossTheScanArea) {
  UiSession session;
  ASSERT_TRUE(session.Open()) << session.failure;
  const LONG maxWidth = GetAttrInt(ATTR_MAX_WIDTH), maxHeight = GetAttrInt(ATTR_MAX_HEIGHT);
  struct Case {
    int command;
    LONG w, h;
  } cases[] = {{2011, 3600, 6000}, {2012, 4800, 6000}, {2013, 7200, 8400},
               {2014, 10200, 13200}, {2015, 10200, 16800}, {2016, maxWidth, maxHeight}};
  for (const Case& c : cases) {
    ASSERT_EQ(Prev_ApplySizePreset(c.command), 1);
    RECT area = {};
    GetAttribute(ATTR_PREVIEW_AREA, &area);
    EXPECT_EQ(area.left, (maxWidth - c.w) / 2) << c.command;
    EXPECT_EQ(area.right, (c.w + maxWidth) / 2) << c.command;
    EXPECT_EQ(area.bottom, c.h) << c.command;
    EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_WIDTH), c.w);
  }
  RECT before = {};
  GetAttribute(ATTR_PREVIEW_AREA, &before);
  EXPECT_EQ(Prev_ApplySizePreset(2017), 0);
  RECT after = {};
  GetAttribute(ATTR_PREVIEW_AREA, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

}  // namespace
