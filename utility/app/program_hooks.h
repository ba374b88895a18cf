// The device services' application hooks as COR940SU binds them to its
// application object: the main window owns the services' message boxes and
// the mail client's dialog, the services' waits pump through the class
// library and give the application its idle work, and the program's windows
// are disabled while the services run a modal wait of their own.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/classlib/classlib.h"
#include "utility/services/app_hooks.h"

class CProgramHooks : public utility::AppHooks {
 public:
  explicit CProgramHooks(CWinApp& app) : m_app(app) {}

  HWND MainWindow() override;
  bool PumpMessage() override;
  bool OnIdle(LONG count) override;
  // Nested: the windows disabled by the first call come back at the last.
  void EnableModeless(bool enable) override;
  int Message(const char* text, UINT type, UINT helpId) override;
  HINSTANCE ResourceHandle() override;

 private:
  static BOOL CALLBACK DisableOne(HWND window, LPARAM hooks);

  CWinApp& m_app;
  int m_modalDepth = 0;
  std::vector<HWND> m_disabled;  // re-enabled when the modal wait ends
  unsigned long m_idleRounds = 0;
};
