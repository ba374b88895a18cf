// The network forms of the scanner library's calls: each call is built as
// one flat record (little-endian, in zero-filled movable memory), carried to
// the network scanner by NaloNetCommand and read back in its reply form,
// which begins with the 24-byte status block.
#include <algorithm>
#include <cstring>
#include <vector>

#include "scanner/core/device_channel.h"

namespace {

using namespace dll32;

constexpr DWORD kFailed = 1;
constexpr DWORD kStatusBytes = sizeof(ScannerStatus);
constexpr DWORD kInfoReplyBytes = kStatusBytes + 4 + 48 + 72 + 52 + 16 + 64 + 8;
constexpr DWORD kReadHeaderBytes = 8;  // handle and wanted count at the buffer's start

// One record at a time; freed before the call returns.
struct NetRecord {
  HGLOBAL memory = nullptr;
  BYTE* bytes = nullptr;
  DWORD requestLength = 0;
  DWORD replyLength = 0;

  ~NetRecord() {
    if (memory) {
      GlobalUnlock(memory);
      GlobalFree(memory);
    }
  }
};

void PutDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void PutBytes(std::vector<BYTE>& out, const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  out.insert(out.end(), p, p + size);
}

DWORD DwordAt(const void* p) {
  DWORD value;
  std::memcpy(&value, p, 4);
  return value;
}

// Bytes of a lookup-table block from its 8-byte header.
DWORD LookupTableBytes(const BYTE* table) {
  if (!table) return 0;
  DWORD entries = DWORD{1} << std::min<BYTE>(table[6], 16);
  DWORD entryBytes = table[7] > 8 ? 2 : 1;
  return kLookupHeaderSize + table[4] * entries * entryBytes;
}

// The request form of a call, and the length of its reply; false for a code
// that has no form.
bool RequestForm(DWORD code, DWORD handle, const void* input, const void* output, std::vector<BYTE>* request,
                 DWORD* replyLength) {
  request->clear();
  if (code == kNetOpen) {
    DWORD port = DwordAt(input);
    request->push_back(static_cast<BYTE>(port));
    request->push_back(static_cast<BYTE>(port >> 8));
    *replyLength = kStatusBytes + 4;
    return true;
  }
  PutDword(*request, handle);
  switch (code) {
    case kNetClose:
    case kCmdStartScan:
      *replyLength = kStatusBytes;
      return true;
    case kNetRead:
    case kCmdReserve:
      *replyLength = kStatusBytes + 4;
      return true;
    case kCmdTestReady:
    case kCmdRelease:
      PutDword(*request, DwordAt(input));
      *replyLength = kStatusBytes;
      return true;
    case kCmdEndScan:
      request->push_back(*static_cast<const BYTE*>(input));
      *replyLength = kStatusBytes;
      return true;
    case kCmdGetInfo: {
      // The request carries byte 4 of block 1 of the directory being filled.
      const ScannerInfoHead* head = static_cast<const ScannerInfoHead*>(output);
      request->push_back(reinterpret_cast<const BYTE*>(head->ident)[4]);
      *replyLength = kInfoReplyBytes;
      return true;
    }
    case kCmdGetImageSize:
      PutBytes(*request, input, sizeof(DeviceWindow));
      *replyLength = kStatusBytes + sizeof(DeviceImageSize);
      return true;
    case kCmdSetWindow: {
      const ScanWindowDirectory* d = static_cast<const ScanWindowDirectory*>(input);
      DWORD tableBytes = LookupTableBytes(d->lookupTable);
      PutDword(*request, d->size);
      PutDword(*request, d->value);
      PutDword(*request, tableBytes);
      if (tableBytes) PutBytes(*request, d->lookupTable, tableBytes);
      PutBytes(*request, d->window, kWindowBlockSize);
      PutBytes(*request, d->mode, kModeBlockSize);
      *replyLength = kStatusBytes;
      return true;
    }
    case kCmdIdentify:
      *replyLength = kStatusBytes + sizeof(DeviceIdentity);
      return true;
    default:
      return false;
  }
}

// Builds the record, exchanges it and hands back the reply after the status
// block; 0 when the network scanner answered without a condition.
DWORD NetCall(DWORD code, DWORD handle, const void* input, void* output, ScannerStatus* status,
              std::vector<BYTE>* reply, BYTE* readBuffer = nullptr) {
  std::vector<BYTE> request;
  DWORD replyLength = 0;
  if (!RequestForm(code, handle, input, output, &request, &replyLength)) return kFailed;
  NetRecord record;
  record.requestLength = static_cast<DWORD>(request.size());
  record.replyLength = replyLength;
  record.memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max(record.requestLength, replyLength));
  if (!record.memory || !(record.bytes = static_cast<BYTE*>(GlobalLock(record.memory)))) return kFailed;
  std::memcpy(record.bytes, request.data(), request.size());
  NetExchange exchange = {sizeof exchange, code, record.bytes, record.requestLength, replyLength, readBuffer};
  if (!g_deviceLibrary.netCommand || !g_deviceLibrary.netCommand(kNetExchange, &exchange)) return kFailed;
  // The reply: status block, then the call's output.
  DWORD size = status->size;
  std::memcpy(status, record.bytes, kStatusBytes);
  status->size = size;
  reply->assign(record.bytes + kStatusBytes, record.bytes + replyLength);
  return status->condition == 0 ? 0 : kFailed;
}

}  // namespace

DWORD DLL32_CALL NetOpen(DWORD* handle, DWORD port, ScannerStatus* status) {
  std::vector<BYTE> reply;
  DWORD result = NetCall(kNetOpen, 0, &port, nullptr, status, &reply);
  if (reply.size() >= 4) *handle = DwordAt(reply.data());
  return result;
}

DWORD DLL32_CALL NetClose(DWORD handle, ScannerStatus* status) {
  std::vector<BYTE> reply;
  return NetCall(kNetClose, handle, nullptr, nullptr, status, &reply);
}

// The handle and the wanted count travel in the buffer's first 8 bytes; a
// buffer shorter than that gets them in a buffer of the call's own.
DWORD DLL32_CALL NetRead(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status) {
  *got = 0;
  BYTE small[kReadHeaderBytes] = {};
  BYTE* target = wanted < kReadHeaderBytes ? small : static_cast<BYTE*>(buffer);
  std::memcpy(target, &handle, 4);
  std::memcpy(target + 4, &wanted, 4);
  std::vector<BYTE> reply;
  DWORD result = NetCall(kNetRead, handle, nullptr, nullptr, status, &reply, target);
  if (reply.size() >= 4) *got = DwordAt(reply.data());
  if (target == small && result == 0) std::memcpy(buffer, small, std::min(*got, wanted));
  return result;
}

DWORD DLL32_CALL NetCommand(DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status) {
  if (code == kNetOpen || code == kNetClose || code == kNetRead) return kFailed;  // not commands
  std::vector<BYTE> reply;
  DWORD result = NetCall(code, handle, input, output, status, &reply);
  if (reply.empty() || !output) return result;
  if (code == kCmdGetInfo) {
    ScannerInfoHead* head = static_cast<ScannerInfoHead*>(output);
    const BYTE* p = reply.data();
    head->size = DwordAt(p);
    p += 4;
    void* blocks[5] = {head->ident, head->caps, head->areas, head->block4, head->block5};
    for (int i = 0; i < 5; ++i) {
      std::memcpy(blocks[i], p, kInfoBlockSizes[i]);
      p += kInfoBlockSizes[i];
    }
    std::memcpy(head->spare, p, sizeof head->spare);
  } else {
    std::memcpy(output, reply.data(), reply.size());
  }
  return result;
}
