// Damaged replies on the device's settings-utility side, for the utility's
// error paths: a seeded mode that damages some of the replies (cut short,
// grown, a wrong start byte, a wrong length field), and replies given byte
// for byte in place of the device's own answers. Both are off by default;
// they live in the device's state like its other settings, so every process
// of the device sees them. They touch the replies to the utility's command
// packets on "STATUS" and to the firmware query on "PRINTDATA" only.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

namespace simdevice {

enum class ReplyDamage : uint8_t {
  None = 0,
  Short = 1,   // cut to fewer bytes than the reply has (possibly none)
  Long = 2,    // 1 to 16 bytes more after the reply
  Header = 3,  // the packet's start byte is not 0xA5
  Count = 4,   // the packet's length field says another length
};

struct UtilityReplyFaults {
  uint32_t seed = 0;
  uint32_t oneIn = 0;      // 0: no seeded damage; n: about one reply in n damaged
  uint32_t replies = 0;    // replies answered since the seeded mode was set
  ReplyDamage last = ReplyDamage::None;  // what the last reply got
  std::deque<std::vector<uint8_t>> given;  // the next replies, byte for byte

  // Sets the seeded mode (oneIn 0 turns it off) and starts its count again.
  void SetSeeded(uint32_t newSeed, uint32_t newOneIn);
  // The reply as the device sends it: the next given reply when one waits,
  // else `reply`, damaged when the seed says so. `packetAt` is where the
  // packet begins (8 behind a data block header).
  std::vector<uint8_t> Apply(std::vector<uint8_t> reply, size_t packetAt = 0);
  // The damage the seeded mode gives reply `index` of `seed` (oneIn > 0).
  static ReplyDamage DamageFor(uint32_t seed, uint32_t oneIn, uint32_t index);

  void Serialise(std::ostream& out) const;
  // True when the line's key is one of the faults'.
  bool ParseLine(const std::string& key, std::istream& fields);
};

}  // namespace simdevice
