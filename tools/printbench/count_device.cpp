// The counting channel library (see count_device.h). Every channel keeps its
// own queue of replies in this process; a read takes what is queued and never
// waits: every answer is queued by the write that asks for it.
#include "tools/printbench/count_device.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/devchannel/qzvjmdm_api.h"
#include "device/core/framed_reply.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kNames[] = {"TRANS", "SCAN", "PRINT", "DEBUG", "PRINTDATA", "STATUS"};
constexpr int kChannels = 6;
// Handles run from 0x100 to 0x105, apart from the plain indices 0 to 5 that CloseChannel also
// takes.
constexpr DWORD kHandleBase = 0x100;
constexpr DWORD kTimeout = 1460, kBusy = 170, kNotFound = 2, kBadHandle = 6;
constexpr char kSummary[] = "CORVANE K940 COUNTING 1.00";
constexpr uint8_t kCartridgeLow = 0x21, kCartridgeHigh = 0x32, kAlignmentValue = 8;

// Guards the open flags, the reply queues and the counters. Each exported entry takes it once; the
// helpers expect it held and must not lock it again, as this mutex is not recursive.
std::mutex g_lock;
bool g_open[kChannels] = {};
Bytes g_replies[kChannels];
CountedTraffic g_counts = {};

int IndexOf(const char* name) {
  for (int i = 0; name && i < kChannels; ++i)
    if (std::strcmp(kNames[i], name) == 0) return i;
  return -1;
}

// The range is tested before the subtraction, and a closed channel's handle is refused like a bad
// one. 0x104 gives index 4, PRINTDATA, while that channel is open.
int HandleIndex(ChannelHandle handle) {
  if (handle < kHandleBase || handle >= kHandleBase + kChannels) return -1;
  int index = static_cast<int>(handle - kHandleBase);
  return g_open[index] ? index : -1;
}

void Queue(int channel, const Bytes& bytes) { g_replies[channel].insert(g_replies[channel].end(), bytes.begin(), bytes.end()); }

void StatusReply(int channel, uint8_t letter) { Queue(channel, {0x1B, 0x50, 0x53, 0, letter, 0, 0, 0}); }

// The packet's length goes into one byte of the 8-byte header, so a framed packet must stay under
// 256 bytes. The longest body built here is the summary's: 2 zeros and 26 characters.
void PacketReply(const Bytes& packet) {
  Bytes framed = {0x1B, 0x70, 0x72, static_cast<uint8_t>(packet.size()), 0, 0, 0, 0};
  framed.insert(framed.end(), packet.begin(), packet.end());
  Queue(IndexOf("PRINTDATA"), framed);
}

// One packet: the printer is always ready, its job always ended.
void Packet(const uint8_t* p, DWORD size) {
  ++g_counts.packets;
  // Low byte first, so 0x05 0x02 reads as 0x0205; the packet's length field is the other way
  // round. Reading p[5] relies on the 6-byte minimum that Packets checks.
  const uint16_t code = static_cast<uint16_t>(p[4] | p[5] << 8);
  Bytes body;
  switch (code) {
    case 0x0001:
      body = {0, 0};
      body.insert(body.end(), kSummary, kSummary + sizeof kSummary - 1);
      break;
    case 0x0205:
      body = {0x00, 0x01};
      break;
    case 0x81E0:
      // Each size test stands before the bytes it covers are read. A shorter packet, or another
      // value in p[7], leaves the body empty.
      if (size >= 10 && p[7] == 2) body = {0x00, 0x02, p[8], p[9], 0};
      else if (size >= 13 && p[7] == 1) body = {0x00, 0x01};
      break;
    case 0x73E0:
      body = {0x01, 0x01, 0x00};
      break;
    case 0x83E0:
      body = {0x00, size > 7 ? p[7] : uint8_t(0)};
      break;
    default:
      break;
  }
  // Without this bit a packet is counted but gets no reply. With it, a code unknown to the switch
  // is answered with an empty body.
  if (p[3] & 0x10) PacketReply(simdevice::FramedReply(code, body));
}

// True when the block holds whole packets only; each is answered.
bool Packets(const uint8_t* data, DWORD count) {
  if (count < 6) return false;
  // This pass only checks. Answering on the way would leave replies and counts behind for a block
  // that proves, further on, to be print data.
  for (DWORD pos = 0; pos < count;) {
    if (count - pos < 6 || data[pos] != 0xA5) return false;
    // High byte first. The length leaves out the three bytes before its own end, so the smallest
    // packet, 6 bytes, carries length 3.
    const DWORD length = data[pos + 1] << 8 | data[pos + 2];
    if (length < 3 || length + 3 > count - pos) return false;
    pos += length + 3;
  }
  for (DWORD pos = 0; pos < count;) {
    const DWORD length = data[pos + 1] << 8 | data[pos + 2];
    Packet(data + pos, length + 3);
    pos += length + 3;
  }
  return true;
}

// The 'H' and 'a' branches must stand before the general 0x50 one, which would otherwise answer
// them with a plain status reply. A write that matches no branch is dropped without an answer.
void PrintCommand(int channel, const uint8_t* data, DWORD count) {
  if (count < 3 || data[0] != 0x1B) return;
  if (data[1] == 0x70 && data[2] == 0x64) {  // dot counters: all zero
    // 0x1C is the 28 bytes that follow this 8-byte header, so the whole reply is 36 bytes.
    Bytes reply = {0x1B, 0x70, 0x64, 0x1C, 0, 0, 0, 0};
    reply.resize(reply.size() + 4 * 7, 0);
    Queue(channel, reply);
  } else if (data[1] == 0x50 && data[2] == 'H') {
    // Both cartridges in (the simulated device's factory pair), so the
    // driver's start-of-document ink check passes on its own printer.
    Queue(channel, {0x1B, 0x50, 0x48, 0, kCartridgeLow, kCartridgeHigh, 0, 0});
  } else if (data[1] == 0x50 && data[2] == 'a') {
    Bytes reply = {0x1B, 0x50, 0x61, 0};
    reply.resize(reply.size() + 10, kAlignmentValue);
    Queue(channel, reply);
  } else if (data[1] == 0x50) {
    StatusReply(channel, data[2]);
  }
}

// Status commands are recognised first because they have no 8-byte header and may be only 3 bytes
// long.
void DataWrite(int channel, const uint8_t* data, DWORD count) {
  if (count >= 3 && data[0] == 0x1B && data[1] == 0x50) {
    if (data[2] == 'E') ++g_counts.jobsEnded;
    StatusReply(channel, data[2]);
    return;
  }
  if (count < 8 || data[0] != 0x1B || data[1] != 0x70 || data[2] != 0x77) return;
  // Whatever is not made wholly of packets is print data. A 1008-byte write of it adds one block
  // and 1000 print bytes, and a bare header adds a block of 0 bytes.
  if (Packets(data + 8, count - 8)) return;
  ++g_counts.dataBlocks;
  g_counts.printBytes += count - 8;
}

}  // namespace

extern "C" {

DWORD QZVJMDM_CALL OpenChannel(const char* bus, const char* channel, const char* model, ChannelHandle* handle) {
  if (!handle) return ERROR_INVALID_PARAMETER;
  const int index = IndexOf(channel);
  if (!bus || std::strcmp(bus, "USB") != 0 || index < 0 || !model ||
      (std::strcmp(model, "K940") != 0 && std::strcmp(model, "R2200") != 0)) {
    return kNotFound;
  }
  // The arguments are checked before the lock, as they touch no shared state. From here the open
  // flag is tested and set under one hold, so two callers cannot both get the channel.
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_open[index]) return kBusy;
  g_open[index] = true;
  g_replies[index].clear();
  *handle = kHandleBase + index;
  return 0;
}

DWORD QZVJMDM_CALL CloseChannel(ChannelHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Index 3 and handle 0x103 both close DEBUG. The index form skips the open test, so it succeeds
  // on a closed channel, where the handle form returns kBadHandle.
  const int index = handle < kChannels ? static_cast<int>(handle) : HandleIndex(handle);
  if (index < 0) return kBadHandle;
  g_open[index] = false;
  g_replies[index].clear();
  return 0;
}

DWORD QZVJMDM_CALL WriteChannel(ChannelHandle handle, DWORD count, const void* data) {
  std::lock_guard<std::mutex> hold(g_lock);
  const int index = HandleIndex(handle);
  if (index < 0) return kBadHandle;
  if (count && !data) return ERROR_INVALID_PARAMETER;
  ++g_counts.writes;
  g_counts.wireBytes += count;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The other channels' writes are counted and dropped. A null pointer with a count of 0 gets this
  // far, so both functions test count before they read.
  if (std::strcmp(kNames[index], "PRINT") == 0) PrintCommand(index, bytes, count);
  else if (std::strcmp(kNames[index], "PRINTDATA") == 0) DataWrite(index, bytes, count);
  return 0;
}

DWORD QZVJMDM_CALL ReadChannel(ChannelHandle handle, DWORD count, void* buffer) {
  if (count && !buffer) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(g_lock);
  const int index = HandleIndex(handle);
  if (index < 0) return kBadHandle;
  Bytes& queue = g_replies[index];
  // A read is all or nothing in its result: with 8 bytes queued and 64 asked for, the 8 are
  // copied, the queue is emptied and kTimeout comes back. A count of 0 succeeds even on an empty
  // queue.
  if (queue.size() < count) {  // what came is taken, the read fails
    if (!queue.empty()) std::memcpy(buffer, queue.data(), queue.size());
    queue.clear();
    return kTimeout;
  }
  if (count) std::memcpy(buffer, queue.data(), count);
  queue.erase(queue.begin(), queue.begin() + count);
  return 0;
}

DWORD QZVJMDM_CALL SetTimeouts(ChannelHandle handle, DWORD, DWORD) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The two times are ignored because no read here waits; only the handle is checked.
  return HandleIndex(handle) < 0 ? kBadHandle : 0;
}

DWORD QZVJMDM_CALL FlushChannel(ChannelHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  const int index = HandleIndex(handle);
  if (index < 0) return kBadHandle;
  g_replies[index].clear();
  return 0;
}

DWORD QZVJMDM_CALL Shutdown(void) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The counters are left alone, so they can still be read after the channels are gone.
  for (int i = 0; i < kChannels; ++i) {
    g_open[i] = false;
    g_replies[i].clear();
  }
  return 0;
}

void WINAPI ReadCounts(CountedTraffic* out, BOOL reset) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Copy and reset share one hold of the lock, so no write falls between them uncounted. A null
  // out with reset set only clears.
  if (out) *out = g_counts;
  if (reset) g_counts = {};
}

}  // extern "C"
