// The port's status thread and its poll of the device's reply stream.
#include <cstring>

#include "common/clock.h"
#include "langmon/monitor/job_flow.h"

namespace {

constexpr DWORD kStatusThreadStack = 16384;
// Rounds a poll keeps bytes that do not yet form a packet it may take
// before it drops them.
constexpr int kPollRoundsLimit = 20;
constexpr BYTE kPacketStart = 0xA5;
constexpr BYTE kFlagNotReady = 0x20;

void EnsureEvent(HANDLE* event, BOOL manualReset, BOOL signalled) {
  if (*event) return;
  HANDLE created = CreateEventW(nullptr, manualReset, signalled, nullptr);
  if (created && InterlockedCompareExchangePointer(event, created, nullptr) != nullptr) CloseHandle(created);
}

// The end of the thread, under the monitor lock.
void EndPort(MonitorPort* port) {
  SetPortPrinterStatus(port, 0);
  SetPortJobControl(port, JOB_CONTROL_SENT_TO_PRINTER);
  SetPortJobStatus(port, 0);
  ClosePortPrinter(port);
  if (PortHas(port, kPortStarted)) {
    if (port->jobAborted && port->portMonitor.pfnGetPrinterDataFromPort) {
      // The reset after an aborted job.
      DWORD returned = 0;
      port->portMonitor.pfnGetPrinterDataFromPort(port->portHandle, kResetAfterAbort, nullptr, nullptr, 0, nullptr, 0,
                                                  &returned);
    }
    ClearPortFlags(port, kPortStarted);
    if (port->portMonitor.pfnEndDocPort) port->portMonitor.pfnEndDocPort(port->portHandle);
  }
}

DWORD WINAPI PortStatusThread(LPVOID parameter) {
  auto* port = static_cast<MonitorPort*>(parameter);
  MonitorState& m = Monitor();
  SetPortFlags(port, kPortThreadAlive);
  port->quietSince = 0;
  bool timeoutsRead = false;
  for (;;) {
    if (!PortHas(port, kPortKeepPolling)) {
      EnterCriticalSection(&m.lock);
      if (!PortHas(port, kPortJobActive)) break;  // ends with the lock held
      SetPortFlags(port, kPortKeepPolling);
      LeaveCriticalSection(&m.lock);
    }
    if (!PortHas(port, kPortBidirectional)) {
      ClockWait(port->wakeEvent, INFINITE);
      ClearPortFlags(port, kPortKeepPolling);
      continue;
    }
    if (PollStatus(port) != 0) {
      port->quietSince = 0;
    } else if (!PortHas(port, kPortJobActive)) {
      if (!timeoutsRead) {
        ReadMonitorTimeouts();
        timeoutsRead = true;
      }
      DWORD limit = PortHas(port, kPortAbortWait) ? m.abortTimeout : m.idleTimeout;
      DWORD now = ClockNow();
      if (port->quietSince == 0)
        port->quietSince = now ? now : 1;
      else if (now - port->quietSince > limit)
        ClearPortFlags(port, kPortKeepPolling);
    }
    if (PortHas(port, kPortJobActive)) {
      bool polling = port->printerStatus == PRINTER_STATUS_PAPER_OUT || PortHas(port, kPortPrinting | kPortJobDataWritten);
      ClockWait(port->wakeEvent, polling ? kJobPollMs : INFINITE);
    }
  }
  EndPort(port);
  // The thread's own handle goes; whoever waits for the thread holds a
  // duplicate. The events stay with the record, which other threads may be
  // setting or waiting on right now.
  if (port->threadHandle) CloseHandle(port->threadHandle);
  port->threadHandle = nullptr;
  ClearPortFlags(port, kPortThreadAlive);
  LeaveCriticalSection(&m.lock);
  return 0;
}

}  // namespace

void WaitChannelIdle(MonitorPort* port) {
  if (port->channelIdleEvent) ClockWait(port->channelIdleEvent, kChannelIdleWaitMs);
}

void WakeStatusThread(MonitorPort* port) {
  if (port->wakeEvent) SetEvent(port->wakeEvent);
}

BOOL StartStatusThread(MonitorPort* port) {
  {
    MonitorLock lock;
    if (port->threadHandle) return TRUE;
    SetPortFlags(port, kPortKeepPolling | kPortThreadAlive);
    EnsureEvent(&port->wakeEvent, FALSE, FALSE);
    EnsureEvent(&port->channelIdleEvent, TRUE, TRUE);
    DWORD id = 0;
    port->threadHandle = CreateThread(nullptr, kStatusThreadStack, PortStatusThread, port, 0, &id);
    if (!port->threadHandle) {
      ClearPortFlags(port, kPortKeepPolling | kPortThreadAlive);
      return FALSE;
    }
  }
  ClockSleep(kThreadStartPauseMs);
  return TRUE;
}

DWORD PollStatus(MonitorPort* port) {
  if (!PortHas(port, kPortStarted)) return 0;
  EnsureEvent(&port->channelIdleEvent, TRUE, TRUE);
  if (!port->channelIdleEvent || ClockWait(port->channelIdleEvent, kChannelIdleWaitMs) == WAIT_TIMEOUT) return 0;
  // The poll owns the device's reply stream until it sets the event again.
  ResetEvent(port->channelIdleEvent);

  BYTE held[kPollBufferBytes];
  DWORD count = 0, last = 0;
  if (!LangMonReadPort(port, held, sizeof held, &last)) last = last <= sizeof held ? last : 0;
  if (last > sizeof held) last = 0;
  count = last;
  for (int round = 0; count > 0 && round < kPollRoundsLimit; ++round) {
    // Take every complete packet at the front.
    while (count >= 3) {
      if (held[0] != kPacketStart) {
        count = 0;  // not a packet: the held bytes are dropped
        break;
      }
      if (count > 3 && (held[3] & kFlagNotReady)) break;  // not taken yet; read on
      DWORD total = (static_cast<DWORD>(held[1]) << 8 | held[2]) + 3;
      if (total > sizeof held) {
        count = 0;  // longer than a poll can hold: dropped
        break;
      }
      if (total > count) break;
      std::memcpy(port->packet->replyBuffer, held, total);
      port->packet->ParseReplies(&port->link, total);
      std::memmove(held, held + total, count - total);
      count -= total;
    }
    if (count == 0) break;
    ClockSleep(kPollReadPauseMs);
    DWORD n = 0;
    if (!LangMonReadPort(port, held + count, sizeof held - count, &n) || n > sizeof held - count) {
      last = 0;
      break;
    }
    last = n;
    count += n;
  }
  SetEvent(port->channelIdleEvent);
  return last;
}
