/*
 * Answers the settings utility's packets from state held in memory. Answer checks the frame, then
 * picks a branch by command, subcommand and length, and StatusCommand passes a non-empty result
 * through the faults. Settings and clock are held apart, and ReportedBlock joins them when they
 * are read. TakeNotice marks a queued panel event as announced but leaves it queued, while the
 * event read takes the front one off. Serialise and ParseLine turn the state into keyed text lines
 * and back.
 */
#include "device/core/utility_state.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "device/core/framed_reply.h"
#include "device/core/hex_text.h"

namespace simdevice {

namespace {

constexpr uint8_t kStart = 0xA5;
constexpr uint8_t kCode0 = 0xE0, kCode1 = 0x82;
constexpr uint8_t kUnknown = 0xFF;
constexpr uint8_t kStatusOk = 0, kStatusRefused = 1;

constexpr uint8_t kReadEvent = 0xC0, kRead = 0xC1, kWrite = 0xC2, kMode = 0xC5;
constexpr size_t kHeaderSize = 7;
constexpr size_t kDataBlockHeaderSize = 8;
// Eight bytes come before the data, the seven of the header and the subcommand, so a full settings
// write is 8 + 103 = 111 bytes.
constexpr size_t kBlockPacketSize = 8 + kSettingsBlockSize;      // 111
constexpr size_t kItemPacketSize = 28, kClearItemPacketSize = 9;
constexpr size_t kClockPacketSize = 8 + kClockSize;              // 15
constexpr size_t kForwardPacketSize = 8 + kFaxForwardSize;       // 68

// Factory settings: the utility's defaults; the bytes the utility does not
// edit hold their own offset so a write that changes them shows.
UtilityBytes FactoryBlock() {
  UtilityBytes block(kSettingsBlockSize, 0);
  // The marker bytes spell the decimal offset in hex digits: offset 87 holds 0x87, not 87. Offsets
  // not listed stay 0, among them the clock bytes 65..71, which ReportedBlock fills from `clock`.
  const std::pair<size_t, uint8_t> values[] = {
      {60, 2}, {61, 1}, {62, 0}, {63, 0}, {64, 2},                      // ringer, speaker, type, resolution, contrast
      {72, 0}, {73, 2}, {74, 0}, {75, 9}, {76, 0}, {77, 1}, {78, 2},   // paper .. auto reduction
      {79, 11}, {80, 3}, {81, 2}, {82, 1}, {83, 1}, {84, 1}, {85, 2}, {86, 0},
      {87, 0x87}, {88, 4}, {89, 2}, {90, 0}, {91, 0}, {92, 0x92}, {93, 0}, {94, 0},
      {95, 0x95}, {96, 0x96}, {97, 0x97}, {98, 0x98}, {99, 0x99}, {100, 4}, {101, 2}, {102, 0}};
  for (auto& [offset, value] : values) block[offset] = value;
  return block;
}

// The command byte leads the reply's body.
UtilityBytes Reply(uint8_t command, const UtilityBytes& body) {
  UtilityBytes data = {command};
  data.insert(data.end(), body.begin(), body.end());
  // 0xE0 | 0x82 << 8 gives 0x82E0, whose low byte is the first code byte of the frame.
  return FramedReply(kCode0 | kCode1 << 8, data);
}

// Cuts longer input and pads shorter input with zeros, so code that copies or indexes by a fixed
// size can rely on the length.
UtilityBytes Sized(UtilityBytes bytes, size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

}  // namespace

UtilityState::UtilityState()
    : block(FactoryBlock()), clock{1, 1, 0, 3, 0, 0, 0}, faxForward(kFaxForwardSize, 0) {
  for (int i = 0; i < kScanToItemCount; ++i) {
    // Slot i belongs to item 100 + i. Answer and ParseLine find a slot by subtracting 100, so item
    // 113 is slot 13 and this order must hold.
    items[i].item = kFirstScanToItem + i;
    items[i].text.assign(kScanToTextSize, 0);
  }
}

UtilityBytes UtilityState::ReportedBlock() const {
  UtilityBytes reported = Sized(block, kSettingsBlockSize);
  // `block` may hold stale clock bytes after a clock write or a settings write that kept the
  // clock, so the live clock is laid over the copy here.
  std::copy(clock.begin(), clock.end(), reported.begin() + kClockOffset);
  return reported;
}

void UtilityState::SetBlock(const UtilityBytes& bytes) {
  block = Sized(bytes, kSettingsBlockSize);
  clock.assign(block.begin() + kClockOffset, block.begin() + kClockOffset + kClockSize);
}

UtilityBytes UtilityState::StatusCommand(const uint8_t* packet, size_t count) {
  UtilityBytes reply = Answer(packet, count);
  // An empty reply means silence and goes back without reaching the faults.
  return reply.empty() ? reply : faults.Apply(std::move(reply));
}

UtilityBytes UtilityState::Answer(const uint8_t* p, size_t count) {
  // The length test comes first because the later tests, and the command byte at offset 6, need at
  // least seven bytes.
  if (count < kHeaderSize || p[0] != kStart || p[4] != kCode0 || p[5] != kCode1) return {};  // not ours: no answer
  uint8_t command = p[6];
  // A packet that ends with its header has no subcommand; 0 stands in and matches none of the
  // letters below.
  uint8_t sub = count > kHeaderSize ? p[7] : 0;
  // Acknowledges with the subcommand echoed and then 0 for done or 1 for refused.
  auto status = [&](bool ok) { return Reply(command, {sub, ok ? kStatusOk : kStatusRefused}); };

  if (command == kReadEvent && count == kHeaderSize) {
    UtilityBytes record(kEventSize, 0);  // type 0: nothing waits
    if (!events.empty()) {
      record = Sized(events.front().record, kEventSize);
      // Reading removes the event whether or not it was announced, so one read before its notice
      // gives no notice later.
      events.erase(events.begin());
    }
    return Reply(command, record);
  }
  if (command == kRead && count == kHeaderSize) {
    UtilityBytes body = {'A', 0};
    UtilityBytes reported = ReportedBlock();
    body.insert(body.end(), reported.begin(), reported.end());
    return Reply(command, body);
  }
  if (command == kRead && count == kHeaderSize + 1 && sub == 'S') {
    UtilityBytes body = {'S'};
    body.insert(body.end(), faxForward.begin(), faxForward.end());
    return Reply(command, body);
  }
  if (command == kWrite && sub == 'A') {
    if (count != kBlockPacketSize) return status(false);
    UtilityBytes written(p + 8, p + kBlockPacketSize);
    // Seven 0xFF bytes in the clock field mean "leave the clock alone". A single other value among
    // them makes the whole field a new clock.
    bool keepClock = std::all_of(written.begin() + kClockOffset, written.begin() + kClockOffset + kClockSize,
                                 [](uint8_t b) { return b == 0xFF; });
    // SetBlock overwrites the clock from the block, so the old one has to be saved before the call
    // and put back after it.
    UtilityBytes keptClock = clock;
    SetBlock(written);
    if (keepClock) clock = keptClock;
    return status(true);
  }
  if (command == kWrite && sub == 'F' && count == kClearItemPacketSize) {
    int item = p[8];
    bool known = item >= kFirstScanToItem && item < kFirstScanToItem + kScanToItemCount;
    if (known) {
      ScanToItem& slot = items[item - kFirstScanToItem];
      slot.present = false;
      slot.fileType = 0;
      slot.text.assign(kScanToTextSize, 0);
    }
    // Unlike the other write replies, this one also returns the item number, for a refused item
    // too.
    return Reply(command, {sub, known ? kStatusOk : kStatusRefused, p[8]});
  }
  if (command == kWrite && sub == 'F') {
    int item = p[8];
    bool known = count == kItemPacketSize && item >= kFirstScanToItem && item < kFirstScanToItem + kScanToItemCount;
    if (!known) return status(false);
    ScanToItem& slot = items[item - kFirstScanToItem];
    slot.present = true;
    slot.fileType = p[9];
    // The text fills packet offsets 10..25; the last two of the 28 bytes are not stored.
    slot.text.assign(p + 10, p + 10 + kScanToTextSize);
    return status(true);
  }
  if (command == kWrite && sub == 'P') {
    if (count != kClockPacketSize) return status(false);
    clock.assign(p + 8, p + 8 + kClockSize);
    return status(true);
  }
  if (command == kWrite && sub == 'Q') {
    if (count < 9) return status(false);
    size_t rows = p[8];
    // The row count must agree with the length before the old list is dropped: two rows need 9 + 2
    // * 68 = 145 bytes. A count of zero in a 9-byte packet empties the list.
    if (count != 9 + kSpeedDialRowSize * rows) return status(false);
    speedDialRows.clear();
    for (size_t i = 0; i < rows; ++i) {
      const uint8_t* row = p + 9 + kSpeedDialRowSize * i;
      speedDialRows.emplace_back(row, row + kSpeedDialRowSize);
    }
    return status(true);
  }
  if (command == kWrite && sub == 'S') {
    if (count != kForwardPacketSize) return status(false);
    faxForward.assign(p + 8, p + kForwardPacketSize);
    return status(true);
  }
  if (command == kMode && sub == 'D') {
    if (count != 9) return status(false);
    speedDialMode = p[8];
    return status(true);
  }
  // Commands with no matching branch, and reads of another length, still get an answer: the single
  // byte 0xFF after the command.
  return Reply(command, {kUnknown});
}

UtilityBytes UtilityState::FirmwareReply() const {
  UtilityBytes digits(firmware.begin(), firmware.end());
  // The reply carries exactly three characters: "2" becomes "200", and "1234" is cut to "123".
  digits.resize(3, '0');
  return Reply(6, digits);
}

UtilityBytes UtilityState::FirmwareBlock() {
  UtilityBytes packet = FirmwareReply();
  // This local `block` hides the settings member, which stays untouched. The fourth byte holds the
  // size of the packet that follows the eight-byte header.
  UtilityBytes block = {0x1B, 0x70, 0x72, static_cast<uint8_t>(packet.size()), 0, 0, 0, 0};
  block.insert(block.end(), packet.begin(), packet.end());
  return faults.Apply(std::move(block), kDataBlockHeaderSize);
}

bool UtilityState::TakeNotice(uint8_t out[kEventSize]) {
  for (PanelEvent& event : events) {
    if (event.announced) continue;
    // Marking the event gives each one a single notice; the next call moves on to the first event
    // still unannounced.
    event.announced = true;
    UtilityBytes record = Sized(event.record, kEventSize);
    std::copy(record.begin(), record.end(), out);
    return true;
  }
  return false;
}

void UtilityState::Serialise(std::ostream& out) const {
  out << "u_block " << Hex(block) << "\n"
      << "u_clock " << Hex(clock) << "\n"
      << "u_dialmode " << int(speedDialMode) << "\n"
      << "u_forward " << Hex(faxForward) << "\n"
      << "u_firmware " << Hex(UtilityBytes(firmware.begin(), firmware.end())) << "\n";
  for (const ScanToItem& item : items) {
    // Absent items write no line, so loading leaves their slots as they were; a freshly built
    // state has them empty.
    if (item.present) out << "u_item " << item.item << " " << int(item.fileType) << " " << Hex(item.text) << "\n";
  }
  for (const UtilityBytes& row : speedDialRows) out << "u_dialrow " << Hex(row) << "\n";
  for (const PanelEvent& event : events) out << "u_event " << event.announced << " " << Hex(event.record) << "\n";
  faults.Serialise(out);
}

bool UtilityState::ParseLine(const std::string& key, std::istream& fields) {
  std::string hex;
  if (key == "u_block") {
    fields >> hex;
    // SetBlock is not used here because it would replace the clock, which has its own line. This
    // way the two lines can come in either order.
    block = Sized(FromHex(hex), kSettingsBlockSize);
  } else if (key == "u_clock") {
    fields >> hex;
    clock = Sized(FromHex(hex), kClockSize);
  } else if (key == "u_dialmode") {
    int mode = 0;
    fields >> mode;
    speedDialMode = static_cast<uint8_t>(mode);
  } else if (key == "u_forward") {
    fields >> hex;
    faxForward = Sized(FromHex(hex), kFaxForwardSize);
  } else if (key == "u_firmware") {
    fields >> hex;
    UtilityBytes digits = FromHex(hex);
    firmware.assign(digits.begin(), digits.end());
  } else if (key == "u_item") {
    int item = 0, type = 0;
    fields >> item >> type >> hex;
    // An item outside 100..113 is skipped, yet the line counts as handled because its key is
    // known.
    if (item < kFirstScanToItem || item >= kFirstScanToItem + kScanToItemCount) return true;
    ScanToItem& slot = items[item - kFirstScanToItem];
    slot.present = true;
    slot.fileType = static_cast<uint8_t>(type);
    slot.text = Sized(FromHex(hex), kScanToTextSize);
  } else if (key == "u_dialrow") {
    fields >> hex;
    // Rows and events are appended in file order, so loading into a state that already has some
    // adds to them.
    speedDialRows.push_back(Sized(FromHex(hex), kSpeedDialRowSize));
  } else if (key == "u_event") {
    PanelEvent event;
    fields >> event.announced >> hex;
    event.record = Sized(FromHex(hex), kEventSize);
    events.push_back(event);
  } else {
    return faults.ParseLine(key, fields);
  }
  return true;
}

}  // namespace simdevice
