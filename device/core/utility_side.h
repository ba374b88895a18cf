// What tests and the panel tool see of the device's settings-utility side:
// panel events raised as if a user pressed the panel's keys, and the state
// that the utility's commands change (see utility_state.h).
#pragma once

#include <string>
#include <vector>

#include "device/core/sim_device.h"
#include "device/core/utility_state.h"

namespace simdevice {

class UtilitySide {
 public:
  explicit UtilitySide(Device& device) : device_(device) {}

  // Queues a panel event (11 bytes: type, 0, parameters); its notice is read
  // on "DEBUG", its record by command 0xC0.
  void RaiseEvent(const Bytes& record);
  // Events not read by command 0xC0 yet, oldest first.
  std::vector<Bytes> PendingEvents();

  // The 103-byte settings block as the device reports it, clock included.
  Bytes SettingsBlock();
  // Sets every byte of the block, the clock from bytes 65..71.
  void SetSettingsBlock(const Bytes& block);
  // Day, month, year (2 bytes, big-endian), hour, minute, second.
  Bytes DeviceClock();
  // The 14 menu items 100..113.
  std::vector<ScanToItem> ScanToMenu();
  // The speed-dial rows of the last download, 68 bytes each.
  std::vector<Bytes> SpeedDial();
  int SpeedDialMode();
  // The 60-byte fax forwarding record (packet offsets 8 to 67).
  Bytes FaxForward();
  // Three characters, "100" from the factory: the version 1.00.
  void SetFirmwareVersion(const std::string& digits);
  std::string FirmwareVersion();

  // Damaged replies (utility_faults.h). Seeded: about one reply in `oneIn`
  // (0: none, 1: every one) cut short, grown, with a wrong start byte or a
  // wrong length field; the same seed damages the same replies the same way.
  void DamageReplies(uint32_t seed, uint32_t oneIn);
  // The next reply to the utility is `reply` byte for byte (on "STATUS", or
  // to the firmware query on "PRINTDATA" with its data block header); given
  // replies go before the seeded mode.
  void GiveReply(const Bytes& reply);
  // What the seeded mode did to the last reply it answered.
  ReplyDamage LastDamage();

 private:
  template <class T, class F>
  T Read(F&& read) {
    T value{};
    device_.EditUtility([&](UtilityState& state) { value = read(state); });
    return value;
  }

  Device& device_;
};

}  // namespace simdevice
