/*
 * Interprets the bytes a host writes to the simulated device and queues the answers. PrintCommand
 * reads or changes registers, the lock and the job; DataWrite takes transfer commands and data
 * blocks, whose payload is either a run of whole packets, answered one by one through
 * HandlePackets and Packet, or print data added to jobData. No file is touched here: the job's
 * bytes and its end are left in the state for the caller to carry out.
 */
#include <algorithm>
#include <cstring>

#include "device/core/device_state.h"
#include "device/core/framed_reply.h"

namespace simdevice {

namespace {

constexpr char kSummaryText[] = "CORVANE K940 SIMULATED 1.00";

}  // namespace

void Device::State::PrintCommand(int channel, const uint8_t* data, DWORD count) {
  if (count < 3 || data[0] != 0x1B) return;
  if (data[1] == 0x70 && data[2] == 0x64) {  // ESC p d: dot counters
    if (count < 36) return;
    if (data[5] == 1) {
      for (int slot = 0; slot < kDotCounterCount; ++slot) {
        // Bit n of data[6] selects counter n, whose value is the four bytes at 8 + 4 * n, low byte
        // first: bit 0x02 takes bytes 12 to 15.
        if (!(data[6] & (1 << slot))) continue;
        const uint8_t* v = data + 8 + 4 * slot;
        SetRegister(static_cast<uint16_t>(kRegDotCounterFirst + slot),
                    v[0] | v[1] << 8 | v[2] << 16 | static_cast<uint32_t>(v[3]) << 24, 4);
      }
    }
    Bytes reply = {0x1B, 0x70, 0x64, 0x1C, 0, 0, 0, 0};
    for (int slot = 0; slot < kDotCounterCount; ++slot) {
      uint32_t value = RegisterValue(static_cast<uint16_t>(kRegDotCounterFirst + slot));
      for (int b = 0; b < 4; ++b) reply.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
    Reply(channel, reply);
    return;
  }
  if (data[1] != 0x50) return;
  char letter = static_cast<char>(data[2]);
  switch (letter) {
    case 'H': {  // cartridge identifiers, low byte first
      if (count < 8) return;
      if (data[3] == 1) {
        SetRegister(kRegCartridgeLow, data[4], 1);
        SetRegister(kRegCartridgeHigh, data[5], 1);
      }
      Reply(channel, {0x1B, 0x50, 0x48, 0, static_cast<uint8_t>(RegisterValue(kRegCartridgeLow)),
                      static_cast<uint8_t>(RegisterValue(kRegCartridgeHigh)), 0, 0});
      return;
    }
    case 'a': {  // alignment, ten bytes
      if (count < 14) return;
      if (data[3] == 1) {
        for (int i = 0; i < 10; ++i) SetRegister(kAlignmentRegisters[i], data[4 + i], 1);
      }
      Bytes reply = {0x1B, 0x50, 0x61, 0};
      for (uint16_t reg : kAlignmentRegisters) reply.push_back(static_cast<uint8_t>(RegisterValue(reg)));
      Reply(channel, reply);
      return;
    }
    default:
      break;
  }
  // Asked once per command, because asking uses up a matching fault. The two register commands
  // above have returned by now, so a status fault neither strikes nor counts them.
  DWORD status = CommandStatus(letter);
  switch (letter) {
    case 'L':
      if (status == 0) locked = true;
      break;
    case 'U':
      if (status == 0) locked = false;
      break;
    case 'F':
      EndJob(false);
      transfer = false;
      break;
    case 'I':
      break;
    default:
      if (status == 0) status = 1;  // a command the device does not know
      break;
  }
  StatusReply(channel, letter, status);
}

DWORD Device::State::DataWrite(int channel, const uint8_t* data, DWORD count) {
  if (count >= 3 && data[0] == 0x1B && data[1] == 0x50) {
    char letter = static_cast<char>(data[2]);
    DWORD status = CommandStatus(letter);
    if (letter == 'B') {
      // The job itself opens with the first data block, so a begin and an end with nothing between
      // them leave no job.
      if (status == 0) transfer = true;
    } else if (letter == 'E') {
      // The end takes effect whatever the status is; a fault on this letter changes the reply
      // alone.
      EndJob(true);
      transfer = false;
    } else if (status == 0) {
      status = 1;
    }
    StatusReply(channel, letter, status);
    return 0;
  }
  if (count < 8 || data[0] != 0x1B || data[1] != 0x70 || data[2] != 0x77) return 0;  // not a block: ignored
  const uint8_t* payload = data + 8;
  DWORD length = count - 8;  // from the write, not from the header
  // Packets come before the blocked check, so the device still answers queries while it is out of
  // paper.
  if (HandlePackets(payload, length)) return 0;
  if (DataBlocked()) return kErrorTimeout;
  jobOpen = true;
  jobData.insert(jobData.end(), payload, payload + length);
  return 0;
}

// The packets' own lengths must fill the block exactly, which lets HandlePackets walk it without
// checks of its own. A length counts the bytes after it, at least flags and code, hence the
// minimum of 3: A5 00 03 and three more bytes make a whole block of 6.
bool Device::State::WholePackets(const uint8_t* data, DWORD count) {
  if (count < 6) return false;
  for (DWORD pos = 0; pos < count;) {
    if (count - pos < 6 || data[pos] != 0xA5) return false;
    DWORD length = data[pos + 1] << 8 | data[pos + 2];
    if (length < 3 || length + 3 > count - pos) return false;
    pos += length + 3;
  }
  return true;
}

bool Device::State::DataBlocked() const {
  return condition == uint8_t(Condition::PaperOut) || condition == uint8_t(Condition::PaperJam) ||
         condition == uint8_t(Condition::CoverOpen);
}

// Repeats DataWrite's tests without changing anything, so the two must be kept in step. A block
// that would open the job is refused, since that changes the state; so is the index -1 of an
// unknown handle.
bool Device::State::PlainDataBlock(int channel, const uint8_t* data, DWORD count) const {
  if (channel < 0 || std::strcmp(kChannelNames[channel], "PRINTDATA") != 0) return false;
  if (!jobOpen || DataBlocked() || !data || count < 8) return false;
  if (data[0] != 0x1B || data[1] != 0x70 || data[2] != 0x77 || WholePackets(data + 8, count - 8)) return false;
  // A fault that is still skipping calls refuses the block too, because the call has to lower its
  // skip count in the stored state.
  for (const Fault& f : faults) {
    if (f.channel == kChannelNames[channel] &&
        (f.kind == FaultKind::WriteTimeout || f.kind == FaultKind::StaleHandle || f.kind == FaultKind::Unplug)) {
      return false;
    }
  }
  return true;
}

bool Device::State::HandlePackets(const uint8_t* data, DWORD count) {
  if (!WholePackets(data, count)) return false;
  for (DWORD pos = 0; pos < count;) {
    DWORD length = data[pos + 1] << 8 | data[pos + 2];
    Packet(data + pos, length + 3);
    pos += length + 3;
  }
  return true;
}

// p holds at least 6 bytes, as WholePackets has checked; later bytes are tested against size
// before use. The code is low byte first, so the bytes E0 81 select case 0x81E0.
void Device::State::Packet(const uint8_t* p, DWORD size) {
  uint8_t flags = p[3];
  uint16_t code = static_cast<uint16_t>(p[4] | p[5] << 8);
  bool wantReply = (flags & 0x10) != 0;
  Bytes reply;
  switch (code) {
    case 0x0001: {
      Bytes body = {0, 0};
      body.insert(body.end(), kSummaryText, kSummaryText + sizeof kSummaryText - 1);
      reply = FramedReply(code, body);
      break;
    }
    case 0x0105:
      endStatusQueries = 0;
      reply = FramedReply(code, {});
      break;
    case 0x0205: {
      // With a delay of 2 the first two queries answer 0 and the third answers 1; command 0x0105
      // starts the count again.
      uint8_t value = endStatusQueries >= endStatusDelay ? 1 : 0;
      ++endStatusQueries;
      reply = FramedReply(code, {0x00, value});
      break;
    }
    case 0x81E0: {
      if (size >= 8 && p[7] == 2 && size >= 10) {  // register read
        uint16_t reg = static_cast<uint16_t>(p[8] << 8 | p[9]);
        Bytes body = {0x00, 0x02, p[8], p[9]};
        // Looked up directly rather than through RegisterValue, so the reply carries the
        // register's width, and a length of 0 for one that was never set.
        auto it = registers.find(reg);
        if (it == registers.end()) {
          body.push_back(0);
        } else {
          body.push_back(static_cast<uint8_t>(it->second.size()));
          body.insert(body.end(), it->second.begin(), it->second.end());
        }
        reply = FramedReply(code, body);
      } else if (size >= 13 && p[7] == 1) {  // register write
        uint16_t reg = static_cast<uint16_t>(p[10] << 8 | p[11]);
        // The stated length is cut to the bytes that came: a size of 15 with a stated 4 gives n =
        // 2.
        DWORD n = std::min<DWORD>(p[12], size - 13);
        if (n >= 1 && n <= 4) registers[reg] = Bytes(p + 13, p + 13 + n);
        reply = FramedReply(code, {0x00, 0x01});
      } else {
        reply = FramedReply(code, {});
      }
      break;
    }
    case 0x73E0:
      reply = FramedReply(code, {0x01, 0x01, 0x00});
      break;
    case 0x83E0:
      reply = FramedReply(code, {0x00, size > 7 ? p[7] : uint8_t(0)});
      break;
    case 0x82E0:  // the settings utility's commands; only the firmware query comes here
      if (size == 7 && p[6] == 6) {
        if (wantReply) Reply(ChannelIndex("PRINTDATA"), utility.FirmwareBlock());  // damaged when a fault says so
        return;
      }
      reply = FramedReply(code, {});
      break;
    default:
      reply = FramedReply(code, {});
      break;
  }
  if (wantReply) ReplyPacket(reply);
}
}  // namespace simdevice
