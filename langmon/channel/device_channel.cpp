/*
 * Drives a USB printing device through a channel library bound at run time. A command goes out as
 * a short escape sequence, and the sender then polls until a reply with the matching three-byte
 * prefix arrives. The base channel keeps the handle, splits long writes and waits for replies; the
 * two derived channels add the print data transfer with its held-over reply bytes, and the lock
 * with the value exchanges. A port opens the command channel before the data channel and closes
 * them in the opposite order. Nested calls enter a channel's lock again, which a critical section
 * allows its owning thread.
 */
#include "langmon/channel/device_channel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/clock.h"

namespace {

constexpr DWORD kLibraryPiece = 4096;
constexpr DWORD kReplyWaitMs = 2500;
constexpr DWORD kReplyPollMs = 10;
constexpr const char* kModelNames[] = {"K940", "R2200"};

// Holds a critical section for one scope, so early returns leave it too.
class Guard {
 public:
  explicit Guard(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~Guard() { LeaveCriticalSection(lock_); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

// A missing export comes back as null and is stored as such; the wrapper methods turn that null
// into error 127 when they are called.
template <class T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Clears all 8 bytes first, so bytes 3 to 7 stay zero unless the caller fills them afterwards, as
// ExchangeCartridgeIds does.
void FillCommand(BYTE command[8], char a, char b, char c) {
  std::memset(command, 0, 8);
  command[0] = static_cast<BYTE>(a);
  command[1] = static_cast<BYTE>(b);
  command[2] = static_cast<BYTE>(c);
}

}  // namespace

// ---------------------------------------------------------------- library

ChannelLibrary::ChannelLibrary(const char* fileName) {
  lstrcpynA(fileName_, fileName ? fileName : kChannelLibraryFile, sizeof fileName_);
  InitializeCriticalSection(&lock_);
  // The result is dropped on purpose of order: a failed load leaves loaded() false, and
  // DeviceChannel::Open tries again.
  Load();
}

ChannelLibrary::~ChannelLibrary() {
  Free();
  DeleteCriticalSection(&lock_);
}

bool ChannelLibrary::Load() {
  Guard guard(&lock_);
  if (module_) return true;
  HMODULE module = LoadLibraryA(fileName_);
  if (!module) return false;
  setTimeouts_ = Entry<SetTimeoutsProc>(module, "SetTimeouts");
  openChannel_ = Entry<OpenChannelProc>(module, "OpenChannel");
  closeChannel_ = Entry<CloseChannelProc>(module, "CloseChannel");
  writeChannel_ = Entry<WriteChannelProc>(module, "WriteChannel");
  readChannel_ = Entry<ReadChannelProc>(module, "ReadChannel");
  flushChannel_ = Entry<FlushChannelProc>(module, "FlushChannel");
  // Set last, because loaded() reads it without the lock and should not report true while entries
  // are still being bound.
  module_ = module;
  return true;
}

void ChannelLibrary::Free() {
  Guard guard(&lock_);
  if (!module_) return;
  // The entries are cleared before the module goes, so a later wrapper call returns 127 instead of
  // jumping into unloaded code.
  setTimeouts_ = nullptr;
  openChannel_ = nullptr;
  closeChannel_ = nullptr;
  writeChannel_ = nullptr;
  readChannel_ = nullptr;
  flushChannel_ = nullptr;
  FreeLibrary(module_);
  module_ = nullptr;
}

DWORD ChannelLibrary::OpenChannel(const char* channel, const char* model, ChannelHandle* handle) {
  // The local copy gives the null test and the call the same pointer; the other wrappers follow
  // this form.
  OpenChannelProc entry = openChannel_;
  return entry ? entry("USB", channel, model, handle) : kChannelMissingEntry;
}

DWORD ChannelLibrary::CloseChannel(ChannelHandle handle) {
  CloseChannelProc entry = closeChannel_;
  return entry ? entry(handle) : kChannelMissingEntry;
}

DWORD ChannelLibrary::WriteChannel(ChannelHandle handle, DWORD count, const void* data) {
  WriteChannelProc entry = writeChannel_;
  return entry ? entry(handle, count, data) : kChannelMissingEntry;
}

DWORD ChannelLibrary::ReadChannel(ChannelHandle handle, DWORD count, void* buffer) {
  ReadChannelProc entry = readChannel_;
  return entry ? entry(handle, count, buffer) : kChannelMissingEntry;
}

DWORD ChannelLibrary::SetTimeouts(ChannelHandle handle, DWORD first, DWORD second) {
  SetTimeoutsProc entry = setTimeouts_;
  return entry ? entry(handle, first, second) : kChannelMissingEntry;
}

DWORD ChannelLibrary::FlushChannel(ChannelHandle handle) {
  FlushChannelProc entry = flushChannel_;
  return entry ? entry(handle) : kChannelMissingEntry;
}

ChannelLibrary& TheChannelLibrary() {
  static ChannelLibrary library;
  return library;
}

// ---------------------------------------------------------------- DeviceChannel

DeviceChannel::DeviceChannel(const char* name, ChannelLibrary& library) : library_(library) {
  lstrcpynA(name_, name, sizeof name_);
  InitializeCriticalSection(&lock_);
}

DeviceChannel::~DeviceChannel() {
  // Derived destructors have already run their own Close, so for them the handle is 0 here and
  // this does nothing. The lock must outlive this call.
  DeviceChannel::Close();
  DeleteCriticalSection(&lock_);
}

// Stores the handle only when the library reports 0 and also delivers one. An error that comes
// with a handle sets *halfOpen, which Open uses to decide on a retry.
DWORD DeviceChannel::TryOpen(const char* model, bool* halfOpen) {
  ChannelHandle handle = 0;
  DWORD result = library_.OpenChannel(name_, model, &handle);
  *halfOpen = false;
  if (result == 0 && handle != 0) {
    handle_ = handle;
    return 0;
  }
  if (result == 0) result = kChannelNotReady;  // success without a handle is no open channel
  if (handle != 0) {
    // A failed open that left a handle behind holds the channel: close it
    // before anything replaces it, or the next open finds the channel busy.
    *halfOpen = true;
    library_.CloseChannel(handle);
  }
  return result;
}

// Tries the model names in order until one opens and returns the error of the last attempt: 31 for
// "K940" followed by 32 for "R2200" gives 32.
DWORD DeviceChannel::Open() {
  Guard guard(&lock_);
  if (handle_ != 0) return 0;
  if (!library_.loaded()) library_.Load();
  DWORD result = kChannelMissingEntry;
  for (const char* model : kModelNames) {
    bool halfOpen = false;
    result = TryOpen(model, &halfOpen);
    // One repeat per model, and just during the channel's first Open, when the failed attempt left
    // a handle that has now been closed.
    if (result != 0 && halfOpen && firstOpen_) result = TryOpen(model, &halfOpen);
    if (result == 0) break;
  }
  if (result != 0) handle_ = 0;
  // Cleared after a failed round as well, so later calls make a single attempt per model.
  firstOpen_ = FALSE;
  return result;
}

DWORD DeviceChannel::Close() {
  Guard guard(&lock_);
  if (handle_ == 0) return 0;
  DWORD result = library_.CloseChannel(handle_);
  // Forgotten even when the library's close fails, so the next Open asks for a new handle instead
  // of keeping the old one.
  handle_ = 0;
  return result;
}

DWORD DeviceChannel::Write(const void* data, DWORD count) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  DWORD result = 0;
  // The body runs at least once, so a count of 0 still makes one library call. A count of 10000
  // goes out as 4096, 4096 and 1808 bytes.
  do {
    DWORD piece = std::min(count, kLibraryPiece);
    result = library_.WriteChannel(handle_, piece, bytes);
    bytes += piece;
    count -= piece;
  } while (result == 0 && count > 0);
  return result;
}

DWORD DeviceChannel::Read(void* buffer, DWORD count) { return library_.ReadChannel(handle_, count, buffer); }

DWORD DeviceChannel::Flush() { return library_.FlushChannel(handle_); }

DWORD DeviceChannel::SendCommand(const void* data, DWORD count) { return Write(data, count); }

DWORD DeviceChannel::ReadStatusReply(BYTE* status) {
  BYTE reply[8];
  // The hex escape ends at 1B because P is not a hex digit; the prefix is the three bytes 0x1B,
  // 'P', 'S'.
  DWORD result = WaitReply("\x1BPS", reply, sizeof reply);
  if (result == 0 && status) *status = reply[3];
  return result;
}

// Replies with another prefix are read and dropped. A time-out from the library just means nothing
// has come yet and the loop goes on, while other errors end the wait at once. The time is checked
// after the read and the sleep, so at least one read is made.
DWORD DeviceChannel::WaitReply(const char* prefix, void* buffer, DWORD count) {
  DWORD start = ClockNow();
  // A count below 3 shortens the comparison, so it stays inside the buffer.
  size_t compared = std::min<DWORD>(count, 3);
  for (;;) {
    DWORD result = Read(buffer, count);
    if (result != 0 && result != kChannelTimeout) return result;
    if (result == 0 && std::memcmp(buffer, prefix, compared) == 0) return 0;
    ClockSleep(kReplyPollMs);
    if (ClockNow() - start >= kReplyWaitMs) return kChannelTimeout;
  }
}

// ---------------------------------------------------------------- PrintDataChannel

PrintDataChannel::PrintDataChannel(ChannelLibrary& library) : DeviceChannel("PRINTDATA", library) {}

PrintDataChannel::~PrintDataChannel() {
  // Has to happen here: once the base destructor runs, its Close would no longer send the command
  // that ends an open transfer.
  PrintDataChannel::Close();
  delete[] held_;
  delete[] block_;
}

DWORD PrintDataChannel::Open() {
  Guard guard(&lock_);
  if (handle_ != 0) return 0;
  transferOpen_ = FALSE;
  heldCount_ = 0;
  DWORD result = DeviceChannel::Open();
  // The result is ignored: a channel whose time-outs could not be set still counts as open.
  if (result == 0) library_.SetTimeouts(handle_, 10, 100);
  return result;
}

DWORD PrintDataChannel::Close() {
  Guard guard(&lock_);
  if (handle_ == 0) return 0;
  // The end command needs the handle, so it goes out before the base closes it. Its result is
  // dropped and the state is cleared either way; the caller gets the result of the close.
  if (transferOpen_) EndTransfer();
  transferOpen_ = FALSE;
  heldCount_ = 0;
  return DeviceChannel::Close();
}

DWORD PrintDataChannel::heldCount() {
  Guard guard(&lock_);
  return heldCount_;
}

void PrintDataChannel::ClearTransferState() {
  Guard guard(&lock_);
  transferOpen_ = FALSE;
  heldCount_ = 0;
}

// Held reply bytes are dropped even when a transfer is already open, and since WriteData calls
// this each time, every write on an open channel discards them. A refusal (status not 0) leaves
// transferOpen_ false, so the next write sends the begin command again.
DWORD PrintDataChannel::BeginTransfer() {
  {
    Guard guard(&lock_);
    heldCount_ = 0;
  }
  if (handle_ == 0) return kChannelNotReady;
  if (transferOpen_) return 0;
  BYTE command[8];
  FillCommand(command, 0x1B, 'P', 'B');
  DWORD result = SendCommand(command, sizeof command);
  if (result != 0) return result;
  BYTE status = 0;
  result = ReadStatusReply(&status);
  if (result != 0) return result;
  if (status != 0) return kChannelNotReady;
  transferOpen_ = TRUE;
  return 0;
}

DWORD PrintDataChannel::EndTransfer() {
  if (handle_ == 0) return kChannelNotReady;
  if (!transferOpen_) return 0;
  BYTE command[8];
  FillCommand(command, 0x1B, 'P', 'E');
  DWORD result = SendCommand(command, sizeof command);
  // The transfer stays open when the command could not be sent, so the call can be repeated.
  if (result != 0) return result;
  BYTE status = 0;
  result = ReadStatusReply(&status);
  // Once the command is out the transfer counts as ended, even if the reply failed to come. The
  // status byte is not looked at.
  transferOpen_ = FALSE;
  return result;
}

DWORD PrintDataChannel::WriteData(const void* data, DWORD count, DWORD* written) {
  DWORD ignored = 0;
  if (!written) written = &ignored;
  *written = 0;
  if (handle_ == 0) return kChannelNotReady;
  DWORD result = BeginTransfer();
  if (result != 0) return result;
  // Allocated at the first write and kept until the destructor. Header and data sit side by side
  // so that a block, at most 1032 bytes, leaves in one library write.
  if (!block_) {
    block_ = new (std::nothrow) BYTE[kBlockHeader + kBlockData];
    if (!block_) return kChannelNoMemory;
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  DWORD remaining = count;
  // A count of 0 still sends one block, made of the header alone. A count of 2500 gives blocks of
  // 1024, 1024 and 452 bytes.
  do {
    DWORD n = std::min(remaining, kBlockData);
    // The device's header carries bits 0-7 and 16-23 of the length.
    block_[0] = 0x1B;
    block_[1] = 'p';
    block_[2] = 'w';
    block_[3] = static_cast<BYTE>(n & 0xFF);
    block_[4] = static_cast<BYTE>((n >> 16) & 0xFF);
    block_[5] = block_[6] = block_[7] = 0;
    if (n) std::memcpy(block_ + kBlockHeader, bytes, n);
    result = Write(block_, n + kBlockHeader);
    // Counted only after the whole block went out, so on failure *written stands at a block
    // boundary: 1024 when the second block of 2500 bytes fails.
    if (result == 0) {
      *written += n;
      bytes += n;
      remaining -= n;
    }
  } while (result == 0 && remaining > 0);
  return result;
}

// Serves held bytes first and otherwise reads one reply from the device. A 200-byte reply read
// with room for 100, 60 and 100 bytes gives 100, 60 and 40, the last two without touching the
// device.
DWORD PrintDataChannel::ReadData(void* buffer, DWORD count, DWORD* read) {
  DWORD ignored = 0;
  if (!read) read = &ignored;
  *read = 0;
  if (handle_ == 0) return kChannelNotReady;
  BYTE* out = static_cast<BYTE*>(buffer);
  {
    // The held bytes are shared with the status thread's reads: the channel's
    // lock keeps the count and the buffer together.
    Guard guard(&lock_);
    if (heldCount_ > 0) {
      DWORD n = std::min(heldCount_, count);
      std::memcpy(out, held_, n);
      // Source and target overlap when fewer than half of the held bytes are taken, hence memmove.
      std::memmove(held_, held_ + n, heldCount_ - n);
      heldCount_ -= n;
      *read = n;
      return 0;
    }
  }
  BYTE header[8];
  DWORD result = Read(header, sizeof header);
  if (result != 0) return result;
  bool replyHeader = header[0] == 0x1B && header[1] == 'p' && header[2] == 'r';
  if (!replyHeader || header[5] != 0) {
    // A reply header with an unknown form still announces its body in byte
    // 3: it is dropped with the header, so the next read starts at a header.
    if (replyHeader && header[3] > 0) {
      // The length is a single byte, so 255 is enough for whatever the header announces.
      BYTE body[255];
      Read(body, header[3]);
    }
    // A dropped reply is success with *read at 0, so a caller must not take a zero count for a
    // time-out.
    return 0;
  }
  DWORD total = header[3];
  DWORD n = std::min(total, count);
  if (n > 0) {
    result = Read(out, n);
    if (result != 0) return result;
    *read = n;
  }
  // The part that did not fit has to be read now, or the next call would take body bytes for a
  // header.
  DWORD rest = total - n;
  if (rest == 0) return 0;
  Guard guard(&lock_);
  // Nothing was held when the count was checked above, so the old buffer is replaced without
  // copying.
  if (!held_ || heldCapacity_ < rest) {
    BYTE* bigger = new (std::nothrow) BYTE[rest];
    if (!bigger) return 0;
    delete[] held_;
    held_ = bigger;
    heldCapacity_ = rest;
  }
  result = Read(held_, rest);
  heldCount_ = result == 0 ? rest : 0;
  return result;
}

// ---------------------------------------------------------------- PrintChannel

PrintChannel::PrintChannel(ChannelLibrary& library) : DeviceChannel("PRINT", library) {}

PrintChannel::~PrintChannel() { PrintChannel::Close(); }

DWORD PrintChannel::Open() {
  locked_ = FALSE;
  Guard guard(&lock_);
  if (handle_ != 0) return 0;
  return DeviceChannel::Open();
}

DWORD PrintChannel::Close() {
  Guard guard(&lock_);
  if (handle_ == 0) return 0;
  // Sends ESC P U only if the lock is held. Its result is ignored so that a failing unlock does
  // not keep the channel open.
  Unlock();
  return DeviceChannel::Close();
}

// Returns 0 once the reply has come, whatever its status; judging the status is left to the
// caller. SetLocked refuses a nonzero one, SendEscPF and SendEscPI do not look at it.
DWORD PrintChannel::SimpleCommand(char letter, BYTE* status) {
  BYTE command[8];
  FillCommand(command, 0x1B, 'P', letter);
  DWORD result = SendCommand(command, sizeof command);
  if (result != 0) return result;
  return ReadStatusReply(status);
}

// ESC P L or ESC P U, sent only when the lock is to change.
DWORD PrintChannel::SetLocked(BOOL lock) {
  Guard guard(&lock_);
  if (handle_ == 0) return kChannelNotReady;
  if (locked_ == lock) return 0;
  BYTE status = 0;
  DWORD result = SimpleCommand(lock ? 'L' : 'U', &status);
  if (result != 0) return result;
  if (status != 0) return kChannelNotReady;
  // Changed only after the device accepted with status 0, so after a refusal locked_ still holds
  // the old state and the call can be repeated.
  locked_ = lock;
  return 0;
}

DWORD PrintChannel::Lock() { return SetLocked(TRUE); }

DWORD PrintChannel::Unlock() { return SetLocked(FALSE); }

DWORD PrintChannel::SendEscPF() {
  Guard guard(&lock_);
  if (handle_ == 0) return kChannelNotReady;
  BYTE status = 0;
  return SimpleCommand('F', &status);
}

DWORD PrintChannel::SendEscPI() {
  Guard guard(&lock_);
  if (handle_ == 0) return kChannelNotReady;
  BYTE status = 0;
  return SimpleCommand('I', &status);
}

DWORD PrintChannel::ExchangeCartridgeIds(BOOL write, WORD* value) {
  Guard guard(&lock_);
  if (handle_ == 0) return kChannelNotReady;
  BYTE command[8];
  FillCommand(command, 0x1B, 'P', 'H');
  if (write) {
    command[3] = 1;
    // The WORD lies low byte first in memory, matching the reply decoding below: 0xBEEF travels as
    // 0xEF, 0xBE in bytes 4 and 5.
    std::memcpy(command + 4, value, 2);
  }
  DWORD result = SendCommand(command, sizeof command);
  if (result != 0) return result;
  BYTE reply[8];
  result = WaitReply("\x1BPH", reply, sizeof reply);
  if (result == 0) *value = static_cast<WORD>(reply[4] | reply[5] << 8);
  return result;
}

DWORD PrintChannel::ExchangeAlignment(BOOL write, BYTE values[10]) {
  Guard guard(&lock_);
  if (handle_ == 0) return kChannelNotReady;
  // The bytes not listed are zero, so a read sends the same 14 bytes as a write, with empty
  // values. On failure the caller's values stay as they were.
  BYTE command[14] = {0x1B, 'P', 'a'};
  if (write) {
    command[3] = 1;
    std::memcpy(command + 4, values, 10);
  }
  DWORD result = SendCommand(command, sizeof command);
  if (result != 0) return result;
  BYTE reply[14];
  result = WaitReply("\x1BPa", reply, sizeof reply);
  if (result == 0) std::memcpy(values, reply + 4, 10);
  return result;
}

DWORD PrintChannel::ExchangeDotCounts(BYTE mask, BYTE values[28]) {
  Guard guard(&lock_);
  if (handle_ == 0) return kChannelNotReady;
  // 8 bytes of header and 28 of values. A mask of 0 leaves bytes 5 and 6 zero, which makes the
  // command a read.
  BYTE command[36] = {0x1B, 'p', 'd', 0x1C, 0x00};
  if (mask != 0) {
    command[5] = 1;
    command[6] = mask;
    std::memcpy(command + 8, values, 28);
  }
  DWORD result = SendCommand(command, sizeof command);
  if (result != 0) return result;
  BYTE reply[36];
  result = WaitReply("\x1Bpd", reply, sizeof reply);
  if (result == 0) std::memcpy(values, reply + 8, 28);
  return result;
}

// ---------------------------------------------------------------- UsbPort

namespace {

// Made at first use, so ports that are themselves static objects can already rely on it; the
// static initialiser runs once even with several threads. It is not deleted.
CRITICAL_SECTION* PortListLock() {
  static CRITICAL_SECTION lock;
  static bool made = [] {
    InitializeCriticalSection(&lock);
    return true;
  }();
  (void)made;
  return &lock;
}

// Chained through UsbPort::next. The list does not own its ports; each one adds and removes
// itself.
UsbPort* g_firstPort = nullptr;

}  // namespace

UsbPort::UsbPort(ChannelLibrary& library) : printChannel(library), dataChannel(library) {
  lstrcpynA(portName, kUsbPortName, sizeof portName);
  lstrcpynA(description, kUsbPortDescription, sizeof description);
  Guard guard(PortListLock());
  // Walking the links rather than the ports lets an empty list and a filled one take the same
  // path. New ports go to the end.
  UsbPort** link = &g_firstPort;
  while (*link) link = &(*link)->next;
  *link = this;
}

// Leaves the list first, so lookups stop finding the port. The channels are closed afterwards by
// their own destructors, the data channel before the print channel.
UsbPort::~UsbPort() {
  {
    Guard guard(PortListLock());
    for (UsbPort** link = &g_firstPort; *link; link = &(*link)->next) {
      if (*link == this) {
        *link = next;
        break;
      }
    }
  }
  if (jobStartEvent) CloseHandle(jobStartEvent);
  // Unset is INVALID_HANDLE_VALUE here but null for the event, so the two tests differ.
  if (outputFile != INVALID_HANDLE_VALUE) CloseHandle(outputFile);
}

DWORD UsbPort::Connect() {
  // With just one channel open this goes on: Open returns 0 at once for the open one, and the
  // other is opened.
  if (printChannel.handle() != 0 && dataChannel.handle() != 0) return kChannelBusy;
  DWORD result = printChannel.Open();
  if (result != 0) return result;
  result = dataChannel.Open();
  if (result != 0) {
    printChannel.Close();
    return result;
  }
  return 0;
}

DWORD UsbPort::Disconnect() {
  // Data first, so that the transfer is ended before the lock is given up. Just the print
  // channel's result is returned.
  dataChannel.Close();
  return printChannel.Close();
}

// The list lock is released on return, so the caller must make sure the port outlives its use of
// the pointer.
UsbPort* FindUsbPort(const char* name) {
  if (!name) return nullptr;
  Guard guard(PortListLock());
  for (UsbPort* port = g_firstPort; port; port = port->next) {
    if (lstrcmpiA(port->portName, name) == 0) return port;
  }
  return nullptr;
}

UsbPort* FindUsbPortW(const wchar_t* name) {
  if (!name) return nullptr;
  char ansi[MAX_PATH];
  // A length of -1 converts the terminating null as well, so the result is a complete string.
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr);
  if (n <= 0) return nullptr;  // longer than any port name
  return FindUsbPort(ansi);
}

UsbPort* FirstUsbPort() {
  Guard guard(PortListLock());
  return g_firstPort;
}
