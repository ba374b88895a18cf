// The flat look on real windows: which control gets which painter, the frame
// colours a painter leaves in each state (read back from the screen), the
// hover timer's hand-over between controls and its life with the controls.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <typeinfo>

#include "common/testing/window_capture.h"
#include "utility/look/flat_look_hook.h"
#include "utility/look/flat_painters.h"

namespace {

constexpr int kDialogWidth = 520, kDialogHeight = 420;
const POINT kAway = {1000, 740};  // no window of the test lies there

// Drains the thread's queue and returns at once when it is empty. Posted messages, pending paints
// and due timers are handled in the test's own thread, so what they change is visible to the next
// line of the test.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// An empty dialog made from a template in memory (no menu, class or title).
HWND CreateEmptyDialog(HWND parent = nullptr, DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION) {
  // The system expects three arrays directly behind the header, and one zero word is the empty
  // form of each. DLGTEMPLATE is 18 bytes long, so the words follow it without a gap; the header
  // itself must start on a DWORD boundary.
  struct alignas(4) EmptyTemplate {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialog = {};
  dialog.header.style = style;
  dialog.header.cx = 100;
  dialog.header.cy = 100;
  HWND window = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &dialog.header, parent, PlainDialogProc, 0);
  // The template's 100 by 100 is in dialog units, whose size depends on the font. A top-level
  // dialog is therefore set to fixed pixels at the screen's corner, which keeps it clear of kAway;
  // a dialog with a parent keeps its template size.
  if (window && !parent) MoveWindow(window, 0, 0, kDialogWidth, kDialogHeight, TRUE);
  return window;
}

COLORREF Sys(int index) { return GetSysColor(index); }

class FlatLookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES};
    InitCommonControlsEx(&controls);
    // The hook has to be in place before SetUp creates the first dialog, and it covers this
    // thread, where the tests make their windows.
    CFlatLookHook::Install(CFlatLookHook::kCurrentThread, CFlatLookHook::kDialogMode);
  }
  void SetUp() override {
    SetCursorPos(kAway.x, kAway.y);
    dialog_ = CreateEmptyDialog();
    ASSERT_NE(dialog_, nullptr);
    Pump();
  }
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    Pump();
  }

  // A child made after the dialog's initialisation: the dialog's subclass
  // passes it to the look when the child announces itself.
  HWND Child(const char* windowClass, DWORD style, DWORD exStyle, int x, int y, int w, int h, const char* text = "") {
    return CreateWindowExA(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(++nextId_)), GetModuleHandleA(nullptr),
                           nullptr);
  }
  // Paints everything, then draws `window`'s frame in the state given.
  WindowCapture Frame(HWND window, WORD hot = 0) {
    // Pending paints go first, since a WM_PAINT handled after the forced redraw could draw over
    // it.
    UpdateWindow(dialog_);
    Pump();
    CFlatCtrl* painter = CFlatLookHook::PainterOf(window);
    EXPECT_NE(painter, nullptr);
    if (painter) {
      // Swaps the hot bit alone and keeps the other state bits, so a hot value left by an earlier
      // case is cleared when `hot` is 0. The drawn state is zeroed too, so the redraw does not
      // depend on what was last drawn.
      painter->m_state = static_cast<WORD>((painter->m_state & ~CFlatCtrl::kHot) | hot);
      painter->m_drawnState = 0;
      painter->Redraw();
    }
    return CaptureWindow(dialog_);
  }
  // Moves the real pointer to the middle of the window, in screen coordinates, and runs one tick
  // by hand. The tests thus need not wait for the timer.
  void HoverAt(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    CFlatLookHook::HoverTick();
  }

  HWND dialog_ = nullptr;
  int nextId_ = 100;
};

TEST_F(FlatLookTest, PainterFollowsClassAndStyle) {
  EXPECT_TRUE(CFlatLookHook::IsDialogSubclassed(dialog_));
  const std::type_info* none = nullptr;
  struct Case {
    const char* what;
    const char* windowClass;
    DWORD style, exStyle;
    const std::type_info* painter;
  } cases[] = {
      {"owner-drawn button", "Button", BS_OWNERDRAW, 0, none},
      {"group box", "Button", BS_GROUPBOX, 0, none},
      {"flat button", "Button", BS_PUSHBUTTON | BS_FLAT, 0, none},
      {"push button", "Button", BS_PUSHBUTTON, 0, &typeid(CFlatPushButton)},
      {"default button", "Button", BS_DEFPUSHBUTTON, 0, &typeid(CFlatPushButton)},
      {"check box", "Button", BS_AUTOCHECKBOX, 0, &typeid(CFlatCheckBox)},
      {"three-state box", "Button", BS_AUTO3STATE, 0, &typeid(CFlatCheckBox)},
      {"radio button", "Button", BS_RADIOBUTTON, 0, &typeid(CFlatRadioButton)},
      {"auto radio button", "Button", BS_AUTORADIOBUTTON, 0, &typeid(CFlatRadioButton)},
      {"edit", "Edit", ES_AUTOHSCROLL, 0, none},
      {"edit with a client edge", "Edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, &typeid(CFlatEdit)},
      {"drop-down list", "ComboBox", CBS_DROPDOWNLIST, 0, &typeid(CFlatComboBox)},
      {"simple combo box", "ComboBox", CBS_SIMPLE, 0, none},
      {"list box", "ListBox", 0, 0, none},
      {"list box with a client edge", "ListBox", 0, WS_EX_CLIENTEDGE, &typeid(CFlatCtrl)},
      {"list view", WC_LISTVIEWA, LVS_REPORT, WS_EX_CLIENTEDGE, &typeid(CFlatCtrl)},
      {"header without buttons", WC_HEADERA, 0, 0, none},
      {"header with buttons", WC_HEADERA, HDS_BUTTONS, 0, &typeid(CFlatHeader)},
      {"spin", UPDOWN_CLASSA, 0, 0, &typeid(CFlatSpin)},
      {"date-time spin", DATETIMEPICK_CLASSA, DTS_UPDOWN, WS_EX_CLIENTEDGE, &typeid(CFlatDateTime)},
      {"flat toolbar", TOOLBARCLASSNAMEA, TBSTYLE_FLAT | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, none},
      {"toolbar", TOOLBARCLASSNAMEA, CCS_NORESIZE | CCS_NOPARENTALIGN, 0, &typeid(CFlatToolBar)},
      {"scroll bar", "ScrollBar", SBS_HORZ, 0, &typeid(CFlatScrollBar)},
      {"size grip", "ScrollBar", SBS_SIZEGRIP, 0, none},
      {"trackbar", TRACKBAR_CLASSA, 0, 0, &typeid(CFlatTrackBar)},
      {"tab control", WC_TABCONTROLA, 0, 0, &typeid(CFlatTab)},
      {"IP address", WC_IPADDRESSA, 0, WS_EX_CLIENTEDGE, &typeid(CFlatIPAddress)},
  };
  int y = 0;
  for (const Case& c : cases) {
    HWND window = Child(c.windowClass, c.style, c.exStyle, 10, y, 150, 24);
    // Steps of 14 under windows 24 high make the controls overlap, which does no harm as no pixels
    // are compared here. The wrap keeps them inside the dialog: after 350 comes 364 % 360 = 4.
    y = (y + 14) % 360;
    ASSERT_NE(window, nullptr) << c.what;
    CFlatCtrl* painter = CFlatLookHook::PainterOf(window);
    if (!c.painter) {
      EXPECT_EQ(painter, nullptr) << c.what;
    } else {
      // Stops the test on null, because typeid of a dereferenced null pointer throws.
      ASSERT_NE(painter, nullptr) << c.what;
      // Compares the exact dynamic class, so the list box with a client edge passes with a plain
      // CFlatCtrl and would fail with a class derived from it.
      EXPECT_TRUE(typeid(*painter) == *c.painter) << c.what << ": " << typeid(*painter).name();
    }
  }

  // Children that get their painters through their parent's class.
  HWND simple = Child("ComboBox", CBS_SIMPLE, 0, 200, 0, 150, 120);
  // The combo box creates this edit itself. The simple combo box has no painter in the table
  // above, while the edit inside it must have one.
  HWND simpleEdit = FindWindowExA(simple, nullptr, "Edit", nullptr);
  ASSERT_NE(simpleEdit, nullptr);
  CFlatCtrl* comboEdit = CFlatLookHook::PainterOf(simpleEdit);
  ASSERT_NE(comboEdit, nullptr);
  EXPECT_TRUE(typeid(*comboEdit) == typeid(CFlatComboEdit));
  HWND list = Child(WC_LISTVIEWA, LVS_REPORT, WS_EX_CLIENTEDGE, 200, 130, 150, 100);
  HWND header = GetWindow(list, GW_CHILD);
  ASSERT_NE(header, nullptr);
  CFlatCtrl* headerPainter = CFlatLookHook::PainterOf(header);
  ASSERT_NE(headerPainter, nullptr);  // a sortable report view's header has buttons
  EXPECT_TRUE(typeid(*headerPainter) == typeid(CFlatHeader));
  HWND picker = Child(DATETIMEPICK_CLASSA, DTS_UPDOWN, WS_EX_CLIENTEDGE, 200, 240, 150, 24);
  HWND pickerSpin = FindWindowExA(picker, nullptr, UPDOWN_CLASSA, nullptr);
  if (pickerSpin) {
    CFlatCtrl* spin = CFlatLookHook::PainterOf(pickerSpin);
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(typeid(*spin) == typeid(CFlatSpin));
  }

  // A dialog inside the dialog is no control; it is looked after on its own.
  HWND inner = CreateEmptyDialog(dialog_, WS_CHILD | WS_VISIBLE | DS_CONTROL);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(CFlatLookHook::PainterOf(inner), nullptr);
  EXPECT_TRUE(CFlatLookHook::IsDialogSubclassed(inner));
  CaptureWindow(dialog_).SaveBmp("painters");
}

TEST_F(FlatLookTest, EditFramesByState) {
  HWND shortEdit = Child("Edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 160, 22);
  HWND tallEdit = Child("Edit", ES_MULTILINE, WS_EX_CLIENTEDGE, 10, 50, 160, 60);
  HWND readOnly = Child("Edit", ES_READONLY, WS_EX_CLIENTEDGE, 10, 130, 160, 22);
  HWND disabled = Child("Edit", WS_DISABLED, WS_EX_CLIENTEDGE, 10, 170, 160, 22);
  struct Case {
    const char* what;
    HWND window;
    WORD hot;
    // System colour indices of the ring one pixel inside the frame; the outer ring is the same for
    // each state and is checked in the loop with fixed colours.
    int innerTopLeft, innerBottomRight;
  } cases[] = {
      {"short, idle", shortEdit, 0, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT},
      {"tall, idle", tallEdit, 0, COLOR_3DLIGHT, COLOR_3DLIGHT},
      {"short, hot", shortEdit, CFlatCtrl::kHot, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {"read-only", readOnly, 0, COLOR_BTNFACE, COLOR_BTNFACE},
      {"disabled", disabled, 0, COLOR_BTNFACE, COLOR_BTNFACE},
  };
  for (const Case& c : cases) {
    WindowCapture picture = Frame(c.window, c.hot);
    RECT r;
    GetWindowRect(c.window, &r);
    // The last column and row are w - 1 and h - 1: an edit of 160 by 22 has its outer corner at
    // (159, 21) and its inner one at (158, 20).
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_EQ(picture.PixelOf(dialog_, c.window, 0, 0), Sys(COLOR_BTNSHADOW)) << c.what;
    EXPECT_EQ(picture.PixelOf(dialog_, c.window, w - 1, h - 1), Sys(COLOR_BTNHIGHLIGHT)) << c.what;
    EXPECT_EQ(picture.PixelOf(dialog_, c.window, 1, 1), Sys(c.innerTopLeft)) << c.what;
    EXPECT_EQ(picture.PixelOf(dialog_, c.window, w - 2, h - 2), Sys(c.innerBottomRight)) << c.what;
  }
  CaptureWindow(dialog_).SaveBmp("edits");
}

TEST_F(FlatLookTest, ButtonFramesByState) {
  HWND ok = Child("Button", BS_DEFPUSHBUTTON, 0, 10, 10, 90, 26, "OK");
  HWND pushed = Child("Button", BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 110, 10, 90, 26, "Down");
  SendMessageA(pushed, BM_SETCHECK, BST_CHECKED, 0);
  HWND box = Child("Button", BS_AUTO3STATE, 0, 10, 60, 150, 20, "Maybe");
  SendMessageA(box, BM_SETCHECK, BST_INDETERMINATE, 0);
  HWND radio = Child("Button", BS_AUTORADIOBUTTON, 0, 10, 100, 150, 20, "Radio");
  struct Case {
    const char* what;
    HWND window;
    WORD hot;
    int x, y, colour;  // x, y < 0 count from the right and bottom
  } cases[] = {
      {"default idle: dark outer ring", ok, 0, 0, 0, COLOR_3DDKSHADOW},
      {"default idle: light second ring", ok, 0, 1, 1, COLOR_BTNHIGHLIGHT},
      {"default idle: face third ring", ok, 0, 2, 2, COLOR_BTNFACE},
      {"default hot: dark second ring below", ok, CFlatCtrl::kHot, -2, -2, COLOR_3DDKSHADOW},
      {"down idle", pushed, 0, 0, 0, COLOR_BTNSHADOW},
      {"down hot", pushed, CFlatCtrl::kHot, 1, 1, COLOR_BTNSHADOW},
      {"indeterminate box: light inner ring", box, 0, 1, 4, COLOR_BTNHIGHLIGHT},
      {"radio idle: outer arc", radio, 0, 2, 11, COLOR_BTNSHADOW},  // (1, 8) from (1, 3)
      {"radio idle: inner arc", radio, 0, 3, 11, COLOR_WINDOW},
      {"radio hot: inner arc", radio, CFlatCtrl::kHot, 3, 11, COLOR_3DDKSHADOW},
      {"radio: lower-right inner arc", radio, 0, 11, 9, COLOR_BTNFACE},
  };
  for (const Case& c : cases) {
    WindowCapture picture = Frame(c.window, c.hot);
    RECT r;
    GetWindowRect(c.window, &r);
    int x = c.x, y = c.y;
    // The table's y assumes a mark 13 pixels high that starts at row 3, and this shifts it when
    // the control's height differs. At a height of 20, (20 - 13) / 2 - 3 = 0, so row 11 is row 8
    // of the mark; at 24 the shift would be 2.
    if (c.window == box || c.window == radio) y += (r.bottom - r.top - 13) / 2 - 3;  // from the mark's top
    if (x < 0) x += r.right - r.left;
    if (y < 0) y += r.bottom - r.top;
    EXPECT_EQ(picture.PixelOf(dialog_, c.window, x, y), Sys(c.colour)) << c.what;
  }
  CaptureWindow(dialog_).SaveBmp("buttons");
}

TEST_F(FlatLookTest, TrackbarChannelAndScrollThumbs) {
  HWND track = Child(TRACKBAR_CLASSA, TBS_BOTH, 0, 10, 10, 200, 40);
  RECT channel;
  // The rectangle comes in client coordinates, while PixelOf counts from the window's corner. The
  // trackbar has no border here, so the two agree.
  SendMessageA(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  // Looked at near the channel's right end: the thumb sits at its left end.
  const int x = channel.right - 4;
  WindowCapture idle = Frame(track);
  EXPECT_EQ(idle.PixelOf(dialog_, track, x, channel.top), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(idle.PixelOf(dialog_, track, x, channel.top + 1), Sys(COLOR_BTNFACE));
  WindowCapture hot = Frame(track, CFlatCtrl::kHot);
  EXPECT_EQ(hot.PixelOf(dialog_, track, x, channel.top + 1), Sys(COLOR_3DDKSHADOW));

  const int arrow = GetSystemMetrics(SM_CXHSCROLL), height = GetSystemMetrics(SM_CYHSCROLL);
  // With arrows 17 pixels wide the track is 200 - 34 = 166 pixels, columns 17 to 182. A full page
  // then ends the thumb at 17 + 166 - 2 = 181, and a 17-pixel thumb without a page ends at 17 + 17
  // - 1 = 33.
  const int width = 200, track_ = width - 2 * arrow;
  struct Case {
    const char* what;
    UINT page;
    int thumbEnd;  // the thumb's last column
  } cases[] = {
      {"page equals range: the whole track less a pixel", 100, arrow + track_ - 2},
      {"no page: a thumb of the system's size", 0, arrow + GetSystemMetrics(SM_CXHTHUMB) - 1},
  };
  for (const Case& c : cases) {
    HWND bar = Child("ScrollBar", SBS_HORZ, 0, 10, 80, width, height);
    // Positions 0 to 99 make a range of 100, so a page of 100 covers it. Position 0 keeps the
    // thumb against the left arrow, on which thumbEnd relies.
    SCROLLINFO info = {sizeof info, SIF_ALL, 0, 99, c.page, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    WindowCapture picture = Frame(bar);
    EXPECT_EQ(picture.PixelOf(dialog_, bar, c.thumbEnd, height / 2), Sys(COLOR_BTNSHADOW)) << c.what;
    EXPECT_EQ(picture.PixelOf(dialog_, bar, c.thumbEnd - 1, 0), Sys(COLOR_BTNHIGHLIGHT)) << c.what;
    picture.SaveBmp(c.page ? "scroll-page" : "scroll-no-page");
    // The next case puts its bar in the same place, so this one must not stay there to cover it.
    DestroyWindow(bar);
  }
}

TEST_F(FlatLookTest, HoverMovesBetweenControlsAndSurvivesTheirEnd) {
  HWND a = Child("Edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 160, 22);
  HWND b = Child("Edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 60, 160, 22);
  UpdateWindow(dialog_);
  Pump();
  HoverAt(a);
  EXPECT_EQ(CFlatLookHook::HotWindow(), a);
  HoverAt(b);  // within one tick: a loses, b gains
  EXPECT_EQ(CFlatLookHook::HotWindow(), b);
  EXPECT_FALSE(CFlatLookHook::PainterOf(a)->m_state & CFlatCtrl::kHot);
  EXPECT_TRUE(CFlatLookHook::PainterOf(b)->m_state & CFlatCtrl::kHot);
  // Captured without Frame, so these colours show that the tick redrew both edits by itself.
  WindowCapture picture = CaptureWindow(dialog_);
  EXPECT_EQ(picture.PixelOf(dialog_, a, 1, 1), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(picture.PixelOf(dialog_, b, 1, 1), Sys(COLOR_3DDKSHADOW));

  // Hovering a spin makes its edit hot too; leaving makes both idle.
  HWND spin = Child(UPDOWN_CLASSA, UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0, 0, 0, 0);
  // Created with no size; on taking its buddy the spin places itself at the edit's right edge at
  // the edit's height, so its centre becomes a point the pointer can hit.
  SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(a), 0);
  HoverAt(spin);
  EXPECT_EQ(CFlatLookHook::HotWindow(), spin);
  EXPECT_TRUE(CFlatLookHook::PainterOf(a)->m_state & CFlatCtrl::kHot);
  SetCursorPos(kAway.x, kAway.y);
  CFlatLookHook::HoverTick();
  EXPECT_FALSE(CFlatLookHook::PainterOf(a)->m_state & CFlatCtrl::kHot);
  EXPECT_EQ(CFlatLookHook::HotWindow(), nullptr);

  // A control destroyed while hot leaves the map; ticks over nothing change
  // nothing, and the next control becomes hot as usual.
  HoverAt(b);
  DestroyWindow(b);
  EXPECT_EQ(CFlatLookHook::PainterOf(b), nullptr);
  SetCursorPos(kAway.x, kAway.y);
  CFlatLookHook::HoverTick();
  HoverAt(a);
  EXPECT_EQ(CFlatLookHook::HotWindow(), a);
}

TEST_F(FlatLookTest, TimerLivesWithTheControls) {
  Child("Edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 160, 22);
  EXPECT_NE(CFlatLookHook::TimerId(), 0u);
  // Takes the edit with it, the last control that had a painter.
  DestroyWindow(dialog_);
  Pump();
  EXPECT_EQ(CFlatLookHook::TimerId(), 0u);
  // Stored in the fixture's member so that TearDown destroys it.
  dialog_ = CreateEmptyDialog();
  Child("Button", BS_PUSHBUTTON, 0, 10, 10, 80, 24, "Again");
  EXPECT_NE(CFlatLookHook::TimerId(), 0u);
}

// A message box is a dialog of the thread: its button gets a painter.
HWND g_box = nullptr;
bool g_buttonPainted = false;
int g_ticks = 0;

// Runs inside the message loop of MessageBoxA, which blocks the test until the box closes. If the
// box does not exist yet, the callback returns and the repeating timer tries again 200 ms later.
void CALLBACK InspectBox(HWND, UINT, UINT_PTR, DWORD) {
  ++g_ticks;
  HWND box = FindWindowA("#32770", "Flat look test");
  if (!box) return;
  g_box = box;
  g_buttonPainted = CFlatLookHook::PainterOf(GetDlgItem(box, IDOK)) != nullptr;
  CaptureWindow(box).SaveBmp("message-box");
  // Posted, not sent, so the callback returns before the box acts on the command and closes.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(FlatLookTest, MessageBoxButtonGetsAPainter) {
  // A timer without a window belongs to the thread, and its callback is called when the box's loop
  // dispatches WM_TIMER. It must be set before the box opens, as nothing after that call runs
  // until the box is gone.
  UINT_PTR timer = SetTimer(nullptr, 0, 200, InspectBox);
  MessageBoxA(dialog_, "The button of this box is flat.", "Flat look test", MB_OK);
  KillTimer(nullptr, timer);
  EXPECT_NE(g_box, nullptr);
  EXPECT_TRUE(g_buttonPainted);
}

}  // namespace
