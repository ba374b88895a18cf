// The framed replies of the simulated device: start byte 0xA5, a
// 16-bit big-endian length of the rest, the flags byte 0x40, the 16-bit
// command code low byte first, then the body.
#pragma once

#include <cstdint>
#include <vector>

namespace simdevice {

inline std::vector<uint8_t> FramedReply(uint16_t code, const std::vector<uint8_t>& body) {
  constexpr uint8_t kReplyFlags = 0x40;
  const size_t length = 3 + body.size();
  std::vector<uint8_t> packet = {0xA5, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), kReplyFlags,
                                 static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)};
  packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

}  // namespace simdevice
