// Windows: message-map dispatch with unpacked arguments, chaining to the base
// class's map, reflection to the control's own object, binding at creation
// (also of dialogs), subclassing over an earlier subclass, handle wrappers
// and help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/classlib.h"

namespace {

// Sends messages to real windows and checks which handler ran, with which arguments and what
// result. Handlers call Log, which appends a Call to the shared g_calls; a test clears that list,
// acts, and compares it with the calls it expects. SendMessage to a window of the same thread
// returns after the handler has finished, so the list can be read straight away. The later tests
// look at how a CWnd object and a window handle are tied together and parted again. Objects live
// on the test's stack, so their windows are destroyed or detached before the scope ends.
struct Call {
  std::string name;
  // Wide enough to hold both signed coordinates and unsigned 32-bit values unchanged, so -5 and
  // 0x8000 compare as written.
  long long a = 0, b = 0, c = 0;
  bool operator==(const Call& o) const { return name == o.name && a == o.a && b == o.b && c == o.c; }
};
// The test framework uses this to print a Call when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.name << "(" << c.a << ", " << c.b << ", " << c.c << ")";
}
std::vector<Call> g_calls;
// Arguments left out are logged as 0 and also default to 0 in an expected Call, so Call{"OnClose"}
// matches Log("OnClose").
void Log(const char* name, long long a = 0, long long b = 0, long long c = 0) { g_calls.push_back({name, a, b, c}); }

// The test program's application: records help requests instead of starting help.
class CTestApp : public CWinApp {
 public:
  void WinHelp(DWORD dwData, UINT nCmd) override { help.push_back({dwData, nCmd}); }
  std::vector<std::pair<DWORD, UINT>> help;
};
// The library passes help requests to the application object, so the help test can read them from
// here.
CTestApp theTestApp;

constexpr UINT kAppMessage = WM_APP + 1;
// The system hands out this number at run time, so it cannot be a compile-time constant like the
// one above.
const UINT kRegistered = RegisterWindowMessageA("K940ClasslibTestMessage");
// Button, edit and combo box handlers can share this id because their codes differ: BN_CLICKED is
// 0, CBN_SELCHANGE 1, CBN_EDITCHANGE 5, CBN_DROPDOWN 7, and the edit codes start at 0x100.
// LBN_SELCHANGE is 1 as well, so it would clash here.
constexpr UINT kButtonId = 501;
constexpr UINT kNotifyId = 503;
constexpr UINT kListId = 502;  // list and combo box codes overlap: a list of its own
// A stock object, so it needs no deletion. The probe returns it so that the sender can recognise
// the answer.
HBRUSH const kProbeBrush = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));

// One handler of every kind; each logs its unpacked arguments.
class CProbeWnd : public CWnd {
 public:
  // CPaintDC validates the update region. Without it the window would stay invalid and WM_PAINT
  // would keep coming.
  afx_msg void OnPaint() { CPaintDC dc(this); Log("OnPaint"); }
  afx_msg void OnTimer(UINT id) { Log("OnTimer", id); }
  // The base class's result is returned because -1 from WM_CREATE would make the creation fail.
  afx_msg int OnCreate(LPCREATESTRUCT cs) { Log("OnCreate", cs->cx, cs->cy); return CWnd::OnCreate(cs); }
  afx_msg void OnDestroy() { Log("OnDestroy"); CWnd::OnDestroy(); }
  // Does not call the base class, whose default would destroy the window. The cases after WM_CLOSE
  // in the table still need it.
  afx_msg void OnClose() { Log("OnClose"); }
  afx_msg BOOL OnEraseBkgnd(CDC* dc) { Log("OnEraseBkgnd", dc != nullptr); return TRUE; }
  afx_msg void OnSize(UINT type, int cx, int cy) { Log("OnSize", type, cx, cy); }
  afx_msg void OnMove(int x, int y) { Log("OnMove", x, y); }
  // Pointers are logged as null or not null, since their values differ from run to run.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) { Log("OnCtlColor", dc != nullptr, wnd != nullptr, type); return kProbeBrush; }
  afx_msg void OnMouseMove(UINT flags, CPoint p) { Log("OnMouseMove", flags, p.x, p.y); }
  afx_msg void OnLButtonDown(UINT flags, CPoint p) { Log("OnLButtonDown", flags, p.x, p.y); }
  // Compares with this, so the logged 1 shows that the handle in wParam was turned back into this
  // very object.
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message) { Log("OnSetCursor", wnd == this, hit, message); return TRUE; }
  afx_msg void OnSetFocus(CWnd* old) { Log("OnSetFocus", old != nullptr); }
  afx_msg void OnKillFocus(CWnd* next) { Log("OnKillFocus", next != nullptr); }
  // Stops the command here; passed on, SC_MINIMIZE would really minimize the window and cause more
  // logged messages.
  afx_msg void OnSysCommand(UINT id, LPARAM l) { Log("OnSysCommand", id, l); }
  afx_msg void OnShowWindow(BOOL show, UINT status) { Log("OnShowWindow", show, status); }
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { Log("OnHScroll", code, (int)pos, bar != nullptr); }
  // Not a real cursor, just a number that the test recognises in the message's result.
  afx_msg HCURSOR OnQueryDragIcon() { Log("OnQueryDragIcon"); return reinterpret_cast<HCURSOR>(0x1234); }
  // The default handling of this message sends WM_SIZE and WM_MOVE. As it is not called, the
  // table's case logs one call and not three.
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos) { Log("OnWindowPosChanged", pos->x, pos->y); }
  afx_msg BOOL OnHelpInfo(HELPINFO* info) { Log("OnHelpInfo", info->iCtrlId); return TRUE; }
  afx_msg void OnSysColorChange() { Log("OnSysColorChange"); }
  afx_msg void OnEndSession(BOOL ending) { Log("OnEndSession", ending); }
  afx_msg BOOL OnQueryEndSession() { Log("OnQueryEndSession"); return FALSE; }
  afx_msg BOOL OnDeviceChange(UINT event, DWORD data) { Log("OnDeviceChange", event, data); return TRUE; }
  // The result differs from both arguments, which shows that it comes from the handler: 21 gives
  // 42.
  afx_msg LRESULT OnAppMessage(WPARAM w, LPARAM l) { Log("OnAppMessage", w, l); return w * 2; }
  afx_msg LRESULT OnRegistered(WPARAM w, LPARAM l) { Log("OnRegistered", w, l); return w + l; }
  afx_msg void OnCommand500() { Log("OnCommand500"); }
  afx_msg void OnClicked() { Log("OnClicked"); }
  afx_msg void OnEditChange() { Log("OnEditChange"); }
  afx_msg void OnEditSetFocus() { Log("OnEditSetFocus"); }
  afx_msg void OnEditKillFocus() { Log("OnEditKillFocus"); }
  afx_msg void OnComboSelChange() { Log("OnComboSelChange"); }
  afx_msg void OnComboDropDown() { Log("OnComboDropDown"); }
  afx_msg void OnComboEditChange() { Log("OnComboEditChange"); }
  afx_msg void OnListSelChange() { Log("OnListSelChange"); }
  afx_msg void OnListDblClk() { Log("OnListDblClk"); }
  // The value stored through result becomes the answer to WM_NOTIFY.
  afx_msg void OnItemClick(NMHDR* nm, LRESULT* result) { Log("OnItemClick", nm->idFrom); *result = 9; }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_CTLCOLOR()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETCURSOR()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_SYSCOMMAND()
  ON_WM_SHOWWINDOW()
  ON_WM_HSCROLL()
  ON_WM_QUERYDRAGICON()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_HELPINFO()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_ENDSESSION()
  ON_WM_QUERYENDSESSION()
  ON_WM_DEVICECHANGE()
  ON_MESSAGE(kAppMessage, OnAppMessage)
  ON_REGISTERED_MESSAGE(kRegistered, OnRegistered)
  ON_COMMAND(500, OnCommand500)
  ON_BN_CLICKED(kButtonId, OnClicked)
  ON_EN_CHANGE(kButtonId, OnEditChange)
  ON_EN_SETFOCUS(kButtonId, OnEditSetFocus)
  ON_EN_KILLFOCUS(kButtonId, OnEditKillFocus)
  ON_CBN_SELCHANGE(kButtonId, OnComboSelChange)
  ON_CBN_DROPDOWN(kButtonId, OnComboDropDown)
  ON_CBN_EDITCHANGE(kButtonId, OnComboEditChange)
  ON_LBN_SELCHANGE(kListId, OnListSelChange)
  ON_LBN_DBLCLK(kListId, OnListDblClk)
  ON_NOTIFY(NM_CLICK, kNotifyId, OnItemClick)
END_MESSAGE_MAP()

BOOL CreateTopLevel(CWnd& wnd, DWORD style = WS_OVERLAPPEDWINDOW) {
  // Without WS_VISIBLE in the default style the window stays hidden, so painting does not mix with
  // the calls under test. The size 240 by 180 is what OnCreate later reports.
  return wnd.CreateEx(0, AfxRegisterWndClass(0), "classlib test", style, 10, 10, 240, 180, nullptr, nullptr);
}

TEST(MessageMapTest, EachMacroReachesItsHandlerWithUnpackedArguments) {
  g_calls.clear();
  CProbeWnd wnd;
  ASSERT_TRUE(CreateTopLevel(wnd));
  // WM_CREATE reached OnCreate with the creation size.
  ASSERT_FALSE(g_calls.empty());
  // Messages that the system sends before WM_CREATE have no entry in the map, so OnCreate is the
  // first call logged.
  EXPECT_EQ(g_calls.front(), (Call{"OnCreate", 240, 180}));
  // Stays hidden and serves as a real handle for the cases that need a control or another window.
  HWND child = CreateWindowExA(0, "BUTTON", "child", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd,
                               reinterpret_cast<HMENU>(kButtonId), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // The fields after the two handles are x, y, width, height and flags, so the handler must report
  // 12 and 34.
  WINDOWPOS pos = {wnd.m_hWnd, nullptr, 12, 34, 0, 0, 0};
  HELPINFO help = {sizeof(HELPINFO), HELPINFO_WINDOW, 77, nullptr, 0, {0, 0}};
  NMHDR click = {child, kNotifyId, (UINT)NM_CLICK};
  // Packs the id into the low word and the code into the high word: EN_CHANGE (0x300) for id 501
  // (0x1F5) gives 0x030001F5.
  auto command = [](UINT code, UINT id = kButtonId) { return (WPARAM)MAKEWPARAM(id, code); };
  LPARAM childParam = reinterpret_cast<LPARAM>(child);

  struct Case {
    UINT message;
    WPARAM w;
    LPARAM l;
    Call expected;
    LRESULT result;
  };
  // The values are chosen so that a wrong unpacking shows. In the WM_MOVE case -5 travels as the
  // low word 0xFFFB and must come back with its sign, not as 65531. WM_HSCROLL has a null lParam,
  // so its handler gets no scroll bar, and WM_CTLCOLOREDIT has a null device context but a real
  // control, hence the 0 and 1.
  const Case cases[] = {
      {WM_TIMER, 7, 0, {"OnTimer", 7}, 0},
      {WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 40), {"OnSize", 0, 30, 40}, 0},
      {WM_MOVE, 0, MAKELPARAM(-5, 9), {"OnMove", -5, 9}, 0},
      {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(3, 4), {"OnMouseMove", MK_LBUTTON, 3, 4}, 0},
      {WM_LBUTTONDOWN, MK_SHIFT, MAKELPARAM(5, 6), {"OnLButtonDown", MK_SHIFT, 5, 6}, 0},
      {WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE),
       {"OnSetCursor", 1, HTCLIENT, WM_MOUSEMOVE}, TRUE},
      {WM_SETFOCUS, 0, 0, {"OnSetFocus", 0}, 0},
      {WM_KILLFOCUS, reinterpret_cast<WPARAM>(child), 0, {"OnKillFocus", 1}, 0},
      {WM_SYSCOMMAND, SC_MINIMIZE, 5, {"OnSysCommand", SC_MINIMIZE, 5}, 0},
      {WM_SHOWWINDOW, TRUE, SW_PARENTOPENING, {"OnShowWindow", 1, SW_PARENTOPENING}, 0},
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 55), 0, {"OnHScroll", SB_THUMBPOSITION, 55, 0}, 0},
      {WM_QUERYDRAGICON, 0, 0, {"OnQueryDragIcon"}, 0x1234},
      {WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos), {"OnWindowPosChanged", 12, 34}, 0},
      {WM_HELP, 0, reinterpret_cast<LPARAM>(&help), {"OnHelpInfo", 77}, TRUE},
      {WM_SYSCOLORCHANGE, 0, 0, {"OnSysColorChange"}, 0},
      {WM_ENDSESSION, TRUE, 0, {"OnEndSession", 1}, 0},
      {WM_QUERYENDSESSION, 0, 0, {"OnQueryEndSession"}, FALSE},
      {WM_DEVICECHANGE, 0x8000, 0x1234, {"OnDeviceChange", 0x8000, 0x1234}, TRUE},
      {WM_CLOSE, 0, 0, {"OnClose"}, 0},
      {WM_CTLCOLOREDIT, 0, childParam, {"OnCtlColor", 0, 1, CTLCOLOR_EDIT}, reinterpret_cast<LRESULT>(kProbeBrush)},
      {kAppMessage, 21, 1, {"OnAppMessage", 21, 1}, 42},
      {kRegistered, 3, 4, {"OnRegistered", 3, 4}, 7},
      {WM_COMMAND, 500, 0, {"OnCommand500"}, 0},
      {WM_COMMAND, command(BN_CLICKED), childParam, {"OnClicked"}, 0},
      {WM_COMMAND, command(EN_CHANGE), childParam, {"OnEditChange"}, 0},
      {WM_COMMAND, command(EN_SETFOCUS), childParam, {"OnEditSetFocus"}, 0},
      {WM_COMMAND, command(EN_KILLFOCUS), childParam, {"OnEditKillFocus"}, 0},
      {WM_COMMAND, command(CBN_SELCHANGE), childParam, {"OnComboSelChange"}, 0},
      {WM_COMMAND, command(CBN_DROPDOWN), childParam, {"OnComboDropDown"}, 0},
      {WM_COMMAND, command(CBN_EDITCHANGE), childParam, {"OnComboEditChange"}, 0},
      {WM_COMMAND, command(LBN_SELCHANGE, kListId), childParam, {"OnListSelChange"}, 0},
      {WM_COMMAND, command(LBN_DBLCLK, kListId), childParam, {"OnListDblClk"}, 0},
      {WM_NOTIFY, kNotifyId, reinterpret_cast<LPARAM>(&click), {"OnItemClick", kNotifyId}, 9},
  };
  for (const auto& c : cases) {
    g_calls.clear();
    LRESULT result = wnd.SendMessage(c.message, c.w, c.l);
    // Exactly one call is required, so a message that also reached a second handler would fail.
    // The check ends the test because the next line reads the first entry.
    ASSERT_EQ(g_calls.size(), 1u) << "message 0x" << std::hex << c.message;
    EXPECT_EQ(g_calls[0], c.expected);
    EXPECT_EQ(result, c.result) << c.expected.name;
  }

  // Painting and erasing come from the system.
  g_calls.clear();
  wnd.ShowWindow(SW_SHOWNA);
  // RDW_UPDATENOW makes the window paint before the call returns, and RDW_ERASE asks for the
  // background to be erased as part of that.
  wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Showing the window sends other mapped messages too, so the loop looks for two calls and
  // ignores the rest.
  bool painted = false, erased = false;
  for (const auto& c : g_calls) {
    painted |= c.name == "OnPaint";
    erased |= c == Call{"OnEraseBkgnd", 1};
  }
  EXPECT_TRUE(painted);
  EXPECT_TRUE(erased);

  // Unhandled messages go on to the window procedure that was there before.
  g_calls.clear();
  // The map has no entry for this message, so the answer, 13 for this title, comes from the
  // default procedure.
  EXPECT_EQ(wnd.SendMessage(WM_GETTEXTLENGTH), (LRESULT)strlen("classlib test"));
  EXPECT_TRUE(g_calls.empty());

  wnd.DestroyWindow();
  // OnDestroy must be the last entry. WM_NCDESTROY still follows it, but has no handler in this
  // map.
  EXPECT_EQ(g_calls.back(), Call{"OnDestroy"});
  EXPECT_EQ(wnd.m_hWnd, nullptr);  // detached at the window's end
}

class CBaseProbe : public CWnd {
 public:
  afx_msg void OnTimer(UINT id) { Log("Base::OnTimer", id); }
  // The derived class has no entry for this message, so it can be reached just by going on to the
  // base map.
  afx_msg LRESULT OnBaseOnly(WPARAM w, LPARAM) { Log("Base::OnBaseOnly", w); return 1; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBaseProbe, CWnd)
  ON_WM_TIMER()
  ON_MESSAGE(WM_APP + 2, OnBaseOnly)
END_MESSAGE_MAP()

class CDerivedProbe : public CBaseProbe {
 public:
  // Does not call the base version, so a "Base::OnTimer" entry would mean that the search went on
  // after a match.
  afx_msg void OnTimer(UINT id) { Log("Derived::OnTimer", id); }
  DECLARE_MESSAGE_MAP()
};
// The second argument names the class whose map is searched when this one has no match.
BEGIN_MESSAGE_MAP(CDerivedProbe, CBaseProbe)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MessageMapTest, DerivedMapFirstThenTheBaseClasssMap) {
  CDerivedProbe wnd;
  ASSERT_TRUE(CreateTopLevel(wnd));
  g_calls.clear();
  wnd.SendMessage(WM_TIMER, 3);
  EXPECT_EQ(wnd.SendMessage(WM_APP + 2, 8), 1);
  EXPECT_EQ(g_calls, (std::vector<Call>{{"Derived::OnTimer", 3}, {"Base::OnBaseOnly", 8}}));
  wnd.DestroyWindow();
}

// A control whose own object answers some of its parent's notifications.
class CReflectingButton : public CButton {
 public:
  // Answers 5 where the parent's double-click handler answers 6, so the results show which side
  // replied.
  afx_msg void OnReflectedClick(NMHDR* nm, LRESULT* result) { Log("Child::OnReflectedClick", nm->idFrom); *result = 5; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectingButton, CButton)
  ON_NOTIFY_REFLECT(NM_CLICK, OnReflectedClick)
END_MESSAGE_MAP()

class CNotifiedParent : public CWnd {
 public:
  // Must not run in the test: the button's reflected handler takes this notification first.
  afx_msg void OnClick(NMHDR*, LRESULT*) { Log("Parent::OnClick"); }
  afx_msg void OnDblClick(NMHDR*, LRESULT* result) { Log("Parent::OnDblClick"); *result = 6; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifiedParent, CWnd)
  ON_NOTIFY(NM_CLICK, 600, OnClick)
  ON_NOTIFY(NM_DBLCLK, 600, OnDblClick)
END_MESSAGE_MAP()

// Draws by itself and counts it.
class COwnerDrawButton : public CButton {
 public:
  // Runs on the button's object although the system sends WM_DRAWITEM to the parent window.
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    Log("DrawItem", dis->CtlID);
    FillRect(dis->hDC, &dis->rcItem, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
};

// Gives its own background brush through reflection.
class CColouredStatic : public CStatic {
 public:
  // Belongs to the object and is deleted in its destructor. The test destroys the window before
  // that, so no control is left using a deleted brush.
  HBRUSH m_brush = CreateSolidBrush(RGB(10, 20, 30));
  ~CColouredStatic() override { DeleteObject(m_brush); }
  afx_msg HBRUSH CtlColor(CDC*, UINT type) { Log("Child::CtlColor", type); return m_brush; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColouredStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST(ReflectionTest, ControlObjectsAnswerFirstWhenTheyHaveAHandler) {
  CNotifiedParent parent;
  // The parent has to be visible, or its children would not be painted and DrawItem would not be
  // called.
  ASSERT_TRUE(CreateTopLevel(parent, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  CReflectingButton reflecting;
  ASSERT_TRUE(reflecting.Create("r", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 600));
  COwnerDrawButton drawn;
  // BS_OWNERDRAW makes the button ask its parent to draw it; without the style no WM_DRAWITEM
  // would be sent.
  ASSERT_TRUE(drawn.Create("d", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(30, 0, 60, 20), &parent, 601));
  CColouredStatic coloured;
  ASSERT_TRUE(coloured.Create("s", WS_CHILD | WS_VISIBLE, CRect(0, 30, 60, 50), &parent, 602));
  CStatic plain;
  ASSERT_TRUE(plain.Create("p", WS_CHILD | WS_VISIBLE, CRect(0, 60, 60, 80), &parent, 603));

  // Notifications: the child's reflected handler takes NM_CLICK from the
  // parent's map; NM_DBLCLK, which it does not handle, reaches the parent.
  NMHDR click = {reflecting.m_hWnd, 600, (UINT)NM_CLICK};
  NMHDR dbl = {reflecting.m_hWnd, 600, (UINT)NM_DBLCLK};
  g_calls.clear();
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 600, reinterpret_cast<LPARAM>(&click)), 5);
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 600, reinterpret_cast<LPARAM>(&dbl)), 6);
  EXPECT_EQ(g_calls, (std::vector<Call>{{"Child::OnReflectedClick", 600}, {"Parent::OnDblClick"}}));

  // Owner drawing: the parent's default WM_DRAWITEM hands it to the button's DrawItem.
  g_calls.clear();
  // Repaints at once, so the draw request has been handled when the log is read.
  drawn.RedrawWindow();
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0], (Call{"DrawItem", 601}));

  // Colours: the parent's default answer is the static's reflected brush; a
  // control without one gets the system's answer.
  HDC dc = GetDC(parent.m_hWnd);
  // Drops whatever was logged while painting, so that the exact comparison below covers the one
  // message sent next.
  g_calls.clear();
  LRESULT brush = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(coloured.m_hWnd));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(coloured.m_brush));
  EXPECT_EQ(g_calls, (std::vector<Call>{{"Child::CtlColor", CTLCOLOR_STATIC}}));
  LRESULT other = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(plain.m_hWnd));
  EXPECT_NE(other, reinterpret_cast<LRESULT>(coloured.m_brush));
  // Calls the default procedure directly, past the parent's object, to get the system's own answer
  // for comparison.
  EXPECT_EQ(other, DefWindowProcA(parent.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(plain.m_hWnd)));
  ReleaseDC(parent.m_hWnd, dc);
  parent.DestroyWindow();
}

// Counts one private message in the raw subclass and in the object.
int g_rawSeen = 0;
// The procedure that was in place before RawSubclass. It must be set before a message reaches
// RawSubclass, which passes everything on to it.
WNDPROC g_rawNext = nullptr;
constexpr UINT kCounted = WM_USER + 9;
LRESULT CALLBACK RawSubclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kCounted) ++g_rawSeen;
  // A procedure obtained from SetWindowLong may be a special handle and not an address, so it has
  // to be called through CallWindowProc.
  return CallWindowProcA(g_rawNext, h, m, w, l);
}

class CCountingWnd : public CWnd {
 public:
  int seen = 0;
  // Sees a message before the map is searched. The base call then takes it on to the map and to
  // the window's earlier procedure.
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == kCounted) ++seen;
    return CWnd::WindowProc(m, w, l);
  }
};

// Builds a chain in which a message passes the object first, then RawSubclass, then the edit
// control. A count of 0 would mean a broken chain, and a count of 2 that a message went round
// twice.
TEST(SubclassTest, AnEarlierRawSubclassAndTheObjectEachSeeAMessageOnce) {
  CWnd parent;
  ASSERT_TRUE(CreateTopLevel(parent));
  HWND edit = CreateWindowExA(0, "EDIT", "text", WS_CHILD, 0, 0, 50, 20, parent.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  g_rawSeen = 0;
  // Stores a procedure's address in a LONG, which fits where pointers are 32 bits wide. No message
  // can slip in before g_rawNext is set, since the window belongs to this thread and none is being
  // dispatched.
  g_rawNext = reinterpret_cast<WNDPROC>(SetWindowLongA(edit, GWL_WNDPROC, reinterpret_cast<LONG>(&RawSubclass)));
  CCountingWnd counting;
  ASSERT_TRUE(counting.SubclassWindow(edit));
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), &counting);
  SendMessageA(edit, kCounted, 0, 0);
  EXPECT_EQ(counting.seen, 1);
  EXPECT_EQ(g_rawSeen, 1);
  // The edit control itself still answers underneath both.
  CString text;
  counting.GetWindowText(text);
  EXPECT_STREQ(text, "text");

  // Takes the object out of the chain and puts RawSubclass back in front. The next message
  // therefore leaves seen at 1 and raises g_rawSeen to 2.
  EXPECT_EQ(counting.UnsubclassWindow(), edit);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  SendMessageA(edit, kCounted, 0, 0);
  EXPECT_EQ(counting.seen, 1);
  EXPECT_EQ(g_rawSeen, 2);
  parent.DestroyWindow();
}

// FALSE says that the message was not handled, so the dialog manager does its default work.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(SubclassTest, ADialogBoundAtCreationSeesWmCreate) {
  // A dialog template in memory: no controls.
  struct {
    // The template is followed directly in memory by the three words, where 0 means no menu, the
    // standard dialog class and an empty title. Its fifth field, 0, is the number of controls.
    DLGTEMPLATE t;
    WORD menu, cls, title;
  } tmpl = {{WS_POPUP | WS_CAPTION, 0, 0, 0, 0, 100, 60}, 0, 0, 0};
  CProbeWnd dialog;
  g_calls.clear();
  // Names the object that the next window created is to be bound to. WM_CREATE is sent before
  // CreateDialogIndirectParamA returns, so binding with the returned handle would come too late to
  // see it.
  AfxHookWindowCreate(&dialog);
  HWND h = CreateDialogIndirectParamA(nullptr, &tmpl.t, nullptr, &PlainDialogProc, 0);
  // Ends the hook and tells whether a window was bound to the object.
  EXPECT_TRUE(AfxUnhookWindowCreate());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(dialog.m_hWnd, h);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.front().name, "OnCreate");
  dialog.DestroyWindow();
}

TEST(HandleMapTest, PermanentObjectsAndTemporaryWrappers) {
  CWnd wnd;
  ASSERT_TRUE(CreateTopLevel(wnd));
  EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);

  // Created by the system call alone, so no CWnd object belongs to this handle yet.
  HWND raw = CreateWindowExA(0, "STATIC", "raw", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd, reinterpret_cast<HMENU>(77),
                             nullptr, nullptr);
  // The library makes a wrapper for a handle without an object. The permanent lookup below does
  // not find it, which is how the two kinds are told apart.
  CWnd* temp = CWnd::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, raw);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(CWnd::FromHandle(raw), temp);  // one wrapper while it lives
  EXPECT_EQ(wnd.GetDlgItem(77), temp);
  EXPECT_EQ(temp->GetParent(), &wnd);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  CWnd* volatile none = nullptr;  // a NULL pointer, as callers pass them
  EXPECT_EQ(none->GetSafeHwnd(), nullptr);
  // Ends the temporary wrappers, so temp must not be used from here on.
  AfxDeleteTempObjects();

  // Attach and Detach make and end the binding without touching the window.
  CWnd attached;
  ASSERT_TRUE(attached.Attach(raw));
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), &attached);
  // Gives the handle back without destroying the window. Detaching here also means that attached
  // is no longer bound when the parent takes raw down with it.
  EXPECT_EQ(attached.Detach(), raw);
  EXPECT_TRUE(IsWindow(raw));
  wnd.DestroyWindow();
}

TEST(HelpTest, HelpAtATopLevelWindowBecomesTheHelpCommand) {
  CWnd top;
  ASSERT_TRUE(CreateTopLevel(top));
  // Has no object, so WM_HELP goes to the default procedure, which passes it on to the parent
  // window.
  HWND child = CreateWindowExA(0, "STATIC", "c", WS_CHILD, 0, 0, 10, 10, top.m_hWnd, nullptr, nullptr, nullptr);
  HELPINFO info = {sizeof(HELPINFO), HELPINFO_WINDOW, 0, child, 0, {0, 0}};
  theTestApp.help.clear();
  // At the child (no object) it goes up to the top-level window.
  SendMessageA(child, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  top.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  // Two entries, one for the message sent to the child and one for that sent to the top-level
  // window. Both carry 0, the context id in info.
  EXPECT_EQ(theTestApp.help, (std::vector<std::pair<DWORD, UINT>>{{0, HELP_CONTEXT}, {0, HELP_CONTEXT}}));
  top.DestroyWindow();
}

TEST(MenuTest, PopupMenuItemsAndDefault) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  CMenu sub;
  ASSERT_TRUE(sub.CreatePopupMenu());
  sub.AppendMenu(MF_STRING, 41, "Inner");
  ASSERT_TRUE(menu.AppendMenu(MF_STRING, 40, "First"));
  // Detach hands the submenu's handle over to the menu. The system destroys a submenu together
  // with the menu that holds it, so sub must not keep the handle.
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "Sub"));
  EXPECT_EQ(menu.GetMenuItemCount(), 2u);
  EXPECT_EQ(menu.GetMenuItemID(0), 40u);
  EXPECT_TRUE(menu.SetDefaultItem(40));
  // FALSE asks for the item's id; TRUE would return its position, which is 0 here.
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 40u);
  // Submenus are found by position, and the popup was added second.
  CMenu* inner = menu.GetSubMenu(1);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetMenuItemID(0), 41u);
  EXPECT_TRUE(menu.DestroyMenu());
}

}  // namespace
