#include "device/core/sim_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "common/clock.h"
#include "device/core/framed_reply.h"
#include "device/core/hex_text.h"
#include "device/core/pending_appends.h"
#include "device/core/utility_state.h"

namespace simdevice {

namespace {

constexpr DWORD kErrorFileNotFound = ERROR_FILE_NOT_FOUND;
constexpr DWORD kErrorInvalidHandle = ERROR_INVALID_HANDLE;      // 6
constexpr DWORD kErrorBusy = ERROR_BUSY;                         // 170
constexpr DWORD kErrorTimeout = ERROR_TIMEOUT;                   // 1460
constexpr DWORD kErrorNotConnected = ERROR_DEVICE_NOT_CONNECTED; // 1167

constexpr DWORD kDefaultReadMs = 100;
constexpr DWORD kDefaultWriteMs = 1000;
constexpr DWORD kFirstHandle = 0x101;
constexpr DWORD kReadPollMs = 5;

constexpr char kSummaryText[] = "CORVANE K940 SIMULATED 1.00";

Device::JobFinishedHook g_jobHook = nullptr;

int ChannelIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kChannelCount; ++i) {
    if (std::strcmp(kChannelNames[i], name) == 0) return i;
  }
  return -1;
}

int ChannelIndex(const std::string& name) { return ChannelIndex(name.c_str()); }

std::string ReadWholeFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string data;
  DWORD size = GetFileSize(file, nullptr);
  if (size != INVALID_FILE_SIZE && size > 0) {
    data.resize(size);
    DWORD got = 0;
    if (!ReadFile(file, data.data(), size, &got, nullptr)) got = 0;
    data.resize(got);
  }
  CloseHandle(file);
  return data;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
  CloseHandle(file);
  return ok;
}

// Whether the process that opened a channel has ended: the system closes
// the handles of a process when it ends, so its channels are free again.
bool OpenerEnded(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

}  // namespace

// ---------------------------------------------------------------- state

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
  void ClearEffects() {
    log.clear();
    jobData.clear();
    finishJob = false;
    finishComplete = false;
    wipeFiles = false;
  }

  void SetDefaults() {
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

  std::string Serialise() const {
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
      out << "fault " << int(f.kind) << " " << (f.channel.empty() ? "-" : f.channel) << " " << f.error << " "
          << f.skip << " " << f.times << " " << f.value << " " << f.halfOpen << "\n";
    }
    utility.Serialise(out);
    return out.str();
  }

  void Parse(const std::string& text) {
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

  int FindHandle(DWORD handle) const {
    if (handle == 0) return -1;
    for (int i = 0; i < kChannelCount; ++i) {
      if (channels[i].handle == handle) return i;
    }
    return -1;
  }

  void Log(LogKind kind, int channel, DWORD result, Bytes bytes = {}) {
    log.push_back({kind, channel >= 0 ? kChannelNames[channel] : "?", result, std::move(bytes)});
  }

  void CloseIndex(int i) {
    ChannelState& c = channels[i];
    c = ChannelState();
    if (std::strcmp(kChannelNames[i], "PRINT") == 0) locked = false;
    if (std::strcmp(kChannelNames[i], "PRINTDATA") == 0) transfer = false;
  }

  void DropAllHandles() {
    for (int i = 0; i < kChannelCount; ++i) CloseIndex(i);
  }

  void EndJob(bool complete) {
    if (!jobOpen) return;
    jobOpen = false;
    finishJob = true;
    finishComplete = complete;
  }

  // A reply on a channel, cut short when a fault says so.
  void Reply(int channel, Bytes bytes) {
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

  void ReplyPacket(const Bytes& packet) {
    Bytes framed = {0x1B, 0x70, 0x72, static_cast<uint8_t>(packet.size()), 0, 0, 0, 0};
    framed.insert(framed.end(), packet.begin(), packet.end());
    Reply(ChannelIndex("PRINTDATA"), framed);
  }

  static Bytes StatusReport(const Bytes& entries, int count) {
    Bytes body = {0x00, 0x00, 0x00, static_cast<uint8_t>(count)};
    body.insert(body.end(), entries.begin(), entries.end());
    return FramedReply(0x73F0, body);
  }

  DWORD CommandStatus(char letter) {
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

  void StatusReply(int channel, char letter, DWORD status) {
    Reply(channel, {0x1B, 0x50, 0x53, static_cast<uint8_t>(status), static_cast<uint8_t>(letter), 0, 0, 0});
  }

  uint32_t RegisterValue(uint16_t reg) const {
    auto it = registers.find(reg);
    if (it == registers.end()) return 0;
    uint32_t value = 0;
    for (uint8_t b : it->second) value = value << 8 | b;
    return value;
  }

  void SetRegister(uint16_t reg, uint32_t value, int width) {
    Bytes bytes(std::clamp(width, 1, 4));
    for (size_t i = bytes.size(); i-- > 0;) {
      bytes[i] = static_cast<uint8_t>(value);
      value >>= 8;
    }
    registers[reg] = bytes;
  }

  void AddToRegister(uint16_t reg, uint32_t delta) {
    auto it = registers.find(reg);
    int width = it == registers.end() ? 4 : static_cast<int>(it->second.size());
    SetRegister(reg, RegisterValue(reg) + delta, width);
  }

  // ---- "PRINT": the command channel.
  void PrintCommand(int channel, const uint8_t* data, DWORD count) {
    if (count < 3 || data[0] != 0x1B) return;
    if (data[1] == 0x70 && data[2] == 0x64) {  // ESC p d: dot counters
      if (count < 36) return;
      if (data[5] == 1) {
        for (int slot = 0; slot < kDotCounterCount; ++slot) {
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

  // ---- "PRINTDATA": transfers, data blocks and packets.
  // Returns the write's result: 1460 when the device does not take the block.
  DWORD DataWrite(int channel, const uint8_t* data, DWORD count) {
    if (count >= 3 && data[0] == 0x1B && data[1] == 0x50) {
      char letter = static_cast<char>(data[2]);
      DWORD status = CommandStatus(letter);
      if (letter == 'B') {
        if (status == 0) transfer = true;
      } else if (letter == 'E') {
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
    if (HandlePackets(payload, length)) return 0;
    if (DataBlocked()) return kErrorTimeout;
    jobOpen = true;
    jobData.insert(jobData.end(), payload, payload + length);
    return 0;
  }

  static bool WholePackets(const uint8_t* data, DWORD count) {
    if (count < 6) return false;
    for (DWORD pos = 0; pos < count;) {
      if (count - pos < 6 || data[pos] != 0xA5) return false;
      DWORD length = data[pos + 1] << 8 | data[pos + 2];
      if (length < 3 || length + 3 > count - pos) return false;
      pos += length + 3;
    }
    return true;
  }

  bool DataBlocked() const {
    return condition == uint8_t(Condition::PaperOut) || condition == uint8_t(Condition::PaperJam) ||
           condition == uint8_t(Condition::CoverOpen);
  }

  // Whether a write is a print data block of the job already being received
  // that no fault counts: taking it changes nothing but the job's data and
  // the log (WriteChannel's and DataWrite's road for it, without the state).
  bool PlainDataBlock(int channel, const uint8_t* data, DWORD count) const {
    if (channel < 0 || std::strcmp(kChannelNames[channel], "PRINTDATA") != 0) return false;
    if (!jobOpen || DataBlocked() || !data || count < 8) return false;
    if (data[0] != 0x1B || data[1] != 0x70 || data[2] != 0x77 || WholePackets(data + 8, count - 8)) return false;
    for (const Fault& f : faults) {
      if (f.channel == kChannelNames[channel] &&
          (f.kind == FaultKind::WriteTimeout || f.kind == FaultKind::StaleHandle || f.kind == FaultKind::Unplug)) {
        return false;
      }
    }
    return true;
  }

  // True when the block holds whole packets only; they are answered.
  bool HandlePackets(const uint8_t* data, DWORD count) {
    if (!WholePackets(data, count)) return false;
    for (DWORD pos = 0; pos < count;) {
      DWORD length = data[pos + 1] << 8 | data[pos + 2];
      Packet(data + pos, length + 3);
      pos += length + 3;
    }
    return true;
  }

  void Packet(const uint8_t* p, DWORD size) {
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
        uint8_t value = endStatusQueries >= endStatusDelay ? 1 : 0;
        ++endStatusQueries;
        reply = FramedReply(code, {0x00, value});
        break;
      }
      case 0x81E0: {
        if (size >= 8 && p[7] == 2 && size >= 10) {  // register read
          uint16_t reg = static_cast<uint16_t>(p[8] << 8 | p[9]);
          Bytes body = {0x00, 0x02, p[8], p[9]};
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
        reply = size == 7 && p[6] == 6 ? utility.FirmwareReply() : FramedReply(code, {});
        break;
      default:
        reply = FramedReply(code, {});
        break;
    }
    if (wantReply) ReplyPacket(reply);
  }
};

// ---------------------------------------------------------------- locking

class Device::Lock {
 public:
  explicit Lock(HANDLE mutex) : mutex_(mutex) {
    DWORD result = WaitForSingleObject(mutex_, INFINITE);
    (void)result;  // WAIT_ABANDONED: a process died holding it; the state file is whole or old
  }
  ~Lock() { ReleaseMutex(mutex_); }

 private:
  HANDLE mutex_;
};

namespace {

struct Paths {
  std::string state, log, current;
  explicit Paths(const std::string& folder)
      : state(folder + "\\state.txt"), log(folder + "\\bytes.log"), current(folder + "\\current-job.bin") {}
};

}  // namespace

// The block every process of a device shares (named after the folder, like
// the mutex): a counter moved, under the mutex, each time state.txt is
// written, and the appends to the byte log and the current job that are not
// in the files yet (pending_appends.h). Only a stream of print data blocks
// leaves bytes there: every other operation writes them out before it lets
// the mutex go, and reading, clearing or replacing a file writes or drops
// them first.
struct Device::Shared {
  volatile LONG stateChanges;
  PendingAppends log;
  PendingAppends job;
};

// The state one Device object saw last, and what state.txt was then.
struct Device::Cache {
  explicit Cache(const std::string& folder) : paths(folder) {}
  Paths paths;
  std::unique_ptr<State> state;
  std::string text;
  WIN32_FILE_ATTRIBUTE_DATA file{};
  LONG stateChanges = 0;
};

namespace {

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

std::string JobPath(const std::string& folder, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "\\job-%04d.bin", number);
  return folder + name;
}

// One record of the byte log: kind, name length, name, result, byte count, bytes.
void AddLogRecord(std::string& out, LogKind kind, const std::string& channel, DWORD result, const uint8_t* bytes,
                  size_t size) {
  out += static_cast<char>(kind);
  out += static_cast<char>(channel.size());
  out += channel;
  uint32_t header[2] = {result, static_cast<uint32_t>(size)};
  out.append(reinterpret_cast<const char*>(header), sizeof header);
  out.append(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

void Device::FlushAppends() {
  if (!shared_) return;
  FlushPending(&shared_->log, cache_->paths.log);
  FlushPending(&shared_->job, cache_->paths.current);
}

bool Device::TakePlainDataBlock(DWORD handle, DWORD count, const void* data) {
  if (!shared_) return false;
  Lock lock(mutex_);
  Cache& cache = *cache_;
  // The state seen last is the device's when no Device of any process wrote
  // state.txt since; a change made to the file by hand is seen by the next
  // operation that is not a data block.
  if (!cache.state || cache.stateChanges != shared_->stateChanges) return false;
  const State& state = *cache.state;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  int index = state.FindHandle(handle);
  if (!state.PlainDataBlock(index, bytes, count)) return false;
  AppendPending(&shared_->job, cache.paths.current, bytes + 8, count - 8);
  std::string record;
  AddLogRecord(record, LogKind::HostWrite, kChannelNames[index], 0, bytes, count);
  AppendPending(&shared_->log, cache.paths.log, record.data(), record.size());
  return true;
}

template <class F>
auto Device::WithState(F&& f) {
  Lock lock(mutex_);
  Cache& cache = *cache_;
  const Paths& paths = cache.paths;
  WIN32_FILE_ATTRIBUTE_DATA now{};
  bool exists = GetFileAttributesExA(paths.state.c_str(), GetFileExInfoStandard, &now) != 0;
  // The state seen last is still the device's when no Device of any process
  // wrote the file since and the file is the one written or read then; a
  // missing file (an emptied folder) is read as the factory state.
  bool fresh = shared_ && cache.state && exists && cache.stateChanges == shared_->stateChanges &&
               SameFile(now, cache.file);
  if (!fresh) {
    if (!cache.state) cache.state = std::make_unique<State>();
    cache.text = exists ? ReadWholeFile(paths.state) : std::string();
    cache.file = now;
    if (cache.text.empty()) {
      cache.state->SetDefaults();
    } else {
      cache.state->Parse(cache.text);
    }
  }
  State& state = *cache.state;
  state.ClearEffects();
  auto result = f(state);
  FlushAppends();  // the data blocks' bytes come first; this operation's go straight to the files
  if (!state.jobData.empty()) AppendToFile(paths.current, state.jobData.data(), state.jobData.size());
  if (state.finishJob) {
    int number = static_cast<int>(state.jobs.size()) + 1;
    state.jobs.emplace_back(number, state.finishComplete);
    std::string target = JobPath(folder_, number);
    DeleteFileA(target.c_str());
    if (!MoveFileA(paths.current.c_str(), target.c_str())) WriteWholeFile(target, "");
    if (g_jobHook) {
      std::string bytes = ReadWholeFile(target);
      ReceivedJob job{number, state.finishComplete, Bytes(bytes.begin(), bytes.end())};
      struct Adder final : JobContext {
        State* state;
        explicit Adder(State* s) : state(s) {}
        void AddToRegister(uint16_t reg, uint32_t delta) override { state->AddToRegister(reg, delta); }
      } adder(&state);
      g_jobHook(job, adder);
    }
  }
  if (!state.log.empty()) {
    std::string records;
    for (const LogEntry& e : state.log) {
      AddLogRecord(records, e.kind, e.channel, e.result, e.bytes.data(), e.bytes.size());
    }
    AppendToFile(paths.log, records.data(), records.size());
  }
  std::string after = state.Serialise();
  if (after != cache.text) {
    if (WriteWholeFile(paths.state, after) && shared_) {
      cache.text = std::move(after);
      InterlockedIncrement(&shared_->stateChanges);
      if (!GetFileAttributesExA(paths.state.c_str(), GetFileExInfoStandard, &cache.file)) cache.state.reset();
    } else {
      cache.state.reset();  // the file is not what this object holds: read it next time
    }
  }
  if (shared_) cache.stateChanges = shared_->stateChanges;
  return result;
}

// ---------------------------------------------------------------- Device

Device::Device(std::string folder) : folder_(std::move(folder)) {
  while (!folder_.empty() && (folder_.back() == '\\' || folder_.back() == '/')) folder_.pop_back();
  // The folder and any missing parents.
  for (size_t i = 1; i <= folder_.size(); ++i) {
    if (i == folder_.size() || folder_[i] == '\\' || folder_[i] == '/') {
      CreateDirectoryA(folder_.substr(0, i).c_str(), nullptr);
    }
  }
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(folder_.c_str(), sizeof full, full, nullptr);
  std::string key = n > 0 && n < sizeof full ? std::string(full) : folder_;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  uint32_t hash = 2166136261u;
  for (char c : key) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  char name[64];
  std::snprintf(name, sizeof name, "K940SimulatedDevice_%08lx", static_cast<unsigned long>(hash));
  mutex_ = CreateMutexA(nullptr, FALSE, name);
  std::snprintf(name, sizeof name, "K940SimulatedDeviceShared_%08lx", static_cast<unsigned long>(hash));
  sharedMapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), name);
  if (sharedMapping_) {
    shared_ = static_cast<Shared*>(MapViewOfFile(sharedMapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  }
  cache_ = std::make_unique<Cache>(folder_);
}

Device::~Device() {
  // A process that ends while a job is being received leaves nothing behind in memory.
  if (shared_) {
    Lock lock(mutex_);
    FlushAppends();
  }
  cache_.reset();
  if (shared_) UnmapViewOfFile(shared_);
  if (sharedMapping_) CloseHandle(sharedMapping_);
  if (mutex_) CloseHandle(mutex_);
}

std::string Device::FolderFromEnvironment() {
  char value[MAX_PATH];
  DWORD n = GetEnvironmentVariableA(kDeviceDirVariable, value, sizeof value);
  if (n > 0 && n < sizeof value) return value;
  char temp[MAX_PATH];
  n = GetTempPathA(sizeof temp, temp);
  std::string folder = n > 0 && n < sizeof temp ? std::string(temp) : std::string(".\\");
  return folder + "K940Device";
}

DWORD Device::OpenChannel(const char* bus, const char* channel, const char* model, DWORD* handle) {
  return WithState([&](State& s) -> DWORD {
    int index = ChannelIndex(channel);
    std::string modelName = model ? model : "";
    auto done = [&](DWORD result) {
      s.Log(LogKind::Open, index, result, Bytes(modelName.begin(), modelName.end()));
      return result;
    };
    if (!handle) return done(ERROR_INVALID_PARAMETER);
    if (!bus || std::strcmp(bus, "USB") != 0 || index < 0) return done(kErrorFileNotFound);
    if (!s.plugged) return done(kErrorNotConnected);
    ChannelState& c = s.channels[index];
    for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
      if (it->kind != FaultKind::OpenFails || it->channel != modelName) continue;
      if (it->skip > 0) {
        --it->skip;
        continue;
      }
      Fault fault = *it;
      if (it->times > 0 && --it->times == 0) s.faults.erase(it);
      if (fault.halfOpen && c.handle == 0) {
        c = ChannelState();
        c.handle = s.nextHandle++;
        c.owner = GetCurrentProcessId();
        *handle = c.handle;
      }
      return done(fault.error ? fault.error : kErrorFileNotFound);
    }
    if (modelName != "K940" && modelName != "R2200") return done(kErrorFileNotFound);
    if (c.handle != 0 && !OpenerEnded(c.owner)) return done(kErrorBusy);
    c = ChannelState();
    c.handle = s.nextHandle++;
    c.owner = GetCurrentProcessId();
    *handle = c.handle;
    return done(0);
  });
}

DWORD Device::CloseChannel(DWORD handle) {
  return WithState([&](State& s) -> DWORD {
    int index = handle < static_cast<DWORD>(kChannelCount) ? static_cast<int>(handle) : s.FindHandle(handle);
    if (index < 0) {
      s.Log(LogKind::Close, -1, kErrorInvalidHandle);
      return kErrorInvalidHandle;
    }
    s.CloseIndex(index);
    s.Log(LogKind::Close, index, 0);
    return 0;
  });
}

DWORD Device::WriteChannel(DWORD handle, DWORD count, const void* data) {
  if (TakePlainDataBlock(handle, count, data)) return 0;
  return WithState([&](State& s) -> DWORD {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int index = s.FindHandle(handle);
    Bytes copy = bytes && count ? Bytes(bytes, bytes + count) : Bytes();
    if (index < 0) {
      s.Log(LogKind::HostWrite, -1, kErrorInvalidHandle, copy);
      return kErrorInvalidHandle;
    }
    if (count && !bytes) return static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    std::string name = kChannelNames[index];
    // Every matching fault counts the call; the first one due strikes.
    auto striker = s.faults.end();
    for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
      if (it->channel != name || (it->kind != FaultKind::WriteTimeout && it->kind != FaultKind::StaleHandle &&
                                  it->kind != FaultKind::Unplug)) {
        continue;
      }
      if (it->skip > 0) {
        --it->skip;
      } else if (striker == s.faults.end()) {
        striker = it;
      }
    }
    if (striker != s.faults.end()) {
      FaultKind kind = striker->kind;
      if (striker->times > 0 && --striker->times == 0) s.faults.erase(striker);
      DWORD result = kErrorTimeout;
      if (kind == FaultKind::StaleHandle) {
        s.DropAllHandles();
        result = kErrorInvalidHandle;
      } else if (kind == FaultKind::Unplug) {
        s.EndJob(false);
        s.DropAllHandles();
        s.plugged = false;
        result = kErrorNotConnected;
      }
      s.Log(LogKind::HostWrite, index, result, copy);
      return result;
    }
    DWORD result = 0;
    if (name == "PRINT") {
      s.PrintCommand(index, bytes, count);
    } else if (name == "PRINTDATA") {
      result = s.DataWrite(index, bytes, count);
    } else if (name == "STATUS") {
      Bytes reply = s.utility.StatusCommand(bytes, count);
      if (!reply.empty()) s.Reply(index, reply);
    }
    s.Log(LogKind::HostWrite, index, result, copy);
    return result;
  });
}

DWORD Device::ReadChannel(DWORD handle, DWORD count, void* buffer) {
  if (count && !buffer) return ERROR_INVALID_PARAMETER;
  DWORD start = ClockNow();
  for (;;) {
    bool last = false;
    DWORD result = WithState([&](State& s) -> DWORD {
      int index = s.FindHandle(handle);
      if (index < 0) return kErrorInvalidHandle;
      ChannelState& c = s.channels[index];
      uint8_t notice[kEventSize];
      if (count == kEventSize && std::strcmp(kChannelNames[index], "DEBUG") == 0 && s.utility.TakeNotice(notice)) {
        std::memcpy(buffer, notice, kEventSize);
        s.Log(LogKind::DeviceReply, index, 0, Bytes(notice, notice + kEventSize));
        return 0;
      }
      if (c.replies.size() >= count) {
        Bytes taken(c.replies.begin(), c.replies.begin() + count);
        c.replies.erase(c.replies.begin(), c.replies.begin() + count);
        if (count) std::memcpy(buffer, taken.data(), count);
        s.Log(LogKind::DeviceReply, index, 0, std::move(taken));
        return 0;
      }
      if (ClockNow() - start < c.readMs) return ERROR_IO_PENDING;
      last = true;
      if (!c.replies.empty()) {  // a short reply: what came is taken, the read fails
        Bytes taken = std::move(c.replies);
        c.replies.clear();
        std::memcpy(buffer, taken.data(), taken.size());
        s.Log(LogKind::DeviceReply, index, kErrorTimeout, std::move(taken));
      }
      return kErrorTimeout;
    });
    if (result != ERROR_IO_PENDING || last) return result;
    ClockSleep(kReadPollMs);
  }
}

DWORD Device::SetTimeouts(DWORD handle, DWORD readMs, DWORD writeMs) {
  return WithState([&](State& s) -> DWORD {
    int index = s.FindHandle(handle);
    if (index < 0) return kErrorInvalidHandle;
    s.channels[index].readMs = readMs;
    s.channels[index].writeMs = writeMs;
    return 0;
  });
}

DWORD Device::FlushChannel(DWORD handle) {
  return WithState([&](State& s) -> DWORD {
    int index = s.FindHandle(handle);
    if (index < 0) return kErrorInvalidHandle;
    s.channels[index].replies.clear();
    return 0;
  });
}

DWORD Device::Shutdown() {
  return WithState([&](State& s) -> DWORD {
    for (int i = 0; i < kChannelCount; ++i) {
      if (s.channels[i].handle && s.channels[i].owner == GetCurrentProcessId()) {
        s.CloseIndex(i);
        s.Log(LogKind::Close, i, 0);
      }
    }
    return 0;
  });
}

void Device::Reset() {
  WithState([&](State& s) {
    s.SetDefaults();
    return 0;
  });
  Lock lock(mutex_);
  const Paths& paths = cache_->paths;
  if (shared_) {
    DiscardPending(&shared_->log);
    DiscardPending(&shared_->job);
  }
  DeleteFileA(paths.log.c_str());
  DeleteFileA(paths.current.c_str());
  for (int number = 1;; ++number) {
    if (!DeleteFileA(JobPath(folder_, number).c_str())) break;
  }
}

uint32_t Device::RegisterValue(uint16_t reg) {
  return WithState([&](State& s) { return s.RegisterValue(reg); });
}

void Device::SetRegisterValue(uint16_t reg, uint32_t value, int width) {
  WithState([&](State& s) {
    s.SetRegister(reg, value, width);
    return 0;
  });
}

void Device::AddToRegister(uint16_t reg, uint32_t delta) {
  WithState([&](State& s) {
    s.AddToRegister(reg, delta);
    return 0;
  });
}

void Device::AddDotCounts(const uint32_t counts[kDotCounterCount]) {
  WithState([&](State& s) {
    for (int i = 0; i < kDotCounterCount; ++i) s.AddToRegister(static_cast<uint16_t>(kRegDotCounterFirst + i), counts[i]);
    return 0;
  });
}

void Device::AddFault(const Fault& fault) {
  WithState([&](State& s) {
    s.faults.push_back(fault);
    return 0;
  });
}

void Device::ClearFaults() {
  WithState([&](State& s) {
    s.faults.clear();
    return 0;
  });
}

void Device::QueueRawReply(const std::string& channel, const Bytes& bytes) {
  WithState([&](State& s) {
    int index = ChannelIndex(channel);
    if (index >= 0) s.Reply(index, bytes);
    return 0;
  });
}

void Device::QueuePacket(const Bytes& packet) {
  WithState([&](State& s) {
    s.ReplyPacket(packet);
    return 0;
  });
}

void Device::SetCondition(Condition condition) {
  WithState([&](State& s) {
    s.condition = static_cast<uint8_t>(condition);
    if (condition == Condition::None) {
      s.ReplyPacket(State::StatusReport({0x00, 0x00}, 1));
    } else {
      s.ReplyPacket(State::StatusReport({0x04, 0x00, static_cast<uint8_t>(condition)}, 1));
    }
    return 0;
  });
}

void Device::ReportError(char code) {
  WithState([&](State& s) {
    s.ReplyPacket(State::StatusReport({0x02, 0x00, static_cast<uint8_t>(code)}, 1));
    return 0;
  });
}

void Device::ReportJobEnded() {
  WithState([&](State& s) {
    s.ReplyPacket(FramedReply(0x01FF, {}));
    return 0;
  });
}

void Device::SetJobEndStatusDelay(int queries) {
  WithState([&](State& s) {
    s.endStatusDelay = queries;
    return 0;
  });
}

void Device::Unplug() {
  WithState([&](State& s) {
    s.EndJob(false);
    s.DropAllHandles();
    s.plugged = false;
    return 0;
  });
}

void Device::Plug() {
  WithState([&](State& s) {
    s.plugged = true;
    return 0;
  });
}

bool Device::locked() {
  return WithState([&](State& s) { return s.locked; });
}

bool Device::transferOpen() {
  return WithState([&](State& s) { return s.transfer; });
}

bool Device::IsOpen(const std::string& channel) {
  return WithState([&](State& s) {
    int index = ChannelIndex(channel);
    return index >= 0 && s.channels[index].handle != 0;
  });
}

std::vector<LogEntry> Device::ReadLog() {
  std::string data;
  {
    Lock lock(mutex_);
    FlushAppends();
    data = ReadWholeFile(cache_->paths.log);
  }
  std::vector<LogEntry> entries;
  size_t pos = 0;
  while (pos + 2 <= data.size()) {
    LogEntry e;
    e.kind = static_cast<LogKind>(data[pos]);
    size_t nameLength = static_cast<uint8_t>(data[pos + 1]);
    pos += 2;
    if (pos + nameLength + 8 > data.size()) break;
    e.channel = data.substr(pos, nameLength);
    pos += nameLength;
    uint32_t header[2];
    std::memcpy(header, data.data() + pos, sizeof header);
    pos += sizeof header;
    if (pos + header[1] > data.size()) break;
    e.result = header[0];
    e.bytes.assign(data.begin() + pos, data.begin() + pos + header[1]);
    pos += header[1];
    entries.push_back(std::move(e));
  }
  return entries;
}

void Device::ClearLog() {
  Lock lock(mutex_);
  if (shared_) DiscardPending(&shared_->log);
  DeleteFileA(cache_->paths.log.c_str());
}

Bytes Device::HostBytes(const std::string& channel) {
  Bytes all;
  for (const LogEntry& e : ReadLog()) {
    if (e.kind == LogKind::HostWrite && e.result == 0 && e.channel == channel) {
      all.insert(all.end(), e.bytes.begin(), e.bytes.end());
    }
  }
  return all;
}

std::vector<ReceivedJob> Device::Jobs() {
  std::vector<ReceivedJob> jobs;
  WithState([&](State& s) {
    for (auto& job : s.jobs) {
      std::string bytes = ReadWholeFile(JobPath(folder_, job.first));
      jobs.push_back({job.first, job.second, Bytes(bytes.begin(), bytes.end())});
    }
    return 0;
  });
  return jobs;
}

Bytes Device::CurrentJobBytes() {
  Lock lock(mutex_);
  FlushAppends();
  std::string bytes = ReadWholeFile(cache_->paths.current);
  return Bytes(bytes.begin(), bytes.end());
}

int Device::JobCount() {
  return WithState([&](State& s) { return static_cast<int>(s.jobs.size()); });
}

void Device::SetJobFinishedHook(JobFinishedHook hook) { g_jobHook = hook; }

void Device::EditUtility(const std::function<void(UtilityState&)>& edit) {
  WithState([&](State& s) {
    edit(s.utility);
    return 0;
  });
}

Device& DeviceFromEnvironment() {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<Device>> devices;
  std::string folder = Device::FolderFromEnvironment();
  std::lock_guard<std::mutex> lock(guard);
  auto& device = devices[folder];
  if (!device) device = std::make_unique<Device>(folder);
  return *device;
}

}  // namespace simdevice
