/*
 * Runs the simulated device for the processes that share its folder. Most operations go through
 * WithState, which takes the named mutex, loads state.txt or reuses the cached copy, runs the
 * operation, and then writes the job data, log and state that it changed. A print data block can
 * skip this through TakePlainDataBlock, which gathers its bytes in shared memory; code that needs
 * the files afterwards must call FlushAppends first, with the mutex held. The shared count of
 * state writes tells each object whether its cached state is still current.
 */
#include "device/core/sim_device.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "common/clock.h"
#include "device/core/device_state.h"
#include "device/core/framed_reply.h"
#include "device/core/pending_appends.h"
#include "device/core/utility_state.h"

namespace simdevice {

namespace {

constexpr DWORD kErrorFileNotFound = ERROR_FILE_NOT_FOUND;
constexpr DWORD kErrorInvalidHandle = ERROR_INVALID_HANDLE;      // 6
constexpr DWORD kErrorBusy = ERROR_BUSY;                         // 170
constexpr DWORD kErrorNotConnected = ERROR_DEVICE_NOT_CONNECTED; // 1167

constexpr DWORD kReadPollMs = 5;

// One hook for all Device objects of this process. It is called from WithState with the mutex
// held.
Device::JobFinishedHook g_jobHook = nullptr;

// A missing, unreadable and empty file all give an empty string, which WithState takes as the
// factory state. Writers and deleters are shared with, so their open handles do not make this open
// fail.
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

// A count below the one asked for is a failure too. WithState then drops its cached state and
// reads the file again next time.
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
  // This process is running, so a channel it holds stays busy even for another Device object in
  // it.
  if (processId == 0 || processId == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  // OpenProcess gives this error for an id that no process has. With another error, such as denied
  // access, the process may well be running, so its channel stays taken.
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  // An ended process can still be opened while someone holds a handle to it, so the handle is
  // asked too: it is signalled once the process has ended, and a wait of 0 returns at once.
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

}  // namespace

// ---------------------------------------------------------------- state

// ---------------------------------------------------------------- locking

class Device::Lock {
 public:
  // An abandoned mutex is still handed to the waiter, so the release in the destructor is due in
  // that case as well.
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
  // The text state.txt held when state was last read or written; comparing the next text with it
  // saves needless writes.
  std::string text;
  // Size and write time of state.txt at that moment, by which an edit made by hand is noticed.
  WIN32_FILE_ATTRIBUTE_DATA file{};
  LONG stateChanges = 0;
};

namespace {

// Writes by other Device objects show in the shared counter; this comparison is for changes that
// do not move it.
bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

// Four digits is the least, not the most: 7 gives job-0007.bin and 12345 gives job-12345.bin.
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
  // Stored in the machine's byte order, as ReadLog copies them back. A write of 8 bytes on "PRINT"
  // takes 2 + 5 + 8 + 8 = 23 bytes in the log.
  uint32_t header[2] = {result, static_cast<uint32_t>(size)};
  out.append(reinterpret_cast<const char*>(header), sizeof header);
  out.append(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

// The caller must hold the mutex. Without a shared block nothing is ever gathered, so there is
// nothing to write.
void Device::FlushAppends() {
  if (!shared_) return;
  FlushPending(&shared_->log, cache_->paths.log);
  FlushPending(&shared_->job, cache_->paths.current);
}

// Takes a block of the job in progress without reading or writing state.txt. False means that
// nothing was changed, and the caller must go through WithState instead. The cached state is read
// but not altered, so the copies held by other objects stay valid.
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
  // The job gets the payload after the 8-byte header; the log gets the block as the host wrote it,
  // header included.
  AppendPending(&shared_->job, cache.paths.current, bytes + 8, count - 8);
  std::string record;
  AddLogRecord(record, LogKind::HostWrite, kChannelNames[index], 0, bytes, count);
  AppendPending(&shared_->log, cache.paths.log, record.data(), record.size());
  return true;
}

// Runs f on the current state as one step under the mutex and returns its result. What f gathers
// is written after it returns, with state.txt last. f must not call another WithState method of
// this object: the mutex lets its own thread in again, and the inner run would clear the effects
// gathered so far.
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
    // The defaults differ from the empty text, so they are written at the end and state.txt exists
    // after the first operation on an empty folder.
    if (cache.text.empty()) {
      cache.state->SetDefaults();
    } else {
      cache.state->Parse(cache.text);
    }
  }
  State& state = *cache.state;
  // The cached state still holds the effects of the previous operation; left in place, its log
  // entries and job data would be written twice.
  state.ClearEffects();
  auto result = f(state);
  FlushAppends();  // the data blocks' bytes come first; this operation's go straight to the files
  // Has to come before the job is finished below, since that moves the file away.
  if (!state.jobData.empty()) AppendToFile(paths.current, state.jobData.data(), state.jobData.size());
  if (state.finishJob) {
    // Numbers follow the length of the list: with two jobs stored, the next is 3.
    int number = static_cast<int>(state.jobs.size()) + 1;
    state.jobs.emplace_back(number, state.finishComplete);
    std::string target = JobPath(folder_, number);
    // MoveFileA does not replace a file, so a leftover one with this number has to go first.
    DeleteFileA(target.c_str());
    // With no current file to move, an empty one stands for the job.
    if (!MoveFileA(paths.current.c_str(), target.c_str())) WriteWholeFile(target, "");
    if (g_jobHook) {
      std::string bytes = ReadWholeFile(target);
      ReceivedJob job{number, state.finishComplete, Bytes(bytes.begin(), bytes.end())};
      // Lets the hook change registers of the state in use here. The changes are part of the text
      // serialised below, so they reach the file together with the job.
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
  // An operation that changes nothing writes nothing and leaves the counter alone, so other
  // objects can go on using their cached state.
  if (after != cache.text) {
    if (WriteWholeFile(paths.state, after) && shared_) {
      cache.text = std::move(after);
      InterlockedIncrement(&shared_->stateChanges);
      // Without the new write time, this object's own write would look like an edit by hand at the
      // next operation. If it cannot be had, the cached state is dropped.
      if (!GetFileAttributesExA(paths.state.c_str(), GetFileExInfoStandard, &cache.file)) cache.state.reset();
    } else {
      cache.state.reset();  // the file is not what this object holds: read it next time
    }
  }
  // Taken while the mutex is still held, so no other object's write can slip in between and be
  // counted as seen.
  if (shared_) cache.stateChanges = shared_->stateChanges;
  return result;
}

// ---------------------------------------------------------------- Device

Device::Device(std::string folder) : folder_(std::move(folder)) {
  while (!folder_.empty() && (folder_.back() == '\\' || folder_.back() == '/')) folder_.pop_back();
  // The folder and any missing parents.
  for (size_t i = 1; i <= folder_.size(); ++i) {
    // Each prefix is created in turn: for a\b\c first a, then a\b, then the whole. The call fails
    // for those that exist, and that is ignored.
    if (i == folder_.size() || folder_[i] == '\\' || folder_[i] == '/') {
      CreateDirectoryA(folder_.substr(0, i).c_str(), nullptr);
    }
  }
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(folder_.c_str(), sizeof full, full, nullptr);
  // The full path in lower case, so that dev and DEV given in the same working folder lead to the
  // same names. A path that does not fit the buffer is used as it was given.
  std::string key = n > 0 && n < sizeof full ? std::string(full) : folder_;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The path itself cannot serve as the name of a mutex or mapping because of its backslashes, so
  // eight hex digits computed from it do.
  uint32_t hash = 2166136261u;
  for (char c : key) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  char name[64];
  std::snprintf(name, sizeof name, "K940SimulatedDevice_%08lx", static_cast<unsigned long>(hash));
  mutex_ = CreateMutexA(nullptr, FALSE, name);
  std::snprintf(name, sizeof name, "K940SimulatedDeviceShared_%08lx", static_cast<unsigned long>(hash));
  // The first process to create the mapping gets zeroed pages, which make a valid empty Shared;
  // later ones get the same pages. If this fails, shared_ stays null and each operation works from
  // the files.
  sharedMapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), name);
  if (sharedMapping_) {
    shared_ = static_cast<Shared*>(MapViewOfFile(sharedMapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  }
  cache_ = std::make_unique<Cache>(folder_);
}

Device::~Device() {
  // A process that ends while a job is being received leaves nothing behind in memory.
  if (shared_) {
    // The inner block ends the lock before the mutex handle is closed, and the flush comes while
    // cache_ still holds the paths.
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
  // When the buffer is too small the call returns the size it needs, so a result that is not below
  // the buffer's size means no usable value. The temporary folder is tested the same way.
  if (n > 0 && n < sizeof value) return value;
  char temp[MAX_PATH];
  n = GetTempPathA(sizeof temp, temp);
  std::string folder = n > 0 && n < sizeof temp ? std::string(temp) : std::string(".\\");
  return folder + "K940Device";
}

// The first check that fails decides the result: handle pointer, bus and channel, plug, faults,
// model, then whether the channel is taken. Failed attempts are logged too, with the model name as
// their bytes.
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
      // For this kind of fault the channel field holds a model name.
      if (it->kind != FaultKind::OpenFails || it->channel != modelName) continue;
      if (it->skip > 0) {
        --it->skip;
        continue;
      }
      // Copied, because the erase below ends the entry while its error and halfOpen are still
      // needed.
      Fault fault = *it;
      if (it->times > 0 && --it->times == 0) s.faults.erase(it);
      // A half-open failure returns an error but leaves a free channel open and its handle given
      // out, so a host that ignores the handle finds the channel busy later.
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
    // Replies and timeouts left by an opener that has ended must not pass to the new one.
    c = ChannelState();
    c.handle = s.nextHandle++;
    c.owner = GetCurrentProcessId();
    *handle = c.handle;
    return done(0);
  });
}

DWORD Device::CloseChannel(DWORD handle) {
  return WithState([&](State& s) -> DWORD {
    // A small number is taken as the channel's index, another value as a handle. The two cannot
    // meet while kChannelCount stays below 0x101, where handles start.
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
  // A refusal has changed nothing, so the block can be handled from the beginning below.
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
      // With two matching faults at skip 0 and skip 2, the first strikes and the second goes down
      // to 1 in the same call.
      if (it->skip > 0) {
        --it->skip;
      } else if (striker == s.faults.end()) {
        striker = it;
      }
    }
    if (striker != s.faults.end()) {
      // Kept aside because the next line may erase the fault.
      FaultKind kind = striker->kind;
      if (striker->times > 0 && --striker->times == 0) s.faults.erase(striker);
      DWORD result = kErrorTimeout;
      // A stale handle closes all channels but leaves the job open; an unplug also ends the job as
      // incomplete and refuses further opens. A timeout changes nothing beyond the result. In all
      // three cases the device does not act on the bytes.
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
    // A write on a channel not named here succeeds and is just logged.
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

// Tries again every kReadPollMs until count bytes are there or the channel's read timeout has
// passed. The mutex is free during the sleep, so another process can queue the reply meanwhile.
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
      // A waiting notice goes ahead of queued replies, but just for a read of exactly its size.
      if (count == kEventSize && std::strcmp(kChannelNames[index], "DEBUG") == 0 && s.utility.TakeNotice(notice)) {
        std::memcpy(buffer, notice, kEventSize);
        s.Log(LogKind::DeviceReply, index, 0, Bytes(notice, notice + kEventSize));
        return 0;
      }
      // A read of 0 bytes succeeds here at once, whether or not replies are waiting.
      if (c.replies.size() >= count) {
        Bytes taken(c.replies.begin(), c.replies.begin() + count);
        c.replies.erase(c.replies.begin(), c.replies.begin() + count);
        if (count) std::memcpy(buffer, taken.data(), count);
        s.Log(LogKind::DeviceReply, index, 0, std::move(taken));
        return 0;
      }
      // Tells the loop below to wait and try again; the caller does not get this value.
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

// A waiting ReadChannel looks at readMs in each round, so a new value also applies to a read
// already under way.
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
      // Channels opened by other processes on the same device stay open.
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
  // Gathered bytes left here would be written at the next flush and bring back the files deleted
  // below with old contents.
  if (shared_) {
    DiscardPending(&shared_->log);
    DiscardPending(&shared_->job);
  }
  DeleteFileA(paths.log.c_str());
  DeleteFileA(paths.current.c_str());
  // Jobs are numbered from 1 without gaps, so the first number that cannot be deleted ends the
  // search.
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
  // One step for all counters, so no other process sees some of them raised and others not.
  WithState([&](State& s) {
    for (int i = 0; i < kDotCounterCount; ++i) s.AddToRegister(static_cast<uint16_t>(kRegDotCounterFirst + i), counts[i]);
    return 0;
  });
}

void Device::AddFault(const Fault& fault) {
  WithState([&](State& s) {
    // Order counts: where several faults are due, the earliest added strikes.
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
    // Goes through Reply, so a short-reply fault can cut it; an unknown channel name is ignored.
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

// Stores the condition, which decides whether DataWrite takes print data, and also queues a report
// the host did not ask for. The report for None has no condition byte.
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

// Sends a report alone; the stored condition stays, so print data is still accepted or refused as
// before.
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
    // The queries counted so far are kept: after three of them, a new delay of 2 has already
    // passed.
    s.endStatusDelay = queries;
    return 0;
  });
}

void Device::Unplug() {
  WithState([&](State& s) {
    // The bytes received so far become a job marked incomplete. The handles are gone for good:
    // after Plug the host has to open its channels again.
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
    // The lock covers the flush and the read; the records are then taken apart from a private
    // copy.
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
    // The 8 bytes are the result and the count. A record cut off at the end of the file stops the
    // reading, and the whole ones before it are returned.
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
  // Dropped with the file, or the next flush would create the log again with the old entries.
  if (shared_) DiscardPending(&shared_->log);
  DeleteFileA(cache_->paths.log.c_str());
}

Bytes Device::HostBytes(const std::string& channel) {
  Bytes all;
  for (const LogEntry& e : ReadLog()) {
    // Writes that failed are in the log too, but the device did not take them, so they are left
    // out.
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
      // Read inside the operation, so the list and the job files belong to the same moment.
      std::string bytes = ReadWholeFile(JobPath(folder_, job.first));
      jobs.push_back({job.first, job.second, Bytes(bytes.begin(), bytes.end())});
    }
    return 0;
  });
  return jobs;
}

// Empty once a job has ended, because finishing it moves the file to its numbered name.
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
    // edit runs with the mutex held, and what it changes is written when it returns. Like any
    // operation here, it must not call back into this Device.
    edit(s.utility);
    return 0;
  });
}

Device& DeviceFromEnvironment() {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<Device>> devices;
  // Read at each call, so a changed variable leads to another device. Objects are kept by folder,
  // and a returned reference stays valid until the process's static objects are destroyed.
  std::string folder = Device::FolderFromEnvironment();
  std::lock_guard<std::mutex> lock(guard);
  auto& device = devices[folder];
  if (!device) device = std::make_unique<Device>(folder);
  return *device;
}

}  // namespace simdevice
