/*
 * Supplies plain Win32 behaviour for the application services that a host can override, and picks
 * the object that serves a call. Hooks() returns the bound object, or a static default when none
 * is bound, so callers need no null check. The bound object is not owned here.
 */
#include "utility/services/app_hooks.h"

namespace utility {

namespace {
AppHooks* g_hooks = nullptr;
}  // namespace

HWND AppHooks::MainWindow() { return nullptr; }

bool AppHooks::PumpMessage() {
  MSG message;
  BOOL got = GetMessageA(&message, nullptr, 0, 0);
  // An error, -1, ends the pumping just as WM_QUIT does.
  if (got == 0 || got == -1) return false;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

void AppHooks::PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

bool AppHooks::OnIdle(LONG) { return false; }

void AppHooks::EnableModeless(bool) {}

bool AppHooks::EnableWindow(HWND window, bool enable) { return ::EnableWindow(window, enable ? TRUE : FALSE) != 0; }

HWND AppHooks::SetFocus(HWND window) { return ::SetFocus(window); }

void AppHooks::BeginWaitCursor() {
  HCURSOR previous = ::SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  // Saves the cursor at the outermost call alone: an inner call would get the wait cursor as the
  // previous one and save that.
  if (waitDepth_++ == 0) savedCursor_ = previous;
}

void AppHooks::EndWaitCursor() {
  if (waitDepth_ == 0) return;
  if (--waitDepth_ == 0) ::SetCursor(savedCursor_);
}

int AppHooks::Message(const char* text, UINT type, UINT) {
  char title[128];
  if (GetModuleFileNameA(nullptr, title, sizeof title) == 0) title[0] = 0;
  const char* name = title;
  for (const char* p = title; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return ::MessageBoxA(MainWindow(), text, name, type);
}

HINSTANCE AppHooks::ResourceHandle() { return GetModuleHandleA(nullptr); }

std::string AppHooks::LoadText(UINT id) {
  char text[1024];
  int n = LoadStringA(ResourceHandle(), id, text, sizeof text);
  return n > 0 ? std::string(text, n) : std::string();
}

AppHooks& Hooks() {
  static AppHooks plain;
  return g_hooks ? *g_hooks : plain;
}

void SetAppHooks(AppHooks* hooks) { g_hooks = hooks; }

}  // namespace utility
