// The device's logical channels over the channel library QZVJMDM.DLL: the
// command channel "PRINT" (lock, unlock, value exchanges) and the data
// channel "PRINTDATA" (the print data in blocks behind an 8-byte header, and
// the device's framed replies), and UsbPort, the device's USB port that owns
// one of each.
//
// Every operation returns 0 or an error code: the library's own passed
// through (1460 time-out, 6 stale handle, ...), 21 for a channel that is not
// open or a command the device refused, 8 when the block buffer cannot be
// allocated, 127 for a missing library or entry, 170 from Connect when both
// channels are open already.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/devchannel/qzvjmdm_api.h"

// The bound channel library: loaded by file name, entries looked up by name.
class ChannelLibrary {
 public:
  explicit ChannelLibrary(const char* fileName = kChannelLibraryFile);
  ~ChannelLibrary();
  ChannelLibrary(const ChannelLibrary&) = delete;
  ChannelLibrary& operator=(const ChannelLibrary&) = delete;

  // Loads the library and binds its entries when it is not loaded yet.
  bool Load();
  void Free();
  bool loaded() const { return module_ != nullptr; }

  // The entries; 127 when the library or the entry is missing.
  DWORD OpenChannel(const char* channel, const char* model, ChannelHandle* handle);
  DWORD CloseChannel(ChannelHandle handle);
  DWORD WriteChannel(ChannelHandle handle, DWORD count, const void* data);
  DWORD ReadChannel(ChannelHandle handle, DWORD count, void* buffer);
  DWORD SetTimeouts(ChannelHandle handle, DWORD first, DWORD second);
  DWORD FlushChannel(ChannelHandle handle);

 private:
  char fileName_[MAX_PATH];
  CRITICAL_SECTION lock_;
  HMODULE volatile module_ = nullptr;
  SetTimeoutsProc setTimeouts_ = nullptr;
  OpenChannelProc openChannel_ = nullptr;
  CloseChannelProc closeChannel_ = nullptr;
  WriteChannelProc writeChannel_ = nullptr;
  ReadChannelProc readChannel_ = nullptr;
  FlushChannelProc flushChannel_ = nullptr;
};

// The process's channel library "qzvjmdm.dll", loaded at first use and freed
// when the process's module unloads.
ChannelLibrary& TheChannelLibrary();

inline constexpr DWORD kChannelNotReady = ERROR_NOT_READY;            // 21
inline constexpr DWORD kChannelNoMemory = ERROR_NOT_ENOUGH_MEMORY;    // 8
inline constexpr DWORD kChannelMissingEntry = ERROR_PROC_NOT_FOUND;   // 127
inline constexpr DWORD kChannelBusy = ERROR_BUSY;                     // 170
inline constexpr DWORD kChannelTimeout = ERROR_TIMEOUT;               // 1460
inline constexpr DWORD kChannelStaleHandle = ERROR_INVALID_HANDLE;    // 6

class DeviceChannel {
 public:
  DeviceChannel(const char* name, ChannelLibrary& library);
  virtual ~DeviceChannel();
  DeviceChannel(const DeviceChannel&) = delete;
  DeviceChannel& operator=(const DeviceChannel&) = delete;

  virtual DWORD Open();
  virtual DWORD Close();
  // In pieces of at most 4096 bytes; stops at the first error.
  virtual DWORD Write(const void* data, DWORD count);
  virtual DWORD Read(void* buffer, DWORD count);
  virtual DWORD Flush();
  virtual DWORD SendCommand(const void* data, DWORD count);
  // Waits for an ESC P S reply; its status byte goes to *status.
  virtual DWORD ReadStatusReply(BYTE* status);

  // Reads count bytes until they begin with the three bytes of prefix, for
  // at most 2500 ms; 1460 when no such reply came.
  DWORD WaitReply(const char* prefix, void* buffer, DWORD count);

  ChannelHandle handle() const { return handle_; }
  const char* name() const { return name_; }
  bool firstOpen() const { return firstOpen_ != FALSE; }

 protected:
  ChannelLibrary& library_;
  ChannelHandle volatile handle_ = 0;
  char name_[16];
  BOOL firstOpen_ = TRUE;
  CRITICAL_SECTION lock_;

 private:
  // One OpenChannel call; a handle stored by a failed call is closed.
  DWORD TryOpen(const char* model, bool* halfOpen);
};

class PrintDataChannel : public DeviceChannel {
 public:
  static constexpr DWORD kBlockData = 1024;
  static constexpr DWORD kBlockHeader = 8;

  explicit PrintDataChannel(ChannelLibrary& library = TheChannelLibrary());
  ~PrintDataChannel() override;

  DWORD Open() override;
  DWORD Close() override;

  DWORD BeginTransfer();
  DWORD EndTransfer();
  // Sends the data in blocks of at most 1024 bytes (a transfer is begun
  // first when none is open); *written counts the bytes of the blocks the
  // device took, so a failed write can go on from there.
  DWORD WriteData(const void* data, DWORD count, DWORD* written);
  // One reply of the device (held-over bytes of the last reply first).
  DWORD ReadData(void* buffer, DWORD count, DWORD* read);

  bool transferOpen() const { return transferOpen_ != FALSE; }
  DWORD heldCount();
  // Forgets the transfer and the held reply bytes (after a device reset).
  void ClearTransferState();

 private:
  BOOL volatile transferOpen_ = FALSE;
  BYTE* held_ = nullptr;
  BYTE* block_ = nullptr;
  DWORD heldCapacity_ = 0;
  DWORD heldCount_ = 0;
};

class PrintChannel : public DeviceChannel {
 public:
  explicit PrintChannel(ChannelLibrary& library = TheChannelLibrary());
  ~PrintChannel() override;

  DWORD Open() override;
  DWORD Close() override;

  DWORD Lock();
  DWORD Unlock();
  DWORD SendEscPF();
  DWORD SendEscPI();
  // write: the value is written first; the device's value comes back in it.
  DWORD ExchangeCartridgeIds(BOOL write, WORD* value);
  DWORD ExchangeAlignment(BOOL write, BYTE values[10]);
  // mask 0 reads, 0x7F writes all seven counters.
  DWORD ExchangeDotCounts(BYTE mask, BYTE values[28]);

  bool locked() const { return locked_ != FALSE; }

 private:
  DWORD SimpleCommand(char letter, BYTE* status);
  DWORD SetLocked(BOOL lock);

  BOOL volatile locked_ = FALSE;
};

// The device's USB port. Each one joins the process-wide list when it is made.
class UsbPort {
 public:
  explicit UsbPort(ChannelLibrary& library = TheChannelLibrary());
  ~UsbPort();
  UsbPort(const UsbPort&) = delete;
  UsbPort& operator=(const UsbPort&) = delete;

  DWORD Connect();
  DWORD Disconnect();

  PrintChannel printChannel;
  PrintDataChannel dataChannel;
  char portName[MAX_PATH];
  char description[MAX_PATH];
  UsbPort* next = nullptr;
  HANDLE jobStartEvent = nullptr;
  HANDLE outputFile = INVALID_HANDLE_VALUE;
};

inline constexpr char kUsbPortName[] = "USB-Corvane_K940";
inline constexpr char kUsbPortDescription[] = "USB Port";

// Case-insensitive lookups in the list; NULL when no port has the name.
UsbPort* FindUsbPort(const char* name);
UsbPort* FindUsbPortW(const wchar_t* name);
// The head of the list (for enumeration).
UsbPort* FirstUsbPort();
