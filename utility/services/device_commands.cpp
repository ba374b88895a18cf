// The exchange of one command packet with the device: the packet header,
// the data block around the firmware query, the guard against a second
// exchange started while one runs (from a nested message loop), and the
// check that the reply is a device packet.
#include <cstring>

#include "utility/services/app_hooks.h"
#include "utility/services/mfp_services.h"

namespace utility {

namespace {

constexpr BYTE kStartByte = 0xA5;
constexpr BYTE kFlags = 0x50;
constexpr BYTE kCode[2] = {0xE0, 0x82};
// ESC p w, the inner packet's length, four zero bytes.
constexpr BYTE kFirmwareBlockHeader[kDataBlockHeaderSize] = {0x1B, 0x70, 0x77, 0x07, 0, 0, 0, 0};

}  // namespace

void MFPServices::BuildPacketHeader(BYTE command, BYTE* packet, DWORD length) {
  DWORD rest = length >= 3 ? length - 3 : 0;
  packet[0] = kStartByte;
  packet[1] = static_cast<BYTE>(rest >> 8);
  packet[2] = static_cast<BYTE>(rest);
  packet[3] = kFlags;
  packet[4] = kCode[0];
  packet[5] = kCode[1];
  packet[6] = command;
}

DWORD MFPServices::SendPacket(BYTE command, BYTE* packet, DWORD length, BYTE* reply, DWORD replyLength,
                              const char* channel) {
  WaitCursor wait;
  if (busy_) return kBusyOrClosed;
  busy_ = 1;
  if (port_.Open(channel) != 0) {
    busy_ = 0;
    return kBusyOrClosed;
  }
  bool firmware = command == kCommandFirmware;
  DWORD checkOffset = firmware ? kDataBlockHeaderSize : 0;
  // A stale start byte left in the buffer must not pass for a reply.
  if (reply && replyLength > checkOffset) reply[checkOffset] = 0;
  DWORD result;
  if (firmware) {
    std::memcpy(packet, kFirmwareBlockHeader, kDataBlockHeaderSize);
    BuildPacketHeader(command, packet + kDataBlockHeaderSize, length);
    result = port_.SendCommand(packet, length + kDataBlockHeaderSize, reply, replyLength);
    port_.Close();
  } else {
    BuildPacketHeader(command, packet, length);
    result = port_.SendCommand(packet, length, reply, replyLength);
  }
  if (reply && replyLength > checkOffset && reply[checkOffset] != kStartByte) result = kNotADevicePacket;
  busy_ = 0;
  return result;
}

}  // namespace utility
