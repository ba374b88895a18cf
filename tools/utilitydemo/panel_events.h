// The demonstration's own answer to the panel's Scan To and PC copy, as the
// settings utility gives it: a hidden window takes the event poller's alert,
// reads the device's event and runs Scan To or the copy with the device
// services (whose print target the caller chose). Never shipped.
#pragma once

#include <windows.h>

#include "device/core/utility_side.h"
#include "utility/services/mfp_services.h"

class PanelEvents {
 public:
  explicit PanelEvents(utility::MFPServices& services) : services_(services) {}
  // Stops the poller and takes the window away.
  ~PanelEvents();
  PanelEvents(const PanelEvents&) = delete;
  PanelEvents& operator=(const PanelEvents&) = delete;

  // The window and the poller; false when either does not start.
  bool Start();
  // Raises `event` on the panel and handles messages until the event's
  // handler has returned; false at the deadline (stretched by Patient).
  bool Raise(simdevice::UtilitySide& side, const simdevice::Bytes& event, DWORD deadlineMs);
  // What the last handler's services call answered.
  DWORD result() const { return result_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnDeviceEvent();

  utility::MFPServices& services_;
  HWND window_ = nullptr;
  bool busy_ = false;
  int handled_ = 0;
  DWORD result_ = 0;
};

// The events the demonstration raises: Scan To entry 1 (the user folder)
// and a copy, both colour at 75 dpi with the device's middle contrast; the
// copy once, at 80 %.
simdevice::Bytes ScanToEvent();
simdevice::Bytes CopyEvent();
