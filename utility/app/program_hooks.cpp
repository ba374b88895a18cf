// The services' application hooks bound to the settings utility's
// application object (see program_hooks.h).
#include "utility/app/program_hooks.h"

#include "utility/services/trace.h"

HWND CProgramHooks::MainWindow() {
  CWnd* main = m_app.GetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

bool CProgramHooks::PumpMessage() { return m_app.PumpMessage() != FALSE; }

// The application's own loop calls its OnIdle directly; this one runs only
// inside the services' waits (the TWAIN loop), so each round is told.
bool CProgramHooks::OnIdle(LONG count) {
  bool more = m_app.OnIdle(count) != FALSE;
  if (count == 0) utility::Trace("Idle work of the application during a services' wait: round %lu", ++m_idleRounds);
  return more;
}

// The program's other windows that take input now (the settings dialog, a
// sheet): the main window itself is disabled by the caller.
BOOL CALLBACK CProgramHooks::DisableOne(HWND window, LPARAM hooks) {
  auto* self = reinterpret_cast<CProgramHooks*>(hooks);
  if (window != self->MainWindow() && IsWindowVisible(window) && IsWindowEnabled(window)) {
    ::EnableWindow(window, FALSE);
    self->m_disabled.push_back(window);
  }
  return TRUE;
}

void CProgramHooks::EnableModeless(bool enable) {
  if (!enable) {
    if (m_modalDepth++ == 0) EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(this));
    return;
  }
  if (m_modalDepth == 0 || --m_modalDepth > 0) return;
  for (HWND window : m_disabled) {
    if (IsWindow(window)) ::EnableWindow(window, TRUE);
  }
  m_disabled.clear();
}

int CProgramHooks::Message(const char* text, UINT type, UINT) {
  return ::MessageBoxA(MainWindow(), text, m_app.m_pszAppName, type);
}

HINSTANCE CProgramHooks::ResourceHandle() { return AfxGetResourceHandle(); }
