// Real input for window tests (see ui_input.h).
#include "platform/classlib/testing/ui_input.h"

#include "common/testing/patience.h"

namespace uitest {
namespace {

constexpr DWORD kSettleMs = 30;
// How long an open menu may take to come back on top (stretched by Patient).
constexpr DWORD kMenuOnTopMs = 2000;

POINT ToScreen(HWND window, POINT point) {
  ClientToScreen(window, &point);
  return point;
}

// Whether `hit` lets a click at the point through (HTTRANSPARENT: a tab
// control's page area over the page's controls).
bool Transparent(HWND hit, POINT screen) {
  DWORD_PTR code = 0;
  return SendMessageTimeoutA(hit, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y), SMTO_ABORTIFHUNG,
                             Patient(1000), &code) &&
         static_cast<LRESULT>(code) == HTTRANSPARENT;
}

// The window a click at the point reaches below `hit`: the next shown
// sibling that holds the point, down to its deepest child there.
HWND Beneath(HWND hit, POINT screen) {
  for (HWND s = GetWindow(hit, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT)) {
    RECT r;
    if (!IsWindowVisible(s) || !GetWindowRect(s, &r) || !PtInRect(&r, screen)) continue;
    for (;;) {
      POINT p = screen;
      ScreenToClient(s, &p);
      HWND child = ChildWindowFromPointEx(s, p, CWP_SKIPINVISIBLE);
      if (child == nullptr || child == s) return s;
      s = child;
    }
  }
  return nullptr;
}

void SendMouse(POINT screen, DWORD flags) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = (screen.x * 65536 + w - 1) / w;
  input.mi.dy = (screen.y * 65536 + h - 1) / h;
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
  Sleep(kSettleMs);
}

void SendKey(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
  Sleep(kSettleMs);
}

// Whether a click at the point reaches `window` or one of its children.
bool Lands(HWND window, POINT screen) {
  HWND hit = WindowFromPoint(screen);
  // Wine asks windows of other threads nothing here; the window's own
  // thread will pass a click over a transparent part on to what lies below.
  for (int depth = 0; hit && hit != window && !IsChild(window, hit) && depth < 8 && Transparent(hit, screen); ++depth) {
    hit = Beneath(hit, screen);
  }
  return hit == window || IsChild(window, hit);
}

bool IsPopupMenu(HWND window) {
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  return lstrcmpA(cls, "#32768") == 0;
}

// An open popup menu: activating it would close it. It opens above its
// owner, but the owner, made topmost by an earlier action here, can come
// back above it: Wine raises a topmost window over what covers a point
// when a pointer event of the X display for that window arrives late (the
// right click that opened the menu). The pointer goes to the point first
// (the events of that move are the menu's), then the menu is raised
// without activation until a click there reaches it.
bool PrepareMenu(HWND menu, POINT screen) {
  SendMouse(screen, 0);
  return WaitUntil(kMenuOnTopMs, [&] {
    SetWindowPos(menu, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return Lands(menu, screen);
  });
}

// The top-level window on top, and the point on `window` or one of its children.
bool Prepare(HWND window, POINT screen) {
  if (!IsWindow(window)) return false;
  if (IsPopupMenu(window)) return PrepareMenu(window, screen);
  HWND top = GetAncestor(window, GA_ROOT);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(top);
  return Lands(window, screen);
}

POINT Between(POINT from, POINT to, int step, int steps) {
  return {from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps};
}

}  // namespace

bool Click(HWND window, POINT point, bool right) {
  POINT screen = ToScreen(window, point);
  if (!Prepare(window, screen)) return false;
  SendMouse(screen, 0);
  SendMouse(screen, right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
  SendMouse(screen, right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
  return true;
}

bool Press(HWND window, POINT point) {
  POINT screen = ToScreen(window, point);
  if (!Prepare(window, screen)) return false;
  SendMouse(screen, 0);
  SendMouse(screen, MOUSEEVENTF_LEFTDOWN);
  return true;
}

void Release() {
  POINT at;
  GetCursorPos(&at);
  SendMouse(at, MOUSEEVENTF_LEFTUP);
}

bool DoubleClick(HWND window, POINT point) {
  POINT screen = ToScreen(window, point);
  if (!Prepare(window, screen)) return false;
  SendMouse(screen, 0);
  for (int i = 0; i < 2; ++i) {
    SendMouse(screen, MOUSEEVENTF_LEFTDOWN);
    SendMouse(screen, MOUSEEVENTF_LEFTUP);
  }
  return true;
}

bool Drag(HWND window, POINT from, POINT to, int steps) {
  POINT start = ToScreen(window, from), end = ToScreen(window, to);
  if (!Prepare(window, start)) return false;
  if (steps < 1) steps = 1;
  SendMouse(start, 0);
  SendMouse(start, MOUSEEVENTF_LEFTDOWN);
  for (int i = 1; i <= steps; ++i) SendMouse(Between(start, end, i, steps), 0);
  SendMouse(end, MOUSEEVENTF_LEFTUP);
  return true;
}

void KeyCombo(std::initializer_list<WORD> keys) {
  for (WORD key : keys) SendKey(key, false);
  for (auto it = keys.end(); it != keys.begin();) SendKey(*--it, true);
}

void PostedDrag(HWND window, POINT from, POINT to, WPARAM keys, int steps) {
  if (steps < 1) steps = 1;
  auto at = [](POINT p) { return MAKELPARAM(p.x, p.y); };
  PostMessageA(window, WM_MOUSEMOVE, keys, at(from));
  PostMessageA(window, WM_LBUTTONDOWN, keys | MK_LBUTTON, at(from));
  for (int i = 1; i <= steps; ++i) PostMessageA(window, WM_MOUSEMOVE, keys | MK_LBUTTON, at(Between(from, to, i, steps)));
  PostMessageA(window, WM_LBUTTONUP, keys, at(to));
}

bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs, HWND dialog) {
  return PumpUntil(done, deadlineMs, [dialog](MSG* msg) { return dialog && IsWindow(dialog) && IsDialogMessageA(dialog, msg); });
}

bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs, const std::function<bool(MSG*)>& takes) {
  DWORD limit = Patient(deadlineMs), start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (takes(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start >= limit) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void PumpFor(DWORD ms, HWND dialog) {
  DWORD start = GetTickCount();
  PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000, dialog);
}

bool PumpUntilIdle(HWND dialog, DWORD deadlineMs) {
  return PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_PAINT)) == 0; },
                   deadlineMs, dialog);
}

RunWhenWindow::RunWhenWindow(const char* className, const char* caption, std::function<void(HWND)> action,
                             DWORD deadlineMs)
    : m_thread([this, className, caption, action = std::move(action), deadlineMs] {
        HWND window = wkit::WaitForWindow(GetCurrentProcessId(), caption, className, deadlineMs);
        if (window == nullptr) return;
        action(window);
        m_ran = true;
      }) {}

RunWhenWindow::~RunWhenWindow() { m_thread.join(); }

namespace {

bool ClickMenuItem(HWND menuWindow, UINT id) {
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
  int count = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count; ++i) {
    if (GetMenuItemID(menu, i) != id) continue;
    RECT item;
    if (!GetMenuItemRect(nullptr, menu, i, &item)) return false;
    POINT centre = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ScreenToClient(menuWindow, &centre);
    return Click(menuWindow, centre);
  }
  return false;
}

}  // namespace

bool ChooseMenuItem(UINT id, DWORD deadlineMs) {
  HWND menuWindow = wkit::WaitForWindow(GetCurrentProcessId(), nullptr, "#32768", deadlineMs);
  if (menuWindow == nullptr) return false;
  if (ClickMenuItem(menuWindow, id)) return true;
  // The thread that tracks the menu would wait for a choice forever.
  PostMessageA(menuWindow, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageA(menuWindow, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  return false;
}

}  // namespace uitest
