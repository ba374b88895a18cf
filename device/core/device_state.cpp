/*
 * Keeps the device's state record: turns it into lines of text and back, and supplies the steps
 * that the command handlers build on, such as finding handles, queueing replies and changing
 * registers. Serialise and Parse must agree on keys and on the order of fields. Reply and
 * CommandStatus use up faults as they run, so calling them changes the state. Log and EndJob just
 * gather effects, which the caller carries out and clears before the next operation.
 */
#include "device/core/device_state.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "device/core/framed_reply.h"
#include "device/core/hex_text.h"

namespace simdevice {

int ChannelIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kChannelCount; ++i) {
    if (std::strcmp(kChannelNames[i], name) == 0) return i;
  }
  return -1;
}

int ChannelIndex(const std::string& name) { return ChannelIndex(name.c_str()); }

void Device::State::ClearEffects() {
  log.clear();
  jobData.clear();
  finishJob = false;
  finishComplete = false;
  wipeFiles = false;
}

// Begins with a new record, which drops handles, jobs, faults and gathered effects. The widths
// given to the registers here matter later, because AddToRegister keeps them.
void Device::State::SetDefaults() {
  *this = State();
  registers[kRegPrinterId] = {0x09, 0x40};
  registers[kRegCartridgeLow] = {0x21};
  registers[kRegCartridgeHigh] = {0x32};
  registers[0x0102] = {0x00};
  registers[0x0202] = {0x00};
  for (uint16_t reg : kAlignmentRegisters) registers[reg] = {0x08};
  for (int i = 0; i < kDotCounterCount; ++i) {
    registers[static_cast<uint16_t>(kRegDotCounterFirst + i)] = {0, 0, 0, 0};
  }
}

// The caller compares this text with the previous one to decide whether to write the file, so
// equal states must give equal text.
std::string Device::State::Serialise() const {
  std::ostringstream out;
  out << "next_handle " << nextHandle << "\n"
      << "plugged " << plugged << "\n"
      << "locked " << locked << "\n"
      << "transfer " << transfer << "\n"
      << "job_open " << jobOpen << "\n"
      << "condition " << int(condition) << "\n"
      << "end_status " << endStatusDelay << " " << endStatusQueries << "\n";
  for (auto& job : jobs) out << "job " << job.first << " " << job.second << "\n";
  for (auto& reg : registers) out << "reg " << reg.first << " " << Hex(reg.second) << "\n";
  for (int i = 0; i < kChannelCount; ++i) {
    const ChannelState& c = channels[i];
    out << "channel " << i << " " << c.handle << " " << c.owner << " " << c.readMs << " " << c.writeMs << " "
        << Hex(c.replies) << "\n";
  }
  for (auto& f : faults) {
    // An empty channel name is written as a dash; an empty field would shift all those after it
    // when the line is read back.
    out << "fault " << int(f.kind) << " " << (f.channel.empty() ? "-" : f.channel) << " " << f.error << " "
        << f.skip << " " << f.times << " " << f.value << " " << f.halfOpen << "\n";
  }
  utility.Serialise(out);
  return out.str();
}

// A key that is absent keeps the value of a new State, not that of SetDefaults: text without reg
// lines gives a device without registers.
void Device::State::Parse(const std::string& text) {
  *this = State();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "next_handle") {
      fields >> nextHandle;
    } else if (key == "plugged") {
      fields >> plugged;
    } else if (key == "locked") {
      fields >> locked;
    } else if (key == "transfer") {
      fields >> transfer;
    } else if (key == "job_open") {
      fields >> jobOpen;
    } else if (key == "condition") {
      // Read through an int, because a stream reads a uint8_t as one character: "12" would give
      // 49, the code of '1'.
      int value = 0;
      fields >> value;
      condition = static_cast<uint8_t>(value);
    } else if (key == "end_status") {
      fields >> endStatusDelay >> endStatusQueries;
    } else if (key == "job") {
      int number = 0;
      bool complete = false;
      fields >> number >> complete;
      jobs.emplace_back(number, complete);
    } else if (key == "reg") {
      unsigned reg = 0;
      std::string value;
      fields >> reg >> value;
      registers[static_cast<uint16_t>(reg)] = FromHex(value);
    } else if (key == "channel") {
      int i = -1;
      fields >> i;
      if (i < 0 || i >= kChannelCount) continue;
      ChannelState& c = channels[i];
      std::string replies;
      fields >> c.handle >> c.owner >> c.readMs >> c.writeMs >> replies;
      c.replies = FromHex(replies);
    } else if (key == "fault") {
      Fault f;
      int kind = 0;
      fields >> kind >> f.channel >> f.error >> f.skip >> f.times >> f.value >> f.halfOpen;
      if (f.channel == "-") f.channel.clear();
      f.kind = static_cast<FaultKind>(kind);
      faults.push_back(f);
    } else {
      utility.ParseLine(key, fields);
    }
  }
}

int Device::State::FindHandle(DWORD handle) const {
  // Closed channels hold 0, so without this test handle 0 would find the first closed one.
  if (handle == 0) return -1;
  for (int i = 0; i < kChannelCount; ++i) {
    if (channels[i].handle == handle) return i;
  }
  return -1;
}

void Device::State::Log(LogKind kind, int channel, DWORD result, Bytes bytes) {
  log.push_back({kind, channel >= 0 ? kChannelNames[channel] : "?", result, std::move(bytes)});
}

// Unread replies and timeouts go with the handle, and so does the lock or transfer that belongs to
// the channel. A job being received stays open.
void Device::State::CloseIndex(int i) {
  ChannelState& c = channels[i];
  c = ChannelState();
  if (std::strcmp(kChannelNames[i], "PRINT") == 0) locked = false;
  if (std::strcmp(kChannelNames[i], "PRINTDATA") == 0) transfer = false;
}

void Device::State::DropAllHandles() {
  for (int i = 0; i < kChannelCount; ++i) CloseIndex(i);
}

// Marks the job for the caller to finish. A second call before new data finds jobOpen false and
// does nothing, so a job cannot end twice.
void Device::State::EndJob(bool complete) {
  if (!jobOpen) return;
  jobOpen = false;
  finishJob = true;
  finishComplete = complete;
}

// One fault at most cuts a reply, though each matching one passed on the way loses a skip. With
// skip 1, times 1 and value 4, the first reply stays whole, the second is cut to 4 bytes and the
// fault is removed. A times of 0 is not counted down, so that fault stays.
void Device::State::Reply(int channel, Bytes bytes) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->kind != FaultKind::ShortReply || ChannelIndex(it->channel) != channel) continue;
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    if (bytes.size() > static_cast<size_t>(it->value)) bytes.resize(it->value);
    if (it->times > 0 && --it->times == 0) faults.erase(it);
    break;
  }
  Bytes& queue = channels[channel].replies;
  queue.insert(queue.end(), bytes.begin(), bytes.end());
}

void Device::State::ReplyPacket(const Bytes& packet) {
  Bytes framed = {0x1B, 0x70, 0x72, static_cast<uint8_t>(packet.size()), 0, 0, 0, 0};
  framed.insert(framed.end(), packet.begin(), packet.end());
  // The 8 bytes of wrapping count towards the length that a short-reply fault allows.
  Reply(ChannelIndex("PRINTDATA"), framed);
}

Bytes Device::State::StatusReport(const Bytes& entries, int count) {
  Bytes body = {0x00, 0x00, 0x00, static_cast<uint8_t>(count)};
  body.insert(body.end(), entries.begin(), entries.end());
  return FramedReply(0x73F0, body);
}

// Each call uses up a skip or a strike of a fault for this letter, so a command must ask once and
// keep the answer. 0 means that no fault struck.
DWORD Device::State::CommandStatus(char letter) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->kind != FaultKind::CommandStatus || it->value != static_cast<uint8_t>(letter)) continue;
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    DWORD status = it->error;
    if (it->times > 0 && --it->times == 0) faults.erase(it);
    return status;
  }
  return 0;
}

void Device::State::StatusReply(int channel, char letter, DWORD status) {
  Reply(channel, {0x1B, 0x50, 0x53, static_cast<uint8_t>(status), static_cast<uint8_t>(letter), 0, 0, 0});
}

// The first byte is the highest: {0x09, 0x40} reads as 0x0940. A register that was never set reads
// as 0.
uint32_t Device::State::RegisterValue(uint16_t reg) const {
  auto it = registers.find(reg);
  if (it == registers.end()) return 0;
  uint32_t value = 0;
  for (uint8_t b : it->second) value = value << 8 | b;
  return value;
}

// Filled from the last byte backwards: 0x0940 at width 2 is stored as 09 40, and at width 1 as 40,
// the higher bytes being dropped.
void Device::State::SetRegister(uint16_t reg, uint32_t value, int width) {
  Bytes bytes(std::clamp(width, 1, 4));
  for (size_t i = bytes.size(); i-- > 0;) {
    bytes[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
  registers[reg] = bytes;
}

// The sum wraps at the register's width: a one-byte 0xFF plus 1 becomes 0. A new register gets
// four bytes.
void Device::State::AddToRegister(uint16_t reg, uint32_t delta) {
  auto it = registers.find(reg);
  int width = it == registers.end() ? 4 : static_cast<int>(it->second.size());
  SetRegister(reg, RegisterValue(reg) + delta, width);
}
}  // namespace simdevice
