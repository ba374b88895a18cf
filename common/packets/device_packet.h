// The device's framed packets: start byte 0xA5, a 16-bit big-endian length
// of the rest, a flags byte (0x40, or 0x50 when a reply is wanted), a 16-bit
// command code low byte first, then the data. DevicePacket builds the
// requests of the table below and follows the device's state from the
// replies and status reports it parses.
#pragma once

#include <windows.h>

#include <cstdint>

// What parsing a reply does to the port the packet belongs to. The language
// monitor's port record implements it; tests use their own.
class DevicePacketPort {
 public:
  // Keeps the status in the record's printer status (nothing in the spooler).
  virtual void StorePrinterStatus(DWORD status) = 0;
  // Sets the printer's status in the spooler; the record is left as it is.
  virtual void SetPortPrinterStatus(DWORD status) = 0;
  // Sets the status word of the port's current job.
  virtual void SetPortJobStatus(DWORD status) = 0;
  // The spooler's SetJob on the port's printer and job with this command.
  virtual void SetPortJob(DWORD command) = 0;
  // The printer the port prints for (the title of its paper messages).
  virtual const wchar_t* PortPrinterName() = 0;

 protected:
  ~DevicePacketPort() = default;
};

// The title of the printer's own messages: the printer name in the ANSI
// code page, cut at a whole character to fit. The paper message is shown
// under it and ClearStatus looks for it, so both must come from here.
void PrinterMessageTitle(const wchar_t* printerName, char (&title)[MAX_PATH]);

struct DevicePacketRow {
  DWORD key;       // command code in the low 16 bits
  int length;      // > 0 the whole packet; < 0 |length| plus the caller's data
  BYTE templateBytes[5];
};

// The request packets, ending with the row whose key is kEndOfTable.
inline constexpr DWORD kEndOfTable = 0xFFFFFFFF;
extern const DevicePacketRow DevicePacketTable[];

// Keys of the table that the suite sends.
inline constexpr DWORD kPacketDeviceSummary = 0x1;
inline constexpr DWORD kPacketJobStart = 0x5;
inline constexpr DWORD kPacketJobEnd = 0x105;
inline constexpr DWORD kPacketJobEndStatus = 0x205;
inline constexpr DWORD kPacketRegisterWrite = 0x10081E0;
inline constexpr DWORD kPacketRegisterRead = 0x20081E0;
inline constexpr DWORD kPacketJobAnnouncement = 0x173E0;
inline constexpr DWORD kPacketWakeUp = 0x83E0;
inline constexpr DWORD kPacketPowerOff = 0x800083E0;

// Device states.
enum : LONG { kDeviceStateNone = 0, kDeviceStatePaperOut = 1, kDeviceStatePaperJam = 2,
              kDeviceStateCoverOpen = 3, kDeviceStateManualFeed = 4 };

class DevicePacket {
 public:
  static constexpr DWORD kReplyBufferSize = 263;
  static constexpr DWORD kBuildBufferSize = 256;

  DevicePacket();
  virtual ~DevicePacket();
  DevicePacket(const DevicePacket&) = delete;
  DevicePacket& operator=(const DevicePacket&) = delete;

  // Builds the request of the row with this key into this object's build
  // buffer; FALSE (and no packet) for a key not in the table, missing data
  // or a packet that would not fit.
  virtual BOOL Build(DWORD key, DWORD length, const void* data, BOOL replyWanted);
  // Walks the packets in the first count bytes of the reply buffer.
  virtual void ParseReplies(DevicePacketPort* port, DWORD count);
  virtual int GetLength();
  virtual BYTE* GetBuffer();
  // A copy of the last reply that is neither a status report nor a device
  // end of job, kept until the next such reply; NULL when there is none.
  virtual const BYTE* GetLastReply();
  virtual void ClearLastReply();
  virtual void ClearWaiting();
  virtual int Reset();

  // Parses count bytes at data (the reply buffer's work, usable on any
  // buffer: nothing is read outside the count bytes).
  void ParseReplyBytes(DevicePacketPort* port, const BYTE* data, DWORD count);
  // The device reports its waiting condition over: presses Retry on the
  // printer's paper message, clears the state, printer status printing.
  void ClearStatus(DevicePacketPort* port);
  void JobEndedByDevice(DevicePacketPort* port);
  DWORD lastReplyLength() const { return lastReplyLength_; }

  BYTE replyBuffer[kReplyBufferSize] = {};  // the status poll copies a packet in here
  BYTE requestFlags = 0;
  volatile LONG deviceState = kDeviceStateNone;
  volatile LONG lastErrorCode = 0;
  volatile BOOL errorFlag = FALSE;
  volatile BOOL waitingFlag = FALSE;
  volatile BOOL jobEndedFlag = FALSE;
  volatile BOOL endAcknowledgedFlag = FALSE;

 private:
  void SetPrinterStatus(DevicePacketPort* port, DWORD status);
  void KeepLastReply(const BYTE* packet, DWORD length);
  void StatusReport(DevicePacketPort* port, const BYTE* packet, DWORD length);
  // Parses one extended record; the caller's report ends after it.
  void ExtendedRecord(DevicePacketPort* port, const BYTE* entry, const BYTE* end);
  void StateEntry(DevicePacketPort* port, BYTE state);

  BYTE packet_[kBuildBufferSize] = {};
  int packetLength_ = 0;
  BYTE lastReply_[kReplyBufferSize] = {};
  DWORD lastReplyLength_ = 0;
  const BYTE* volatile lastReplyPointer_ = nullptr;
};
