// k940panel: the simulated K940's control panel on the command line. It
// raises the panel events that the settings utility answers (a PC copy, a
// Scan To destination, a scan to a speed-dial entry, a clock request) and
// shows what the utility has set on the device.
//
//   k940panel scanto <entry> [mode contrast type]
//   k940panel copy <copies> <mode> <contrast> <reverse> <scale>
//   k940panel fax <number> <mode> <contrast>
//   k940panel clock
//   k940panel show
//   k940panel damage <seed> <one-in>   (replies to the utility damaged; 0 0: none)
//
// The device is the one in the folder that K940_DEVICE_DIR names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/core/utility_side.h"

namespace {

using simdevice::Bytes;

constexpr uint8_t kEventCopy = 2, kEventScanTo = 3, kEventFaxSend = 8, kEventClock = 9;

int Usage() {
  std::fprintf(stderr,
               "usage: k940panel scanto <entry> [mode contrast type]\n"
               "       k940panel copy <copies> <mode> <contrast> <reverse> <scale>\n"
               "       k940panel fax <number> <mode> <contrast>\n"
               "       k940panel clock\n"
               "       k940panel show\n"
               "       k940panel damage <seed> <one-in>\n");
  return 2;
}

// A number 0..255, or -1.
int ByteArgument(const char* text) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < 0 || value > 255) return -1;
  return static_cast<int>(value);
}

bool ByteArguments(int argc, char** argv, int first, int count, uint8_t* out) {
  if (argc != first + count) return false;
  for (int i = 0; i < count; ++i) {
    int value = ByteArgument(argv[first + i]);
    if (value < 0) return false;
    out[i] = static_cast<uint8_t>(value);
  }
  return true;
}

std::string Text(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    if (!b) break;
    text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
  }
  return text;
}

void Show(simdevice::UtilitySide& side) {
  Bytes block = side.SettingsBlock();
  std::printf("Settings block (%u bytes):\n", static_cast<unsigned>(block.size()));
  for (size_t row = 0; row < block.size(); row += 16) {
    std::printf("  %03u:", static_cast<unsigned>(row));
    for (size_t i = row; i < row + 16 && i < block.size(); ++i) std::printf(" %02X", block[i]);
    std::printf("\n");
  }
  std::printf("  fax station: \"%s\" \"%s\"\n", Text(Bytes(block.begin(), block.begin() + 20)).c_str(),
              Text(Bytes(block.begin() + 20, block.begin() + 60)).c_str());
  Bytes clock = side.DeviceClock();
  std::printf("Clock: %02u.%02u.20%02u %02u:%02u:%02u\n", clock[0], clock[1], (clock[2] << 8 | clock[3]) % 100,
              clock[4], clock[5], clock[6]);

  int items = 0;
  for (const simdevice::ScanToItem& item : side.ScanToMenu()) {
    if (!item.present) continue;
    if (!items++) std::printf("Scan To menu:\n");
    std::printf("  %d: type %u \"%s\"\n", item.item, item.fileType, Text(item.text).c_str());
  }
  if (!items) std::printf("Scan To menu: empty\n");

  auto rows = side.SpeedDial();
  std::printf("Speed dial: mode %d, %u rows\n", side.SpeedDialMode(), static_cast<unsigned>(rows.size()));
  for (const Bytes& row : rows) {
    bool group = row[21] & 0x01;
    std::printf("  %2u %-20s %s", row[0], Text(Bytes(row.begin() + 1, row.begin() + 21)).c_str(),
                group ? "group" : "entry");
    if (!group) std::printf(" flags %02X fax \"%s\"", row[21], Text(Bytes(row.begin() + 22, row.end())).c_str());
    std::printf("\n");
  }

  Bytes forward = side.FaxForward();
  std::printf("Fax forwarding: status %u, print %u, number \"%s\", %u.%u.%u %02u:%02u to %u.%u.%u %02u:%02u\n",
              forward[0], forward[1], Text(Bytes(forward.begin() + 2, forward.begin() + 48)).c_str(), forward[48],
              forward[49], forward[50] << 8 | forward[51], forward[52], forward[53], forward[54], forward[55],
              forward[56] << 8 | forward[57], forward[58], forward[59]);

  std::string firmware = side.FirmwareVersion();
  std::printf("Firmware: %c.%s\n", firmware.empty() ? '?' : firmware[0], firmware.empty() ? "" : firmware.c_str() + 1);
  auto events = side.PendingEvents();
  std::printf("Events waiting: %u\n", static_cast<unsigned>(events.size()));
  for (const Bytes& event : events) {
    std::printf(" ");
    for (uint8_t b : event) std::printf(" %02X", b);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  simdevice::Device& device = simdevice::DeviceFromEnvironment();
  simdevice::UtilitySide side(device);
  std::string command = argv[1];
  Bytes event(simdevice::kEventSize, 0);
  if (command == "scanto") {
    uint8_t args[4] = {};
    Bytes block = side.SettingsBlock();
    bool ok;
    if (argc == 3) {
      ok = ByteArguments(argc, argv, 2, 1, args);
      args[1] = block[100];  // the scan settings of the panel
      args[2] = block[101];
      if (ok && args[0] >= 1 && args[0] <= simdevice::kScanToItemCount) {
        args[3] = side.ScanToMenu()[args[0] - 1].fileType;
      }
    } else {
      ok = ByteArguments(argc, argv, 2, 4, args);
    }
    if (!ok || args[0] < 1 || args[0] > simdevice::kScanToItemCount) return Usage();
    event[0] = kEventScanTo, event[2] = static_cast<uint8_t>(args[0] + 99), event[3] = args[1], event[4] = args[2];
    event[10] = args[3];
  } else if (command == "copy") {
    uint8_t args[5];
    if (!ByteArguments(argc, argv, 2, 5, args)) return Usage();
    event[0] = kEventCopy, event[2] = args[0], event[3] = args[1], event[4] = args[2], event[5] = args[3];
    event[7] = args[4];
  } else if (command == "fax") {
    uint8_t args[3];
    if (!ByteArguments(argc, argv, 2, 3, args)) return Usage();
    event[0] = kEventFaxSend, event[2] = args[0], event[3] = args[1], event[4] = args[2];
  } else if (command == "clock") {
    if (argc != 2) return Usage();
    event[0] = kEventClock;
  } else if (command == "damage") {
    // About one reply in <one-in> to the utility cut short, grown, with a
    // wrong start byte or length field, as <seed> picks; 0 turns it off.
    char* end1 = nullptr;
    char* end2 = nullptr;
    if (argc != 4) return Usage();
    unsigned long seed = std::strtoul(argv[2], &end1, 0), oneIn = std::strtoul(argv[3], &end2, 10);
    if (!*argv[2] || *end1 || !*argv[3] || *end2) return Usage();
    side.DamageReplies(static_cast<uint32_t>(seed), static_cast<uint32_t>(oneIn));
    if (oneIn) {
      std::printf("Replies damaged: seed %lu, about one in %lu\n", seed, oneIn);
    } else {
      std::printf("Replies sound\n");
    }
    return 0;
  } else if (command == "show") {
    if (argc != 2) return Usage();
    Show(side);
    return 0;
  } else {
    return Usage();
  }
  side.RaiseEvent(event);
  std::printf("Event raised:");
  for (uint8_t b : event) std::printf(" %02X", b);
  std::printf("\n");
  return 0;
}
