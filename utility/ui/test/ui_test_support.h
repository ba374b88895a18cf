// What the settings utility's window tests share: the application object,
// the simulated device in a folder of the program's own, the class library's
// handling of dialog keys for the message pump, and pixel helpers.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "device/core/sim_device.h"
#include "platform/classlib/testing/ui_input.h"
#include "platform/classlib/classlib.h"
#include "utility/ui/ui_services.h"

namespace uitest {

// The class library's handling of a message before it is dispatched (the
// dialog keys of its windows), for uitest::PumpUntil.
inline bool ClassLibTakes(MSG* msg) { return CWnd::WalkPreTranslateTree(nullptr, msg) != FALSE; }
// Handles the messages waiting now, dialog keys included.
inline void Pump() {
  PumpUntil([] { return true; }, 0, ClassLibTakes);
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
