// The simulated scanner's state as scanner.txt holds it between calls (one
// "key values" line a field), and the text forms of its log. Internal to
// device/scanner.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/scanner/scanner.h"

namespace simdevice {

struct Scanner::State {
  ScannerValues values;
  DWORD handle = 0;          // the "SCAN" channel's handle while open, else 0
  bool reserved = false;
  DWORD reservation = 0;
  DWORD nextReservation = 0x5CA1;
  std::vector<uint8_t> window;       // the last window block (79 bytes), empty before any
  std::vector<uint8_t> lookupTable;  // its lookup-table block, empty without
  bool scanning = false;
  int page = 0;              // of the scan: 0 glass, 1.. a feeder sheet, -1 the feeder was empty
  DWORD position = 0;        // bytes of the scan already read
  int feederSheets = 0;
  int sheetsTaken = 0;
  DWORD rawFile = 0;         // the raw scan file's handle (in the caller's process) of a window whose source is 1
  std::vector<ScanFault> faults;
  DWORD repliesDamaged = 0;  // counts the damaged replies, so each differs

  std::string Serialise() const;
  void Parse(const std::string& text);

  // The first fault due for `call`, counted and used up; null when none.
  // Every matching fault counts the call.
  const ScanFault* Strike(int call, ScanFaultKind kind);

 private:
  ScanFault struck_;
};

}  // namespace simdevice
