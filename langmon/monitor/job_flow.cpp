// The job entries of the language monitor: a job's start, its data with the
// packets that announce it to a bidirectional device, and its end with the
// wait for the device to finish; the packet exchanges and the messages.
#include <cstring>

#include "common/clock.h"
#include "common/string_library.h"
#include "common/trace.h"
#include "langmon/monitor/job_flow.h"

namespace {

// LangMonEndDocPort compares the end of the job's data with these two sequences. The shorter one
// keeps the port started for a following job, the longer one makes it tell the device that the job
// is over.
constexpr BYTE kNormalTrailer[8] = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
constexpr BYTE kContinuationTrailer[4] = {0x1B, 0x2A, 0x05, 0x00};
constexpr int kDirectWriteAttempts = 10;
constexpr int kJobEndReplyWaits = 5;
constexpr int kShortWritesTolerated = 11;
constexpr DWORD kPrinterStatusCancelling = 4;  // PRINTER_STATUS_PENDING_DELETION

// The newest byte sits at the end of dataTail, so the comparison is aligned to the right; n must
// not exceed the size of dataTail.
bool TailEndsWith(const MonitorPort* port, const BYTE* bytes, size_t n) {
  return std::memcmp(port->dataTail + sizeof port->dataTail - n, bytes, n) == 0;
}

// Older bytes move to the front and new ones fill the end, so a trailer split over two writes is
// still found. With a tail of 8 bytes and a write of 3, the last 5 old bytes stay, followed by the
// 3 new ones. A write longer than the tail replaces it entirely.
void KeepTail(MonitorPort* port, const BYTE* data, DWORD size) {
  constexpr DWORD kTail = sizeof port->dataTail;
  DWORD n = size < kTail ? size : kTail;
  std::memmove(port->dataTail, port->dataTail + n, kTail - n);
  std::memcpy(port->dataTail + kTail - n, data + size - n, n);
}

// The job given up at the user's word: its rest is swallowed.
void CancelForUser(MonitorPort* port) {
  // From here on LangMonWritePort reports all data as written without sending it, which lets the
  // spooler run through the job without an error.
  port->jobAborted = TRUE;
  SetPortJobControl(port, JOB_CONTROL_CANCEL);
  SetPortPrinterStatus(port, kPrinterStatusCancelling);
}

// The device reported an error or ended the job itself.
BOOL CancelForDevice(MonitorPort* port) {
  // Unlike a cancellation by the user, this one makes the write fail: LangMonWritePort returns
  // this FALSE directly to its caller.
  port->jobAborted = TRUE;
  SetPortJobControl(port, JOB_CONTROL_CANCEL);
  SetLastError(ERROR_PRINT_CANCELLED);
  return FALSE;
}

bool DeviceEndedJob(const DevicePacket* packet) { return packet->errorFlag || packet->jobEndedFlag; }

// Blocks until the user answers. With onlyWithText and no text found it returns 0, which is
// neither IDCANCEL nor IDRETRY. MB_SERVICE_NOTIFICATION requires the null owner window.
int ShowMessage(MonitorPort* port, UINT text, UINT style, bool onlyWithText) {
  ResourceLibrary library;
  library.Load(kStringLibraryNameUpper, true);
  char body[256];
  int length = library.LoadText(text, body, sizeof body);
  library.Free();
  if (onlyWithText && length == 0) return 0;
  char title[MAX_PATH];
  PrinterMessageTitle(port->printerName, title);
  return MessageBoxA(nullptr, body, title, style | MB_SERVICE_NOTIFICATION | MB_SYSTEMMODAL);
}

// What the write loop does next: try the remaining data again, leave with the result of the last
// write, or report the whole buffer as taken.
enum class DeviceWait { kGoOn, kEndCall, kRestSwallowed };

// A device that stopped taking data: wait for it while it waits for the
// user, with the status poll held off meanwhile.
DeviceWait WaitForDevice(MonitorPort* port) {
  DevicePacket* packet = port->packet;
  for (;;) {
    // Resetting the event keeps others that wait for it off the channel during the pause. If it
    // isn't signalled in time, the pause is skipped and the checks below still run.
    if (port->channelIdleEvent && ClockWait(port->channelIdleEvent, kChannelIdleWaitMs) == WAIT_OBJECT_0) {
      ResetEvent(port->channelIdleEvent);
      ClockSleep(kDeviceWaitPauseMs);
      SetEvent(port->channelIdleEvent);
    }
    // A device that no longer identifies itself can't be asked for its state, so the port loses
    // its bidirectional flag and the write is simply tried again.
    if (!ReadDeviceId(port)) {
      ClearPortFlags(port, kPortBidirectional);
      return DeviceWait::kGoOn;
    }
    WakeStatusThread(port);
    ClockSleep(kThreadStartPauseMs);
    if (packet->waitingFlag) {
      // Cancelling, or a paper jam with its OK button alone, sets jobAborted and so leads to
      // kRestSwallowed. When the recorded status calls for no message the answer is IDOK, and the
      // loop looks at the device again.
      if (ShowPaperMessage(port) == IDRETRY) return DeviceWait::kGoOn;
      if (port->jobAborted) return DeviceWait::kRestSwallowed;
      if (DeviceEndedJob(packet)) return DeviceWait::kEndCall;
      continue;
    }
    LONG state = packet->deviceState;
    // Nothing is shown yet: the recorded status and waitingFlag make the next round call
    // ShowPaperMessage, which chooses its text by that status.
    if (state == kDeviceStatePaperOut || state == kDeviceStateManualFeed) {
      SetRecordPrinterStatus(port, PRINTER_STATUS_PAPER_OUT);
      packet->waitingFlag = TRUE;
      continue;
    }
    return DeviceWait::kGoOn;
  }
}

// Outside NT mode the pointer really holds ANSI text. The result may point into the caller's
// buffer and lives no longer than that, which is enough because UsePrinter makes its own copy.
LPWSTR WidePrinterName(LPWSTR printerName, wchar_t (&buffer)[MAX_PATH]) {
  if (!printerName || Monitor().ntMode) return printerName;
  buffer[0] = 0;
  MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(printerName), -1, buffer, MAX_PATH - 1);
  buffer[MAX_PATH - 1] = 0;
  return buffer;
}

// The port owns its copy of the name on the process heap. A new name replaces the copy and reopens
// the printer; the same name, or null, keeps an open handle and only opens one if there is none.
// If the allocation fails, the old name stays and is reopened.
void UsePrinter(MonitorPort* port, LPCWSTR name) {
  MonitorLock lock;
  if (name && (!port->printerName || wcscmp(port->printerName, name) != 0)) {
    size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (copy) {
      std::memcpy(copy, name, bytes);
      if (port->printerName) HeapFree(GetProcessHeap(), 0, port->printerName);
      port->printerName = copy;
    }
    ClosePortPrinter(port);
    OpenPortPrinter(port->printerName, &port->printerHandle);
  } else if (!port->printerHandle && port->printerName) {
    OpenPortPrinter(port->printerName, &port->printerHandle);
  }
}

}  // namespace

void SetRecordPrinterStatus(MonitorPort* port, DWORD status) {
  port->printerStatus = status;
  SetPortPrinterStatus(port, status);
}

// ---------------------------------------------------------------- entries

BOOL WINAPI LangMonStartDocPort(HANDLE handle, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
  auto* port = static_cast<MonitorPort*>(handle);
  // The old flags come back from the same atomic step that sets the bit, so of two simultaneous
  // starts only one finds it clear and goes on.
  if (InterlockedOr(&port->flags, kPortJobActive) & kPortJobActive) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (PortHas(port, kPortStarted)) {
    // Still started from the previous job: a continued job goes on there.
    if (PortHas(port, kPortContinuation)) return TRUE;
    ClearPortFlags(port, kPortStarted);
    if (port->portMonitor.pfnEndDocPort) port->portMonitor.pfnEndDocPort(port->portHandle);
    WaitChannelIdle(port);
  }
  if (!port->portMonitor.pfnStartDocPort ||
      !port->portMonitor.pfnStartDocPort(port->portHandle, printerName, jobId, level, docInfo)) {
    ClearPortFlags(port, kPortJobActive);
    return FALSE;
  }
  wchar_t wide[MAX_PATH];
  UsePrinter(port, WidePrinterName(printerName, wide));

  port->packet->Reset();
  SetPortFlags(port, kPortStarted);
  port->jobAborted = FALSE;
  port->jobId = jobId;
  // Besides deciding on kPortBidirectional, this call sets or clears kPortPacketDevice when an
  // identification is read; SendPacket and AnnounceJob rely on that flag.
  if (ReadDeviceId(port))
    SetPortFlags(port, kPortBidirectional);
  else
    ClearPortFlags(port, kPortBidirectional);
  if (PortHas(port, kPortBidirectional)) {
    SetPortJobStatus(port, 0);
    if (port->portMonitor.pfnSetPortTimeOuts) {
      // Milliseconds: reads end after a gap of 50 or 100 in total, writes get 10 per byte plus
      // 1000. A write of 100 bytes may therefore take 100 * 10 + 1000 = 2000.
      COMMTIMEOUTS timeouts = {50, 0, 100, 10, 1000};
      port->portMonitor.pfnSetPortTimeOuts(port->portHandle, &timeouts, 0);
    }
    // DOC_INFO_2 has its mode at the same place in the ANSI and the wide form.
    DWORD mode = level == 2 && docInfo ? reinterpret_cast<const DOC_INFO_2W*>(docInfo)->dwMode : 0;
    // Without this flag the job is never announced and kPortJobDataWritten stays clear, so
    // LangMonEndDocPort later ends the port without the job-end exchange.
    if (level == 1 || mode == 1 || mode == 2) SetPortFlags(port, kPortFirstWritePending);
  }
  ClearPortFlags(port, kPortJobDataWritten | kPortAbortWait | kPortWakeUpSent);
  port->quietSince = 0;
  return TRUE;
}

BOOL WINAPI LangMonWritePort(HANDLE handle, LPBYTE data, DWORD size, LPDWORD writtenOut) {
  auto* port = static_cast<MonitorPort*>(handle);
  DWORD ignored = 0;
  DWORD* written = writtenOut ? writtenOut : &ignored;
  *written = 0;
  if (!PortHas(port, kPortStarted) || !port->portMonitor.pfnWritePort) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  if (size && !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DevicePacket* packet = port->packet;
  // Tested before jobAborted, so an end reported by the device fails the write even when the job
  // is already given up. Before the job's start has been sent the flags are not considered.
  if (PortHas(port, kPortJobDataWritten) && DeviceEndedJob(packet)) return CancelForDevice(port);
  if (port->jobAborted) {
    *written = size;
    return TRUE;
  }
  if (packet->waitingFlag) {
    // Nothing taken: the spooler offers the data again.
    ShowPaperMessage(port);
    return TRUE;
  }
  // Done only after the early returns above, so data refused while the device waits isn't recorded
  // twice when it is offered again.
  KeepTail(port, data, size);
  if (PortHas(port, kPortFirstWritePending)) {
    if (!PortHas(port, kPortKeepPolling)) StartStatusThread(port);
    // A missing reply to the announcement doesn't stop the job, but a failed job start does; the
    // pending flag then stays set and the next write repeats the sequence. Both packets are sent
    // direct, because going through LangMonWritePort with the flag still set would lead back here.
    AnnounceJob(port);
    if (!SendJobStart(port)) return FALSE;
    ClearPortFlags(port, kPortFirstWritePending);
    SetPortFlags(port, kPortJobDataWritten | kPortPrinting);
    SetRecordPrinterStatus(port, PRINTER_STATUS_PRINTING);
    // The status thread may have gone to wait without a limit before the
    // job was printing: woken, it polls the device every second from now.
    WakeStatusThread(port);
  }
  bool paced = IsPacedPort(port);
  int shortWrites = 0;
  BOOL result = TRUE;
  DWORD done = 0;
  while (done < size) {
    if (DeviceEndedJob(packet)) return CancelForDevice(port);
    DWORD piece = size - done;
    // Ports whose name doesn't begin with LPT get the data in limited pieces, so the device's
    // flags are looked at between them.
    if (paced && piece > kPacedPieceBytes) piece = kPacedPieceBytes;
    DWORD taken = 0;
    result = port->portMonitor.pfnWritePort(port->portHandle, data + done, piece, &taken);
    if (taken > piece) taken = piece;
    *written += taken;
    if (!result) {
      DWORD error = GetLastError();
      if (error == ERROR_CANCELLED) return FALSE;
      if (paced && (error == ERROR_CRC || error == ERROR_DEVICE_NOT_CONNECTED)) {
        // Any answer but cancel, including 0 when there is no text, falls through to the
        // short-write handling and the piece is tried again.
        if (ShowDeviceErrorMessage(port, MB_RETRYCANCEL) == IDCANCEL) {
          SetLastError(ERROR_PRINT_CANCELLED);
          return FALSE;
        }
      } else if (!paced && error == ERROR_OUT_OF_PAPER) {
        return FALSE;
      }
      SetLastError(error);
    } else {
      shortWrites = 0;  // a short write reported as success counts as the first of a row
      if (port->printerStatus != PRINTER_STATUS_PRINTING) SetRecordPrinterStatus(port, PRINTER_STATUS_PRINTING);
      packet->ClearWaiting();
    }
    bool endCall = false;
    if (taken < piece) {
      bool waited = false;
      // The first two short writes in a row only pause; from the third on the device itself is
      // examined. Only failed writes add up, since a successful one sets the count back to 0.
      if (PortHas(port, kPortJobDataWritten) && shortWrites >= 2) {
        DWORD error = GetLastError();
        waited = true;
        switch (WaitForDevice(port)) {
          case DeviceWait::kRestSwallowed:
            // The job was given up meanwhile: its rest is taken, and the
            // call succeeds as every later write of the job does.
            *written = size;
            result = TRUE;
            endCall = true;
            break;
          case DeviceWait::kEndCall:
            endCall = true;
            break;
          case DeviceWait::kGoOn:
            break;
        }
        SetLastError(error);
      }
      // The count is raised after this test, so it is 11 at the twelfth short write in a row,
      // which ends the call; the trace then prints 12.
      if (shortWrites >= kShortWritesTolerated) {
        TraceMessage("LangMonWritePort: %d short writes in a row", shortWrites + 1);
        return FALSE;
      }
      ++shortWrites;
      if (!waited) ClockSleep(kWritePauseMs);
    }
    done += taken;
    if (endCall) break;
  }
  return result;
}

BOOL WINAPI LangMonEndDocPort(HANDLE handle) {
  auto* port = static_cast<MonitorPort*>(handle);
  MonitorState& m = Monitor();
  DevicePacket* packet = port->packet;
  // The state on entry is kept so that the end of this function shows a message only for a jam or
  // lack of paper that arose meanwhile.
  LONG stateBefore = packet->deviceState;
  bool jamBefore = stateBefore == kDeviceStatePaperJam;
  bool paperOutBefore = stateBefore == kDeviceStatePaperOut || stateBefore == kDeviceStateManualFeed;

  EnterCriticalSection(&m.lock);
  ClearPortFlags(port, kPortPrinting);
  if (packet->errorFlag && packet->lastErrorCode) ShowErrorCodeMessage(port);
  bool normalEnd = PortHas(port, kPortJobDataWritten) && !packet->errorFlag && !packet->jobEndedFlag &&
                   !packet->endAcknowledgedFlag && PortHas(port, kPortThreadAlive);
  if (normalEnd) {
    ClearPortFlags(port, kPortJobActive);
    // The tail must be examined before SendJobEnd, whose packet passes through LangMonWritePort
    // and is itself recorded in the tail. On a match, the next LangMonStartDocPort finds the port
    // started and returns at once.
    if (TailEndsWith(port, kContinuationTrailer, sizeof kContinuationTrailer)) {
      // The job goes on in the next one: the port stays started and the
      // status thread runs on.
      SetPortFlags(port, kPortContinuation);
      LeaveCriticalSection(&m.lock);
      if (m.ntMode) SetPortJobControl(port, JOB_CONTROL_CANCEL);
      return TRUE;
    }
    // The waits for the device run without the monitor lock, so a silent
    // device holds up only its own port.
    if (PortHas(port, kPortContinuation)) {
      LeaveCriticalSection(&m.lock);
      SendJobEnd(port);
      EnterCriticalSection(&m.lock);
      ClearPortFlags(port, kPortContinuation | kPortKeepPolling);
    } else if (TailEndsWith(port, kNormalTrailer, sizeof kNormalTrailer)) {
      LeaveCriticalSection(&m.lock);
      if (SendJobEnd(port)) {
        // Bounded overall: a device that keeps answering "not yet" is given
        // up after the error time-out.
        DWORD start = ClockNow();
        // A value of 0 means "not yet" and asks again; any other value or a failed query ends the
        // loop. The limit is tested only between rounds, so a slow query can run past it.
        while (!DeviceEndedJob(packet) && PortHas(port, kPortKeepPolling) && ClockNow() - start < m.errorTimeout) {
          ClockSleep(kJobEndQueryMs);
          WakeStatusThread(port);
          WORD value = 0;
          if (!QueryJobEndStatus(port, &value) || value != 0) break;
        }
      }
      EnterCriticalSection(&m.lock);
      ClearPortFlags(port, kPortKeepPolling);
    } else {
      // The job's end did not reach the device.
      ClearPortFlags(port, kPortKeepPolling);
      // Also suppresses the paper-out message below; a new jam is still reported.
      port->jobAborted = TRUE;
    }
  } else {
    SetPortPrinterStatus(port, 0);
    SetPortJobStatus(port, 0);
    SetPortJobControl(port, JOB_CONTROL_SENT_TO_PRINTER);
    if (PortHas(port, kPortContinuation)) {
      ClearPortFlags(port, kPortJobActive);
      LeaveCriticalSection(&m.lock);
      return TRUE;
    }
    if (PortHas(port, kPortThreadAlive)) {
      ClearPortFlags(port, kPortKeepPolling);  // the thread ends the port
    } else {
      // No status thread is left to end the port, so it is done here. With kPortStarted cleared,
      // SendPacket refuses the announcement's end further down.
      ClosePortPrinter(port);
      ClearPortFlags(port, kPortStarted);
      if (port->portMonitor.pfnEndDocPort) port->portMonitor.pfnEndDocPort(port->portHandle);
    }
    SetPortPrinterStatus(port, 0);
  }
  if (PortHas(port, kPortJobDataWritten)) EndJobAnnouncement(port);
  LONG state = packet->deviceState;
  bool jamNow = state == kDeviceStatePaperJam;
  bool paperOutNow = state == kDeviceStatePaperOut || state == kDeviceStateManualFeed;
  if ((!jamBefore && jamNow) || (!paperOutBefore && paperOutNow && !port->jobAborted)) ShowPaperMessage(port);
  ClearPortFlags(port, kPortJobActive);
  HANDLE thread = nullptr;
  if (PortHas(port, kPortThreadAlive) && port->threadHandle) {
    // Our own handle of the thread: the thread closes its one as it ends.
    DuplicateHandle(GetCurrentProcess(), port->threadHandle, GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
    WakeStatusThread(port);
  }
  LeaveCriticalSection(&m.lock);
  if (thread) {
    // The wait is limited and comes after the lock is released, so other ports aren't held up and
    // the thread can take the lock if it needs it.
    ClockWait(thread, kThreadEndWaitMs);
    CloseHandle(thread);
  }
  if (m.ntMode) SetPortJobControl(port, JOB_CONTROL_DELETE);
  return TRUE;
}

// ---------------------------------------------------------------- packets

BOOL SendPacket(MonitorPort* port, const BYTE* data, DWORD length, BOOL direct) {
  if (!PortHas(port, kPortStarted)) return FALSE;
  // The data usually lies in the port's own packet buffer, and the wake-up request below builds
  // its packet in that same buffer. Without the copy the original packet would be overwritten
  // before it is sent.
  BYTE copy[DevicePacket::kBuildBufferSize];
  if (length > sizeof copy) return FALSE;
  std::memcpy(copy, data, length);
  if (PortHas(port, kPortPacketDevice) && !PortHas(port, kPortWakeUpSent)) {
    // Set before the request, because SendRequest comes back into this function and would
    // otherwise send wake-ups without end.
    SetPortFlags(port, kPortWakeUpSent);
    if (SendRequest(port, kPacketWakeUp, nullptr, 0, TRUE, TRUE)) WaitForReply(port);
  }
  DWORD written = 0;
  if (direct) {
    // Each attempt sends only what is left: if 12 of 20 bytes were taken, the next starts at
    // offset 12 with 8 bytes.
    for (int attempt = 0; attempt < kDirectWriteAttempts && written < length; ++attempt) {
      DWORD n = 0;
      BOOL ok = port->portMonitor.pfnWritePort &&
                port->portMonitor.pfnWritePort(port->portHandle, copy + written, length - written, &n);
      written += n <= length - written ? n : length - written;
      if (!ok) ClockSleep(kWritePauseMs);
    }
  } else {
    // For a job already given up this reports the packet as written though nothing was sent, so
    // success here doesn't prove that the device received it.
    LangMonWritePort(port, copy, length, &written);
  }
  if (written == 0) WakeStatusThread(port);
  return written == length;
}

BOOL SendRequest(MonitorPort* port, DWORD key, const void* data, DWORD length, BOOL replyWanted, BOOL direct) {
  DevicePacket* packet = port->packet;
  if (!packet->Build(key, length, data, replyWanted)) return FALSE;
  return SendPacket(port, packet->GetBuffer(), static_cast<DWORD>(packet->GetLength()), direct);
}

// The status thread must be running, as it is woken in each round to fetch the reply. Any stored
// reply counts, whichever request it answers; it is cleared once taken so that the next wait can't
// see it again. A reply too long for the caller's buffer is cut.
BOOL WaitForReply(MonitorPort* port, PacketReply* reply) {
  DevicePacket* packet = port->packet;
  StartStatusThread(port);
  ClockSleep(kReplyPauseMs);
  DWORD start = ClockNow();
  for (;;) {
    WakeStatusThread(port);
    WaitChannelIdle(port);
    if (const BYTE* last = packet->GetLastReply()) {
      if (reply) {
        DWORD length = packet->lastReplyLength();
        reply->length = length <= sizeof reply->bytes ? length : sizeof reply->bytes;
        std::memcpy(reply->bytes, last, reply->length);
      }
      packet->ClearLastReply();
      return TRUE;
    }
    // Tested after looking for a reply, so even the last round can still succeed.
    if (ClockNow() - start >= kReplyWaitMs) return FALSE;
    ClockSleep(kReplyPollMs);
  }
}

// The flag is set once the packet is out, even if no reply follows, so a later announcement first
// withdraws this one.
BOOL AnnounceJob(MonitorPort* port) {
  if (PortHas(port, kPortJobAnnounced)) EndJobAnnouncement(port);
  BYTE kind = PortHas(port, kPortPacketDevice) ? 0x10 : 0x07;
  if (!SendRequest(port, kPacketJobAnnouncement, &kind, 1, TRUE, TRUE)) return FALSE;
  SetPortFlags(port, kPortJobAnnounced);
  return WaitForReply(port);
}

BOOL EndJobAnnouncement(MonitorPort* port) {
  BYTE none = 0x00;
  if (!SendRequest(port, kPacketJobAnnouncement, &none, 1, FALSE, TRUE)) return FALSE;
  ClearPortFlags(port, kPortJobAnnounced);
  return TRUE;
}

BOOL SendJobStart(MonitorPort* port) { return SendRequest(port, kPacketJobStart, nullptr, 0, FALSE, TRUE); }

// Makes up to five full waits for a reply before giving up; the packet itself is sent only once.
BOOL SendJobEnd(MonitorPort* port) {
  if (!SendRequest(port, kPacketJobEnd, nullptr, 0, TRUE, FALSE)) return FALSE;
  for (int i = 0; i < kJobEndReplyWaits; ++i) {
    if (WaitForReply(port)) return TRUE;
  }
  return FALSE;
}

// Replies of another kind are skipped until a wait brings none. Bytes 6 and 7 hold the value, high
// byte first: 0x01 0x2C gives 300. On failure *value is left unchanged.
BOOL QueryJobEndStatus(MonitorPort* port, WORD* value) {
  if (!SendRequest(port, kPacketJobEndStatus, nullptr, 0, TRUE, FALSE)) return FALSE;
  PacketReply reply;
  while (WaitForReply(port, &reply)) {
    if (reply.length >= 8 && reply.bytes[4] == 0x05 && reply.bytes[5] == 0x02) {
      *value = static_cast<WORD>(reply.bytes[6] << 8 | reply.bytes[7]);
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------- messages

int ShowDeviceErrorMessage(MonitorPort* port, UINT buttons) {
  int answer = ShowMessage(port, kTextNoResponse, buttons | MB_ICONSTOP, true);
  if (answer == IDCANCEL) CancelForUser(port);
  return answer;
}

// The recorded printer status, not the packet's device state, selects the message. A jam gives the
// job up whatever the answer, while lack of paper does so only on cancel.
int ShowPaperMessage(MonitorPort* port) {
  int answer = IDOK;
  if (port->printerStatus == PRINTER_STATUS_PAPER_OUT) {
    answer = ShowMessage(port, kTextPaperOut, MB_RETRYCANCEL | MB_ICONEXCLAMATION, false);
    if (answer == IDCANCEL) CancelForUser(port);
  } else if (port->printerStatus == PRINTER_STATUS_PAPER_JAM) {
    answer = ShowMessage(port, kTextPaperJam, MB_OK | MB_ICONSTOP, false);
    CancelForUser(port);
  }
  WakeStatusThread(port);
  return answer;
}

// The code is cleared in either case, so the same error isn't announced again at the next job's
// end.
void ShowErrorCodeMessage(MonitorPort* port) {
  if (port->packet->lastErrorCode == '\\') ShowMessage(port, kTextDeviceError, MB_OK | MB_ICONSTOP, true);
  port->packet->lastErrorCode = 0;
}
