// Device events: the 11-byte event record that command 0xC0 reads, and the
// poller thread that watches the device's "DEBUG" channel for event notices
// and announces each one to every top-level window with WM_MFPALERT.
#pragma once

#include <windows.h>

namespace utility {

// The registered message "Corvane K940 Alert", wParam kAlertDeviceEvent.
inline constexpr char kAlertMessageName[] = "Corvane K940 Alert";
inline constexpr WPARAM kAlertDeviceEvent = 4096;
// The poller's stop event (manual reset), created by Initialize.
inline constexpr char kStopEventName[] = "MFPEvents";

inline constexpr DWORD kPollerFirstWaitMs = 5000;
inline constexpr DWORD kPollerCycleWaitMs = 1000;
inline constexpr DWORD kPollerStopWaitMs = 20000;

// Event types.
enum MfpEventType : BYTE { kEventCopy = 2, kEventScanTo = 3, kEventScanToSpeedDial = 8, kEventClock = 9 };

#pragma pack(push, 1)
struct MFPEVENT {
  BYTE Type;
  BYTE Zero;            // an event whose byte 1 is not 0 is ignored
  BYTE Parameters[9];   // bytes 2 to 10, by type
};
#pragma pack(pop)
static_assert(sizeof(MFPEVENT) == 11);

// The message number of "Corvane K940 Alert".
UINT AlertMessage();

}  // namespace utility
