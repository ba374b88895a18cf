// The tab kit with the data source's steps, on the shipped Enhancement
// dialog (template and tab list 390, pages 392 and 394): pages created
// inside the page frame, switched by real clicks and Ctrl+Tab, the
// request forms, the reported failures, disabled tabs and the pictures on
// the tabs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "outside/tabkit/tabkit.h"
#include "platform/classlib/testing/ui_input.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/window/tab_adaptations.h"
#include "scanner/window/ui_paint.h"

namespace {

constexpr int kEnhancement = 390;
constexpr COLORREF kLevelsRed = RGB(200, 0, 0);     // tab picture 816
constexpr COLORREF kTonalMapBlue = RGB(0, 0, 200);  // tab picture 817

struct Event {
  int page;
  UINT message;
  bool operator==(const Event& other) const { return page == other.page && message == other.message; }
};
std::vector<Event> g_events;

INT_PTR CALLBACK RecordingProc(HWND dialog, int page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG || message == WM_DESTROY) g_events.push_back({page, message});
  return Tabs_DefPageProc(dialog, page, message, wParam, lParam);
}

const Event Init(int page) { return {page, WM_INITDIALOG}; }
const Event Destroyed(int page) { return {page, WM_DESTROY}; }

void CALLBACK EndOpenEnhancement(HWND, UINT, UINT_PTR, DWORD) {
  HWND open = wkit::WaitForWindow(GetCurrentProcessId(), "Enhancement", nullptr, 0);
  if (open) EndDialog(open, -2);
}

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

const BYTE* Resource(LPCSTR name, LPCSTR type) {
  HRSRC found = FindResourceA(Module(), name, type);
  return found ? static_cast<const BYTE*>(LockResource(LoadResource(Module(), found))) : nullptr;
}

RECT ChildRect(HWND dialog, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A classic dialog template written item by item, classes by name.
class TemplateBuilder {
 public:
  TemplateBuilder() {
    Dword(WS_CHILD | DS_SETFONT);
    Dword(0);
    countAt_ = words_.size();
    Word(0);
    for (int i = 0; i < 4; ++i) Word(0);
    Word(0);  // menu
    Word(0);  // class
    Word(0);  // title
    Word(8);
    Text("MS Sans Serif");
  }
  TemplateBuilder& Item(const char* className, int id, const char* title) {
    if (words_.size() % 2) Word(0);
    Dword(WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(4);
    Word(4 + 14 * (++items_));
    Word(40);
    Word(12);
    Word(static_cast<WORD>(id));
    Text(className);
    Text(title);
    Word(0);
    words_[countAt_] = static_cast<WORD>(items_);
    return *this;
  }
  LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const char* text) {
    for (; *text; ++text) Word(static_cast<BYTE>(*text));
    Word(0);
  }
  std::vector<WORD> words_;
  size_t countAt_ = 0;
  int items_ = 0;
};

class TabKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    SetLocModule(Module());
    ASSERT_TRUE(ReadLocFile((ProgramFolder() + "\\Fotivo.loc").c_str(), LocKeyIds()));
    ASSERT_TRUE(Tabs_RegisterClasses(Module(), UI_TabSteps()));
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
      messages_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    SetMessageBoxHandler({});
    Tabs_UnregisterClasses(Module());
    FreeLocStrings();
  }

  TABKIT_REQUEST Request(int initialTab, int name = kEnhancement) {
    return {sizeof(TABKIT_REQUEST), Module(), MAKEINTRESOURCEA(name), nullptr, initialTab, RecordingProc, 0};
  }
  TABKIT_REQUEST_INDIRECT IndirectRequest(const LPCDLGTEMPLATEA* pages, int pageCount) {
    return {sizeof(TABKIT_REQUEST_INDIRECT),
            Module(),
            reinterpret_cast<LPCDLGTEMPLATEA>(Resource(MAKEINTRESOURCEA(kEnhancement), MAKEINTRESOURCEA(5))),
            nullptr,
            0,
            RecordingProc,
            0,
            Resource(MAKEINTRESOURCEA(kEnhancement), TABKIT_RESOURCE_TYPE),
            pages,
            pageCount};
  }
  HWND OpenModeless(const TABKIT_REQUEST* request) {
    dialog_ = reinterpret_cast<HWND>(Tabs_CreateDialog(request, TRUE));
    if (dialog_) {
      ShowWindow(dialog_, SW_SHOW);
      UpdateWindow(dialog_);
      uitest::PumpUntilIdle(dialog_);
    }
    return dialog_;
  }
  POINT TabCentre(int index) {
    RECT r;
    Tabs_TabRect(Tabs_GetState(dialog_), index, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  bool WaitForTab(int index) {
    return uitest::PumpUntil([&] { return Tabs_GetCurrentTab(dialog_) == index; }, wkit::kDeadlineMs, dialog_);
  }
  // Pixels of `colour` inside tab `index` of the strip, shrunk by `inset`.
  int CountInTab(const WindowCapture& shot, int index, COLORREF colour, int inset = 0) {
    TABKIT_STATE* state = Tabs_GetState(dialog_);
    RECT r;
    Tabs_TabRect(state, index, &r);
    InflateRect(&r, -inset, -inset);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += shot.PixelOf(dialog_, state->strip, x, y) == colour;
    return n;
  }

  HWND dialog_ = nullptr;
  std::vector<std::string> messages_;
};

// The first page's controls sit where their template puts them, moved to the
// page area inside control 405, with localised texts; a real click on the
// second tab swaps the pages, Ctrl+Tab swaps them back; closing the dialog
// tells the current page last.
TEST_F(TabKitTest, PagesLiveInsideTheFrameAndSwitchByClickAndCtrlTab) {
  TABKIT_REQUEST request = Request(0);
  ASSERT_NE(OpenModeless(&request), nullptr);
  EXPECT_EQ(g_events, (std::vector<Event>{Init(392)}));
  TABKIT_STATE* state = Tabs_GetState(dialog_);
  ASSERT_NE(state, nullptr);
  RECT frame = ChildRect(dialog_, TABKIT_PAGE_CONTROL);
  const struct {
    int id, x, y, cx, cy;
  } kPlaces[] = {{421, 58, 2, 34, 12}, {427, 35, 18, 150, 63}, {22006, 180, 110, 36, 14}};
  for (const auto& place : kPlaces) {
    RECT want = {place.x, place.y, place.x + place.cx, place.y + place.cy};
    MapDialogRect(dialog_, &want);
    OffsetRect(&want, state->pageArea.left, state->pageArea.top);
    RECT got = ChildRect(dialog_, place.id);
    EXPECT_TRUE(EqualRect(&got, &want)) << place.id;
    EXPECT_TRUE(Inside(got, frame)) << place.id;
  }
  char text[64] = {};
  GetDlgItemTextA(dialog_, 22072, text, sizeof text);
  EXPECT_STREQ(text, "Input Levels:");

  ASSERT_TRUE(uitest::Click(state->strip, TabCentre(1)));
  ASSERT_TRUE(WaitForTab(1));
  EXPECT_EQ(g_events, (std::vector<Event>{Init(392), Destroyed(392), Init(394)}));
  EXPECT_EQ(GetDlgItem(dialog_, 421), nullptr);
  EXPECT_NE(GetDlgItem(dialog_, 430), nullptr);
  EXPECT_TRUE(Inside(ChildRect(dialog_, 430), frame));

  uitest::KeyCombo({VK_CONTROL, VK_TAB});
  ASSERT_TRUE(WaitForTab(0));
  EXPECT_NE(GetDlgItem(dialog_, 421), nullptr);
  EXPECT_EQ(GetDlgItem(dialog_, 430), nullptr);

  DestroyWindow(dialog_);
  EXPECT_EQ(g_events, (std::vector<Event>{Init(392), Destroyed(392), Init(394), Destroyed(394), Init(392),
                                          Destroyed(392)}));
  EXPECT_EQ(Tabs_GetState(dialog_), nullptr);
}

// The start tab: the request's, the resource's when the request gives none,
// the first when it is outside the list.
TEST_F(TabKitTest, StartTabComesFromTheRequest) {
  const struct {
    int asked, current, page;
  } kCases[] = {{-1, 0, 392}, {0, 0, 392}, {1, 1, 394}, {2, 0, 392}, {7, 0, 392}};
  for (const auto& c : kCases) {
    g_events.clear();
    TABKIT_REQUEST request = Request(c.asked);
    ASSERT_NE(OpenModeless(&request), nullptr) << c.asked;
    EXPECT_EQ(Tabs_GetCurrentTab(dialog_), c.current) << c.asked;
    EXPECT_EQ(g_events, (std::vector<Event>{Init(c.page)})) << c.asked;
    DestroyWindow(dialog_);
  }
}

// Only the two request forms are taken, the in-memory one only modeless;
// nothing is opened for the others.
TEST_F(TabKitTest, RequestFormsAndSizes) {
  struct Wider {
    TABKIT_REQUEST request;
    DWORD more;
  } wider = {Request(0), 0};
  wider.request.cbSize = 32;
  EXPECT_EQ(Tabs_CreateDialog(&wider.request, TRUE), 0);
  EXPECT_EQ(Tabs_CreateDialog(&wider.request, FALSE), 0);

  TABKIT_REQUEST_INDIRECT indirect = IndirectRequest(nullptr, 0);
  ASSERT_NE(indirect.dialogTemplate, nullptr);
  ASSERT_NE(indirect.tabLayout, nullptr);
  EXPECT_EQ(Tabs_CreateDialog(reinterpret_cast<TABKIT_REQUEST*>(&indirect), FALSE), 0);
  EXPECT_TRUE(g_events.empty());
  ASSERT_NE(OpenModeless(reinterpret_cast<TABKIT_REQUEST*>(&indirect)), nullptr);
  EXPECT_EQ(g_events, (std::vector<Event>{Init(392)}));
  EXPECT_NE(GetDlgItem(dialog_, 421), nullptr);
  EXPECT_TRUE(messages_.empty());
}

// A missing tab list is reported with its name; a control whose class does
// not exist ends the page with the kit's message, except "VBControl".
TEST_F(TabKitTest, FailuresAreReported) {
  TABKIT_REQUEST missing = Request(0, 391);
  EXPECT_EQ(Tabs_CreateDialog(&missing, TRUE), 0);
  EXPECT_EQ(Tabs_CreateDialog(&missing, FALSE), 0);
  EXPECT_EQ(messages_, (std::vector<std::string>(2, "Tabbed dialog resource not found - 391 (TABBEDDIALOG)")));

  messages_.clear();
  TemplateBuilder page;
  page.Item("Button", 997, "before").Item("VBControl", 998, "").Item("Nope", 999, "").Item("Button", 1000, "after");
  LPCDLGTEMPLATEA pages[] = {page.get(), nullptr};
  TABKIT_REQUEST_INDIRECT indirect = IndirectRequest(pages, 2);
  ASSERT_NE(OpenModeless(reinterpret_cast<TABKIT_REQUEST*>(&indirect)), nullptr);
  EXPECT_EQ(messages_, (std::vector<std::string>{"Dialog control 999 (class Nope) could not be created."}));
  EXPECT_NE(GetDlgItem(dialog_, 997), nullptr);
  EXPECT_EQ(GetDlgItem(dialog_, 1000), nullptr);
  // The second tab's page comes from the module by its number.
  EXPECT_TRUE(Tabs_SelectTab(dialog_, 1));
  EXPECT_NE(GetDlgItem(dialog_, 430), nullptr);
  EXPECT_EQ(GetDlgItem(dialog_, 997), nullptr);
}

// The tabs show their pictures (key colour transparent) and no caption; a
// disabled tab is greyed and a click on it does nothing; a page that no
// tab shows cannot be enabled.
TEST_F(TabKitTest, TabsShowPicturesAndDisabledTabsAreGreyedAndDead) {
  TABKIT_REQUEST request = Request(0);
  ASSERT_NE(OpenModeless(&request), nullptr);
  HWND strip = Tabs_GetState(dialog_)->strip;
  SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  uitest::PumpUntilIdle(dialog_);
  WindowCapture shot = CaptureWindow(dialog_);
  ASSERT_FALSE(shot.empty());
  shot.SaveBmp("enhancement_tabs");
  EXPECT_GT(CountInTab(shot, 0, kLevelsRed), 20);
  EXPECT_EQ(CountInTab(shot, 0, kTonalMapBlue), 0);
  EXPECT_GT(CountInTab(shot, 1, kTonalMapBlue), 10);
  EXPECT_EQ(CountInTab(shot, 1, kLevelsRed), 0);
  for (int tab = 0; tab < 2; ++tab) {
    EXPECT_EQ(CountInTab(shot, tab, kPictureKeyColour), 0) << tab;
    EXPECT_EQ(CountInTab(shot, tab, GetSysColor(COLOR_BTNTEXT), 5), 0) << tab;  // no caption
  }
  COLORREF greyedBlue = kTonalMapBlue | RGB(192, 192, 192);
  EXPECT_EQ(CountInTab(shot, 1, greyedBlue), 0);

  EXPECT_FALSE(Tabs_EnableTab(dialog_, 396, FALSE));
  EXPECT_TRUE(Tabs_EnableTab(dialog_, 394, FALSE));
  UpdateWindow(strip);
  uitest::PumpUntilIdle(dialog_);
  WindowCapture greyed = CaptureWindow(dialog_);
  greyed.SaveBmp("enhancement_tab_disabled");
  EXPECT_GT(CountInTab(greyed, 1, greyedBlue), 5);

  ASSERT_TRUE(uitest::Click(strip, TabCentre(1)));
  ASSERT_TRUE(uitest::PumpUntilIdle(dialog_));  // the click handled
  EXPECT_EQ(Tabs_GetCurrentTab(dialog_), 0);
  EXPECT_FALSE(Tabs_SelectTab(dialog_, 1));
  EXPECT_EQ(g_events, (std::vector<Event>{Init(392)}));
}

// The modal form runs until the page procedure ends it; a real click on the
// second tab switches pages meanwhile.
TEST_F(TabKitTest, ModalDialogSwitchesAndEnds) {
  TABKIT_REQUEST request = Request(0);
  // Should the driver miss the dialog, a timer of this thread ends it.
  UINT_PTR guard = SetTimer(nullptr, 0, Patient(60000), EndOpenEnhancement);
  int current = -1;
  {
    uitest::RunWhenWindow driver("#32770", "Enhancement", [&](HWND dialog) {
      TABKIT_STATE* state = Tabs_GetState(dialog);
      RECT r;
      Tabs_TabRect(state, 1, &r);
      uitest::Click(state->strip, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      WaitUntil(wkit::kDeadlineMs, [&] { return Tabs_GetCurrentTab(dialog) == 1; });
      current = Tabs_GetCurrentTab(dialog);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Tabs_CreateDialog(&request, FALSE), IDCANCEL);
  }
  KillTimer(nullptr, guard);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(g_events, (std::vector<Event>{Init(392), Destroyed(392), Init(394), Destroyed(394)}));
}

}  // namespace
