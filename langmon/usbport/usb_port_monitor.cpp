/*
 * Implements a port monitor that carries print jobs to a USB device over a print channel and a
 * data channel. Three initialisers, one for each spooler interface, choose the string width,
 * create a UsbPort in a process-wide list and fill the table their spooler expects; all three
 * tables lead to the same entries. A job connects at its start, locks the print channel at the
 * first transfer and unlocks it at the end. The connection is then kept for an idle time, and a
 * thread closes it unless a new job signals the port's event first. When a channel reports a stale
 * handle, transfers and data requests disconnect and try once more.
 */
#include "langmon/usbport/usb_port_monitor.h"

#include <algorithm>
#include <cstring>

#include "common/clock.h"

namespace {

// Set by the initialiser that ran last. The entries declare their strings as LPWSTR, but when this
// is false the pointers are to ANSI text, so code that touches a string must check it first.
volatile bool g_wide = true;

constexpr DWORD kRetryPauseMs = 100;
// Counts repeats after the first write: a write that keeps timing out is tried three times, with a
// 100 ms pause before each repeat.
constexpr DWORD kWriteTimeoutRetries = 2;
constexpr DWORD kIdleCloseMs = 5000;

// The handle UsbMonOpenPort gives out is the UsbPort pointer itself; a null handle stays null for
// the entries to check.
UsbPort* AsPort(HANDLE handle) { return static_cast<UsbPort*>(handle); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Channel results go to SetLastError as they are, so the caller sees the channel's own code. On
// success the last error is left untouched.
BOOL Result(DWORD result) { return result == 0 ? TRUE : Fail(result); }

// One open channel is not enough: a half-open port counts as closed and is connected again.
bool ChannelsOpen(UsbPort* port) { return port->printChannel.handle() != 0 && port->dataChannel.handle() != 0; }

// ---- port enumeration

size_t TextBytes(const char* text) { return (std::strlen(text) + 1) * (g_wide ? sizeof(wchar_t) : 1); }

// Puts text just below *end and returns where it starts.
LPBYTE PackText(const char* text, LPBYTE* end) {
  // The size includes the terminator, so "abc" takes 8 bytes in wide mode and 4 in ANSI mode.
  size_t bytes = TextBytes(text);
  *end -= bytes;
  if (g_wide) {
    // The length of -1 makes the conversion include the terminating zero, and bytes / 2 is the
    // room in characters. TextBytes counts one wide character per source byte, which fits
    // single-byte text.
    MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(*end), static_cast<int>(bytes / 2));
  } else {
    std::memcpy(*end, text, bytes);
  }
  return *end;
}

// ---- the entries the tables hold that do not act on the port

BOOL WINAPI AddPortRefused(LPWSTR, HWND, LPWSTR) { return FALSE; }
// Used for both configuring and deleting a port: success is reported although nothing changes.
BOOL WINAPI PortAdminDone(LPWSTR, HWND, LPWSTR) { return TRUE; }
BOOL WINAPI SetTimeOutsDone(HANDLE, LPCOMMTIMEOUTS, DWORD) { return TRUE; }

// The Monitor2 table passes a monitor handle first. It is dropped here because the ports are kept
// in one process-wide list.
BOOL WINAPI EnumPorts2(HANDLE, LPWSTR name, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
                       LPDWORD returned) {
  return UsbMonEnumPorts(name, level, ports, size, needed, returned);
}
BOOL WINAPI OpenPort2(HANDLE, LPWSTR name, PHANDLE handle) { return UsbMonOpenPort(name, handle); }
BOOL WINAPI AddPort2(HANDLE, LPWSTR, HWND, LPWSTR) { return FALSE; }
BOOL WINAPI PortAdmin2(HANDLE, LPWSTR, HWND, LPWSTR) { return TRUE; }

// ---- the delayed close after a job

// The thread holds its own reference to this library (taken by the starter),
// so the spooler unloading the monitor within the idle time cannot pull the
// code out from under it.
DWORD WINAPI DelayedClose(void* parameter) {
  UsbPort* port = static_cast<UsbPort*>(parameter);
  // Only a full 5 seconds without a signal leads to the disconnect. A signal means a new job has
  // begun and goes on using the open connection.
  if (ClockWait(port->jobStartEvent, kIdleCloseMs) == WAIT_TIMEOUT) {
    port->Disconnect();
    ClockSleep(kRetryPauseMs);
  }
  HMODULE self = nullptr;
  // UNCHANGED_REFCOUNT looks the library up without taking another reference, so the call below
  // gives back exactly the one StartDelayedClose took.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&DelayedClose), &self)) {
    // Freeing and ending the thread must be a single call: after a plain FreeLibrary the code to
    // return to might already be unmapped.
    FreeLibraryAndExitThread(self, 0);
  }
  return 0;
}

// Starts the idle-close thread with a reference to this library of its own.
bool StartDelayedClose(UsbPort* port) {
  HMODULE self = nullptr;
  // Without the UNCHANGED_REFCOUNT flag this call raises the library's reference count. The
  // function's address serves only to identify the library.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&DelayedClose),
                          &self)) {
    return false;
  }
  // The thread receives the bare port pointer, so the UsbPort must outlive the idle time.
  HANDLE thread = CreateThread(nullptr, 0, DelayedClose, port, 0, nullptr);
  if (!thread) {
    // No thread exists to give the reference back, so it is released here; otherwise the library
    // could never unload.
    FreeLibrary(self);
    return false;
  }
  // Closing the handle does not stop the thread. Nothing waits for it, and it ends by itself.
  CloseHandle(thread);
  return true;
}

// ---- value exchanges of GetPrinterDataFromPort

// The device keeps the ten alignment bytes with the pairs 4-5 and 6-7
// swapped against the caller's order (the same swap both ways).
void SwapAlignment(const BYTE* from, BYTE* to) {
  // Bytes 0 1 2 3 4 5 6 7 8 9 come out as 0 1 2 3 6 7 4 5 8 9. The two buffers must not overlap,
  // since the pairs are copied directly.
  std::memcpy(to, from, 4);
  std::memcpy(to + 4, from + 6, 2);
  std::memcpy(to + 6, from + 4, 2);
  std::memcpy(to + 8, from + 8, 2);
}

// Device counter order: caller counters 3, 0, 1, 2, 4, 5, 6.
constexpr int kDeviceCounterOf[7] = {3, 0, 1, 2, 4, 5, 6};

void CallerToDeviceCounters(const BYTE* caller, BYTE* device) {
  // Device slot 0 takes caller counter 3, which is caller bytes 12 to 15; slot 1 takes counter 0,
  // and so on. Each counter is 4 bytes.
  for (int slot = 0; slot < 7; ++slot) std::memcpy(device + 4 * slot, caller + 4 * kDeviceCounterOf[slot], 4);
}

void DeviceToCallerCounters(const BYTE* device, BYTE* caller) {
  // The same table with the sides exchanged undoes the mapping, so slot 0 goes back to caller
  // counter 3 and no inverse table is needed.
  for (int slot = 0; slot < 7; ++slot) std::memcpy(caller + 4 * kDeviceCounterOf[slot], device + 4 * slot, 4);
}

// One run of a control code on a connected port; 0 or an error code.
DWORD RunControlCode(UsbPort* port, DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                     DWORD* returned) {
  // A needed size of 0 means that side is not used. Otherwise a null pointer counts the same as a
  // buffer that is too short.
  auto needs = [&](DWORD outNeeded, DWORD inNeeded) {
    return (outNeeded && (!out || outSize < outNeeded)) || (inNeeded && (!in || inSize < inNeeded));
  };
  switch (code) {
    // Succeeds without data; the returned size stays at the 0 the caller stored before the call.
    case kControlAbortWait:
    case kControlCartridgeChangeQuery:
      return 0;
    case kControlDeviceId9x:
    case kControlDeviceId:
      // The identification is a constant and is not asked from the device, though the caller has
      // already connected by this point.
      if (needs(sizeof kUsbDeviceId, 0)) return ERROR_INSUFFICIENT_BUFFER;
      std::memcpy(out, kUsbDeviceId, sizeof kUsbDeviceId);
      *returned = sizeof kUsbDeviceId;
      return 0;
    case kControlCartridgeIdQuery:
    case kControlCartridgeIdUpdate: {
      bool update = code == kControlCartridgeIdUpdate;
      // An update needs the output buffer as well, because the value left by the exchange is
      // handed back in both cases.
      if (needs(2, update ? 2 : 0)) return ERROR_INSUFFICIENT_BUFFER;
      WORD value = 0;
      if (update) std::memcpy(&value, in, 2);
      DWORD result = port->printChannel.ExchangeCartridgeIds(update, &value);
      if (result == 0) {
        std::memcpy(out, &value, 2);
        *returned = 2;
      }
      return result;
    }
    case kControlAlignmentQuery:
    case kControlAlignmentUpdate: {
      bool update = code == kControlAlignmentUpdate;
      if (needs(10, update ? 10 : 0)) return ERROR_INSUFFICIENT_BUFFER;
      // Holds the bytes in device order. A query sends it as zeros, and out is written only when
      // the exchange succeeds.
      BYTE device[10] = {};
      if (update) SwapAlignment(in, device);
      DWORD result = port->printChannel.ExchangeAlignment(update, device);
      if (result == 0) {
        SwapAlignment(device, out);
        *returned = 10;
      }
      return result;
    }
    case kControlDotCountQuery:
    case kControlDotCountUpdate: {
      bool update = code == kControlDotCountUpdate;
      if (needs(28, update ? 28 : 0)) return ERROR_INSUFFICIENT_BUFFER;
      BYTE device[28] = {};
      if (update) CallerToDeviceCounters(in, device);
      // 0x7F has seven bits set, as many as there are counters; a query passes 0 instead.
      DWORD result = port->printChannel.ExchangeDotCounts(update ? 0x7F : 0, device);
      if (result == 0) {
        DeviceToCallerCounters(device, out);
        *returned = 28;
      }
      return result;
    }
    case kControlResetAfterAbort: {
      DWORD result = port->printChannel.SendEscPF();
      // The transfer state is cleared only if this second command gets through. The result
      // reported is that of the first command alone.
      if (port->printChannel.SendEscPI() == 0) port->dataChannel.ClearTransferState();
      return result;
    }
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// The two tables are static because the initialisers return their addresses, which must stay valid
// after the call.
MONITOREX g_monitorEx;
Monitor2 g_monitor2;

}  // namespace

bool UsbPortMonitorWideMode() { return g_wide; }
void SetUsbPortMonitorWideMode(bool wide) { g_wide = wide; }

// ---------------------------------------------------------------- initialisation

BOOL WINAPI InitUsbPortMonitor9x(LPSTR, Monitor9x* table) {
  // Here the caller supplies the table to fill, unlike the other two forms, which return one of
  // their own.
  if (!table) return Fail(ERROR_INVALID_PARAMETER);
  g_wide = false;
  new UsbPort();  // lives in the process-wide list
  std::memset(table, 0, sizeof *table);
  // This table's entries are declared with ANSI strings, so the shared functions are cast to fit;
  // they read the text correctly because g_wide is now false.
  table->pfnEnumPorts = AsEntry<decltype(table->pfnEnumPorts)>(UsbMonEnumPorts);
  table->pfnOpenPort = AsEntry<decltype(table->pfnOpenPort)>(UsbMonOpenPort);
  table->pfnOpenPortEx = nullptr;
  table->pfnStartDocPort = AsEntry<decltype(table->pfnStartDocPort)>(UsbMonStartDocPort);
  table->pfnWritePort = UsbMonWritePort;
  table->pfnReadPort = UsbMonReadPort;
  table->pfnEndDocPort = UsbMonEndDocPort;
  table->pfnClosePort = UsbMonClosePort;
  table->pfnAddPort = AsEntry<decltype(table->pfnAddPort)>(AddPortRefused);
  table->pfnConfigurePort = AsEntry<decltype(table->pfnConfigurePort)>(PortAdminDone);
  table->pfnDeletePort = AsEntry<decltype(table->pfnDeletePort)>(PortAdminDone);
  table->pfnGetPrinterDataFromPort = AsEntry<decltype(table->pfnGetPrinterDataFromPort)>(UsbMonGetPrinterDataFromPort);
  table->pfnSetPortTimeOuts = SetTimeOutsDone;
  return TRUE;
}

LPMONITOREX WINAPI InitUsbPortMonitorNT4(LPWSTR) {
  g_wide = true;
  new UsbPort();
  std::memset(&g_monitorEx, 0, sizeof g_monitorEx);
  // The size is that of the inner MONITOR, not of the whole MONITOREX around it.
  g_monitorEx.dwMonitorSize = sizeof(MONITOR);
  MONITOR& m = g_monitorEx.Monitor;
  m.pfnEnumPorts = UsbMonEnumPorts;
  m.pfnOpenPort = UsbMonOpenPort;
  m.pfnStartDocPort = UsbMonStartDocPort;
  m.pfnWritePort = UsbMonWritePort;
  m.pfnReadPort = UsbMonReadPort;
  m.pfnEndDocPort = UsbMonEndDocPort;
  m.pfnClosePort = UsbMonClosePort;
  m.pfnAddPort = AddPortRefused;
  m.pfnConfigurePort = PortAdminDone;
  m.pfnDeletePort = PortAdminDone;
  m.pfnGetPrinterDataFromPort = UsbMonGetPrinterDataFromPort;
  m.pfnSetPortTimeOuts = SetTimeOutsDone;
  return &g_monitorEx;
}

Monitor2* WINAPI InitUsbPortMonitor2(PMONITORINIT) {
  g_wide = true;
  new UsbPort();
  // Entries not assigned below stay null, pfnOpenPortEx among them, which marks them as not
  // offered.
  std::memset(&g_monitor2, 0, sizeof g_monitor2);
  g_monitor2.cbSize = sizeof g_monitor2;
  g_monitor2.pfnEnumPorts = EnumPorts2;
  g_monitor2.pfnOpenPort = OpenPort2;
  g_monitor2.pfnStartDocPort = UsbMonStartDocPort;
  g_monitor2.pfnWritePort = UsbMonWritePort;
  g_monitor2.pfnReadPort = UsbMonReadPort;
  g_monitor2.pfnEndDocPort = UsbMonEndDocPort;
  g_monitor2.pfnClosePort = UsbMonClosePort;
  g_monitor2.pfnAddPort = AddPort2;
  g_monitor2.pfnConfigurePort = PortAdmin2;
  g_monitor2.pfnDeletePort = PortAdmin2;
  g_monitor2.pfnGetPrinterDataFromPort = UsbMonGetPrinterDataFromPort;
  g_monitor2.pfnSetPortTimeOuts = SetTimeOutsDone;
  return &g_monitor2;
}

// ---------------------------------------------------------------- entries

BOOL WINAPI UsbMonEnumPorts(LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (returned) *returned = 0;
  if ((level != 1 && level != 2) || !needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  // The first pass adds up the space and the second fills it. At level 1 in wide mode, a port name
  // of 16 characters needs one PORT_INFO_1W plus 34 bytes.
  DWORD total = 0;
  DWORD count = 0;
  for (UsbPort* port = FirstUsbPort(); port; port = port->next) {
    total += level == 1 ? sizeof(PORT_INFO_1W) + TextBytes(port->portName)
                        : sizeof(PORT_INFO_2W) + TextBytes(port->portName) + TextBytes(kUsbMonitorName) +
                              TextBytes(port->description);
    ++count;
  }
  *needed = total;
  // The needed size is already stored, so a caller can pass no buffer, read the size and call
  // again.
  if (!buffer || size < total) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // Records grow up from the start while strings grow down from the end. Since size is at least
  // total they cannot meet, and any spare room is left between them.
  LPBYTE end = buffer + size;
  LPBYTE info = buffer;
  for (UsbPort* port = FirstUsbPort(); port; port = port->next) {
    // Both forms are laid out alike; only the strings' width differs.
    if (level == 1) {
      auto* one = reinterpret_cast<PORT_INFO_1W*>(info);
      one->pName = reinterpret_cast<LPWSTR>(PackText(port->portName, &end));
      info += sizeof(PORT_INFO_1W);
    } else {
      auto* two = reinterpret_cast<PORT_INFO_2W*>(info);
      two->pPortName = reinterpret_cast<LPWSTR>(PackText(port->portName, &end));
      two->pMonitorName = reinterpret_cast<LPWSTR>(PackText(kUsbMonitorName, &end));
      two->pDescription = reinterpret_cast<LPWSTR>(PackText(port->description, &end));
      two->fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
      two->Reserved = 0;
      info += sizeof(PORT_INFO_2W);
    }
  }
  *returned = count;
  return TRUE;
}

BOOL WINAPI UsbMonOpenPort(LPWSTR portName, PHANDLE handle) {
  if (!handle) return Fail(ERROR_INVALID_PARAMETER);
  // Only the name is looked up. No channel is opened until a job starts, data moves or printer
  // data is requested.
  UsbPort* port = g_wide ? FindUsbPortW(portName) : FindUsbPort(reinterpret_cast<LPSTR>(portName));
  if (!port) return Fail(ERROR_UNKNOWN_PORT);
  *handle = port;
  return TRUE;
}

BOOL WINAPI UsbMonStartDocPort(HANDLE handle, LPWSTR, DWORD, DWORD level, LPBYTE docInfo) {
  UsbPort* port = AsPort(handle);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  // An output file is honoured in ANSI mode only; in wide mode the document information is not
  // looked at.
  if (!g_wide && docInfo && (level == 1 || level == 2)) {
    // DOC_INFO_1 and DOC_INFO_2 both name the output file second.
    const char* file = reinterpret_cast<const DOC_INFO_1A*>(docInfo)->pOutputFile;
    if (file && *file) {
      // A file may be left from a job that was started but never ended; it is closed before its
      // handle is overwritten.
      if (port->outputFile != INVALID_HANDLE_VALUE) CloseHandle(port->outputFile);
      port->outputFile = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
      if (port->outputFile == INVALID_HANDLE_VALUE) return FALSE;
      // The job replaces what the file held: a shorter job must not leave
      // the previous one's tail behind.
      if (!SetEndOfFile(port->outputFile)) {
        // Saved at once, because CloseHandle could change the last error.
        DWORD error = GetLastError();
        CloseHandle(port->outputFile);
        port->outputFile = INVALID_HANDLE_VALUE;
        return Fail(error);
      }
      return TRUE;
    }
  }
  // UsbMonWritePort checks for a file first, so one left open would swallow the data of this job.
  if (port->outputFile != INVALID_HANDLE_VALUE) {
    CloseHandle(port->outputFile);
    port->outputFile = INVALID_HANDLE_VALUE;
  }
  if (!port->jobStartEvent) {
    // Manual reset, so the signal stays on for the whole job and reaches each idle thread still
    // waiting, until UsbMonEndDocPort resets it.
    port->jobStartEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!port->jobStartEvent) return FALSE;
  }
  // Signalled before the channels are checked, so that an idle thread left by the previous job
  // stops waiting and leaves the connection alone.
  SetEvent(port->jobStartEvent);
  if (ChannelsOpen(port)) return TRUE;
  return Result(port->Connect());
}

// Connects and locks when needed. 0 when the port can carry data.
static DWORD PreparePort(UsbPort* port) {
  if (!ChannelsOpen(port)) {
    DWORD result = port->Connect();
    if (result != 0) return result;
  }
  // The lock outlasts the call, so later transfers of the same job find it held and skip this
  // step.
  if (!port->printChannel.locked()) {
    DWORD result = port->printChannel.Lock();
    if (result != 0) return result;
  }
  return 0;
}

BOOL WINAPI UsbMonWritePort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD written) {
  UsbPort* port = AsPort(handle);
  DWORD ignored = 0;
  if (!written) written = &ignored;
  *written = 0;
  // A null buffer is accepted when size is 0.
  if (!port || (size && !buffer)) return Fail(ERROR_INVALID_PARAMETER);
  if (port->outputFile != INVALID_HANDLE_VALUE) {
    return WriteFile(port->outputFile, buffer, size, written, nullptr);
  }
  // Every retry goes on from the first byte the device has not taken, so
  // it receives each byte once.
  DWORD total = 0;
  DWORD result = 0;
  // The second attempt happens only after a stale handle; timeouts are repeated inside the first.
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = PreparePort(port);
    if (result == 0) {
      DWORD n = 0;
      result = port->dataChannel.WriteData(buffer + total, size - total, &n);
      // Bytes taken before a failure count too. If 1000 of 3000 bytes go through before a timeout,
      // the repeat starts at byte 1000 with 2000 left.
      total += n;
      for (DWORD retry = 0; result == kChannelTimeout && retry < kWriteTimeoutRetries; ++retry) {
        ClockSleep(kRetryPauseMs);
        result = port->dataChannel.WriteData(buffer + total, size - total, &n);
        total += n;
      }
    }
    if (result != kChannelStaleHandle) break;
    // Drops the dead handles, so PreparePort connects and locks afresh in the next attempt.
    port->Disconnect();
    ClockSleep(kRetryPauseMs);
  }
  *written = total;
  // The count was stored before this, so a failed write still tells the caller how much the device
  // took.
  return Result(result);
}

BOOL WINAPI UsbMonReadPort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD read) {
  UsbPort* port = AsPort(handle);
  DWORD ignored = 0;
  if (!read) read = &ignored;
  *read = 0;
  if (!port || (size && !buffer)) return Fail(ERROR_INVALID_PARAMETER);
  // A job that goes to a file has no device to read from.
  if (port->outputFile != INVALID_HANDLE_VALUE) return Fail(ERROR_NOT_SUPPORTED);
  DWORD result = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = PreparePort(port);
    // A timeout is not repeated here but returned to the caller; only a stale handle leads to a
    // second read.
    if (result == 0) result = port->dataChannel.ReadData(buffer, size, read);
    if (result != kChannelStaleHandle) break;
    port->Disconnect();
    ClockSleep(kRetryPauseMs);
  }
  return Result(result);
}

BOOL WINAPI UsbMonEndDocPort(HANDLE handle) {
  UsbPort* port = AsPort(handle);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  if (port->outputFile != INVALID_HANDLE_VALUE) {
    CloseHandle(port->outputFile);
    port->outputFile = INVALID_HANDLE_VALUE;
    return TRUE;
  }
  // If the transfer cannot be ended properly, two commands are sent to the device. Their results
  // are ignored, and the job's end carries on.
  if (port->dataChannel.EndTransfer() != 0) {
    port->printChannel.SendEscPF();
    port->printChannel.SendEscPI();
  }
  port->printChannel.Unlock();
  // The event is missing if no job start has created it, and the idle thread needs one to wait on.
  if (!port->jobStartEvent) {
    port->jobStartEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!port->jobStartEvent) return FALSE;
  }
  // Must come before the thread starts: it would otherwise see the signal from the job's start,
  // end at once and leave the connection open.
  ResetEvent(port->jobStartEvent);
  return StartDelayedClose(port) ? TRUE : FALSE;
}

BOOL WINAPI UsbMonClosePort(HANDLE handle) {
  UsbPort* port = AsPort(handle);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  // Disconnects at once without the idle time. The port stays in the list and can be opened again.
  return Result(port->Disconnect());
}

BOOL WINAPI UsbMonGetPrinterDataFromPort(HANDLE handle, DWORD controlId, LPWSTR, LPWSTR inBuffer, DWORD inSize,
                                         LPWSTR outBuffer, DWORD outSize, LPDWORD returned) {
  UsbPort* port = AsPort(handle);
  if (!returned || !controlId || !port) {
    // A null port alone gives ERROR_INVALID_HANDLE; a missing returned pointer or a control id of
    // 0 takes precedence and gives ERROR_INVALID_PARAMETER.
    return Fail(returned && controlId ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
  }
  *returned = 0;
  DWORD result = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Only the connection is needed here; unlike reads and writes, a request does not take the
    // print channel's lock first.
    result = ChannelsOpen(port) ? 0 : port->Connect();
    if (result != 0) break;
    result = RunControlCode(port, controlId, reinterpret_cast<const BYTE*>(inBuffer), inSize,
                            reinterpret_cast<BYTE*>(outBuffer), outSize, returned);
    // Unlike in UsbMonWritePort, a timeout also leads to a reconnect and one more run of the whole
    // request.
    if (result != kChannelStaleHandle && result != kChannelTimeout) break;
    // After the second failure the connection is left as it is, and the error goes to the caller.
    if (attempt == 0) {
      port->Disconnect();
      ClockSleep(kRetryPauseMs);
    }
  }
  return Result(result);
}
