// The device's side of the settings utility: its command packets on
// "STATUS", the firmware query on "PRINTDATA" and the event notices on
// "DEBUG".
#include "device/core/utility_side.h"

#include <gtest/gtest.h>

#include <string>

namespace simdevice {
namespace {

// The process id keeps test processes that run at the same time out of each other's device folder.
std::string TestFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "k940-utility-side-tests-" + std::to_string(GetCurrentProcessId());
}

Bytes Packet(uint8_t command, Bytes data) {
  // The length field counts what follows it: 0x50, 0xE0, 0x82, the command and the data. Two data
  // bytes give 6, in a packet of 9 bytes.
  size_t length = 4 + data.size();
  Bytes packet = {0xA5, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x50, 0xE0, 0x82, command};
  packet.insert(packet.end(), data.begin(), data.end());
  return packet;
}

// Tests send packets through device_ and check the outcome through side_, which works on the same
// device, so both the reply and the state behind it are covered.
class UtilitySideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name is the same for every test in the process, so state left by the one before
    // has to go first.
    device_.Reset();
    status_ = Open("STATUS");
  }
  DWORD Open(const char* channel) {
    DWORD handle = 0;
    EXPECT_EQ(device_.OpenChannel("USB", channel, "K940", &handle), 0u) << channel;
    return handle;
  }
  // Writes a packet on "STATUS" and reads a reply of `count` bytes.
  Bytes Exchange(const Bytes& packet, DWORD count, DWORD* result = nullptr) {
    EXPECT_EQ(device_.WriteChannel(status_, static_cast<DWORD>(packet.size()), packet.data()), 0u);
    // Starts as zeros, so bytes that a short or failed read doesn't fill compare as 0; pass
    // `result` where that difference matters.
    Bytes reply(count);
    DWORD r = device_.ReadChannel(status_, count, reply.data());
    if (result) *result = r;
    return reply;
  }

  Device device_{TestFolder()};
  UtilitySide side_{device_};
  DWORD status_ = 0;
};

TEST_F(UtilitySideTest, CommandsAnswerWithTheirStatusAndChangeTheState) {
  // Sizes are written as whole packet less the 7 bytes that Packet puts in front, so the item
  // carries 21 data bytes.
  Bytes item(28 - 7, 0);
  item[0] = 'F', item[1] = 102, item[2] = 1;
  std::copy_n("Photo editor:3", 14, item.begin() + 3);
  // 61 data bytes: the 'S' and then the 60-byte record that FaxForward is compared with below.
  Bytes forward(68 - 7, 0);
  forward[0] = 'S', forward[1] = 1, forward[3] = '5';
  Bytes row(68, 0x33);
  // The byte after 'Q' is the row count, here 2 for the 136 bytes of rows that follow.
  Bytes twoRows = {'Q', 2};
  for (int i = 0; i < 2; ++i) twoRows.insert(twoRows.end(), row.begin(), row.end());
  Bytes badRows = twoRows;
  badRows[1] = 3;  // the count does not match the length: refused, nothing kept

  struct Case {
    const char* what;
    Bytes packet;
    Bytes reply;
  } cases[] = {
      {"scan to item", Packet(0xC2, item), {0xA5, 0, 6, 0x40, 0xE0, 0x82, 0xC2, 'F', 0}},
      {"forwarding", Packet(0xC2, forward), {0xA5, 0, 6, 0x40, 0xE0, 0x82, 0xC2, 'S', 0}},
      {"clock", Packet(0xC2, {'P', 5, 3, 0, 3, 14, 7, 9}), {0xA5, 0, 6, 0x40, 0xE0, 0x82, 0xC2, 'P', 0}},
      {"dial mode", Packet(0xC5, {'D', 2}), {0xA5, 0, 6, 0x40, 0xE0, 0x82, 0xC5, 'D', 0}},
      {"two rows", Packet(0xC2, twoRows), {0xA5, 0, 6, 0x40, 0xE0, 0x82, 0xC2, 'Q', 0}},
      {"rows miscounted", Packet(0xC2, badRows), {0xA5, 0, 6, 0x40, 0xE0, 0x82, 0xC2, 'Q', 1}},
      {"clear item 113", Packet(0xC2, {'F', 113}), {0xA5, 0, 7, 0x40, 0xE0, 0x82, 0xC2, 'F', 0, 113}},
      {"unknown command", Packet(0xC7, {'Z'}), {0xA5, 0, 5, 0x40, 0xE0, 0x82, 0xC7, 0xFF}},
  };
  // The cases share one device and their order counts: the miscounted rows come after the good
  // ones, so the SpeedDial check below also shows that a refused download leaves the earlier rows
  // in place.
  for (const Case& c : cases) {
    DWORD result = 1;
    EXPECT_EQ(Exchange(c.packet, static_cast<DWORD>(c.reply.size()), &result), c.reply) << c.what;
    EXPECT_EQ(result, 0u) << c.what;
  }

  auto menu = side_.ScanToMenu();
  ASSERT_EQ(menu.size(), 14u);
  // The index is the item number less 100: item 102 sits at 2, and the cleared item 113 at 13.
  EXPECT_TRUE(menu[2].present);
  EXPECT_EQ(menu[2].fileType, 1);
  EXPECT_EQ(std::string(menu[2].text.begin(), menu[2].text.begin() + 14), "Photo editor:3");
  EXPECT_FALSE(menu[13].present);
  EXPECT_EQ(side_.DeviceClock(), (Bytes{5, 3, 0, 3, 14, 7, 9}));
  EXPECT_EQ(side_.SpeedDialMode(), 2);
  EXPECT_EQ(side_.SpeedDial(), (std::vector<Bytes>{row, row}));
  EXPECT_EQ(side_.FaxForward(), Bytes(forward.begin() + 1, forward.end()));

  // The block read back carries the clock; a block written with FF in the
  // clock bytes keeps the clock, other bytes are taken as sent.
  Bytes read = Exchange(Packet(0xC1, {}), 112);
  // 109 is the 4 bytes after the length field, the 'A', the status and the 103-byte block; with
  // the first 3 bytes the reply is 112 long.
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 9), (Bytes{0xA5, 0, 109, 0x40, 0xE0, 0x82, 0xC1, 'A', 0}));
  Bytes block(read.begin() + 9, read.end());
  EXPECT_EQ(block, side_.SettingsBlock());
  EXPECT_EQ(Bytes(block.begin() + 65, block.begin() + 72), (Bytes{5, 3, 0, 3, 14, 7, 9}));
  EXPECT_EQ(block[87], 0x87);
  EXPECT_EQ(block[60], 2);  // factory ringer volume
  block[60] = 7;
  std::fill(block.begin() + 65, block.begin() + 72, 0xFF);
  Bytes write = {'A'};
  write.insert(write.end(), block.begin(), block.end());
  // Byte 8 is the status, behind the 7 leading bytes and the echoed 'A'.
  EXPECT_EQ(Exchange(Packet(0xC2, write), 9)[8], 0);
  EXPECT_EQ(side_.SettingsBlock()[60], 7);
  EXPECT_EQ(side_.DeviceClock(), (Bytes{5, 3, 0, 3, 14, 7, 9}));

  Bytes readForward = Exchange(Packet(0xC1, {'S'}), 68);
  // The record starts at 8 here, right after the 'S', so this reply has no status byte to skip.
  EXPECT_EQ(Bytes(readForward.begin() + 8, readForward.end()), side_.FaxForward());
}

TEST_F(UtilitySideTest, EventsAreAnnouncedOnDebugOnceAndReadOnceWithCommandC0) {
  DWORD debug = Open("DEBUG");
  // Keeps the last read on this channel short, since it waits for a notice that never comes.
  device_.SetTimeouts(debug, 20, 20);
  Bytes event = {3, 0, 101, 4, 1, 0, 0, 0, 0, 0, 2};
  side_.RaiseEvent(event);
  // One byte is enough: RaiseEvent fills the record up with zeros, and the 9 tells it from the
  // first event.
  side_.RaiseEvent({9});

  Bytes notice(11);
  EXPECT_EQ(device_.FlushChannel(debug), 0u);  // a flush keeps the notice
  EXPECT_EQ(device_.ReadChannel(debug, 11, notice.data()), 0u);
  EXPECT_EQ(notice, event);
  EXPECT_EQ(device_.ReadChannel(debug, 11, notice.data()), 0u);
  EXPECT_EQ(notice[0], 9);
  // 1460 is ERROR_TIMEOUT.
  EXPECT_EQ(device_.ReadChannel(debug, 11, notice.data()), 1460u) << "each event is announced once";

  // 7 leading bytes and the 11-byte record make 18; the length field says 15, which is 4 plus 11.
  Bytes reply = Exchange(Packet(0xC0, {}), 18);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 7), (Bytes{0xA5, 0, 15, 0x40, 0xE0, 0x82, 0xC0}));
  EXPECT_EQ(Bytes(reply.begin() + 7, reply.end()), event);
  // Reading the notices on "DEBUG" removed nothing from the queue; the one 0xC0 command took the
  // oldest event and left the other.
  EXPECT_EQ(side_.PendingEvents().size(), 1u);
  EXPECT_EQ(Exchange(Packet(0xC0, {}), 18)[7], 9);
  EXPECT_EQ(Exchange(Packet(0xC0, {}), 18)[7], 0) << "type 0 when nothing waits";
}

TEST_F(UtilitySideTest, FirmwareQueryOnPrintDataAnswersTheVersionDigits) {
  // Differs from the factory "100", so the reply can't pass by showing the default.
  side_.SetFirmwareVersion("102");
  DWORD data = Open("PRINTDATA");
  // An 8-byte data block header comes before the packet, and its fourth byte is the packet's size:
  // 7 here, and 0x0A in the reply, whose packet has three version digits more.
  Bytes query = {0x1B, 0x70, 0x77, 0x07, 0, 0, 0, 0, 0xA5, 0x00, 0x04, 0x50, 0xE0, 0x82, 0x06};
  ASSERT_EQ(device_.WriteChannel(data, static_cast<DWORD>(query.size()), query.data()), 0u);
  Bytes reply(18);
  ASSERT_EQ(device_.ReadChannel(data, 18, reply.data()), 0u);
  EXPECT_EQ(reply, (Bytes{0x1B, 0x70, 0x72, 0x0A, 0, 0, 0, 0, 0xA5, 0x00, 0x07, 0x40, 0xE0, 0x82, 0x06, '1', '0',
                          '2'}));
  EXPECT_TRUE(device_.Jobs().empty()) << "a command block is no print data";
}

}  // namespace
}  // namespace simdevice
