// What the device services need of the application that hosts them: its
// main window, its message pump and idle work, modal state, the wait cursor,
// message boxes and its string resources. The settings utility binds these
// to its application object; without that, the plain Win32 forms below
// serve (tests and small tools).
#pragma once

#include <windows.h>

#include <string>

namespace utility {

class AppHooks {
 public:
  virtual ~AppHooks() = default;

  // The application's main window, or null.
  virtual HWND MainWindow();
  // Takes and dispatches one message; false when it was WM_QUIT.
  virtual bool PumpMessage();
  virtual void PostQuitMessage(int exitCode);
  // Idle work of the application; true when it wants more idle calls.
  virtual bool OnIdle(LONG count);
  // Modal state: false while the services run a modal wait of their own.
  virtual void EnableModeless(bool enable);
  virtual bool EnableWindow(HWND window, bool enable);
  virtual HWND SetFocus(HWND window);
  // Nested: the cursor comes back at the last EndWaitCursor.
  virtual void BeginWaitCursor();
  virtual void EndWaitCursor();
  // A message box owned by the main window; the button pressed.
  virtual int Message(const char* text, UINT type, UINT helpId);
  // The module whose string table holds the services' texts.
  virtual HINSTANCE ResourceHandle();

  // The string `id` of ResourceHandle(); empty when missing.
  std::string LoadText(UINT id);

 private:
  int waitDepth_ = 0;
  HCURSOR savedCursor_ = nullptr;
};

// The hooks in use; the plain Win32 ones until SetAppHooks binds others.
AppHooks& Hooks();
// nullptr goes back to the plain ones. The caller keeps `hooks` alive.
void SetAppHooks(AppHooks* hooks);

// Shows the wait cursor for the life of the object.
class WaitCursor {
 public:
  WaitCursor() { Hooks().BeginWaitCursor(); }
  ~WaitCursor() { Hooks().EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace utility
