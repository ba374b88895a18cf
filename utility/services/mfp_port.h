// MFPPort: the settings utility's way to the device. It binds the device
// maker's channel library QZVJMDM.DLL by name, holds at most one open
// channel of the device, sends a command packet and reads its reply, and
// reads the 11-byte event notices of the "DEBUG" channel. It knows nothing
// of what the packets say (device_commands.cpp does).
//
// Results are Windows error numbers: 0, 120 when the library or an entry is
// missing, 170 busy, 1460 a read time-out, others passed on from the library.
// One thread uses a port; the services object and the event poller each
// have their own.
#pragma once

#include <windows.h>

#include "common/devchannel/qzvjmdm_api.h"

namespace utility {

inline constexpr DWORD kPortMissingEntry = ERROR_CALL_NOT_IMPLEMENTED;  // 120
inline constexpr DWORD kPortBusy = ERROR_BUSY;                          // 170
inline constexpr DWORD kPortTimeout = ERROR_TIMEOUT;                    // 1460
inline constexpr DWORD kEventNoticeSize = 11;

class MFPPort {
 public:
  MFPPort();
  virtual ~MFPPort();
  MFPPort(const MFPPort&) = delete;
  MFPPort& operator=(const MFPPort&) = delete;

  // Opens the named channel ("STATUS", "DEBUG", "PRINTDATA", ...). The open
  // channel of the same name is flushed and kept; another one is closed
  // first. A busy channel is freed and opened again (at most 3 times),
  // except "TRANS" and "PRINTDATA", which report 170.
  DWORD Open(const char* channel);
  // Closes the open channel; 0 when none was open.
  DWORD Close();
  // One exchange on the open channel: flush, write the whole packet, read
  // `replyLength` bytes. Without a reply buffer the channel is closed after
  // the write. A flush or write error closes it; a read error keeps it.
  DWORD SendCommand(const BYTE* packet, DWORD length, BYTE* reply, DWORD replyLength);
  // Reads one notice; byte 9 of it into *out when given. A time-out keeps
  // the channel, another error closes it.
  DWORD PollEvent(BYTE* out = nullptr);

  bool loaded() const { return module_ != nullptr; }
  bool isOpen() const { return handle_ != kNoChannel; }
  // The open channel's name ("" when none).
  const char* channelName() const { return isOpen() ? channel_ : ""; }

 private:
  static constexpr ChannelHandle kNoChannel = static_cast<ChannelHandle>(-1);

  OpenChannelProc openChannel_ = nullptr;
  CloseChannelProc closeChannel_ = nullptr;
  ReadChannelProc readChannel_ = nullptr;
  WriteChannelProc writeChannel_ = nullptr;
  SetTimeoutsProc setTimeouts_ = nullptr;
  FlushChannelProc flushChannel_ = nullptr;
  HMODULE module_ = nullptr;
  ChannelHandle handle_ = kNoChannel;
  char channel_[16] = {};
};

}  // namespace utility
