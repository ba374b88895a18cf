/*
 * Turns a device event into a finished Scan To or copy on one thread. Start creates a hidden
 * window and resumes the poller; Raise puts an event on the device side and pumps messages, so
 * that Proc receives the alert and OnDeviceEvent reads the event and runs the service. The
 * handler's count ends Raise's wait, so Raise belongs on the thread that called Start.
 */
#include "tools/utilitydemo/panel_events.h"

#include "common/testing/patience.h"
#include "utility/services/scan_to_menu.h"

namespace {

constexpr char kWindowClass[] = "K940UtilityDemoEvents";
constexpr BYTE kCopyEvent = 2, kScanToEvent = 3;
constexpr int kMenuItemBase = 99;  // Scan To entry n comes as 99 + n
constexpr BYTE kContrastTop = 4;
constexpr BYTE kColour75 = 3, kMiddleContrast = 2;

}  // namespace

simdevice::Bytes ScanToEvent() {
  // Byte 2 carries the entry, 3 the colour mode, 4 the contrast and 10 the file type, the offsets
  // OnDeviceEvent reads back.
  return {kScanToEvent, 0, kMenuItemBase + utility::kScanToUserFolder, kColour75, kMiddleContrast, 0, 0, 0, 0, 0,
          utility::kFileBmp};
}

simdevice::Bytes CopyEvent() { return {kCopyEvent, 0, 1, kColour75, kMiddleContrast, 0, 0, 80, 0, 0, 0}; }

PanelEvents::~PanelEvents() {
  services_.SuspendEvents(true);
  if (window_) DestroyWindow(window_);
}

bool PanelEvents::Start() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &PanelEvents::Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  // A top-level window, hidden: the poller's alert is broadcast to those.
  window_ = CreateWindowExA(0, kWindowClass, "utilitydemo events", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            wc.hInstance, this);
  if (!window_) return false;
  return services_.SuspendEvents(false) == 0 && services_.pollerThread() != nullptr;
}

bool PanelEvents::Raise(simdevice::UtilitySide& side, const simdevice::Bytes& event, DWORD deadlineMs) {
  const int before = handled_;
  side.RaiseEvent(event);
  const DWORD start = GetTickCount(), limit = Patient(deadlineMs);
  // Moves only inside DispatchMessageA below, so the count needs no lock. A handler that runs long
  // is not cut off at the deadline.
  while (handled_ == before) {
    if (GetTickCount() - start >= limit) return false;
    // Wakes after 50 ms even without messages, so that the deadline is checked again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return true;
}

LRESULT CALLBACK PanelEvents::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // Messages sent before this one find a null pointer and take the default path.
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<PanelEvents*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self && message == utility::AlertMessage() && wParam == utility::kAlertDeviceEvent) {
    // One event at a time: an alert while one is handled is dropped, as
    // the settings utility drops it.
    if (!self->busy_) {
      self->busy_ = true;
      self->OnDeviceEvent();
      self->busy_ = false;
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void PanelEvents::OnDeviceEvent() {
  utility::MFPEVENT event = {};
  if (services_.ReadEvent(event) != 0 || event.Zero != 0) return;
  const BYTE* b = reinterpret_cast<const BYTE*>(&event);
  if (event.Type == kScanToEvent) {
    // The contrast scale is turned round: byte 4 = 2 gives 4 - 2 = 2, while 1 would give 3.
    result_ = services_.DoScanTo(b[2] - kMenuItemBase, b[10], b[3], kContrastTop - b[4], -1, nullptr, nullptr);
  } else if (event.Type == kCopyEvent) {
    utility::COPYREQUEST copy;
    copy.Copies = b[2];
    copy.Mode = b[3];
    copy.Contrast = kContrastTop - b[4];
    copy.Reverse = b[5];
    copy.Scale = b[7];
    result_ = services_.DoCopy(copy);
  } else {
    return;
  }
  // Counts failed service calls too; an unread event or another type leaves Raise waiting until
  // its deadline.
  ++handled_;
}
