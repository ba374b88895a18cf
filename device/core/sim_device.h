// The simulated Corvane K940 behind the channel library stand-in.
//
// The device keeps all of its state in one folder, named by the environment
// value K940_DEVICE_DIR (default: "K940Device" in the temporary folder), so
// every process that opens the same folder reaches the same device: the
// channel library inside a spooler, the test that scripts faults and reads
// the byte log, a settings program. A named mutex derived from the folder
// serialises them; each operation acts on the state and saves it when it
// changed. A Device keeps the state it saw last and reads state.txt again
// only when a Device of any process wrote it since (a change counter in a
// small shared block named after the folder says so), when the file's size
// or time changed, or when it is gone (an emptied folder: the factory
// state). The byte log and the job files are opened, appended and closed by
// every operation, so a cleared log or a deleted job is gone for everyone;
// only a stream of print data blocks gathers its appends in the shared block
// (every process of the device sees them there), written out by the next
// other operation, a read of the log or the job, or when the Device ends.
//
// Folder contents: state.txt (channels, registers, conditions, faults,
// pending replies), bytes.log (every byte each side sent, binary records),
// job-NNNN.bin (each received print job's data bytes) and current-job.bin
// (the job being received).
//
// What the device answers:
//   "PRINT": ESC P L/U (lock, unlock), ESC P F/I, ESC P H (cartridge ids),
//     ESC P a (alignment), ESC p d (dot counters); each command gets its
//     reply at once (status replies 1B 50 53 status letter 00 00 00).
//   "PRINTDATA": ESC P B / ESC P E (begin and end a transfer, status reply)
//     and data blocks ESC p w. A block's length is the write's byte count
//     minus 8; the header's length bytes are not trusted. A block whose data
//     is one or more whole framed packets (0xA5 ...) is a command to the
//     device; every other block is print data of the current job. A packet
//     with the reply flag (0x10 in its flags byte) is answered on the
//     channel behind an ESC p r header.
//   "STATUS": the settings utility's command packets (utility_state.h).
//   "DEBUG": an 11-byte read gives the notice of a panel event not yet
//     announced (utility_state.h).
//   "STATUS", "DEBUG", "SCAN", "TRANS": open and close; writes are taken and
//     logged; other replies only what a test queues.
// A job begins with its first data block and ends at ESC P E (complete), at
// ESC P F on "PRINT" or when the device is unplugged (cut short). A transfer
// that is begun again after a lost connection continues the same job.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace simdevice {

inline constexpr char kDeviceDirVariable[] = "K940_DEVICE_DIR";

// Channel names by their index (the index CloseChannel accepts).
inline constexpr const char* kChannelNames[] = {"TRANS", "SCAN", "PRINT", "DEBUG", "PRINTDATA", "STATUS"};
inline constexpr int kChannelCount = 6;

using Bytes = std::vector<uint8_t>;
struct UtilityState;

enum class LogKind : uint8_t {
  Open = 1,        // bytes: the model name; result: the open's result
  Close = 2,       // result: the close's result
  HostWrite = 3,   // bytes the host wrote; result 0 when taken, else the error
  DeviceReply = 4  // bytes the host read from the device
};

struct LogEntry {
  LogKind kind;
  std::string channel;
  DWORD result;
  Bytes bytes;
};

struct ReceivedJob {
  int number;      // 1, 2, ... in order of arrival
  bool complete;   // ended by ESC P E; false when cut short
  Bytes bytes;     // the print data, without the block headers and packets
};

// The waiting conditions the device reports in its status packets.
enum class Condition : uint8_t { None = 0, PaperOut = 1, PaperJam = 2, CoverOpen = 3, ManualFeed = 4 };

enum class FaultKind : uint8_t {
  OpenFails = 1,      // opens with `model` fail with `error`; `halfOpen` keeps a handle
  WriteTimeout = 2,   // writes on `channel` give 1460 and take nothing
  StaleHandle = 3,    // a write on `channel` finds every handle dropped (6)
  Unplug = 4,         // a write on `channel` unplugs the device
  ShortReply = 5,     // the next replies on `channel` are cut to `value` bytes
  CommandStatus = 6,  // ESC P <value> is answered with status `error`
};

struct Fault {
  FaultKind kind = FaultKind::OpenFails;
  std::string channel;  // channel name, or the model name for OpenFails
  DWORD error = 0;
  int skip = 0;         // calls that pass before the fault strikes
  int times = 1;        // how often it strikes, -1 for always
  int value = 0;
  bool halfOpen = false;
};

// Registers (big-endian values as the register packets carry them).
inline constexpr uint16_t kRegPrinterId = 0x0010;
inline constexpr uint16_t kRegCartridgeLow = 0x0100;
inline constexpr uint16_t kRegCartridgeHigh = 0x0200;
// Alignment registers in the device's byte order of ESC P a.
inline constexpr uint16_t kAlignmentRegisters[10] = {0x0300, 0x0301, 0x0302, 0x0303, 0x0304,
                                                     0x0305, 0x0320, 0x0321, 0x0322, 0x0323};
// Dot counters 0x0400 + slot, slot being the device's order of ESC p d.
inline constexpr uint16_t kRegDotCounterFirst = 0x0400;
inline constexpr int kDotCounterCount = 7;

class Device {
 public:
  // The folder is created when missing.
  explicit Device(std::string folder);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The folder the environment names (the default when unset).
  static std::string FolderFromEnvironment();
  const std::string& folder() const { return folder_; }

  // ---- The channel library's entries (see common/devchannel/qzvjmdm_api.h).
  DWORD OpenChannel(const char* bus, const char* channel, const char* model, DWORD* handle);
  DWORD CloseChannel(DWORD handle);
  DWORD WriteChannel(DWORD handle, DWORD count, const void* data);
  DWORD ReadChannel(DWORD handle, DWORD count, void* buffer);
  DWORD SetTimeouts(DWORD handle, DWORD readMs, DWORD writeMs);
  DWORD FlushChannel(DWORD handle);
  DWORD Shutdown();  // closes the channels of the calling process

  // ---- Tests and other simulated parts.
  // Back to the factory state: channels closed, default registers, no jobs,
  // no faults, empty log.
  void Reset();

  uint32_t RegisterValue(uint16_t reg);
  void SetRegisterValue(uint16_t reg, uint32_t value, int width);
  // Adds to a counter register (wraps at 32 bits); a missing one becomes 4 bytes.
  void AddToRegister(uint16_t reg, uint32_t delta);
  // Adds seven counts, in the device's slot order, to the dot counters.
  void AddDotCounts(const uint32_t counts[kDotCounterCount]);

  void AddFault(const Fault& fault);
  void ClearFaults();

  // Puts bytes on a channel's reply stream as they are (no framing).
  void QueueRawReply(const std::string& channel, const Bytes& bytes);
  // Puts a framed packet on "PRINTDATA" behind its ESC p r header.
  void QueuePacket(const Bytes& packet);
  // Enters or leaves a waiting condition and reports it with a status packet.
  // While paper is out, jammed or the cover open, print data blocks time out.
  void SetCondition(Condition condition);
  // Reports an error entry with the error character (e.g. 'Q').
  void ReportError(char code);
  // Reports that the device ended the job (packet code 0x01FF).
  void ReportJobEnded();
  // The job end status query answers 0 this many times before it answers 1.
  void SetJobEndStatusDelay(int queries);

  void Unplug();
  void Plug();
  bool locked();
  bool transferOpen();
  // Handles currently open, by channel name ("" when closed).
  bool IsOpen(const std::string& channel);

  std::vector<LogEntry> ReadLog();
  void ClearLog();
  // Everything the host wrote on a channel and the device took, in order.
  Bytes HostBytes(const std::string& channel);

  // Finished jobs, oldest first, and the job still being received.
  std::vector<ReceivedJob> Jobs();
  Bytes CurrentJobBytes();
  int JobCount();

  // Called (inside the device's lock, in the process that received the last
  // byte) for every job as it ends. It may change registers through
  // JobContext, e.g. to count the dots the job printed.
  struct JobContext {
    virtual ~JobContext() = default;
    virtual void AddToRegister(uint16_t reg, uint32_t delta) = 0;
  };
  using JobFinishedHook = void (*)(const ReceivedJob& job, JobContext& device);
  static void SetJobFinishedHook(JobFinishedHook hook);

  // Reads or changes the settings utility's side of the device under the
  // device's lock (UtilitySide in utility_side.h wraps it).
  void EditUtility(const std::function<void(UtilityState&)>& edit);

 private:
  struct State;
  class Lock;
  template <class F>
  auto WithState(F&& f);
  DWORD WaitForReply(DWORD handle, DWORD count, void* buffer);
  // A print data block of the job being received, taken without reading or
  // writing the state; false when the write needs the whole operation.
  bool TakePlainDataBlock(DWORD handle, DWORD count, const void* data);
  // Writes the appends gathered in the shared block (under the mutex).
  void FlushAppends();

  struct Shared;
  struct Cache;

  std::string folder_;
  HANDLE mutex_ = nullptr;
  HANDLE sharedMapping_ = nullptr;
  Shared* shared_ = nullptr;  // null when the block could not be made: no state kept
  std::unique_ptr<Cache> cache_;
};

// The process's device for the folder the environment names; the channel
// library stand-in uses it for every call.
Device& DeviceFromEnvironment();

}  // namespace simdevice
