// The simulated device's state record as the device's own files share it:
// what state.txt holds (open channels, lock and transfer, jobs, registers,
// condition, faults, replies not yet read, the settings utility's side), its
// text form, and the side effects an operation gathers for its caller to
// carry out. Not for use outside device/core.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device/core/sim_device.h"
#include "device/core/utility_state.h"

namespace simdevice {

inline constexpr DWORD kErrorTimeout = ERROR_TIMEOUT;  // 1460

constexpr DWORD kDefaultReadMs = 100;
constexpr DWORD kDefaultWriteMs = 1000;
constexpr DWORD kFirstHandle = 0x101;

// The index of a channel name in kChannelNames, -1 for none.
int ChannelIndex(const char* name);
int ChannelIndex(const std::string& name);

struct ChannelState {
  DWORD handle = 0;  // 0: closed
  DWORD owner = 0;   // process id of the opener
  DWORD readMs = kDefaultReadMs;
  DWORD writeMs = kDefaultWriteMs;
  Bytes replies;
};

struct Device::State {
  DWORD nextHandle = kFirstHandle;
  bool plugged = true;
  bool locked = false;
  bool transfer = false;
  bool jobOpen = false;
  std::vector<std::pair<int, bool>> jobs;  // number, complete
  uint8_t condition = 0;
  int endStatusDelay = 0;
  int endStatusQueries = 0;
  std::map<uint16_t, Bytes> registers;
  ChannelState channels[kChannelCount];
  std::vector<Fault> faults;
  UtilityState utility;

  // Side effects gathered while the state is changed, carried out by the
  // caller after the change.
  std::vector<LogEntry> log;
  Bytes jobData;
  bool finishJob = false;
  bool finishComplete = false;
  bool wipeFiles = false;

  // Forgets the side effects of the last operation; the device's own state stays.
  void ClearEffects();
  void SetDefaults();
  std::string Serialise() const;
  void Parse(const std::string& text);
  int FindHandle(DWORD handle) const;
  void Log(LogKind kind, int channel, DWORD result, Bytes bytes = {});
  void CloseIndex(int i);
  void DropAllHandles();
  void EndJob(bool complete);
  // A reply on a channel, cut short when a fault says so.
  void Reply(int channel, Bytes bytes);
  void ReplyPacket(const Bytes& packet);
  static Bytes StatusReport(const Bytes& entries, int count);
  DWORD CommandStatus(char letter);
  void StatusReply(int channel, char letter, DWORD status);
  uint32_t RegisterValue(uint16_t reg) const;
  void SetRegister(uint16_t reg, uint32_t value, int width);
  void AddToRegister(uint16_t reg, uint32_t delta);

  // The device's answers to the host's writes (device_commands.cpp).
  // ---- "PRINT": the command channel.
  void PrintCommand(int channel, const uint8_t* data, DWORD count);
  // ---- "PRINTDATA": transfers, data blocks and packets.
  // Returns the write's result: 1460 when the device does not take the block.
  DWORD DataWrite(int channel, const uint8_t* data, DWORD count);
  static bool WholePackets(const uint8_t* data, DWORD count);
  bool DataBlocked() const;
  // Whether a write is a print data block of the job already being received
  // that no fault counts: taking it changes nothing but the job's data and
  // the log (WriteChannel's and DataWrite's road for it, without the state).
  bool PlainDataBlock(int channel, const uint8_t* data, DWORD count) const;
  // True when the block holds whole packets only; they are answered.
  bool HandlePackets(const uint8_t* data, DWORD count);
  void Packet(const uint8_t* p, DWORD size);
};

}  // namespace simdevice
