// Real input for window tests (k940_ui_testing): clicks, double clicks and
// drags of the pointer and key combinations through SendInput at absolute
// screen positions; drags posted as messages (with MK_ flags, for modifier
// keys that real input loses on pointer motion); an action run on a helper
// thread once a window shows up; picking an item of the open popup menu.
// Before each injected action the target's top-level window is put on top
// and the point is checked to land on the target (WindowFromPoint): the
// action reports false instead of clicking something else. Programs that
// use these take the CTest lock "screen".
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <atomic>
#include <thread>

#include "platform/classlib/testing/window_kit.h"

namespace uitest {

// Points are in the client coordinates of `window`.
bool Click(HWND window, POINT point, bool right = false);
bool DoubleClick(HWND window, POINT point);
// Button down at `from`, moves in `steps`, button up at `to`.
bool Drag(HWND window, POINT from, POINT to, int steps = 4);
// The left button pressed at a point and held; let go where the pointer is.
bool Press(HWND window, POINT point);
void Release();
// Presses the keys in order and lets them go in reverse order.
void KeyCombo(std::initializer_list<WORD> keys);
// A left-button drag as posted messages, every one carrying `keys` (MK_SHIFT, MK_CONTROL).
void PostedDrag(HWND window, POINT from, POINT to, WPARAM keys, int steps = 4);

// Handles the calling thread's messages (dialog keys of `dialog` included)
// until `done` or the deadline (stretched by Patient); false at the deadline.
bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs = wkit::kDeadlineMs, HWND dialog = nullptr);
// The same with each message first offered to `takes`, which answers true
// when it handled it (a class library's pre-translation of its keys).
bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs, const std::function<bool(MSG*)>& takes);
// Handles the calling thread's messages for a while.
void PumpFor(DWORD ms, HWND dialog = nullptr);
// Handles the calling thread's messages until none waits (input, posted and
// sent messages, paints; timers aside): real input this thread sent, or a
// change it made, has then been handled. False at the deadline (stretched).
bool PumpUntilIdle(HWND dialog = nullptr, DWORD deadlineMs = wkit::kDeadlineMs);

// Waits on a thread of its own for a visible window of this process with
// that class and caption (nullptr: any), then runs `action` with it; the
// destructor joins. ran(): the window came and the action ran.
class RunWhenWindow {
 public:
  RunWhenWindow(const char* className, const char* caption, std::function<void(HWND)> action,
                DWORD deadlineMs = wkit::kDeadlineMs);
  ~RunWhenWindow();
  bool ran() const { return m_ran; }

 private:
  std::atomic<bool> m_ran{false};
  std::thread m_thread;
};

// Clicks the item `id` of the open popup menu ("#32768"), waiting for the
// menu up to the deadline; false when no menu or no such item came. A menu
// it could not choose from is closed (Esc), so the thread that tracks it
// goes on.
bool ChooseMenuItem(UINT id, DWORD deadlineMs = wkit::kDeadlineMs);

}  // namespace uitest
