/*
 * Turns table rows into request packets, and turns the bytes a device sends back into device
 * state, flags and calls on a DevicePacketPort. Build fills the object's own build buffer. Parsing
 * runs from ParseReplies through ParseReplyBytes, which passes a status report to StatusReport and
 * from there to StateEntry, ExtendedRecord or ClearStatus. These share deviceState, waitingFlag
 * and errorFlag, so entries act in packet order and a later one can undo an earlier one. Damaged
 * input ends the walk without an error; what was parsed before it stays in effect.
 */
#include "common/packets/device_packet.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>

// The absolute length counts the 6 header bytes plus the template, so it must lie between 6 and
// 11: below 6 the copy size in Build would wrap, above 11 the copy would run past the five
// template bytes. A row of -10 has four template bytes, and the caller's data starts at byte 10.
const DevicePacketRow DevicePacketTable[] = {
    {0x1, 6, {}},
    {0x103, 7, {0x01}},
    {0x403, 7, {0x40}},
    {0x5, 9, {0x00, 0x00, 0x00}},
    {0x105, 9, {0x00, 0x00, 0x01}},
    {0x205, 11, {0x00, 0x00, 0x00, 0x00, 0x01}},
    {0x10081E0, -10, {0x00, 0x01, 0x00, 0x01}},
    {0x20081E0, -8, {0x00, 0x02}},
    {0xFF0081E0, 8, {0x00, 0xFF}},
    {0x181E0, 8, {0x01, 0x00}},
    {0x173E0, -8, {0x01, 0x01}},
    {0x273E0, 7, {0x02}},
    {0x10173F0, 9, {0x00, 0x00, 0x00}},
    {0x1FF, 8, {0x00, 0x00}},
    {0x83E0, 8, {0x00, 0x01}},
    {0x800083E0, 8, {0x00, 0x02}},
    {kEndOfTable, 0, {}},
};

namespace {

constexpr DWORD kHeaderSize = 6;  // start byte, length, flags, command code
constexpr WORD kCodeJobEndAck = 0x0105;
constexpr WORD kCodeJobStartAck = 0x0005;
constexpr WORD kCodeStatusReport = 0x73F0;
constexpr WORD kCodeDeviceEndedJob = 0x01FF;
constexpr int kRetryButton = 4;

bool ErrorEndsJob(BYTE code) {
  // strchr also finds the string's terminating zero, so code 0 would match without the second
  // test.
  return std::strchr("ABOQSY\\", code) != nullptr && code != 0;
}

}  // namespace

DevicePacket::DevicePacket() = default;

DevicePacket::~DevicePacket() = default;

BOOL DevicePacket::Build(DWORD key, DWORD length, const void* data, BOOL replyWanted) {
  packetLength_ = 0;
  // Rows can share a command code, as 0x10081E0 and 0x20081E0 do, so the whole 32-bit key is
  // compared.
  const DevicePacketRow* row = DevicePacketTable;
  while (row->key != kEndOfTable && row->key != key) ++row;
  if (row->key == kEndOfTable) return FALSE;
  DWORD rowLength = static_cast<DWORD>(row->length < 0 ? -row->length : row->length);
  DWORD dataLength = row->length < 0 ? length : 0;
  if (dataLength > 0 && !data) return FALSE;
  DWORD total = rowLength + dataLength;
  // The test on dataLength alone catches a sum that wraps: 0xFFFFFFFF bytes on an 8-byte row give
  // a total of 7.
  if (total > kBuildBufferSize || dataLength > kBuildBufferSize) return FALSE;
  std::memcpy(packet_ + kHeaderSize, row->templateBytes, rowLength - kHeaderSize);
  if (dataLength) std::memcpy(packet_ + rowLength, data, dataLength);
  packet_[0] = 0xA5;
  // The length field leaves out the start byte and itself, so a 14-byte packet carries 11 here, as
  // 0x00 0x0B.
  packet_[1] = static_cast<BYTE>((total - 3) >> 8);
  packet_[2] = static_cast<BYTE>(total - 3);
  requestFlags = replyWanted ? 0x50 : 0x40;
  packet_[3] = requestFlags;
  packet_[4] = static_cast<BYTE>(key);
  packet_[5] = static_cast<BYTE>(key >> 8);
  packetLength_ = static_cast<int>(total);
  // A reply kept from an earlier request would otherwise pass for the answer to this one.
  ClearLastReply();
  if (key == kPacketJobStart) jobEndedFlag = FALSE;
  return TRUE;
}

int DevicePacket::GetLength() { return packetLength_; }

BYTE* DevicePacket::GetBuffer() { return packet_; }

const BYTE* DevicePacket::GetLastReply() { return lastReplyPointer_; }

// lastReplyLength_ keeps its old value, so it has a meaning only while GetLastReply returns a
// pointer.
void DevicePacket::ClearLastReply() { lastReplyPointer_ = nullptr; }

void DevicePacket::ClearWaiting() { waitingFlag = FALSE; }

// Resets the state and the flags only: lastErrorCode, the kept reply and the built packet stay,
// and the port is not told.
int DevicePacket::Reset() {
  deviceState = kDeviceStateNone;
  errorFlag = FALSE;
  waitingFlag = FALSE;
  jobEndedFlag = FALSE;
  endAcknowledgedFlag = FALSE;
  return 0;
}

void DevicePacket::SetPrinterStatus(DevicePacketPort* port, DWORD status) {
  port->StorePrinterStatus(status);
  port->SetPortPrinterStatus(status);
}

void DevicePacket::KeepLastReply(const BYTE* packet, DWORD length) {
  length = std::min(length, kReplyBufferSize);
  std::memcpy(lastReply_, packet, length);
  lastReplyLength_ = length;
  lastReplyPointer_ = lastReply_;
}

void DevicePacket::ParseReplies(DevicePacketPort* port, DWORD count) {
  ParseReplyBytes(port, replyBuffer, std::min(count, kReplyBufferSize));
}

void DevicePacket::ParseReplyBytes(DevicePacketPort* port, const BYTE* data, DWORD count) {
  // Cleared once for the buffer, so a device end of job stays reported even
  // when another packet follows it.
  jobEndedFlag = FALSE;
  DWORD pos = 0;
  // A packet is accepted only when it lies wholly in the remaining bytes, so pos never passes
  // count and the unsigned subtraction cannot wrap.
  while (count - pos >= 3) {
    const BYTE* packet = data + pos;
    if (packet[0] != 0xA5) return;
    DWORD length = static_cast<DWORD>(packet[1] << 8 | packet[2]) + 3;
    // Too short to hold a command code, or not wholly in the buffer: the
    // rest cannot be trusted.
    if (length < kHeaderSize || length > count - pos) return;
    WORD code = static_cast<WORD>(packet[4] | packet[5] << 8);
    switch (code) {
      case kCodeJobEndAck:
        deviceState = kDeviceStateNone;
        SetPrinterStatus(port, 0);
        port->SetPortJobStatus(0);
        port->SetPortJob(JOB_CONTROL_SENT_TO_PRINTER);
        endAcknowledgedFlag = TRUE;
        KeepLastReply(packet, length);
        break;
      case kCodeJobStartAck:
        deviceState = kDeviceStateNone;
        waitingFlag = FALSE;
        endAcknowledgedFlag = FALSE;
        errorFlag = FALSE;
        jobEndedFlag = FALSE;
        SetPrinterStatus(port, PRINTER_STATUS_PRINTING);
        KeepLastReply(packet, length);
        break;
      case kCodeStatusReport:
        StatusReport(port, packet, length);
        break;
      case kCodeDeviceEndedJob:
        JobEndedByDevice(port);
        break;
      default:
        KeepLastReply(packet, length);
        break;
    }
    pos += length;
  }
}

void DevicePacket::StatusReport(DevicePacketPort* port, const BYTE* packet, DWORD length) {
  const BYTE* end = packet + length;
  if (length < 9) return;  // no report byte
  // Either value ends the report here: its entries are not read and the job status is left alone.
  if (packet[8] == 0x08 || packet[8] == 0x20) {
    deviceState = kDeviceStateNone;
    errorFlag = TRUE;
    return;
  }
  // A 9-byte report has no count byte and is taken as having no entries, yet the job status at the
  // end is still set.
  int entries = length >= 10 ? packet[9] : 0;
  const BYTE* entry = packet + 10;
  for (int i = 0; i < entries && entry < end; ++i) {
    BYTE type = entry[0];
    // Size 0 marks a type whose length is unknown; the start of the next entry cannot be found
    // then, so the loop stops.
    DWORD size = type == 0 ? 2 : (type == 1 || type == 2 || type == 4) ? 3 : 0;
    if (type == 0x10) {
      ExtendedRecord(port, entry, end);
      break;
    }
    if (size == 0 || size > static_cast<DWORD>(end - entry)) break;
    if (type == 0) {
      ClearStatus(port);
    } else if (type == 2) {
      // waitingFlag is not touched, so a wait reported earlier still decides the job status below.
      deviceState = kDeviceStateNone;
      lastErrorCode = entry[2];
      if (ErrorEndsJob(entry[2])) errorFlag = TRUE;
    } else if (type == 4) {
      StateEntry(port, entry[2]);
    }
    entry += size;
  }
  port->SetPortJobStatus(waitingFlag ? JOB_STATUS_USER_INTERVENTION : JOB_STATUS_PRINTING);
}

void DevicePacket::StateEntry(DevicePacketPort* port, BYTE state) {
  deviceState = state;
  switch (state) {
    case kDeviceStatePaperOut:
      SetPrinterStatus(port, PRINTER_STATUS_PAPER_OUT);
      break;
    case kDeviceStatePaperJam:
      SetPrinterStatus(port, PRINTER_STATUS_PAPER_JAM);
      break;
    case kDeviceStateCoverOpen:
      SetPrinterStatus(port, PRINTER_STATUS_DOOR_OPEN);
      break;
    case kDeviceStateManualFeed:
      SetPrinterStatus(port, PRINTER_STATUS_MANUAL_FEED);
      break;
    default:
      break;
  }
  // Set for unlisted states too: state 9 is stored as 9 and counts as waiting, though no printer
  // status is sent.
  waitingFlag = TRUE;
}

// The record is a type byte, a big-endian length, two bytes that are skipped and then the
// sub-records. The length includes the two skipped bytes, so 7 leaves 5 bytes, room for one 0x0012
// sub-record.
void DevicePacket::ExtendedRecord(DevicePacketPort* port, const BYTE* entry, const BYTE* end) {
  if (end - entry < 5) return;
  DWORD length = static_cast<DWORD>(entry[1] << 8 | entry[2]);
  if (length < 2) return;
  const BYTE* record = entry + 5;
  // The sub-records fill length - 2 bytes, never more than the packet holds.
  const BYTE* last = end - record < static_cast<ptrdiff_t>(length - 2) ? end : record + (length - 2);
  while (last - record >= 2) {
    WORD id = static_cast<WORD>(record[0] << 8 | record[1]);
    DWORD size = 0;
    switch (id) {
      case 0x0010: size = 5; break;
      case 0x0011: size = 4; break;
      case 0x0012: size = 5; break;
      case 0x0013: size = 7; break;
      case 0x0014: size = 4; break;
      default: return;
    }
    // A sub-record cut off by the end is dropped whole, which keeps the reads of record[3] and
    // record[4] inside the data.
    if (size > static_cast<DWORD>(last - record)) return;
    if (id == 0x0012) {
      BYTE kind = record[3];
      BYTE value = record[4];
      if (kind == 0) {
        ClearStatus(port);
      } else if (kind == 1 && value == 1) {
        JobEndedByDevice(port);
      } else if (kind == 0x80) {
        if (value == 1 || value == 4) {
          SetPrinterStatus(port, PRINTER_STATUS_PAPER_OUT);
          deviceState = kDeviceStatePaperOut;
          waitingFlag = TRUE;
        } else if (value == 2 || value == 6 || value == 7) {
          SetPrinterStatus(port, PRINTER_STATUS_PAPER_JAM);
          deviceState = kDeviceStatePaperJam;
          waitingFlag = TRUE;
        } else if (value == 3) {
          // Unlike StateEntry, this leaves waitingFlag as it was, so a cover-open record alone
          // ends with job status printing.
          SetPrinterStatus(port, PRINTER_STATUS_DOOR_OPEN);
          deviceState = kDeviceStateCoverOpen;
        } else if (value == 5) {
          deviceState = kDeviceStateNone;
          errorFlag = TRUE;
        }
      }
    }
    record += size;
  }
}

void DevicePacket::ClearStatus(DevicePacketPort* port) {
  // The state must be tested before it is reset below, since only these two states lead to a
  // search for the message.
  if (deviceState == kDeviceStatePaperOut || deviceState == kDeviceStateManualFeed) {
    char title[MAX_PATH] = {};
    PrinterMessageTitle(port->PortPrinterName(), title);
    // The paper message has the printer's name as its title and a Retry
    // button; pressing it closes the message as Retry.
    HWND window = nullptr;
    // An empty title would match untitled windows, so it skips the search. Passing the last window
    // back in continues after it when that one has no Retry button.
    while (title[0] != 0 && (window = FindWindowExA(nullptr, window, nullptr, title)) != nullptr) {
      HWND retry = GetDlgItem(window, kRetryButton);
      if (retry) {
        PostMessageA(window, WM_COMMAND, kRetryButton, reinterpret_cast<LPARAM>(retry));
        break;
      }
    }
  }
  deviceState = kDeviceStateNone;
  lastErrorCode = 0;
  waitingFlag = FALSE;
  SetPrinterStatus(port, PRINTER_STATUS_PRINTING);
}

void PrinterMessageTitle(const wchar_t* printerName, char (&title)[MAX_PATH]) {
  title[0] = 0;
  if (!printerName) return;
  // A name too long for the title is cut at a whole character (each
  // character takes at least one byte).
  int length = lstrlenW(printerName);
  if (length > MAX_PATH - 1) length = MAX_PATH - 1;
  // The conversion returns 0 when the result does not fit, so one character is dropped per try:
  // 259 two-byte characters need 518 bytes and shrink to 129, which take 258. No terminator is
  // written for an explicit length, hence title[n].
  for (; length > 0; --length) {
    int n = WideCharToMultiByte(CP_ACP, 0, printerName, length, title, MAX_PATH - 1, nullptr, nullptr);
    if (n > 0) {
      title[n] = 0;
      return;
    }
  }
}

void DevicePacket::JobEndedByDevice(DevicePacketPort* port) {
  // ClearStatus sets the printer status to printing, so it has to run before the status is set to
  // 0.
  ClearStatus(port);
  SetPrinterStatus(port, 0);
  jobEndedFlag = TRUE;
}
