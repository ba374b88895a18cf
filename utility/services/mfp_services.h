// MFPServices: the settings utility's one device-services object. It owns
// the channel port that every device command goes through and the flag
// that keeps exchanges from overlapping.
//
// Device operations return Windows error numbers (0 success; 5 an exchange
// already running or the channel not opened, 8 no memory, 1117 a reply that
// is not a device packet, others from the channel library). Everything runs
// on the user-interface thread.
#pragma once

#include <windows.h>

#include "utility/services/mfp_port.h"

namespace utility {

// Commands of the settings utility; every one but the firmware query goes
// on "STATUS".
inline constexpr BYTE kCommandFirmware = 0x06;  // on "PRINTDATA", in a data block
inline constexpr BYTE kCommandReadEvent = 0xC0;
inline constexpr BYTE kCommandRead = 0xC1;
inline constexpr BYTE kCommandWrite = 0xC2;
inline constexpr BYTE kCommandFaxSend = 0xC4;
inline constexpr BYTE kCommandSpeedDialMode = 0xC5;

inline constexpr char kStatusChannel[] = "STATUS";
inline constexpr char kPrintDataChannel[] = "PRINTDATA";

inline constexpr DWORD kPacketHeaderSize = 7;
inline constexpr DWORD kDataBlockHeaderSize = 8;

inline constexpr DWORD kBusyOrClosed = ERROR_ACCESS_DENIED;  // 5
inline constexpr DWORD kNotADevicePacket = ERROR_IO_DEVICE;  // 1117
inline constexpr DWORD kNoMemory = ERROR_NOT_ENOUGH_MEMORY;  // 8

class MFPServices {
 public:
  MFPServices() = default;
  virtual ~MFPServices() = default;
  MFPServices(const MFPServices&) = delete;
  MFPServices& operator=(const MFPServices&) = delete;

  // ---- Device command packets (device_commands.cpp)
  // One exchange: writes the header (and for the firmware query the data
  // block header) in front of the command data at offset 7 of `packet`,
  // sends `length` bytes on `channel` and reads `replyLength` bytes. The
  // firmware query needs room for 15 bytes and closes the channel after.
  DWORD SendPacket(BYTE command, BYTE* packet, DWORD length, BYTE* reply, DWORD replyLength,
                   const char* channel = kStatusChannel);
  // Offsets 0 to 6: A5, length - 3 (big-endian), flags 0x50, E0 82, command.
  static void BuildPacketHeader(BYTE command, BYTE* packet, DWORD length);

  MFPPort& port() { return port_; }
  bool busy() const { return busy_ != 0; }

 protected:
  MFPPort port_;
  BYTE busy_ = 0;        // an exchange is running
};

}  // namespace utility
