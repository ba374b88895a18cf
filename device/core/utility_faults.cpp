/*
 * Replaces, damages or passes on one reply at a time. Apply sends a waiting given reply first and
 * otherwise asks DamageFor, whose answer depends only on the seed, the rate and the running reply
 * count. Serialise therefore needs just those numbers, the last damage and the given replies to
 * let ParseLine carry the same sequence on.
 */
#include "device/core/utility_faults.h"

#include <istream>
#include <ostream>

#include "device/core/hex_text.h"
#include "device/core/integer_hash.h"

namespace simdevice {

namespace {

constexpr uint8_t kStart = 0xA5;
constexpr uint32_t kLongestGrowth = 16;
// Must equal the number of ReplyDamage values after None, which run from 1 without gaps: DamageFor
// casts 1 to 4 straight to the enum.
constexpr uint32_t kDamageKinds = 4;

// Reply `index` of `seed` always draws the same numbers, whatever process answers it.
uint32_t Mix(uint32_t seed, uint32_t index, uint32_t salt) {
  return HashInteger(seed ^ (index * 0x9E3779B9u) ^ (salt * 0x85EBCA6Bu));
}

}  // namespace

void UtilityReplyFaults::SetSeeded(uint32_t newSeed, uint32_t newOneIn) {
  seed = newSeed;
  oneIn = newOneIn;
  replies = 0;
  last = ReplyDamage::None;
}

ReplyDamage UtilityReplyFaults::DamageFor(uint32_t seed, uint32_t oneIn, uint32_t index) {
  if (oneIn == 0 || Mix(seed, index, 1) % oneIn != 0) return ReplyDamage::None;
  return static_cast<ReplyDamage>(1 + Mix(seed, index, 2) % kDamageKinds);
}

std::vector<uint8_t> UtilityReplyFaults::Apply(std::vector<uint8_t> reply, size_t packetAt) {
  // Given replies leave the count alone, so they don't shift which seeded replies are damaged.
  if (!given.empty()) {
    reply = std::move(given.front());
    given.pop_front();
    last = ReplyDamage::None;
    return reply;
  }
  if (oneIn == 0) {
    last = ReplyDamage::None;
    return reply;
  }
  const uint32_t index = replies++;
  last = DamageFor(seed, oneIn, index);
  const uint32_t pick = Mix(seed, index, 3);
  switch (last) {
    case ReplyDamage::None:
      break;
    case ReplyDamage::Short:
      // The remainder is below the size, so a 112-byte reply keeps 0 to 111 bytes; an empty one
      // must not reach the modulo.
      reply.resize(reply.empty() ? 0 : pick % reply.size());
      break;
    case ReplyDamage::Long:
      for (uint32_t k = 0, n = 1 + pick % kLongestGrowth; k < n; ++k) reply.push_back(static_cast<uint8_t>(pick >> 8) + k);
      break;
    case ReplyDamage::Header:
      // XOR with 1 to 255 changes at least one bit, so the result can't be 0xA5.
      if (packetAt < reply.size()) reply[packetAt] = static_cast<uint8_t>(kStart ^ (1 + pick % 255));
      break;
    case ReplyDamage::Count:
      if (packetAt + 2 < reply.size()) {
        uint16_t length = static_cast<uint16_t>(reply[packetAt + 1] << 8 | reply[packetAt + 2]);
        // Adds 1 to 0xFFFE modulo 0x10000, never a full turn: 109 plus 0xFFFE wraps to 107.
        length = static_cast<uint16_t>(length + 1 + pick % 0xFFFE);  // never the length it had
        reply[packetAt + 1] = static_cast<uint8_t>(length >> 8);
        reply[packetAt + 2] = static_cast<uint8_t>(length);
      }
      break;
  }
  return reply;
}

void UtilityReplyFaults::Serialise(std::ostream& out) const {
  if (oneIn) out << "u_damage " << seed << " " << oneIn << " " << replies << " " << int(last) << "\n";
  for (const std::vector<uint8_t>& reply : given) out << "u_given " << Hex(reply) << "\n";
}

bool UtilityReplyFaults::ParseLine(const std::string& key, std::istream& fields) {
  if (key == "u_damage") {
    int kind = 0;
    fields >> seed >> oneIn >> replies >> kind;
    last = static_cast<ReplyDamage>(kind);
  } else if (key == "u_given") {
    std::string hex;
    fields >> hex;
    given.push_back(FromHex(hex));
  } else {
    return false;
  }
  return true;
}

}  // namespace simdevice
