// The simulated device's side of the settings utility: the settings block,
// the clock, the Scan To menu, the speed-dial list, the fax forwarding
// record, the firmware version and the queue of panel events, with the
// commands that read and change them.
//
// Commands arrive as framed packets (A5, length, flags, E0 82, command byte,
// data) on "STATUS", and the firmware query (command 6) inside a data block
// on "PRINTDATA". Every reply has the flags byte 0x40 and the command byte at
// offset 6. A panel event waits in the queue until command 0xC0 reads it; a
// waiting event that was not announced yet makes an 11-byte read on "DEBUG"
// succeed at once with the event's record as the notice.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "device/core/utility_faults.h"

namespace simdevice {

using UtilityBytes = std::vector<uint8_t>;

inline constexpr size_t kSettingsBlockSize = 103;
inline constexpr size_t kClockOffset = 65;  // day, month, year (2, big-endian), hour, minute, second
inline constexpr size_t kClockSize = 7;
inline constexpr size_t kEventSize = 11;
inline constexpr size_t kFaxForwardSize = 60;
inline constexpr size_t kSpeedDialRowSize = 68;
inline constexpr size_t kScanToTextSize = 16;
inline constexpr int kFirstScanToItem = 100;
inline constexpr int kScanToItemCount = 14;

struct ScanToItem {
  int item = 0;  // 100..113
  bool present = false;
  uint8_t fileType = 0;
  UtilityBytes text;  // 16 bytes
};

struct PanelEvent {
  bool announced = false;  // its notice was read on "DEBUG"
  UtilityBytes record;     // 11 bytes
};

struct UtilityState {
  UtilityState();

  UtilityBytes block;  // 103 bytes; the clock bytes 65..71 are kept in `clock`
  UtilityBytes clock;  // 7 bytes as last set; the clock does not run
  ScanToItem items[kScanToItemCount];
  uint8_t speedDialMode = 0;
  std::vector<UtilityBytes> speedDialRows;
  UtilityBytes faxForward;  // 60 bytes: the record from packet offset 8
  std::string firmware = "100";
  std::vector<PanelEvent> events;
  UtilityReplyFaults faults;  // damaged or given replies (utility_faults.h); none by default

  // The settings block as the device reports it (clock included).
  UtilityBytes ReportedBlock() const;
  // Sets every byte, the clock from bytes 65..71.
  void SetBlock(const UtilityBytes& bytes);

  // A packet written on "STATUS"; returns the reply (empty: none) as the
  // faults leave it.
  UtilityBytes StatusCommand(const uint8_t* packet, size_t count);
  // The device's own answer to a packet on "STATUS" (empty: none).
  UtilityBytes Answer(const uint8_t* packet, size_t count);
  // Command 6 (the firmware query) inside a "PRINTDATA" data block; returns
  // the reply packet (without its data block header).
  UtilityBytes FirmwareReply() const;
  // The same behind its data block header (ESC p r), as the faults leave it.
  UtilityBytes FirmwareBlock();
  // An 11-byte read on "DEBUG": true and the notice in `out` when an event
  // waits that was not announced yet.
  bool TakeNotice(uint8_t out[kEventSize]);

  void Serialise(std::ostream& out) const;
  // True when the line's key is one of the utility state's.
  bool ParseLine(const std::string& key, std::istream& fields);
};

}  // namespace simdevice
