// The damaged replies of the simulated scanner. Each damage is one of four
// families and a variant of it, both from the seed:
//   short  - the output record ends early (the rest zero), a read delivers
//            fewer bytes than it says, a status without its condition;
//   long   - texts fill their fields without a terminator, counts and sizes
//            run far beyond the window, a read says more than was wanted;
//   header - the status block's size word or condition word is wrong, or
//            the result disagrees with the condition;
//   count  - a count is off by a little: bytes a line, lines, a read's
//            count, the description's resolutions and bed.
#include "device/scanner/reply_damage.h"

#include <cstring>

#include "device/core/integer_hash.h"
#include "device/scanner/scanner.h"

namespace simdevice {

namespace {

using namespace dll32;

constexpr DWORD kFailed = 1;

void PutWord(BYTE* p, size_t at, int value) {
  p[at] = static_cast<BYTE>(value);
  p[at + 1] = static_cast<BYTE>(value >> 8);
}

void Fill(BYTE* p, size_t n, BYTE value) { std::memset(p, value, n); }

// Block 2 of the description: resolutions at 4 (maximum) and 10 (base),
// the bed at 24 and 26.
constexpr size_t kMaxResolutionAt = 4, kBaseResolutionAt = 10, kBedWidthAt = 24, kBedHeightAt = 26;

std::string Information(uint32_t h, int family, const ReplyView& r) {
  auto* directory = reinterpret_cast<ScannerInfoDirectory*>(r.output);
  BYTE* ident = directory->blocks[0];
  BYTE* caps = directory->blocks[1];
  switch (family) {
    case 0: {  // short: block 2 ends early
      const size_t cut = 4 + h % (kInfoBlockSizes[1] - 4);
      Fill(caps + cut, kInfoBlockSizes[1] - cut, 0);
      return "short/" + std::to_string(cut);
    }
    case 1:  // long: the identity texts run to the block's end, the sizes to their top
      Fill(ident + 8, kInfoBlockSizes[0] - 8, 'W');
      for (size_t at : {kMaxResolutionAt, kBedWidthAt, kBedHeightAt}) PutWord(caps, at, 0xFFFF);
      return "long";
    default: {  // count: one of the numbers a scan is made of
      const size_t fields[] = {kMaxResolutionAt, kBaseResolutionAt, kBedWidthAt, kBedHeightAt};
      const size_t at = fields[h % 4];
      const int values[] = {0, 1, 0x7FFF, 0xFFFF};
      PutWord(caps, at, values[(h >> 4) % 4]);
      return "count/" + std::to_string(at) + "=" + std::to_string(values[(h >> 4) % 4]);
    }
  }
}

std::string ImageSize(uint32_t h, int family, const ReplyView& r) {
  auto* size = reinterpret_cast<DeviceImageSize*>(r.output);
  switch (family) {
    case 0: {  // short: the record ends after its first words
      const size_t cut = 4 * (h % 4);
      Fill(r.output + cut, sizeof *size - cut, 0);
      return "short/" + std::to_string(cut);
    }
    case 1:  // long: a line or an image far beyond the window
      if (h & 1) {
        size->bytesPerLine = (h & 2) ? 0x7FFFFFF0u : 0x10000000u;
      } else {
        size->lines = (h & 2) ? 0xFFFFFFFFu : 0x00FFFFFFu;
      }
      return (h & 1) ? "long/bytes" : "long/lines";
    default: {  // count: off by one to three
      const DWORD by = 1 + (h >> 2) % 3;
      DWORD& field = (h & 1) ? size->bytesPerLine : size->lines;
      field = (h & 2) ? field + by : field - by;
      return std::string("count/") + ((h & 1) ? "bytes" : "lines") + ((h & 2) ? "+" : "-") + std::to_string(by);
    }
  }
}

std::string Read(uint32_t h, int family, const ReplyView& r) {
  if (*r.result != 0) return "";
  DWORD& got = *r.count;
  switch (family) {
    case 0:  // short: fewer bytes than were there
      got = got / 2;
      return "short";
    case 1:  // long: more than the buffer holds
      got = r.wanted + 1 + h % 4096;
      return "long";
    default: {  // count: off by a little either way
      const DWORD by = 1 + h % 3;
      got = (h & 8) || got < by ? got + by : got - by;
      return "count";
    }
  }
}

std::string OtherOutput(uint32_t h, int family, const ReplyView& r) {
  if (family == 1 && r.call == int(kCmdIdentify)) {  // long: texts without their terminators
    Fill(r.output, r.outputSize, 'K');
    return "long";
  }
  const size_t cut = h % r.outputSize;
  if (family == 0) {
    Fill(r.output + cut, r.outputSize - cut, 0);
    return "short/" + std::to_string(cut);
  }
  r.output[cut] ^= static_cast<BYTE>(1 + (h >> 8) % 255);
  return "count/" + std::to_string(cut);
}

}  // namespace

size_t OutputRecordSize(DWORD code) {
  switch (code) {
    case kCmdReserve: return 4;
    case kCmdGetInfo: return sizeof(ScannerInfoDirectory);
    case kCmdGetImageSize: return sizeof(DeviceImageSize);
    case kCmdIdentify: return sizeof(DeviceIdentity);
    default: return 0;
  }
}

std::string DamageReply(uint32_t seed, const ReplyView& r) {
  const uint32_t h = HashInteger(seed * 0x9E3779B9u + static_cast<uint32_t>(r.call));
  const int family = static_cast<int>(h % 4);  // 0 short, 1 long, 2 header, 3 count
  const uint32_t detail = HashInteger(h);
  if (family == 2) {
    switch (detail % 4) {
      case 0: r.status->size = 0; return "header/size";
      case 1: r.status->size = detail | 0x100; return "header/size";
      case 2:  // a failure that names no condition
        *r.result = kFailed;
        r.status->condition = 0;
        return "header/result";
      default:  // a condition no one knows
        *r.result = kFailed;
        r.status->condition = 0x7000 | (detail >> 20 & 0xFFF);
        return "header/condition";
    }
  }
  const int kind = family == 3 ? 2 : family;  // short, long, count
  if (r.call == kCallRead && r.count) return "read/" + Read(detail, kind, r);
  if (r.output && *r.result == 0) {
    if (r.call == int(kCmdGetInfo)) return "info/" + Information(detail, kind, r);
    if (r.call == int(kCmdGetImageSize)) return "size/" + ImageSize(detail, kind, r);
    if (r.outputSize) return "record/" + OtherOutput(detail, kind, r);
  }
  // A call without a record to spoil: its status cut short.
  *r.result = kFailed;
  std::memset(reinterpret_cast<BYTE*>(r.status) + 4, 0, sizeof(ScannerStatus) - 4);
  return "status/short";
}

}  // namespace simdevice
