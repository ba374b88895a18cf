/*
 * Gives callers a direct view of the utility state that the device also changes when it answers
 * command packets. Every method runs a short lambda on that state through Device::EditUtility; the
 * getters do so by way of Read, which hands back a value, so a result is a snapshot and must be
 * fetched again after a later exchange.
 */
#include "device/core/utility_side.h"

namespace simdevice {

void UtilitySide::RaiseEvent(const Bytes& record) {
  device_.EditUtility([&](UtilityState& state) {
    PanelEvent event;
    event.record = record;
    // Brings every record to the fixed size: a shorter one is filled with zeros, a longer one
    // loses its tail.
    event.record.resize(kEventSize, 0);
    state.events.push_back(event);
  });
}

std::vector<Bytes> UtilitySide::PendingEvents() {
  return Read<std::vector<Bytes>>([](UtilityState& state) {
    std::vector<Bytes> records;
    for (const PanelEvent& event : state.events) records.push_back(event.record);
    return records;
  });
}

Bytes UtilitySide::SettingsBlock() {
  return Read<Bytes>([](UtilityState& state) { return state.ReportedBlock(); });
}

void UtilitySide::SetSettingsBlock(const Bytes& block) {
  device_.EditUtility([&](UtilityState& state) { state.SetBlock(block); });
}

Bytes UtilitySide::DeviceClock() {
  return Read<Bytes>([](UtilityState& state) { return state.clock; });
}

std::vector<ScanToItem> UtilitySide::ScanToMenu() {
  return Read<std::vector<ScanToItem>>([](UtilityState& state) {
    return std::vector<ScanToItem>(std::begin(state.items), std::end(state.items));
  });
}

std::vector<Bytes> UtilitySide::SpeedDial() {
  return Read<std::vector<Bytes>>([](UtilityState& state) { return state.speedDialRows; });
}

int UtilitySide::SpeedDialMode() {
  return Read<int>([](UtilityState& state) { return static_cast<int>(state.speedDialMode); });
}

Bytes UtilitySide::FaxForward() {
  return Read<Bytes>([](UtilityState& state) { return state.faxForward; });
}

void UtilitySide::SetFirmwareVersion(const std::string& digits) {
  device_.EditUtility([&](UtilityState& state) { state.firmware = digits; });
}

std::string UtilitySide::FirmwareVersion() {
  return Read<std::string>([](UtilityState& state) { return state.firmware; });
}

void UtilitySide::DamageReplies(uint32_t seed, uint32_t oneIn) {
  // Starts the reply count again, so repeating a seed replays its damage from the first reply;
  // given replies still waiting stay queued.
  device_.EditUtility([&](UtilityState& state) { state.faults.SetSeeded(seed, oneIn); });
}

void UtilitySide::GiveReply(const Bytes& reply) {
  // Joins the back of the queue, and an empty reply takes a turn like any other.
  device_.EditUtility([&](UtilityState& state) { state.faults.given.push_back(reply); });
}

ReplyDamage UtilitySide::LastDamage() {
  return Read<ReplyDamage>([](UtilityState& state) { return state.faults.last; });
}

}  // namespace simdevice
