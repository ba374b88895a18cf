// The network record forms: the request of each call is read from the flat
// record, the call made on the simulated scanner, and the reply form written
// over the record. Every value is little-endian; a reply begins with the
// 24-byte status block.
#include "outside/scanlib/net_exchange.h"

#include <cstring>
#include <vector>

#include "device/scanner/scan_image.h"

namespace {

using namespace dll32;

bool g_connected = false;

constexpr DWORD kStatusBytes = sizeof(ScannerStatus);

DWORD Dword(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

// Request and reply lengths of a code's forms; false for a code that has none.
bool FormLengths(DWORD code, DWORD* request, DWORD* reply) {
  switch (code) {
    case kNetOpen: *request = 2, *reply = kStatusBytes + 4; return true;
    case kNetClose: *request = 4, *reply = kStatusBytes; return true;
    case kNetRead: *request = 4, *reply = kStatusBytes + 4; return true;
    case kCmdReserve: *request = 4, *reply = kStatusBytes + 4; return true;
    case kCmdTestReady: *request = 8, *reply = kStatusBytes; return true;
    case kCmdGetInfo: *request = 5, *reply = kStatusBytes + 4 + 48 + 72 + 52 + 16 + 64 + 8; return true;
    case kCmdGetImageSize: *request = 4 + sizeof(DeviceWindow), *reply = kStatusBytes + sizeof(DeviceImageSize); return true;
    case kCmdSetWindow: *request = 4 + 12 + kWindowBlockSize + kModeBlockSize, *reply = kStatusBytes; return true;
    case kCmdStartScan: *request = 4, *reply = kStatusBytes; return true;
    case kCmdEndScan: *request = 5, *reply = kStatusBytes; return true;
    case kCmdRelease: *request = 8, *reply = kStatusBytes; return true;
    case kCmdIdentify: *request = 4, *reply = kStatusBytes + sizeof(DeviceIdentity); return true;
    default: return false;
  }
}

// Carries out one request; `out` receives what follows the status block in
// the reply.
void Carry(simdevice::Scanner& scanner, const NetExchange& x, const std::vector<BYTE>& request, ScannerStatus* status,
           BYTE* out) {
  const BYTE* r = request.data();
  DWORD handle = x.code == kNetOpen ? 0 : Dword(r);
  switch (x.code) {
    case kNetOpen: {
      DWORD port = r[0] | r[1] << 8;
      DWORD opened = 0;
      scanner.Open(&opened, port, status);
      std::memcpy(out, &opened, 4);
      return;
    }
    case kNetClose:
      scanner.Close(handle, status);
      return;
    case kNetRead: {
      DWORD wanted = Dword(x.readBuffer + 4), got = 0;
      scanner.Read(handle, x.readBuffer, wanted, &got, status);
      std::memcpy(out, &got, 4);
      return;
    }
    case kCmdGetInfo: {
      BYTE blocks[5][64 + 8] = {};
      ScannerInfoDirectory directory = {sizeof directory, {}, {}};
      for (int i = 0; i < 5; ++i) {
        std::memcpy(blocks[i], &kInfoBlockSizes[i], 4);
        directory.blocks[i] = blocks[i];
      }
      scanner.Command(handle, x.code, nullptr, &directory, status);
      std::memcpy(out, &directory.size, 4);
      out += 4;
      for (int i = 0; i < 5; ++i) {
        std::memcpy(out, blocks[i], kInfoBlockSizes[i]);
        out += kInfoBlockSizes[i];
      }
      std::memcpy(out, directory.tail, sizeof directory.tail);
      return;
    }
    case kCmdSetWindow: {
      // handle, directory words 0 and 1, table length n, n table bytes, window block, mode block
      DWORD tableLength = Dword(r + 12);
      const BYTE* at = r + 16;
      std::vector<BYTE> table(at, at + tableLength);
      at += tableLength;
      std::vector<BYTE> window(at, at + kWindowBlockSize);
      at += kWindowBlockSize;
      std::vector<BYTE> mode(at, at + kModeBlockSize);
      if (tableLength && (tableLength < kLookupHeaderSize || simdevice::LookupTable::BlockSize(table.data()) != tableLength)) {
        status->condition = simdevice::kConditionBadRecord;  // the table is not what its length says
        return;
      }
      ScanWindowDirectory directory = {Dword(r + 4), Dword(r + 8), tableLength ? table.data() : nullptr,
                                       window.data(), mode.data(), {}};
      scanner.Command(handle, x.code, &directory, nullptr, status);
      return;
    }
    case kCmdReserve:
    case kCmdIdentify:
      scanner.Command(handle, x.code, nullptr, out, status);
      return;
    case kCmdGetImageSize: {
      DeviceWindow window;
      std::memcpy(&window, r + 4, sizeof window);
      scanner.Command(handle, x.code, &window, out, status);
      return;
    }
    default: {  // test ready, end scan, release: the rest of the request is the input
      BYTE input[4] = {};
      std::memcpy(input, r + 4, request.size() - 4);
      scanner.Command(handle, x.code, request.size() > 4 ? input : nullptr, nullptr, status);
      return;
    }
  }
}

DWORD Exchange(simdevice::Scanner& scanner, NetExchange* x) {
  DWORD requestLength = 0, replyLength = 0;
  if (!x || x->size != sizeof(NetExchange) || !x->record || !FormLengths(x->code, &requestLength, &replyLength)) {
    return 0;
  }
  if (x->code == kCmdSetWindow && x->requestLength >= 16) requestLength += Dword(x->record + 12);
  if (x->requestLength != requestLength || x->replyLength < replyLength) return 0;
  if (x->code == kNetRead && !x->readBuffer) return 0;
  std::vector<BYTE> request(x->record, x->record + requestLength);
  std::vector<BYTE> reply(replyLength);
  ScannerStatus status = {kStatusBytes, 0, {}};
  Carry(scanner, *x, request, &status, reply.data() + kStatusBytes);
  std::memcpy(reply.data(), &status, kStatusBytes);
  std::memcpy(x->record, reply.data(), replyLength);
  return 1;
}

}  // namespace

DWORD NetworkCommand(simdevice::Scanner& scanner, DWORD action, void* text) {
  switch (action) {
    case kNetConnect:
      if (!text || !*static_cast<const char*>(text)) return 0;
      g_connected = true;
      return 1;
    case kNetDisconnect:
      g_connected = false;
      return 1;
    case kNetExchange:
      return g_connected ? Exchange(scanner, static_cast<NetExchange*>(text)) : 0;
    default:
      return 0;
  }
}
