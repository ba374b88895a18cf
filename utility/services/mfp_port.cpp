#include "utility/services/mfp_port.h"

#include <cstring>

#include "utility/services/trace.h"

namespace utility {

namespace {

constexpr char kLibraryName[] = "QZVJMDM.DLL";
constexpr char kBus[] = "USB";
constexpr char kModel[] = "K940";
constexpr DWORD kChannelTimeoutMs = 10000;  // both time-outs of every channel
constexpr int kBusyRetries = 3;

// The library frees a busy channel when given its index in place of a handle.
constexpr const char* kChannelsByIndex[] = {"TRANS", "SCAN", "PRINT", "DEBUG", "PRINTDATA", "STATUS"};

// The index to free a busy channel by, or -1 when it must not be freed:
// "TRANS" and "PRINTDATA" belong to other programs' transfers.
int FreeableIndex(const char* name) {
  for (int i = 0; i < static_cast<int>(sizeof kChannelsByIndex / sizeof *kChannelsByIndex); ++i) {
    if (std::strcmp(kChannelsByIndex[i], name) != 0) continue;
    return i == 0 || i == 4 ? -1 : i;
  }
  return -1;
}

template <class T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

MFPPort::MFPPort() {
  Trace("Loading MDM library: %s...", kLibraryName);
  module_ = LoadLibraryA(kLibraryName);
  if (!module_) {
    Trace("*** ERROR loading MDM library! ***");
    return;
  }
  openChannel_ = Entry<OpenChannelProc>(module_, "OpenChannel");
  closeChannel_ = Entry<CloseChannelProc>(module_, "CloseChannel");
  readChannel_ = Entry<ReadChannelProc>(module_, "ReadChannel");
  writeChannel_ = Entry<WriteChannelProc>(module_, "WriteChannel");
  setTimeouts_ = Entry<SetTimeoutsProc>(module_, "SetTimeouts");
  flushChannel_ = Entry<FlushChannelProc>(module_, "FlushChannel");
}

MFPPort::~MFPPort() {
  Trace("Shutting down MFPPort!");
  Close();
  if (module_) FreeLibrary(module_);
}

DWORD MFPPort::Open(const char* channel) {
  if (!channel) return ERROR_INVALID_PARAMETER;
  for (int retry = 0;; ++retry) {
    Trace("Attempting to open port %s...", channel);
    if (isOpen()) {
      if (std::strcmp(channel_, channel) == 0) {
        Trace("Port %s already open.", channel);
        DWORD flushed = flushChannel_ ? flushChannel_(handle_) : kPortMissingEntry;
        if (flushed != 0) Close();
        return flushed;
      }
      // Another channel is open: commands must not go out on it (the
      // connection test leaves "STATUS" open, and the firmware query for
      // "PRINTDATA" would otherwise go out there and fail). Closed first.
      Close();
    }
    if (!openChannel_) return kPortMissingEntry;
    ChannelHandle handle = kNoChannel;
    DWORD result = openChannel_(kBus, channel, kModel, &handle);
    if (result == 0) {
      if (handle == 0 || handle == kNoChannel) return 0;  // nothing to keep
      Trace("Port %s successfully opened!", channel);
      handle_ = handle;
      lstrcpynA(channel_, channel, sizeof channel_);
      DWORD flushed = flushChannel_ ? flushChannel_(handle_) : kPortMissingEntry;
      if (flushed != 0) {
        Close();
        return flushed;
      }
      return setTimeouts_ ? setTimeouts_(handle_, kChannelTimeoutMs, kChannelTimeoutMs) : 0;
    }
    // A failed open may still have given a handle; it is ours to close.
    if (handle != 0 && handle != kNoChannel && closeChannel_) closeChannel_(handle);
    if (result != kPortBusy || !closeChannel_) return result;
    int index = FreeableIndex(channel);
    if (index < 0 || retry >= kBusyRetries) return kPortBusy;
    DWORD freed = closeChannel_(static_cast<ChannelHandle>(index));
    if (freed != 0) return freed;
  }
}

DWORD MFPPort::Close() {
  Trace("Closing port %d...", static_cast<int>(handle_));
  DWORD result = 0;
  if (isOpen()) result = closeChannel_ ? closeChannel_(handle_) : kPortMissingEntry;
  handle_ = kNoChannel;
  channel_[0] = 0;
  return result;
}

DWORD MFPPort::SendCommand(const BYTE* packet, DWORD length, BYTE* reply, DWORD replyLength) {
  Trace("Sending command to MFP...");
  if (!flushChannel_ || !writeChannel_ || !readChannel_) return kPortMissingEntry;
  if (!isOpen()) return ERROR_INVALID_HANDLE;
  DWORD result = flushChannel_(handle_);
  if (result == 0) result = writeChannel_(handle_, length, packet);
  if (result != 0) {
    Close();
    return result;
  }
  if (!reply) {
    Close();
    return 0;
  }
  return readChannel_(handle_, replyLength, reply);
}

DWORD MFPPort::PollEvent(BYTE* out) {
  Trace("Polling for events on MFP...");
  if (!readChannel_) return kPortMissingEntry;
  if (!isOpen()) return ERROR_INVALID_HANDLE;
  BYTE notice[kEventNoticeSize];
  DWORD result = readChannel_(handle_, kEventNoticeSize, notice);
  if (result == 0) {
    if (out) *out = notice[9];
    return 0;
  }
  if (result == kPortTimeout) return result;
  Trace("Command Read error ");
  Close();
  return result;
}

}  // namespace utility
