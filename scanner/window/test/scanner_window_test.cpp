// The scanner window made by the data source's enable on the simulated
// scanner: its classes, size and place, the controls each tab shows (real
// clicks on the tabs), the menus the device decides, the owner-drawn items,
// the refresh from the job, the kept preview, closing, help and pictures.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "platform/classlib/testing/ui_input.h"
#include "platform/classlib/testing/window_kit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/window_link.h"
#include "scanner/testing/ui_session.h"
#include "scanner/window/children.h"
#include "scanner/window/controls.h"
#include "scanner/window/frame.h"
#include "scanner/window/frame_internal.h"
#include "scanner/window/preview_math.h"

namespace {

using scannerui::Group;
using scannerui::UiSession;

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

// ---- classes and placement

// A class that cannot be registered fails the registration; those before
// it stay, those after it are not there.
TEST(ScannerWindowClasses, RegistrationStopsAtTheFirstFailureAndKeepsTheEarlierOnes) {
  WNDCLASSA taken = {};
  taken.lpfnWndProc = DefWindowProcA;
  taken.hInstance = Module();
  taken.lpszClassName = "UI_TOOL";
  ASSERT_TRUE(RegisterClassA(&taken));
  EXPECT_EQ(UI_RegisterClasses(Module()), 0);
  WNDCLASSA found;
  EXPECT_TRUE(GetClassInfoA(Module(), "UI_MAIN_WND", &found));
  EXPECT_TRUE(GetClassInfoA(Module(), "UI_HELP_WND", &found));
  EXPECT_FALSE(GetClassInfoA(Module(), "UI_TEXT", &found));
  UI_UnregisterClasses(Module());
  EXPECT_FALSE(GetClassInfoA(Module(), "UI_MAIN_WND", &found));

  ASSERT_NE(UI_RegisterClasses(Module()), 0);
  struct Expected {
    const char* name;
    int windowBytes, classBytes;
    bool white;
  } expected[] = {
      {"UI_MAIN_WND", 16, 0, false},   {"UI_PREVIEW", 20, 20, false},   {"UI_DUMMY_PREV", 16, 20, false},
      {"UI_JOB_LIST", 16, 20, false},  {"UI_X_RULER", 16, 0, false},    {"UI_Y_RULER", 16, 0, false},
      {"UI_MICRO_WND", 16, 0, true},   {"UI_HELP_WND", 16, 0, true},    {"UI_SCROLL", 40, 8, false},
      {"UI_PUSH_BUTTON", 20, 8, false}, {"UI_BMP_BUTTON", 36, 8, false}, {"UI_POPUP_MENU", 28, 0, false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(GetClassInfoA(Module(), e.name, &found));
    EXPECT_EQ(found.cbWndExtra, e.windowBytes);
    EXPECT_EQ(found.cbClsExtra, e.classBytes);
    EXPECT_EQ(found.hbrBackground == GetStockObject(WHITE_BRUSH), e.white);
  }
  EXPECT_TRUE(GetClassInfoA(Module(), "Softel_TabbedDialog", &found));  // the tab kit's
  UI_UnregisterClasses(Module());
  EXPECT_FALSE(GetClassInfoA(Module(), "Softel_TabbedDialog", &found));
  UnregisterClassA("UI_TOOL", Module());
}

TEST(ScannerWindowPlacement, CentredAndFivePixelsHigherOnSmallScreens) {
  struct Case {
    int sw, sh, caption, s;
    WindowPlacement want;
  } cases[] = {
      {640, 480, 18, 16, {56, (480 - 436 - 18) / 2 - 5, 542, 436}},
      {800, 600, 18, 16, {136, (600 - 436 - 18) / 2, 542, 436}},
      {640, 600, 18, 16, {56, (600 - 436 - 18) / 2, 542, 436}},  // only both below 800 x 600
      {1024, 768, 19, 17, {248, (768 - 437 - 19) / 2, 542, 437}},
  };
  for (const Case& c : cases) {
    WindowPlacement p = UI_MainWindowPlacement(c.sw, c.sh, c.caption, c.s);
    EXPECT_EQ(p.left, c.want.left) << c.sw;
    EXPECT_EQ(p.top, c.want.top) << c.sw << "x" << c.sh;
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
  }
}

// ---- the window on the simulated scanner

std::vector<int> g_commands;
int RecordCommand(int id) {
  g_commands.push_back(id);
  return 1;
}

class ScannerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    UiSession::ClearManagerMessages();
  }
  // Opens the source and shows the window; `before` runs between the two.
  void Start(void (*before)() = nullptr) {
    ASSERT_TRUE(session_.Open()) << session_.failure;
    if (before) before();
    WindowLink link = UI_WindowEntries();
    link.UI_DoCommand = RecordCommand;
    SetWindowLink(link);
    ASSERT_TRUE(session_.Enable()) << session_.failure;
    ASSERT_NE(session_.Main(), nullptr);
  }
  HWND Push(int i) { return session_.Control(Group::Push, i); }
  HWND Option(int i) { return session_.Control(Group::Option, i); }

  // Whether tab `i` lies whole in the strip, left of the scroll arrows.
  static bool Reachable(HWND tabs, int i, RECT* r, int* direction) {
    *direction = -1;  // scrolled out to the left
    if (!SendMessageA(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(r))) return false;
    RECT client;
    GetClientRect(tabs, &client);
    int limit = client.right;
    HWND arrows = FindWindowExA(tabs, nullptr, UPDOWN_CLASSA, nullptr);
    if (arrows != nullptr && IsWindowVisible(arrows)) {
      RECT a;
      GetWindowRect(arrows, &a);
      MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&a), 2);
      limit = a.left;
    }
    *direction = r->right > limit ? 1 : r->left < 0 ? -1 : 0;
    return *direction == 0;
  }

  // A real click on tab `i`; when the strip does not show it whole, real
  // clicks on its scroll arrows first.
  void ClickTab(int i) {
    HWND tabs = UI_TabControl();
    RECT r;
    int direction = 0;
    for (int tries = 0; tries < 6 && !Reachable(tabs, i, &r, &direction); ++tries) {
      HWND arrows = FindWindowExA(tabs, nullptr, UPDOWN_CLASSA, nullptr);
      ASSERT_NE(arrows, nullptr) << "tab " << i << " not shown and no arrows";
      RECT a;
      GetClientRect(arrows, &a);
      const int x = direction > 0 ? a.right * 3 / 4 : a.right / 4;
      ASSERT_TRUE(uitest::Click(arrows, {x, a.bottom / 2})) << "arrows for tab " << i;
      uitest::PumpUntilIdle();
    }
    ASSERT_TRUE(Reachable(tabs, i, &r, &direction)) << "tab " << i;
    ASSERT_TRUE(uitest::Click(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2})) << "tab " << i;
    static int want;
    want = i;
    ASSERT_TRUE(session_.PumpUntil([] { return CurrentTab == want; }, 5000)) << "tab " << i;
    uitest::PumpUntilIdle();
  }

  UiSession session_;
};

bool Visible(HWND w) { return w != nullptr && (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE); }

// The window's size and place, its parts, and D for the 10200 x 14040 bed.
TEST_F(ScannerWindowTest, EnableMakesTheWindowWithItsParts) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int s = UI_ScrollBarSize();
  RECT r;
  GetWindowRect(session_.Main(), &r);
  EXPECT_EQ(r.right - r.left, 542);
  EXPECT_EQ(r.bottom - r.top, s + 420);
  EXPECT_TRUE(IsWindowVisible(session_.Main()));
  const UiLayout& l = g_store.layout;
  EXPECT_EQ(GetWindow(session_.Main(), GW_OWNER), l.ownerWindow);
  EXPECT_FALSE(IsWindowEnabled(l.ownerWindow));
  for (HWND w : {l.previewPane, l.previewWindow, l.magnifier, l.xRuler, l.yRuler, l.helpWindow}) EXPECT_NE(w, nullptr);
  EXPECT_FALSE(Visible(l.magnifier));
  EXPECT_EQ(UI_GetWord(session_.Main(), kWordKind), 15);
  EXPECT_EQ(UI_GetWord(l.previewWindow, kWordKind), 16);
  EXPECT_EQ(UI_GetWord(l.magnifier, kWordHelp), 9030);
  // W 254 and Hp H - 100 of the pane: min(254 x 0.9 / 8.5, (H - 100) x 0.9 / 11.7).
  EXPECT_EQ(Prev_DisplayResolution(), std::min(26, static_cast<int>((s + 320) * 0.9 / 11.7)));
  if (s == 17) {
    EXPECT_EQ(Prev_DisplayResolution(), 25);
  }
  EXPECT_NE(UI_Accelerators(), nullptr);
  // The tab control and its four localised tabs.
  HWND tabs = UI_TabControl();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
  char text[40] = {};
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Filters");
  GetWindowRect(tabs, &r);
  POINT corner = {r.left, r.top};
  ScreenToClient(session_.Main(), &corner);
  EXPECT_EQ(corner.x, 277);
  EXPECT_EQ(corner.y, 11);
  // Controls carry their words.
  EXPECT_EQ(UI_GetWord(Option(kOptionScale), kWordKind), kEventChoice);
  EXPECT_EQ(UI_GetWord(Option(kOptionScale), kWordHelp), 1030);
  EXPECT_EQ(UI_GetWord(session_.Control(Group::Tool, kToolFrame), kWordState), 1);
  EXPECT_EQ(UI_GetWord(session_.Control(Group::Toggle, kToggleFlipRotate), kWordStates), 8);
  GetWindowTextA(Push(kButtonScan), text, sizeof text);
  EXPECT_STREQ(text, "Scan");
  EXPECT_EQ(GetDlgCtrlID(Push(kButtonScan)), 9002);
}

struct TabSet {
  int tab;
  std::vector<std::pair<Group, int>> shown;
};

// What each tab shows of the controls that change with the tabs.
const std::vector<std::pair<Group, int>> kTabbed = {
    {Group::Option, kOptionSavedSetting}, {Group::Option, kOptionScanMode},  {Group::Option, kOptionResolution},
    {Group::Option, kOptionImageArea},    {Group::Option, kOptionScale},     {Group::Push, kButtonDelete},
    {Group::Push, kButtonSaveAs},         {Group::Push, kButtonScaleLarger}, {Group::Push, kButtonScaleSmaller},
    {Group::Text, 14},                    {Group::Push, kButtonMaster},      {Group::Push, kButtonRed},
    {Group::Push, kButtonBlue},           {Group::Push, kButtonInactiveRed}, {Group::Slider, kSliderHighlight},
    {Group::Slider, kSliderGamma},        {Group::Edit, kSliderShadow},      {Group::Push, kButtonAdvanced},
    {Group::Text, 19},                    {Group::Option, kOptionRotation},  {Group::Option, kOptionFilter},
    {Group::Option, kOptionDescreen},     {Group::Toggle, kToggleInvert},    {Group::Push, kButtonFlipVerticalOff},
    {Group::Push, kButtonFlipVerticalOn}, {Group::Push, kButtonFlipHorizontalOff}, {Group::Text, 26},
    {Group::Push, kButtonAboutPanel},     {Group::Push, kButtonWebLink},     {Group::Text, 27},
    {Group::Text, 29},
};
const std::vector<TabSet> kTabSets = {
    {kTabBasic,
     {{Group::Option, kOptionSavedSetting}, {Group::Option, kOptionScanMode}, {Group::Option, kOptionResolution},
      {Group::Option, kOptionImageArea}, {Group::Option, kOptionScale}, {Group::Push, kButtonDelete},
      {Group::Push, kButtonSaveAs}, {Group::Push, kButtonScaleLarger}, {Group::Push, kButtonScaleSmaller},
      {Group::Text, 14}}},
    {kTabImageQuality,
     {{Group::Push, kButtonMaster}, {Group::Push, kButtonRed}, {Group::Push, kButtonBlue},
      {Group::Slider, kSliderHighlight}, {Group::Slider, kSliderGamma}, {Group::Edit, kSliderShadow},
      {Group::Push, kButtonAdvanced}, {Group::Text, 19}}},
    {kTabFilters,
     {{Group::Option, kOptionRotation}, {Group::Option, kOptionFilter}, {Group::Option, kOptionDescreen},
      {Group::Toggle, kToggleInvert}, {Group::Push, kButtonFlipVerticalOff}, {Group::Push, kButtonFlipHorizontalOff},
      {Group::Text, 26}}},
    {kTabAbout, {{Group::Push, kButtonAboutPanel}, {Group::Push, kButtonWebLink}, {Group::Text, 27}, {Group::Text, 29}}},
};

// Every window of the scanner window and the pane that is visible now.
BOOL CALLBACK AddVisible(HWND w, LPARAM p) {
  if (Visible(w)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}
std::vector<HWND> VisibleChildren(HWND main) {
  std::vector<HWND> shown;
  EnumChildWindows(main, AddVisible, reinterpret_cast<LPARAM>(&shown));
  std::sort(shown.begin(), shown.end());
  return shown;
}

// Real clicks on the tabs: each shows exactly its set; the controls on
// every tab stay; back from About, Basic shows what it showed at the start.
TEST_F(ScannerWindowTest, EachTabShowsItsControls) {
  // An RGB job in the defaults slot the window starts from.
  ASSERT_NO_FATAL_FAILURE(Start([] {
    SetAttrInt(ATTR_SCAN_MODE, 2081);
    WriteSettingSlot(&g_store.session, 0);
  }));
  ASSERT_EQ(GetAttrInt(ATTR_SCAN_MODE), 2081);
  const std::vector<HWND> basicAtStart = VisibleChildren(session_.Main());
  for (int tab : {kTabImageQuality, kTabFilters, kTabAbout, kTabBasic}) {
    ASSERT_NO_FATAL_FAILURE(ClickTab(tab));
    const TabSet& set = kTabSets[tab];
    for (const auto& [group, index] : kTabbed) {
      const bool want = std::find(set.shown.begin(), set.shown.end(), std::make_pair(group, index)) != set.shown.end();
      EXPECT_EQ(Visible(session_.Control(group, index)), want)
          << "tab " << tab << " group " << static_cast<int>(group) << " index " << index;
    }
    for (int i : {kButtonPreview, kButtonScan, kButtonDefaultAll, kButtonHelp}) EXPECT_TRUE(Visible(Push(i)));
    EXPECT_TRUE(Visible(session_.Control(Group::Tool, kToolFrame)));
    const char* names[] = {"tab_basic", "tab_image_quality", "tab_filters", "tab_about"};
    WindowCapture picture = CaptureWindow(session_.Main());
    picture.SaveBmp(names[tab]);
    // The background picture around the controls (left of the pane).
    EXPECT_EQ(picture.PixelOf(session_.Main(), session_.Main(), 4, 200), RGB(192, 192, 192)) << names[tab];
  }
  EXPECT_EQ(VisibleChildren(session_.Main()), basicAtStart);
}

// F1 asks help for the tab's context; a selection outside 0-3 keeps the tab.
TEST_F(ScannerWindowTest, F1OpensTheHelpOfTheTab) {
  wkit::HelpCatcher catcher;
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int tab : {kTabBasic, kTabImageQuality, kTabFilters, kTabAbout}) {
    SendMessageA(UI_TabControl(), TCM_SETCURSEL, tab, 0);
    NMHDR change = {UI_TabControl(), 101, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(session_.Main(), WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&change));
    SendMessageA(session_.Main(), WM_KEYDOWN, VK_F1, 0);
  }
  SendMessageA(UI_TabControl(), TCM_SETCURSEL, static_cast<WPARAM>(-1), 0);
  NMHDR change = {UI_TabControl(), 101, static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(session_.Main(), WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(CurrentTab, kTabAbout);
  static const wkit::HelpCatcher* seen;
  seen = &catcher;
  ASSERT_TRUE(session_.PumpUntil([] { return seen->Requests().size() >= 4; }, 5000));
  std::vector<DWORD> contexts;
  for (const wkit::HelpRequest& r : catcher.Requests()) {
    if (r.command == HELP_CONTEXT) contexts.push_back(r.data);
  }
  EXPECT_EQ(contexts, (std::vector<DWORD>{100, 110, 120, 130}));
  EXPECT_NE(catcher.Requests()[0].file.find("fotivo.hlp"), std::string::npos);
}

// The close box asks the application to close the source; the window stays.
TEST_F(ScannerWindowTest, CloseAsksTheApplicationAndKeepsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SendMessageA(session_.Main(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(session_.Main()));
  EXPECT_EQ(UiSession::ManagerMessages(), std::vector<TW_UINT16>{MSG_CLOSEDSREQ});
}

// The job's commands come back in their order: original, scan mode,
// resolution unit, resolution, descreen, filter.
TEST_F(ScannerWindowTest, RefreshReplaysTheJobsCommandsInOrder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  g_commands.clear();
  ASSERT_EQ(UI_RefreshFromJob(), 1);
  const std::vector<int> want = {static_cast<int>(GetAttrInt(ATTR_ORIGINAL)),   static_cast<int>(GetAttrInt(ATTR_SCAN_MODE)),
                                 static_cast<int>(GetAttrInt(ATTR_RES_UNIT)),   static_cast<int>(GetAttrInt(ATTR_RESOLUTION)),
                                 static_cast<int>(GetAttrInt(ATTR_DESCREEN)),   static_cast<int>(GetAttrInt(ATTR_FILTER))};
  EXPECT_EQ(g_commands, want);
  EXPECT_EQ(UI_GetWord(Option(kOptionScale), kWordChoice), GetAttrInt(ATTR_SCALE));
}

std::vector<UINT> MenuIds(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}
HMENU ListMenu(HWND list) { return reinterpret_cast<HMENU>(static_cast<LONG_PTR>(UI_GetWord(list, kWordMenu))); }
bool Has(const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A device without colour: no RGB or 256-colour modes, the job's RGB mode
// becomes grey, the inactive channel buttons show with greyed labels.
TEST_F(ScannerWindowTest, DeviceWithoutColour) {
  simdevice::ScannerValues values = session_.scanner().Values();
  values.colourFlags = 0x02;
  session_.scanner().SetValues(values);
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::vector<UINT> modes = MenuIds(ListMenu(Option(kOptionScanMode)));
  EXPECT_FALSE(Has(modes, 2081));
  EXPECT_FALSE(Has(modes, 2087));
  EXPECT_TRUE(Has(modes, 2083));
  EXPECT_EQ(UI_GetWord(Option(kOptionScanMode), kWordChoice), 2083);
  ClickTab(kTabImageQuality);
  for (int i : {kButtonInactiveRed, kButtonInactiveGreen, kButtonInactiveBlue}) EXPECT_TRUE(Visible(Push(i)));
  for (int i : {kButtonRed, kButtonGreen, kButtonBlue}) EXPECT_FALSE(Visible(Push(i)));
  for (int i : {kLabelRed, kLabelGreen, kLabelBlue}) EXPECT_FALSE(IsWindowEnabled(UI_FrameWindow(i)));
  EXPECT_TRUE(IsWindowEnabled(UI_FrameWindow(kLabelGray)));
}

TEST_F(ScannerWindowTest, ModelFifteenHasNo1400Dpi) {
  ASSERT_NO_FATAL_FAILURE(Start([] { g_store.modelCode = 15; }));
  const std::vector<UINT> dpi = MenuIds(ListMenu(Option(kOptionResolution)));
  EXPECT_FALSE(Has(dpi, 2131));
  EXPECT_TRUE(Has(dpi, 2132));
  // The higher resolutions come first, as a popup.
  HMENU higher = GetSubMenu(ListMenu(Option(kOptionResolution)), 0);
  EXPECT_EQ(MenuIds(higher), (std::vector<UINT>{2162, 2161, 2159, 2156, 2154, 2151}));
}

// Lineart: the resolution list offers 600, 300, 200 and 150 dpi; no
// Advanced on the Image quality tab, no flip buttons on the Filters tab.
TEST_F(ScannerWindowTest, LineartListsAndTabs) {
  // The window starts from the defaults slot: the job is kept there in lineart.
  ASSERT_NO_FATAL_FAILURE(Start([] {
    SetAttrInt(ATTR_SCAN_MODE, 2084);
    WriteSettingSlot(&g_store.session, 0);
  }));
  ASSERT_EQ(GetAttrInt(ATTR_SCAN_MODE), 2084);
  EXPECT_EQ(MenuIds(ListMenu(Option(kOptionResolution))), (std::vector<UINT>{2136, 2139, 2140, 2141}));
  ClickTab(kTabImageQuality);
  EXPECT_FALSE(Visible(Push(kButtonAdvanced)));
  ClickTab(kTabFilters);
  for (int i : {kButtonFlipVerticalOff, kButtonFlipVerticalOn, kButtonFlipHorizontalOff, kButtonFlipHorizontalOn}) {
    EXPECT_FALSE(Visible(Push(i)));
  }
  ClickTab(kTabBasic);
  EXPECT_TRUE(Visible(Push(kButtonInactiveLarger)));
  EXPECT_FALSE(Visible(Push(kButtonScaleLarger)));
}

// A dropped choice list is owner-drawn with the localised texts; the custom
// resolution items show the job's values of the resolution unit's set.
TEST_F(ScannerWindowTest, ChoiceMenusAreOwnerDrawnWithLocalisedTexts) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HMENU modes = ListMenu(Option(kOptionScanMode));
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoA(modes, 2083, FALSE, &info));
  EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
  EXPECT_EQ(UI_MenuItemText(2083, info.dwItemData), "Gray");
  ASSERT_TRUE(GetMenuItemInfoA(ListMenu(Option(kOptionScale)), 2244, FALSE, &info));
  EXPECT_EQ(UI_MenuItemText(2244, info.dwItemData), "150%");
  EXPECT_EQ(UI_MenuItemText(2150, UI_MenuTextId(2150)), "");  // a text that does not exist

  LONG custom[9] = {111, 222, 333, 44, 55, 66, 7, 8, 9};
  SetAttribute(ATTR_CUSTOM_RES, custom);
  SetAttrInt(ATTR_RES_UNIT, 2207);
  EXPECT_EQ(UI_MenuItemText(2196, 0), "55");
  SetAttrInt(ATTR_RES_UNIT, 2206);
  EXPECT_EQ(UI_MenuItemText(2196, 0), "222");

  // A real drop: the menu comes up and a pick reaches the dispatcher.
  g_commands.clear();
  HWND list = Option(kOptionScanMode);
  RECT r;
  GetClientRect(list, &r);
  uitest::RunWhenWindow picker("#32768", nullptr, [](HWND) { uitest::ChooseMenuItem(2083); });
  ASSERT_TRUE(uitest::Click(list, {r.right / 2, r.bottom / 2}));
  ASSERT_TRUE(session_.PumpUntil([] { return !g_commands.empty(); }, 5000));
  EXPECT_EQ(g_commands.front(), 2083);
}

// Teardown keeps the preview only when asked and taken in this session;
// the next enable shows it.
TEST_F(ScannerWindowTest, KeptPreviewWrittenAtTeardownAndShownAtTheNextEnable) {
  auto preview = [] {
    // An 8 x 8 grey DIB.
    const DWORD size = sizeof(BITMAPINFOHEADER) + 256 * 4 + 8 * 8;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    *h = {sizeof *h, 8, 8, 1, 8, BI_RGB, 64, 2835, 2835, 256, 0};  // 72 dpi
    auto* colours = reinterpret_cast<RGBQUAD*>(h + 1);
    for (int i = 0; i < 256; ++i) colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    memset(colours + 256, 128, 64);
    GlobalUnlock(dib);
    return dib;
  };
  const std::string kept = session_.windows().File("Prescan.dib");
  const std::string ini = session_.windows().File("bvds32.ini");
  ASSERT_NO_FATAL_FAILURE(Start());
  SetAttrInt(ATTR_KEEP_PREVIEW, 1);
  HGLOBAL dib = preview();
  SetAttribute(ATTR_PREVIEW_DIB, &dib);
  session_.Close();  // no preview taken in this session
  EXPECT_EQ(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(session_.Open());
  ASSERT_TRUE(session_.Enable());
  SetAttrInt(ATTR_KEEP_PREVIEW, 1);
  dib = preview();
  SetAttribute(ATTR_PREVIEW_DIB, &dib);
  SetAttrInt(ATTR_PREVIEW_TAKEN, 1);
  RECT area = {100, 200, 9000, 12000};
  SetAttribute(ATTR_PREVIEW_RECT, &area);
  GetAttribute(ATTR_PREVIEW_RECT, &area);
  session_.Close();
  EXPECT_NE(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetPrivateProfileIntA("system", "PrescanTop", -1, ini.c_str()), area.top);
  EXPECT_EQ(GetPrivateProfileIntA("system", "PrescanRight", -1, ini.c_str()), area.right);

  ASSERT_TRUE(session_.Open());
  SetAttrInt(ATTR_KEEP_PREVIEW, 1);
  ASSERT_TRUE(session_.Enable());
  HGLOBAL shown = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &shown);
  ASSERT_NE(shown, nullptr);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(shown));
  EXPECT_EQ(h->biWidth, 8);
  GlobalUnlock(shown);
}

// ---- the controls' pictures

SIZE BitmapSize(int id) {
  SIZE s = {0, 0};
  HBITMAP picture = LoadBitmapA(LocModule(), MAKEINTRESOURCEA(id));
  if (picture == nullptr) return s;
  BITMAP info = {};
  GetObjectA(picture, sizeof info, &info);
  DeleteObject(picture);
  return {info.bmWidth, info.bmHeight};
}

// Every owner-drawn push button of the window: its up and down pictures
// load, have their size and fit the button at x + 2; the other controls'
// pictures (toggle states, check box, slider, drop arrow, read-out field)
// load with their sizes.
TEST_F(ScannerWindowTest, EveryControlPictureLoads) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Face {
    int index, up, down;
    SIZE size;
  } faces[] = {
      {kButtonMaster, 894, 895, {32, 21}},        {kButtonRed, 896, 897, {32, 21}},
      {kButtonGreen, 898, 899, {32, 21}},         {kButtonBlue, 900, 901, {32, 21}},
      {kButtonInactiveBlue, 1076, 0, {32, 21}},   {kButtonInactiveRed, 1075, 0, {32, 21}},
      {kButtonInactiveGreen, 1074, 0, {32, 21}},  {kButtonScaleSmaller, 1180, 1049, {19, 13}},
      {kButtonScaleLarger, 1050, 1051, {19, 13}}, {kButtonInactiveSmaller, 1077, 0, {19, 13}},
      {kButtonInactiveLarger, 1078, 0, {19, 13}}, {kButtonFlipVerticalOff, 1066, 0, {13, 13}},
      {kButtonFlipVerticalOn, 1067, 0, {13, 13}}, {kButtonFlipHorizontalOff, 1066, 0, {13, 13}},
      {kButtonFlipHorizontalOn, 1067, 0, {13, 13}}, {kButtonWebLink, 1043, 1044, {86, 32}},
      {kButtonAboutPanel, 1004, 0, {229, 316}},   {kButtonUnit, 1045, 1046, {16, 16}},
      {kButtonBlankFirst, 1073, 0, {20, 20}},     {kButtonBlankSecond, 1072, 0, {20, 20}},
  };
  for (const Face& f : faces) {
    SCOPED_TRACE(f.index);
    HWND button = Push(f.index);
    ASSERT_NE(button, nullptr);
    char cls[32] = {};
    GetClassNameA(button, cls, sizeof cls);
    EXPECT_STREQ(cls, "UI_PUSH_BUTTON");
    for (int id : {f.up, f.down}) {
      if (id == 0) continue;
      SIZE s = BitmapSize(id);
      EXPECT_EQ(s.cx, f.size.cx) << id;
      EXPECT_EQ(s.cy, f.size.cy) << id;
    }
    RECT r;
    GetClientRect(button, &r);
    if (r.right > 0) {  // the unit button has no place
      EXPECT_LE(2 + f.size.cx, r.right);
      EXPECT_LE(f.size.cy, r.bottom);
    }
  }
  struct Other {
    int id;
    SIZE size;
  } others[] = {
      {831, {16, 16}}, {832, {16, 16}}, {833, {16, 16}}, {836, {16, 16}}, {840, {16, 16}}, {863, {5, 12}},
      {866, {13, 13}}, {867, {13, 13}}, {870, {13, 13}}, {871, {13, 13}}, {881, {17, 17}}, {981, {17, 17}},
      {902, {135, 13}}, {905, {50, 18}},
  };
  for (const Other& o : others) {
    SIZE s = BitmapSize(o.id);
    EXPECT_EQ(s.cx, o.size.cx) << o.id;
    EXPECT_EQ(s.cy, o.size.cy) << o.id;
  }
}

// Pixel facts of the faces on the screen: the selected channel button and a
// held scale button show their sunken down faces (black top-left corner),
// the others their raised up faces (white); a real click moves the
// selection; the About panel shows its band, the read-outs their field.
TEST_F(ScannerWindowTest, ButtonsShowTheirUpAndDownFaces) {
  ASSERT_NO_FATAL_FAILURE(Start([] {
    SetAttrInt(ATTR_SCAN_MODE, 2081);
    WriteSettingSlot(&g_store.session, 0);
  }));
  const COLORREF kRaised = RGB(255, 255, 255), kSunken = RGB(0, 0, 0);
  auto corner = [&](const WindowCapture& c, HWND button) { return c.PixelOf(session_.Main(), button, 2, 1); };
  ASSERT_NO_FATAL_FAILURE(ClickTab(kTabImageQuality));
  WindowCapture picture = CaptureWindow(session_.Main());
  picture.SaveBmp("faces_master_selected");
  EXPECT_EQ(corner(picture, Push(kButtonMaster)), kSunken);
  EXPECT_EQ(corner(picture, Push(kButtonRed)), kRaised);
  ASSERT_TRUE(uitest::Click(Push(kButtonRed), {8, 11}));
  uitest::PumpUntilIdle();
  picture = CaptureWindow(session_.Main());
  picture.SaveBmp("faces_red_selected");
  EXPECT_EQ(corner(picture, Push(kButtonMaster)), kRaised);
  EXPECT_EQ(corner(picture, Push(kButtonRed)), kSunken);
  // The channels' names show over the right part of their buttons (black
  // text where the button would paint its grey face).
  RECT label;
  GetClientRect(UI_FrameWindow(kLabelGray), &label);
  int ink = 0;
  for (int y = 0; y < label.bottom; ++y)
    for (int x = 0; x < 397 - 355; ++x) ink += picture.PixelOf(session_.Main(), UI_FrameWindow(kLabelGray), x, y) == 0;
  EXPECT_GT(ink, 5) << "the Gray label is hidden under the Master button";
  // The slider's groove: dark grey, black, white rows under the track.
  EXPECT_EQ(picture.PixelOf(session_.Main(), session_.Control(Group::Slider, kSliderShadow), 30, 7), RGB(0, 0, 0));

  ASSERT_NO_FATAL_FAILURE(ClickTab(kTabBasic));
  HWND larger = Push(kButtonScaleLarger);
  ASSERT_TRUE(Visible(larger));
  // The picture is 13 high in a 13-high button: its corner is at (2, 0).
  EXPECT_EQ(CaptureWindow(session_.Main()).PixelOf(session_.Main(), larger, 2, 0), kRaised);
  ASSERT_TRUE(uitest::Press(larger, {10, 6}));
  uitest::PumpUntilIdle();
  picture = CaptureWindow(session_.Main());
  uitest::Release();
  uitest::PumpUntilIdle();
  picture.SaveBmp("faces_scale_held");
  EXPECT_EQ(picture.PixelOf(session_.Main(), larger, 2, 0), kSunken);
  EXPECT_EQ(CaptureWindow(session_.Main()).PixelOf(session_.Main(), larger, 2, 0), kRaised);
  // The width read-out's sunken field: dark grey top-left.
  EXPECT_EQ(picture.PixelOf(session_.Main(), session_.Control(Group::Text, kTextFrameWidth), 0, 0),
            RGB(128, 128, 128));

  ASSERT_NO_FATAL_FAILURE(ClickTab(kTabAbout));
  picture = CaptureWindow(session_.Main());
  picture.SaveBmp("faces_about");
  // The panel's blue band over the top of the tab's page.
  EXPECT_EQ(picture.PixelOf(session_.Main(), Push(kButtonAboutPanel), 40, 20), RGB(0, 0, 128));
  EXPECT_EQ(corner(picture, Push(kButtonWebLink)), kRaised);
}

// The tab captions use DotumChe on a Korean system, the control font otherwise.
TEST_F(ScannerWindowTest, KoreanTabFont) {
  ASSERT_NO_FATAL_FAILURE(Start());
  char language[64] = {};
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, language, sizeof language);
  const bool korean = strncmp(language, "Korean", 6) == 0;
  const char* expected = getenv("K940_EXPECT_KOREAN");
  if (expected != nullptr) {
    EXPECT_EQ(korean, std::string(expected) == "1") << language;
  }
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(UI_TabControl(), WM_GETFONT, 0, 0));
  LOGFONTA f = {};
  ASSERT_TRUE(GetObjectA(font, sizeof f, &f));
  if (korean) {
    EXPECT_EQ(f.lfCharSet, HANGUL_CHARSET);
    EXPECT_EQ(f.lfHeight, -12);
    if (GetACP() == 949) {
      EXPECT_STREQ(f.lfFaceName, "\xB5\xB8\xBF\xF2\xC3\xBC");
    }
  } else {
    EXPECT_EQ(font, g_store.layout.controlFont);
  }
}

}  // namespace
