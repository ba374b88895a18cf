// The owner-drawn controls in a host window, driven by real clicks and
// holds, with a recording control-event router: tools, buttons, toggles,
// sliders and their limits, command-menu buttons and choice lists.
#include "scanner/window/controls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/patience.h"
#include "platform/classlib/testing/ui_input.h"
#include "scanner/core/test/store_test_support.h"
#include "scanner/core/ui_helpers.h"

namespace {

// Checks the owner-drawn controls by sending real mouse input to them in a small host window and
// reading back their state words, events and menu items. RecordEvent takes the router's place in
// the window link and fills g_events, while HostProc collects the ids of WM_COMMAND messages in
// g_commands. The ControlsTest fixture empties both lists, registers the control classes and
// creates the host before each test. Input arrives through the message queue, so a test must pump
// messages before it reads a result.
struct Event {
  int kind, index;
  bool operator==(const Event& o) const { return kind == o.kind && index == o.index; }
};
std::vector<Event> g_events;
std::vector<UINT> g_commands;

// The window is not recorded, so tests tell controls apart by kind and index alone.
int RecordEvent(int kind, int index, HWND) {
  g_events.push_back({kind, index});
  return 1;
}

LRESULT CALLBACK HostProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the command id; the high word carries a notification code and is
  // dropped.
  if (message == WM_COMMAND) g_commands.push_back(LOWORD(wParam));
  return DefWindowProcA(w, message, wParam, lParam);
}

// A class that cannot be registered stops the registration with a failure;
// the classes before it stay registered.
TEST(ControlClasses, RegistrationStopsAtTheFirstFailure) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA taken = {};
  taken.lpfnWndProc = DefWindowProcA;
  taken.hInstance = module;
  taken.lpszClassName = "UI_TOOL";
  // A class name can be registered only once per module, so taking UI_TOOL here makes the kit's
  // own registration of that name fail.
  ASSERT_TRUE(RegisterClassA(&taken));
  EXPECT_FALSE(UI_RegisterControlClasses(module));
  WNDCLASSA found;
  // UI_TOG_BUTTON and UI_SCROLL are found although the registration failed, so they come before
  // UI_TOOL in the order; UI_TEXT is missing because the work stopped first.
  EXPECT_TRUE(GetClassInfoA(module, "UI_TOG_BUTTON", &found));
  EXPECT_EQ(found.cbWndExtra, 28);
  EXPECT_EQ(found.cbClsExtra, 4);
  EXPECT_TRUE(GetClassInfoA(module, "UI_SCROLL", &found));
  EXPECT_EQ(found.cbWndExtra, 40);
  EXPECT_FALSE(GetClassInfoA(module, "UI_TEXT", &found));
  // Unregistering goes by name and module, so it also removes the UI_TOOL class this test
  // registered itself. That clears the way for the full registration that follows.
  UI_UnregisterControlClasses(module);
  EXPECT_FALSE(GetClassInfoA(module, "UI_TOOL", &found));
  EXPECT_TRUE(UI_RegisterControlClasses(module));
  UI_UnregisterControlClasses(module);
}

// Fixture for tests that need live controls. It builds on StoreTest, whose set-up runs first and
// whose tear-down runs last, so the shared store is in place for as long as the windows exist.
class ControlsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    g_events.clear();
    g_commands.clear();
    HINSTANCE module = GetModuleHandleA(nullptr);
    // A failed assertion here also skips the test body, so no test runs without the control
    // classes.
    ASSERT_TRUE(UI_RegisterControlClasses(module));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = module;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "K940ControlsHost";
    // The result is not checked because the host class is not unregistered in TearDown. From the
    // second test in the same process on, this call fails and the class registered by the first
    // test serves again.
    RegisterClassA(&wc);
    // The host is topmost because a real click goes to whatever window lies at that screen point;
    // another window above it would take the input.
    host_ = CreateWindowExA(WS_EX_TOPMOST, "K940ControlsHost", "Controls", WS_POPUP | WS_VISIBLE, 60, 60, 460, 240,
                            nullptr, nullptr, module, nullptr);
    ASSERT_NE(host_, nullptr);
    // Only the event entry is filled; the other links stay null.
    WindowLink link = {};
    link.UI_OnControlEvent = RecordEvent;
    SetWindowLink(link);
  }
  void TearDown() override {
    // Destroying the host also destroys its child controls. This must come before the classes are
    // unregistered, since Windows refuses to unregister a class that still has windows.
    DestroyWindow(host_);
    uitest::PumpUntilIdle();
    // The layout is global and holds handles of the controls just destroyed, so it is emptied
    // before another test can meet them.
    g_store.layout = UiLayout{};
    UI_UnregisterControlClasses(GetModuleHandleA(nullptr));
    StoreTest::TearDown();
  }

  // Creates a visible child of the host from edges, not sizes: {10, 10, 40, 40} gives a control of
  // 30 by 30. Words that are not listed stay 0, because Windows clears a window's extra bytes at
  // creation.
  HWND Make(const char* cls, RECT r, std::initializer_list<std::pair<int, LONG>> words, const char* text = "") {
    HWND w = CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, host_,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
    for (const auto& [word, value] : words) UI_SetWord(w, word, value);
    // The words are set after creation, so the control is repainted at once to show them rather
    // than its zeroed state.
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    return w;
  }
  // The point is in the control's client coordinates, which the click and drag helpers take along
  // with the window.
  static POINT Centre(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return {r.right / 2, r.bottom / 2};
  }
  // A real click, handled.
  bool ClickAndSettle(HWND w, POINT p) { return uitest::Click(w, p) && uitest::PumpUntilIdle(); }
  // Sets the four channel values alike, so the limits seen by a slider do not depend on which
  // channel is selected.
  static void SetTones(int attribute, LONG master) {
    LONG tones[4] = {master, master, master, master};
    SetAttribute(attribute, tones);
  }

  HWND host_ = nullptr;
};

// A click selects a tool and clears the old one; a click on the selected
// tool keeps it; nothing happens while the windows are disabled or when the
// release is outside.
TEST_F(ControlsTest, ToolsKeepExactlyOneSelected) {
  HWND frame = Make("UI_TOOL", {10, 10, 40, 40}, {{kWordKind, kEventTool}, {kWordIndex, 0}, {kWordState, 1}});
  // No state is given, so this tool starts at 0 while the other starts selected.
  HWND zoom = Make("UI_TOOL", {50, 10, 80, 40}, {{kWordKind, kEventTool}, {kWordIndex, 1}});
  EXPECT_EQ(UI_SelectedTool(), frame);
  ASSERT_TRUE(ClickAndSettle(zoom, Centre(zoom)));
  EXPECT_EQ(UI_GetWord(zoom, kWordState), 1);
  EXPECT_EQ(UI_GetWord(frame, kWordState), 0);
  ASSERT_TRUE(ClickAndSettle(zoom, Centre(zoom)));
  EXPECT_EQ(UI_GetWord(zoom, kWordState), 1);
  // The second click changes no state but is still reported, hence two equal events.
  EXPECT_EQ(g_events, (std::vector<Event>{{kEventTool, 1}, {kEventTool, 1}}));

  UI_DisableWindows(TRUE);
  ASSERT_TRUE(uitest::Click(frame, Centre(frame)));
  // The click must be handled while the windows are still disabled. If it stayed queued until
  // after the next line, it would count as an ordinary click.
  ASSERT_TRUE(uitest::PumpUntilIdle());
  UI_DisableWindows(FALSE);
  // The tool is 30 wide, so x = 100 lies outside it. In the host that is x = 110, which also
  // misses the other tool ending at 80.
  ASSERT_TRUE(uitest::Drag(frame, Centre(frame), {100, 15}));
  ASSERT_TRUE(uitest::PumpUntilIdle());
  EXPECT_EQ(g_events.size(), 2u);
  EXPECT_EQ(UI_GetWord(frame, kWordState), 0);
  EXPECT_EQ(UI_SelectedTool(), zoom);
}

// Check boxes and picture buttons flip, toggles advance (7 of 8 goes to 0),
// channel buttons keep one set, other push buttons keep their state.
TEST_F(ControlsTest, ButtonsFlipAdvanceAndKeepOneChannel) {
  HWND check = Make("UI_CHECK", {10, 10, 110, 28}, {{kWordKind, kEventCheck}, {kWordIndex, 0}}, "&Keep");
  HWND toggle = Make("UI_TOG_BUTTON", {120, 10, 150, 40},
                     {{kWordKind, kEventToggle}, {kWordIndex, 2}, {kWordState, 7}, {kWordStates, 8}});
  // The three push buttons share one class and kind; the index decides their behaviour. Indexes 3
  // and 4 belong to the channel group and hold their state, while 11 returns to 0 after a click.
  HWND master = Make("UI_PUSH_BUTTON", {10, 50, 70, 72}, {{kWordKind, kEventPushButton}, {kWordIndex, 3}, {kWordState, 1}},
                     "Master");
  HWND red = Make("UI_PUSH_BUTTON", {80, 50, 140, 72}, {{kWordKind, kEventPushButton}, {kWordIndex, 4}}, "Red");
  HWND remove = Make("UI_PUSH_BUTTON", {150, 50, 210, 72}, {{kWordKind, kEventPushButton}, {kWordIndex, 11}}, "Delete");

  ASSERT_TRUE(ClickAndSettle(check, Centre(check)));
  EXPECT_EQ(UI_GetWord(check, kWordState), 1);
  ASSERT_TRUE(ClickAndSettle(toggle, Centre(toggle)));
  EXPECT_EQ(UI_GetWord(toggle, kWordState), 0);
  ASSERT_TRUE(ClickAndSettle(toggle, Centre(toggle)));
  EXPECT_EQ(UI_GetWord(toggle, kWordState), 1);
  ASSERT_TRUE(ClickAndSettle(red, Centre(red)));
  EXPECT_EQ(UI_GetWord(red, kWordState), 1);
  EXPECT_EQ(UI_GetWord(master, kWordState), 0);
  // Clicking the channel that is already set must not clear it, or no channel would be left
  // selected.
  ASSERT_TRUE(ClickAndSettle(red, Centre(red)));
  EXPECT_EQ(UI_GetWord(red, kWordState), 1);
  ASSERT_TRUE(ClickAndSettle(remove, Centre(remove)));
  EXPECT_EQ(UI_GetWord(remove, kWordState), 0);
  EXPECT_EQ(g_events, (std::vector<Event>{{kEventCheck, 0},
                                          {kEventToggle, 2},
                                          {kEventToggle, 2},
                                          {kEventPushButton, 4},
                                          {kEventPushButton, 4},
                                          {kEventPushButton, 11}}));
  // Released outside: no event, no change.
  ASSERT_TRUE(uitest::Drag(check, Centre(check), {300, 5}));
  ASSERT_TRUE(uitest::PumpUntilIdle());
  EXPECT_EQ(UI_GetWord(check, kWordState), 1);
  EXPECT_EQ(g_events.size(), 6u);
  // A stock font needs no deletion, so the test can put it in the layout without owning it.
  g_store.layout.controlFont = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  EXPECT_EQ(SendMessageA(check, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(g_store.layout.controlFont));
}

// The highlight slider: arms step one unit near the ends and five inside,
// holding an arm repeats from 400 ms on, the value never reaches the
// shadow value unless the mode is lineart, and each release is an event.
TEST_F(ControlsTest, SliderArmsHoldsAndTheShadowLimit) {
  HWND edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 300, 10, 60, 20, host_, nullptr, nullptr, nullptr);
  HWND slider = Make("UI_SCROLL", {10, 10, 290, 27},
                     {{kWordKind, kEventSlider}, {kWordIndex, 0}, {kWordMinimum, 0}, {kWordMaximum, 255}, {kWordValue, 200}});
  // Slot 0 of the layout makes this the highlight slider and pairs it with the edit, which is how
  // the new value reaches the edit's text.
  g_store.layout.sliders[0] = {slider, edit, {}};
  SetTones(ATTR_SHADOW, 100);
  // The slider is 280 wide. Clicks at x = 5 and 275 hit the ends and step by one, those at 30 and
  // 250 step by five: 200, 199, 194, 195, 200.
  ASSERT_TRUE(ClickAndSettle(slider, {5, 8}));
  EXPECT_EQ(UI_GetSliderValue(slider), 199);
  char text[16] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "199");
  ASSERT_TRUE(ClickAndSettle(slider, {30, 8}));
  EXPECT_EQ(UI_GetSliderValue(slider), 194);
  ASSERT_TRUE(ClickAndSettle(slider, {275, 8}));
  EXPECT_EQ(UI_GetSliderValue(slider), 195);
  ASSERT_TRUE(ClickAndSettle(slider, {250, 8}));
  EXPECT_EQ(UI_GetSliderValue(slider), 200);
  EXPECT_EQ(g_events, (std::vector<Event>(4, {kEventSlider, 0})));

  // Held: the first step at once, the next not before 400 ms.
  g_events.clear();
  // Setting the value from code reports no event, which is why the list still holds just one entry
  // after the release.
  UI_SetSliderValue(slider, 150, TRUE);
  // The clock is read before the press, so the measured time can only be longer than the hold
  // itself and the lower bounds below remain valid.
  DWORD pressed = GetTickCount();
  ASSERT_TRUE(uitest::Press(slider, {30, 8}));
  // The comparison is "at most" because several steps may be handled between two looks at the
  // value. The first step takes 150 to 145, the repeat goes on to 140.
  bool first = uitest::PumpUntil([&] { return UI_GetSliderValue(slider) <= 145; }, 2000);
  DWORD firstAt = GetTickCount() - pressed;
  bool again = uitest::PumpUntil([&] { return UI_GetSliderValue(slider) <= 140; }, 4000);
  DWORD repeated = GetTickCount() - pressed;
  // The button is released before the assertion on the results, so a failed wait does not leave
  // the mouse button down for later tests.
  uitest::Release();
  uitest::PumpUntil([&] { return !g_events.empty(); }, 2000);
  ASSERT_TRUE(first && again);
  EXPECT_LT(firstAt, repeated);
  EXPECT_GE(repeated, 380u);  // the repeat starts 400 ms after the press
  EXPECT_GE(repeated, 400u);
  EXPECT_EQ(g_events, (std::vector<Event>{{kEventSlider, 0}}));

  UI_SetSliderValue(slider, 103, TRUE);
  // With the shadow at 100 the lowest highlight is 101, so the third click changes nothing.
  for (LONG want : {102, 101, 101}) {
    ASSERT_TRUE(ClickAndSettle(slider, {5, 8}));
    EXPECT_EQ(UI_GetSliderValue(slider), want);
  }
  LONG lineart = 2084;
  SetAttribute(ATTR_SCAN_MODE, &lineart);
  // Lineart lifts the limit, so the same clicks now go on from 101 through 100 to 99.
  for (LONG want : {100, 99}) {
    ASSERT_TRUE(ClickAndSettle(slider, {5, 8}));
    EXPECT_EQ(UI_GetSliderValue(slider), want);
  }
}

// Scroll codes on a plain slider, the highlight slider (above the shadow
// value 100) and the shadow slider (below the highlight value 200).
TEST_F(ControlsTest, ScrollLimits) {
  // The sliders need no words here, because value and range are passed to UI_ScrollLimit directly.
  // The handles only serve to match the slots below: 0 for highlight, 1 for shadow.
  HWND highlight = Make("UI_SCROLL", {10, 10, 200, 27}, {});
  HWND shadow = Make("UI_SCROLL", {10, 40, 200, 57}, {});
  g_store.layout.sliders[0].slider = highlight;
  g_store.layout.sliders[1].slider = shadow;
  SetTones(ATTR_SHADOW, 100);
  SetTones(ATTR_HIGHLIGHT, 200);
  // The low word of code is the Windows scroll code; for 4 and 5 the high word carries the thumb
  // position. The other value limits the result after the step: highlight 103 less five would be
  // 98 and becomes 101, shadow 197 plus five would be 202 and becomes 199.
  const struct {
    HWND slider;
    LONG value;
    WPARAM code;
    LONG want;
  } kCases[] = {
      {nullptr, 50, 0, 49},   {nullptr, 50, 1, 51},    {nullptr, 50, 2, 45},    {nullptr, 50, 3, 55},
      {nullptr, 2, 2, 0},     {nullptr, 253, 3, 255},  {nullptr, 50, MAKEWPARAM(4, 77), 77},
      {nullptr, 50, MAKEWPARAM(5, 300), 255},          {nullptr, 50, 6, 0},     {nullptr, 50, 7, 255},
      {nullptr, 50, 8, 50},   {highlight, 103, 2, 101}, {highlight, 101, 0, 101}, {highlight, 150, MAKEWPARAM(5, 20), 101},
      {highlight, 150, 6, 101}, {highlight, 150, 7, 255}, {shadow, 197, 3, 199},  {shadow, 199, 1, 199},
      {shadow, 50, MAKEWPARAM(4, 250), 199},           {shadow, 50, 7, 199},    {shadow, 50, 6, 0},
  };
  for (const auto& c : kCases) {
    // UI_ScrollLimit changes the value in place, so each case works on a copy.
    LONG v = c.value;
    UI_ScrollLimit(&v, 0, 255, c.code, c.slider);
    EXPECT_EQ(v, c.want) << c.value << " code " << LOWORD(c.code) << " slider " << (c.slider == highlight);
  }
  // At the ends of the range the other value does not move the limits.
  SetTones(ATTR_SHADOW, 0);
  SetTones(ATTR_HIGHLIGHT, 255);
  LONG v = 50;
  // With the shadow at 0 the highlight may reach 0 itself, not just 1; likewise the shadow below
  // may reach 255 when the highlight is there.
  UI_ScrollLimit(&v, 0, 255, 6, highlight);
  EXPECT_EQ(v, 0);
  v = 50;
  UI_ScrollLimit(&v, 0, 255, 7, shadow);
  EXPECT_EQ(v, 255);
  // A scroll bar steps the same way.
  HWND bar = CreateWindowA("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 80, 200, 17, host_, nullptr, nullptr,
                           nullptr);
  SetScrollRange(bar, SB_CTL, 0, 20, FALSE);
  SetScrollPos(bar, SB_CTL, 18, FALSE);
  // Code 3 adds five: 18 would become 23 and is held at the maximum 20. The return value matches
  // the position stored in the bar.
  EXPECT_EQ(UI_StepScrollBar(3, bar), 20);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
}

// Choice-list captions: custom resolutions of the unit's set, rulings with
// their unit, negatives, printer names from bvds32.ini, the list's own item
// text, and "..." when too wide.
TEST_F(ControlsTest, ChoiceListCaptions) {
  // Redirects the lookup of bvds32.ini to the test's own folder, so the printer name comes from
  // the file written next.
  SetWindowsDirectoryOverride(folder_.path());
  folder_.Write("bvds32.ini", "[NCM]\r\nPrinterName3=Studio Printer\r\n");
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 2500, "&Plain choice");
  AppendMenuA(menu, MF_STRING, 2501, "A choice whose text is far too long for the list to show whole");
  // The menu handle is kept in a LONG word. The cast loses nothing, as Windows handles have only
  // 32 significant bits even in 64-bit programs.
  HWND list = Make("UI_POPUP_MENU", {10, 10, 160, 30},
                   {{kWordKind, kEventChoice}, {kWordIndex, 0}, {kWordMenu, static_cast<LONG>(reinterpret_cast<LONG_PTR>(menu))}});
  // Three sets of three values. The unit chosen below selects the middle set, so 2146, 2196 and
  // 2148 must show 60, 70 and 80, and no value of the other sets may appear.
  LONG custom[9] = {300, 400, 500, 60, 70, 80, 9, 10, 11};
  SetAttribute(ATTR_CUSTOM_RES, custom);
  LONG lpi = 2207;
  SetAttribute(ATTR_RES_UNIT, &lpi);
  LONG rulings[9] = {85, 133, 150};
  SetAttribute(ATTR_CUSTOM_VALUES_2, rulings);
  char unit[64] = {}, negative[64] = {};
  // The expected words come from the same localised strings as the captions, so the test does not
  // depend on the language.
  LoadLocString(20262, unit, sizeof unit);
  LoadLocString(20240, negative, sizeof negative);
  HDC dc = GetDC(list);
  // The caption is shortened by its measured width, so the font must be selected before the calls;
  // the check at the end measures with the same one.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const struct {
    int id;
    std::string want;
  } kCases[] = {{2146, "60"}, {2148, "80"}, {2196, "70"}, {2218, std::string("133 ") + unit},
                {2111, negative}, {2116, negative}, {2305, "Studio Printer"}, {2306, ""}, {2500, "Plain choice"}};
  for (const auto& c : kCases) {
    char text[256];
    UI_ChoiceCaption(list, dc, c.id, text, sizeof text);
    EXPECT_EQ(text, c.want) << c.id;
  }
  char text[256];
  UI_ChoiceCaption(list, dc, 2501, text, sizeof text);
  std::string cut = text;
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  SIZE extent;
  // Measures the text without its three dots. The list is 150 wide and 35 of that is kept free, so
  // the rest may take at most 115.
  GetTextExtentPoint32A(dc, text, static_cast<int>(cut.size() - 3), &extent);
  EXPECT_LE(extent.cx, 150 - 35);
  ReleaseDC(list, dc);
  SetWindowsDirectoryOverride("");
  // The list only stores the handle in a word, so destroying the window would not free the menu.
  DestroyMenu(menu);
}

// A click on a list drops its menu; the chosen item reaches the parent as
// WM_COMMAND. The scale list gates its scales by the device's limits.
TEST_F(ControlsTest, DroppedMenusPostTheChoice) {
  HMENU menu = CreatePopupMenu();
  for (UINT id = 2241; id <= 2247; ++id) AppendMenuA(menu, MF_STRING, id, ("Scale " + std::to_string(id)).c_str());
  HWND list = Make("UI_POPUP_MENU", {10, 10, 160, 30},
                   {{kWordKind, kEventChoice}, {kWordIndex, 3}, {kWordChoice, 2245},
                    {kWordMenu, static_cast<LONG>(reinterpret_cast<LONG_PTR>(menu))}});
  bool chosen = false;
  // An open menu runs its own message loop inside the click's handling, which keeps this thread
  // busy. The pick therefore comes from a second thread, started before the click; its result is
  // read only after the join.
  std::thread chooser([&] { chosen = uitest::ChooseMenuItem(2245); });
  ASSERT_TRUE(uitest::Click(list, {20, 10}));
  uitest::PumpUntil([&] { return !g_commands.empty(); }, 4000);
  chooser.join();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(g_commands, (std::vector<UINT>{2245}));
  // A choice reaches the parent as a command alone; the event router hears nothing of it.
  EXPECT_TRUE(g_events.empty());
  for (UINT id = 2241; id <= 2247; ++id) {
    // The percentages follow the ids from 2241 up, so 2245 is index 4, or 100. The expected gate
    // is worked out from the current job's limits rather than fixed.
    float percent[] = {400, 250, 200, 150, 100, 50, 25};
    bool enabled = !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(enabled, Scale_WithinLimit(CurrentJob(), percent[id - 2241], percent[id - 2241]) != 0) << id;
  }
  EXPECT_FALSE(GetMenuState(menu, 2245, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, 2245, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
}

// The settings menu button: the bit-depth item's text by the device's
// sample depth and the mode, its gate; the paper sizes by the scan area;
// the frame menu's items by the jobs.
TEST_F(ControlsTest, CommandMenuItemsFollowTheDeviceAndTheJobs) {
  HMENU settings = CreatePopupMenu();
  for (UINT id : {2009u, 2014u, 2015u, 2028u, 2007u}) AppendMenuA(settings, MF_STRING, id, "item");
  HMENU frames = CreatePopupMenu();
  for (UINT id : {2043u, 2045u}) AppendMenuA(frames, MF_STRING, id, "item");
  HWND settingsButton = Make("UI_MENU", {10, 10, 90, 30}, {{kWordMenu, static_cast<LONG>(reinterpret_cast<LONG_PTR>(settings))}}, "&Settings");
  HWND frameButton = Make("UI_MENU", {100, 10, 180, 30}, {{kWordMenu, static_cast<LONG>(reinterpret_cast<LONG_PTR>(frames))}}, "&Frame");
  // The layout slot ties each button to its menu's rules: slot 0 for the settings items, slot 1
  // for the frame items.
  g_store.layout.commandMenuButtons[0].window = settingsButton;
  g_store.layout.commandMenuButtons[1].window = frameButton;
  // Returns whether the item is owner-drawn together with its item data, the two things the
  // bit-depth item changes.
  auto itemData = [&](UINT id) {
    MENUITEMINFOA info = {sizeof info, MIIM_FTYPE | MIIM_DATA};
    GetMenuItemInfoA(settings, id, FALSE, &info);
    return std::make_pair((info.fType & MFT_OWNERDRAW) != 0, static_cast<int>(info.dwItemData));
  };
  // Drops the button's menu and closes it with Escape once it shows.
  auto open = [&](HWND button) {
    // Atomic because the closing thread writes them while this thread keeps polling done.
    std::atomic<bool> shown{false}, done{false};
    std::thread closer([&] {
      // "#32768" is the system's window class for menus. Escape is sent only if one appeared, so
      // the key cannot go to some other window; done is set either way, so the wait ends.
      shown = wkit::WaitForWindow(GetCurrentProcessId(), nullptr, "#32768") != nullptr;
      if (shown) uitest::KeyCombo({VK_ESCAPE});
      done = true;
    });
    bool clicked = uitest::Click(button, {10, 10});
    uitest::PumpUntil([&] { return done.load(); }, 4000);
    closer.join();
    uitest::PumpUntilIdle();
    return clicked && shown;
  };
  // The items are brought up to date when the menu drops, so each change of device or job below
  // needs a new opening before the items are read.
  ASSERT_TRUE(open(settingsButton));
  EXPECT_EQ(itemData(2009), std::make_pair(true, 20041));
  EXPECT_TRUE(GetMenuState(settings, 2009, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(settings, 2014, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(settings, 2015, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(settings, 2028, MF_BYCOMMAND) & MF_GRAYED);

  g_store.info.caps.flags |= kFlagTwelveBits;
  g_store.info.caps.bedWidth = 10200;
  // A height of 14000 leaves room for the 13200 of item 2014 but not for the 16800 of item 2015,
  // which stays greyed.
  g_store.info.caps.bedHeight = 14000;
  LONG gray = 2083;
  SetAttribute(ATTR_SCAN_MODE, &gray);
  ASSERT_TRUE(open(settingsButton));
  EXPECT_EQ(itemData(2009), std::make_pair(true, 20040));
  EXPECT_EQ(!(GetMenuState(settings, 2009, MF_BYCOMMAND) & MF_GRAYED), UI_HighBitAllowed(CurrentJob()) != 0);
  EXPECT_EQ(!(GetMenuState(settings, 2014, MF_BYCOMMAND) & MF_GRAYED),
            GetAttrInt(ATTR_MAX_WIDTH) >= 10200 && GetAttrInt(ATTR_MAX_HEIGHT) >= 13200);
  EXPECT_TRUE(GetMenuState(settings, 2015, MF_BYCOMMAND) & MF_GRAYED);

  ASSERT_TRUE(open(frameButton));
  EXPECT_TRUE(GetMenuState(frames, 2043, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(frames, 2045, MF_BYCOMMAND) & MF_GRAYED);
  // Sending the job to a file is what enables item 2045; it was greyed in the opening before.
  CurrentJob()->toFile = 1;
  ASSERT_TRUE(open(frameButton));
  EXPECT_FALSE(GetMenuState(frames, 2045, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(settings);
  DestroyMenu(frames);
}

}  // namespace
