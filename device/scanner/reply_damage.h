// Damaged replies of the simulated scanner: what a call hands back (its
// result, the status block, the output record, the count of a read) spoiled
// the way a failing cable or library spoils it, chosen from a seed: a reply
// cut short, one that runs long, a wrong header (the status block's size or
// condition word) or a wrong count. Internal to device/scanner; tests ask
// for it with DamagedReplies (scanner.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/scanlib/dll32_api.h"

namespace simdevice {

// What a call handed back, to be damaged in place.
struct ReplyView {
  int call = 0;                // a command code, kCallOpen, kCallRead or kCallClose
  DWORD* result = nullptr;
  ScannerStatus* status = nullptr;
  BYTE* output = nullptr;      // the command's output record (null without one)
  size_t outputSize = 0;
  DWORD* count = nullptr;      // a read's reported count (or an open's handle)
  DWORD wanted = 0;            // a read's wanted bytes
};

// Damages the reply as `seed` picks; returns what was done ("short/3",
// "count/1", ...) for the scan log.
std::string DamageReply(uint32_t seed, const ReplyView& reply);

// The output record's size of a command as the scanner fills it (0 for the
// commands without one).
size_t OutputRecordSize(DWORD code);

}  // namespace simdevice
