// The flat look's hook, its class dispatch, the maps of subclassed windows
// and the hover timer.
#include "utility/look/flat_look_hook.h"

#include <commctrl.h>

#include <cstring>
#include <map>
#include <new>

#include "utility/look/flat_painters.h"

namespace {

// Finds standard controls as they appear and gives each a painter that fits its class and style. A
// hook per thread watches for dialogs being initialised or, in the other mode, for child windows
// being created, and leads to SubclassControl, which chooses the painter, diverts the window's
// messages to ControlProc and records the pair. From then on the window handle is the key by which
// messages and the hover timer find the painter. Painters leave the map when their window is
// destroyed or when the look itself ends.
constexpr int kClassNameLength = 64;

// The two window maps own their painters and dialog objects. `hot` is only a handle and is looked
// up again before use, so it may outlast its painter without harm.
struct LookState {
  int mode = CFlatLookHook::kDialogMode;
  UINT_PTR timer = 0;
  std::map<DWORD, HHOOK> hooks;
  std::map<HWND, CFlatCtrl*> controls;
  std::map<HWND, CFlatDialog*> dialogs;
  HWND hot = nullptr;
};

LookState& State() {
  static LookState state;
  return state;
}

// The process's one look; its end gives every window its procedure back.
CFlatLookHook g_flatLookHook;

DWORD ThreadOf(DWORD thread) { return thread == CFlatLookHook::kCurrentThread ? GetCurrentThreadId() : thread; }

// Window class names do not depend on case, so neither does this comparison.
bool SameName(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// A null window or a failed name query gives false, so the result of GetParent can be passed in
// unchecked.
bool ClassIs(HWND window, const char* name) {
  char className[kClassNameLength + 1] = {};
  return window && GetClassNameA(window, className, sizeof className) > 0 && SameName(className, name);
}

void KillHoverTimer() {
  LookState& s = State();
  if (s.timer) KillTimer(nullptr, s.timer);
  // Zero is also the sign by which SubclassControl knows that it must start a new timer.
  s.timer = 0;
}

// One procedure serves every control; the painter is looked up for each message. A window with no
// entry gets default handling, since its old procedure was known only to the painter.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CFlatCtrl* painter = CFlatLookHook::PainterOf(window);
  if (!painter) return DefWindowProcA(window, message, wParam, lParam);
  return painter->WindowProc(message, wParam, lParam);
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = State().dialogs.find(window);
  if (it == State().dialogs.end()) return DefWindowProcA(window, message, wParam, lParam);
  return it->second->WindowProc(message, wParam, lParam);
}

void CALLBACK HoverTimerProc(HWND, UINT, UINT_PTR, DWORD) { CFlatLookHook::HoverTick(); }

LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
  LookState& s = State();
  // Install records a thread only after its hook is set, so messages arriving before that are
  // ignored.
  if (s.hooks.find(GetCurrentThreadId()) == s.hooks.end()) return 0;
  if (code == HC_ACTION) {
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (s.mode == CFlatLookHook::kDialogMode) {
      // This hook runs before the window's own procedure. The controls of the dialog's template
      // already exist by then, so SubclassDialog can find them.
      if (message->message == WM_INITDIALOG) CFlatLookHook::SubclassDialog(message->hwnd);
    } else if (message->message == WM_CREATE && (GetWindowLongA(message->hwnd, GWL_STYLE) & WS_CHILD)) {
      char className[kClassNameLength + 1] = {};
      GetClassNameA(message->hwnd, className, sizeof className);
      // Scroll bar controls are left out in this mode only; in dialog mode ChoosePainter may give
      // them a painter.
      if (std::strcmp(className, "ScrollBar") != 0) CFlatLookHook::SubclassControl(message->hwnd, className);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void SubclassFirstChild(HWND window) {
  HWND child = GetWindow(window, GW_CHILD);
  if (child) CFlatLookHook::SubclassControl(child, nullptr);
}

void SubclassEachChild(HWND window) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    CFlatLookHook::SubclassControl(child, nullptr);
  }
}

// The painter for a window by class and style, or null; some classes pass
// their children on instead of (or besides) getting a painter.
CFlatCtrl* ChoosePainter(HWND window, const char* name) {
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const bool clientEdge = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
  auto is = [&](const char* c) { return SameName(name, c); };
  if (is("Button")) {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_OWNERDRAW || type == BS_GROUPBOX || (style & BS_FLAT)) return nullptr;
    // The button types are numbers, not flags, so the bits are combined: 2, 3 and 6 are check
    // boxes by the first test, 5 (three-state) by the second. Radio buttons are 4 and 9, which
    // leaves 0 and 1 among the push buttons.
    if ((type & 2) || ((type & 1) && (type & 4))) return new (std::nothrow) CFlatCheckBox;
    if (type == BS_AUTORADIOBUTTON || (type & 4)) return new (std::nothrow) CFlatRadioButton;
    return new (std::nothrow) CFlatPushButton;
  }
  if (is("ComboBox")) {
    // A simple combo box shows its edit field and list permanently, so its children are offered
    // painters and the box itself gets none.
    if ((style & 3) == CBS_SIMPLE) {
      SubclassEachChild(window);
      return nullptr;
    }
    return new (std::nothrow) CFlatComboBox;
  }
  if (is("Edit")) {
    HWND parent = GetParent(window);
    // Inside a simple combo box the edit field gets its painter whether or not it has a client
    // edge.
    if (ClassIs(parent, "ComboBox") && (GetWindowLongA(parent, GWL_STYLE) & 3) == CBS_SIMPLE) {
      return new (std::nothrow) CFlatComboEdit;
    }
    return clientEdge ? new (std::nothrow) CFlatEdit : nullptr;
  }
  for (const char* plain : {"ListBox", "SysTreeView32", "ComboLBox", "msctls_hotkey32", "RichEdit", "RichEdit20W"}) {
    // The base painter's frame is two rings wide and lies where the client edge was; without that
    // edge it would cover the contents.
    if (is(plain)) return clientEdge ? new (std::nothrow) CFlatCtrl : nullptr;
  }
  if (is("SysListView32")) {
    if (!clientEdge) return nullptr;
    CFlatCtrl* painter = new (std::nothrow) CFlatCtrl;
    if (painter) SubclassFirstChild(window);  // the header
    return painter;
  }
  if (is("SHELLDLL_DefView") || is("ComboBoxEx32")) {
    // These windows only wrap the real control, so the first child is offered a painter in their
    // place.
    SubclassFirstChild(window);
    return nullptr;
  }
  if (is("SysDateTimePick32")) {
    if (!clientEdge) return nullptr;
    if (style & DTS_UPDOWN) SubclassFirstChild(window);
    return new (std::nothrow) CFlatDateTime;
  }
  if (is("SysMonthCal32")) return new (std::nothrow) CFlatCtrl;
  if (is("msctls_updown32")) return new (std::nothrow) CFlatSpin;
  if (is("ScrollBar")) return (style & 0x18) == 0 ? new (std::nothrow) CFlatScrollBar : nullptr;
  if (is("SysIPAddress32")) return clientEdge ? new (std::nothrow) CFlatIPAddress : nullptr;
  if (is("msctls_trackbar32")) return new (std::nothrow) CFlatTrackBar;
  if (is("SysHeader32")) return (style & HDS_BUTTONS) ? new (std::nothrow) CFlatHeader : nullptr;
  if (is("ToolbarWindow32")) {
    if (style & TBSTYLE_FLAT) return nullptr;
    // Controls placed on the toolbar are handled here as well, but not on a flat toolbar, which
    // has already returned.
    SubclassEachChild(window);
    return new (std::nothrow) CFlatToolBar;
  }
  if (is("SysTabControl32")) {
    SubclassFirstChild(window);  // the scroll spin
    return new (std::nothrow) CFlatTab;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- CFlatDialog

LRESULT CFlatDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both values are copied because the old procedure may destroy the dialog, and with it this
  // object, before the call returns.
  WNDPROC old = m_oldProc;
  HWND window = m_hWnd;
  if (message == WM_NCDESTROY) {
    // The old procedure sees its last message before anything is undone. The map entry goes before
    // the object, so DialogProc cannot find a deleted one.
    LRESULT result = CallWindowProcA(old, window, message, wParam, lParam);
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(old));
    State().dialogs.erase(window);
    delete this;
    return result;
  }
  // The low word names the event and lParam carries the new child, so controls added after the
  // dialog was set up get painters too.
  if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE) {
    CFlatLookHook::SubclassControl(reinterpret_cast<HWND>(lParam), nullptr);
  }
  return CallWindowProcA(old, window, message, wParam, lParam);
}

// ---------------------------------------------------------------- CFlatLookHook

// The state is made first, so it outlives the object at the program's end.
CFlatLookHook::CFlatLookHook() { State(); }

// The hooks go first, so that no new window is taken on while the maps are emptied. Each window
// gets its old procedure back before its object is deleted.
CFlatLookHook::~CFlatLookHook() {
  LookState& s = State();
  while (!s.hooks.empty()) Remove(s.hooks.begin()->first);
  for (auto& [window, painter] : s.controls) {
    painter->Unsubclass();
    delete painter;
  }
  s.controls.clear();
  for (auto& [window, dialog] : s.dialogs) {
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(dialog->m_oldProc));
    delete dialog;
  }
  s.dialogs.clear();
  // Remove stops the timer only along with the last hook; painters made without any hook can have
  // started it too.
  KillHoverTimer();
  s.hot = nullptr;
}

void CFlatLookHook::Install(DWORD thread, int mode) {
  LookState& s = State();
  // The mode is shared by all hooked threads and changes even if this thread is already hooked.
  s.mode = mode;
  DWORD id = ThreadOf(thread);
  if (s.hooks.count(id)) return;
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, HookProc, nullptr, id);
  // A failed hook leaves no entry, so a later call tries again.
  if (hook) s.hooks[id] = hook;
}

void CFlatLookHook::Remove(DWORD thread) {
  LookState& s = State();
  auto it = s.hooks.find(ThreadOf(thread));
  if (it == s.hooks.end()) return;
  UnhookWindowsHookEx(it->second);
  s.hooks.erase(it);
  // The painters stay in place after the last hook has gone; only the hover check stops, until
  // another control is subclassed.
  if (s.hooks.empty()) KillHoverTimer();
}

void CFlatLookHook::SubclassDialog(HWND dialog) {
  LookState& s = State();
  if (!dialog || s.dialogs.count(dialog)) return;
  for (HWND child = GetTopWindow(dialog); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // A nested dialog is passed over here: its own WM_INITDIALOG brings it in, with its children.
    if ((GetWindowLongA(child, GWL_STYLE) & WS_CHILD) && !ClassIs(child, "#32770")) SubclassControl(child, nullptr);
  }
  CFlatDialog* subclass = new (std::nothrow) CFlatDialog;
  if (subclass) {
    subclass->m_hWnd = dialog;
    subclass->m_oldProc = reinterpret_cast<WNDPROC>(GetWindowLongA(dialog, GWL_WNDPROC));
    SetWindowLongA(dialog, GWL_WNDPROC, reinterpret_cast<LONG>(DialogProc));
    s.dialogs[dialog] = subclass;
  }
  // The flat frames are drawn at once instead of waiting for the next message that causes a
  // redraw.
  for (HWND child = GetTopWindow(dialog); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (CFlatCtrl* painter = PainterOf(child)) painter->Redraw();
  }
}

// Returns 1 only when the window was newly taken on. A null window, one already in the map, an
// unreadable class name or a class without a painter gives 0 and changes nothing.
int CFlatLookHook::SubclassControl(HWND window, const char* className) {
  LookState& s = State();
  if (!window || s.controls.count(window)) return 0;
  char name[kClassNameLength + 1] = {};
  if (className) {
    lstrcpynA(name, className, sizeof name);
  } else if (GetClassNameA(window, name, sizeof name) == 0) {
    return 0;
  }
  CFlatCtrl* painter = ChoosePainter(window, name);
  if (!painter || s.controls.count(window)) {  // a child pass may not subclass the window itself
    delete painter;
    return 0;
  }
  painter->Subclass(window, ControlProc);
  s.controls[window] = painter;
  // One timer serves all controls. It belongs to no window, so its ticks arrive through the
  // message loop of the thread that started it.
  if (!s.timer) s.timer = SetTimer(nullptr, 0, kHoverMs, HoverTimerProc);
  return 1;
}

void CFlatLookHook::ReleaseControl(HWND window) {
  LookState& s = State();
  auto it = s.controls.find(window);
  if (it == s.controls.end()) return;
  CFlatCtrl* painter = it->second;
  // The procedure is restored while the painter still knows it, and the entry is erased before the
  // delete, so PainterOf never returns a dead painter.
  painter->Unsubclass();
  s.controls.erase(it);
  delete painter;
  if (s.controls.empty()) KillHoverTimer();
}

// Null may be passed: SubclassControl refuses it, so it is never a key.
CFlatCtrl* CFlatLookHook::PainterOf(HWND window) {
  LookState& s = State();
  auto it = s.controls.find(window);
  return it == s.controls.end() ? nullptr : it->second;
}

bool CFlatLookHook::IsDialogSubclassed(HWND dialog) { return State().dialogs.count(dialog) != 0; }

HWND CFlatLookHook::HotWindow() { return State().hot; }

UINT_PTR CFlatLookHook::TimerId() { return State().timer; }

int CFlatLookHook::Mode() { return State().mode; }

void CFlatLookHook::HoverTick() {
  LookState& s = State();
  // While a window holds the mouse, as during a drag, the hot control keeps its look.
  if (s.controls.empty() || GetCapture()) return;
  POINT cursor;
  GetCursorPos(&cursor);
  HWND window = WindowFromPoint(cursor);
  // A child without a painter counts as part of its parent, one level up only.
  if (!PainterOf(window)) window = GetParent(window);
  CFlatCtrl* painter = PainterOf(window);
  if (painter) {
    if (!painter->IsNewHotTarget(cursor)) return;
    // The old control is cleared before the new one is marked. If an override of IsNewHotTarget
    // accepts the window that is already hot, this also takes kHot out of m_drawnState, so the hot
    // bit no longer makes the second Redraw skip its drawing.
    if (CFlatCtrl* previous = PainterOf(s.hot)) {
      previous->m_state &= ~CFlatCtrl::kHot;
      previous->Redraw();
    }
    painter->m_state |= CFlatCtrl::kHot;
    painter->Redraw();
    s.hot = window;
    return;
  }
  // The cursor is over nothing with a painter, so the last hot control goes back to its idle
  // frame, or to the focused one if it has the focus.
  if (CFlatCtrl* previous = PainterOf(s.hot)) {
    previous->m_state &= ~CFlatCtrl::kHot;
    previous->Redraw();
    s.hot = nullptr;
  }
}
