// The window test kit: find a program's windows with a deadline, press
// buttons, set texts, pick property-sheet pages, close the next message box
// or common dialog and read its text, drive popup menus, record the messages a
// window gets, catch help requests, and capture pictures of windows into
// build/screens/<test program>/. Every wait has a deadline: a test fails
// instead of hanging. Plain Win32, so it drives any program of the suite.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/window_capture.h"  // ScreensFolder()

namespace wkit {

// Deadlines are stretched on slow test machines (common/testing/patience.h).
constexpr DWORD kDeadlineMs = 10000;

// A top-level window of the process (0: any process) whose caption and class
// match (nullptr: any), waiting until the deadline; nullptr when none came.
HWND WaitForWindow(DWORD processId, const char* caption, const char* className, DWORD deadlineMs = kDeadlineMs,
                   bool visibleOnly = true);
// Waits until the window is gone; false at the deadline.
bool WaitForWindowGone(HWND window, DWORD deadlineMs = kDeadlineMs);
// Waits until the window and the shown windows inside it have nothing left to
// paint (for a window of another thread, before a capture); false at the deadline.
bool WaitForPainted(HWND window, DWORD deadlineMs = kDeadlineMs);
std::string WindowText(HWND window);

bool ClickButton(HWND dialog, int id);          // as a click: BM_CLICK, posted
bool SetControlText(HWND control, const char* text);
bool SelectSheetPage(HWND sheet, int index);    // PSM_SETCURSEL, posted
void PostKeys(HWND target, std::initializer_list<WORD> keys);  // key down and up for each

struct ClosedDialog {
  bool found = false;
  std::string caption;
  std::string text;  // a message box's message; a file dialog's name box once typed in
  bool gone = false;  // it closed before the deadline
};
// Closes the next message box of the process with the given button.
ClosedDialog CloseMessageBox(DWORD processId, int button, DWORD deadlineMs = kDeadlineMs);
// "[class "caption" visible] ..." for the process's top-level windows (for failure messages).
std::string ProcessWindows(DWORD processId);
// Closes the next file dialog: with a file name typed and OK, or Cancel for nullptr.
ClosedDialog CloseFileDialog(DWORD processId, const char* fileName, DWORD deadlineMs = kDeadlineMs);
// Closes the next dialog of the process with that caption by a button (font, colour).
ClosedDialog CloseDialog(DWORD processId, const char* caption, int button, DWORD deadlineMs = kDeadlineMs);

// Popup menus: keys to the menu's owner once the menu is up (from another
// thread), or EndMenu from a timer of the thread that tracks the menu.
bool DriveMenu(DWORD processId, HWND owner, std::initializer_list<WORD> keys, DWORD deadlineMs = kDeadlineMs);
void EndMenuAfter(UINT ms);

// Runs a function on a thread of its own and joins it at the end of scope.
class Driver {
 public:
  explicit Driver(std::function<void()> work) : m_thread(std::move(work)) {}
  ~Driver() { m_thread.join(); }

 private:
  std::thread m_thread;
};

// Like Driver, for a step that ends a modal box or menu the test's thread is
// in: when the step reports failure (false), the driver keeps cancelling the
// process's dialogs and menus until the scope ends, so the test's modal call
// returns and the failure shows as a failed check instead of a hang.
class ModalDriver {
 public:
  explicit ModalDriver(std::function<bool()> work);
  ~ModalDriver();

 private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

// A hidden window of the given class on a thread of its own; OnMessage sees
// each message first and returns true for those it took.
class ThreadWindow {
 public:
  ThreadWindow(const char* className, const char* title);
  virtual ~ThreadWindow();
  HWND hwnd() const { return m_hwnd; }

 protected:
  // Called by the derived constructor: the window exists once it returns.
  void Start();
  // Ends the thread; the derived destructor calls it before its members go.
  void Stop();
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  mutable std::mutex m_lock;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  void Run(HANDLE ready);
  const char* m_className;
  const char* m_title;
  HWND m_hwnd = nullptr;
  std::thread m_thread;
};

// Records what it gets (WM_USER and above, registered messages, WM_COPYDATA).
class ResultWindow : public ThreadWindow {
 public:
  ResultWindow() : ThreadWindow("K940TestResultWindow", "K940 test results") { Start(); }
  ~ResultWindow() override { Stop(); }
  std::vector<MSG> Messages() const;
  bool WaitFor(UINT message, MSG* got = nullptr, DWORD deadlineMs = kDeadlineMs) const;

 private:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  std::vector<MSG> m_messages;
};

// A window of the help viewer's class: every WinHelp request of the machine's
// programs comes to it instead of starting help (which would hang a minute).
struct HelpRequest {
  UINT command;
  DWORD data;
  std::string file;
};
class HelpCatcher : public ThreadWindow {
 public:
  HelpCatcher() : ThreadWindow("MS_WINHELP", "K940 help catcher") { Start(); }
  ~HelpCatcher() override { Stop(); }
  std::vector<HelpRequest> Requests() const;
  bool WaitForRequest(DWORD deadlineMs = kDeadlineMs) const;

 private:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  std::vector<HelpRequest> m_requests;
};

// The window, on top, from the screen into build/screens/<test program>/<name>.bmp.
// Tests that capture take the "screen" lock.
bool CaptureWindow(HWND window, const char* name);
// The same into a BMP file of the given path.
bool CaptureWindowToFile(HWND window, const std::string& path);

}  // namespace wkit
