// The event poller: a thread with a channel port of its own that opens the
// device's "DEBUG" channel, reads one notice (up to the channel's read
// time-out) and announces it, then waits a second on the stop event
// "MFPEvents"; and the user-interface thread's side: reading the event
// record, starting, stopping and resuming the poller.
#include "utility/services/event_poller.h"

#include <process.h>

#include <cstring>

#include "common/clock.h"
#include "utility/services/mfp_services.h"

namespace utility {

namespace {

constexpr DWORD kEventReplySize = 18;
constexpr DWORD kEventRecordOffset = 7;
constexpr char kDebugChannel[] = "DEBUG";

}  // namespace

UINT AlertMessage() { return RegisterWindowMessageA(kAlertMessageName); }

DWORD MFPServices::ReadEvent(MFPEVENT& event) {
  BYTE packet[kPacketHeaderSize];
  BYTE reply[kEventReplySize];
  DWORD result = SendPacket(kCommandReadEvent, packet, sizeof packet, reply, sizeof reply);
  if (result == 0) std::memcpy(&event, reply + kEventRecordOffset, sizeof event);
  return result;
}

unsigned __stdcall MFPServices::EventThreadProc(void* context) {
  HANDLE stop = static_cast<HANDLE>(context);
  {
    MFPPort port;
    UINT alert = AlertMessage();
    // The first poll comes 5 s after the start, unless the poller is
    // stopped before (it waits on the stop event, not in a sleep).
    bool stopping = ClockWait(stop, kPollerFirstWaitMs) == WAIT_OBJECT_0;
    while (!stopping) {
      if (port.Open(kDebugChannel) == 0 && port.PollEvent() == 0) {
        PostMessageA(HWND_BROADCAST, alert, kAlertDeviceEvent, 0);
      }
      stopping = ClockWait(stop, kPollerCycleWaitMs) != WAIT_TIMEOUT;
    }
    port.Close();
  }
  ResetEvent(stop);
  CloseHandle(stop);
  return 0;
}

HANDLE MFPServices::StartEventThread() {
  // The thread keeps a handle of its own on the stop event, so it can reset
  // it even when the services object let it go.
  HANDLE stop = nullptr;
  if (!stopEvent_) stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, kStopEventName);
  if (!stopEvent_ || !DuplicateHandle(GetCurrentProcess(), stopEvent_, GetCurrentProcess(), &stop, 0, FALSE,
                                      DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  uintptr_t thread = _beginthreadex(nullptr, 0, &MFPServices::EventThreadProc, stop, 0, nullptr);
  if (!thread) CloseHandle(stop);
  return reinterpret_cast<HANDLE>(thread);
}

DWORD MFPServices::SuspendEvents(bool suspend) {
  if (!suspend) {
    if (!poller_) poller_ = StartEventThread();
    return 0;
  }
  if (!poller_) return 0;
  if (!SetEvent(stopEvent_)) return 0;
  ClockWait(poller_, kPollerStopWaitMs);
  // A poller that did not end in time is let go; a later resume starts a
  // new one.
  CloseHandle(poller_);
  poller_ = nullptr;
  return port_.Close();
}

}  // namespace utility
