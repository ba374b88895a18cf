// What the settings utility's window tests share: the application object,
// the simulated device in a folder of the program's own, a message pump with
// a deadline that lets the dialogs see their keys, and pixel helpers.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "device/core/sim_device.h"
#include "platform/classlib/classlib.h"
#include "utility/ui/ui_services.h"

namespace uitest {

// Runs the thread's messages, dialog keys included, until `done` or the
// (stretched) deadline; the last answer of `done`.
inline bool PumpUntil(const std::function<bool()>& done, DWORD deadlineMs = 5000) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (done()) return true;
    if (GetTickCount() - start > Patient(deadlineMs)) return done();
    Sleep(10);
  }
}
inline void Pump() {
  PumpUntil([] { return true; }, 0);
}

// The device as from the factory. The program's services object lives
// across tests: its poller stops and its channel closes first, so no handle
// of the old device is reused.
inline void ResetDevice(simdevice::Device& device) {
  utility::TheServices().SuspendEvents(true);
  utility::TheServices().port().Close();
  device.Reset();
}

inline std::string Text(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline std::string LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return (LPCSTR)text;
}

// Pixels of `child` inside the captured window that are within `tolerance`
// of `color` in every channel.
inline int CountPixels(const WindowCapture& capture, HWND captured, HWND child, COLORREF color, int tolerance = 0) {
  RECT r;
  GetWindowRect(child, &r);
  int count = 0;
  for (int y = 0; y < r.bottom - r.top; ++y) {
    for (int x = 0; x < r.right - r.left; ++x) {
      COLORREF p = capture.PixelOf(captured, child, x, y);
      if (p == CLR_INVALID) continue;
      if (abs(GetRValue(p) - GetRValue(color)) <= tolerance && abs(GetGValue(p) - GetGValue(color)) <= tolerance &&
          abs(GetBValue(p) - GetBValue(color)) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace uitest
