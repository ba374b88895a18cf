// The channel port and the command exchange, against the channel library
// stand-in qzvjmdm.dll and the simulated device behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/core/sim_device.h"
#include "utility/services/test/test_device.h"
#include "device/core/utility_side.h"
#include "utility/services/mfp_services.h"
#include "utility/services/trace.h"

namespace utility {
namespace {

using simdevice::Bytes;
using simdevice::LogKind;

// The tests call the port directly or go through SendPacket, then read the simulated device's log
// to see which opens, writes and closes really reached it. SendPacket opens the named channel if
// needed, fills in the packet's header, writes it and accepts the reply only if it is a device
// packet. STATUS stays open for the next command, while PRINTDATA is closed after its exchange.
// Failures of the port appear as Windows error codes: 170 for busy, 1460 for a time-out and 6 for
// an invalid handle.
const std::string kFolder = test_support::UseDeviceFolder("k940-utility-port-tests");

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.Reset();
    SetTraceSink(&PortTest::Collect, this);
  }
  // The sink holds a bare pointer to this fixture, so it has to be removed before the fixture is
  // destroyed.
  void TearDown() override { SetTraceSink(nullptr, nullptr); }

  static void Collect(const char* line, void* self) { static_cast<PortTest*>(self)->traces_.emplace_back(line); }
  // Compares whole lines, so the trailing space in "Command Read error " counts.
  bool Traced(const std::string& line) const {
    for (auto& t : traces_) {
      if (t == line) return true;
    }
    return false;
  }
  // An empty channel name matches entries of every channel.
  std::vector<simdevice::LogEntry> Log(LogKind kind, const std::string& channel = "") {
    std::vector<simdevice::LogEntry> entries;
    for (auto& e : device_.ReadLog()) {
      if (e.kind == kind && (channel.empty() || e.channel == channel)) entries.push_back(e);
    }
    return entries;
  }
  // Opens a channel as another program would, so the port finds it busy.
  void HoldElsewhere(const char* channel) {
    DWORD handle = 0;
    // The handle is dropped on purpose: the port knows nothing of it and has to free the channel
    // by other means.
    ASSERT_EQ(device_.OpenChannel("USB", channel, "K940", &handle), 0u);
  }

  simdevice::Device device_{kFolder};
  simdevice::UtilitySide side_{device_};
  std::vector<std::string> traces_;
};

TEST_F(PortTest, StatusCommandGoesOutWithItsHeaderAndTheChannelStaysForTheNext) {
  MFPServices services;
  side_.RaiseEvent({3, 0, 101, 4, 1, 0, 0, 0, 0, 0, 2});
  // The packet may start uninitialised, as SendPacket writes all seven header bytes, the last
  // being the command. The 18-byte reply is a 7-byte header and the 11-byte event record.
  BYTE packet[7], reply[18];
  ASSERT_EQ(services.SendPacket(kCommandReadEvent, packet, 7, reply, 18), 0u);
  EXPECT_EQ(Bytes(packet, packet + 7), (Bytes{0xA5, 0x00, 0x04, 0x50, 0xE0, 0x82, 0xC0}));
  EXPECT_EQ(Bytes(reply + 7, reply + 18), (Bytes{3, 0, 101, 4, 1, 0, 0, 0, 0, 0, 2}));
  EXPECT_FALSE(services.busy());

  ASSERT_EQ(services.SendPacket(kCommandReadEvent, packet, 7, reply, 18), 0u);
  // A type of 0 means that no event is waiting.
  EXPECT_EQ(reply[7], 0) << "the event was read once";
  EXPECT_EQ(Log(LogKind::Open).size(), 1u) << "the second command reuses the open channel";
  EXPECT_EQ(Log(LogKind::HostWrite, "STATUS").size(), 2u);
  EXPECT_TRUE(device_.IsOpen("STATUS"));
}

TEST_F(PortTest, FirmwareQueryTravelsInADataBlockAndClosesItsChannel) {
  MFPServices services;
  side_.SetFirmwareVersion("102");
  BYTE packet[15], reply[18];
  ASSERT_EQ(services.SendPacket(kCommandFirmware, packet, 7, reply, 18, kPrintDataChannel), 0u);
  auto writes = Log(LogKind::HostWrite, "PRINTDATA");
  ASSERT_EQ(writes.size(), 1u);
  // Eight bytes go in front of the 7-byte command, 15 in all, and the fourth of them, 07, equals
  // the command's length. In the reply the three version digits stand at bytes 15 to 17.
  EXPECT_EQ(writes[0].bytes, (Bytes{0x1B, 0x70, 0x77, 0x07, 0, 0, 0, 0, 0xA5, 0x00, 0x04, 0x50, 0xE0, 0x82, 0x06}));
  EXPECT_EQ(std::string(reply + 15, reply + 18), "102");
  EXPECT_FALSE(device_.IsOpen("PRINTDATA")) << "closed also after a good reply";
  EXPECT_FALSE(services.port().isOpen());
}

TEST_F(PortTest, ReplyThatIsNoDevicePacketFails) {
  // On "DEBUG" the read gets a waiting event's notice, whose first byte is
  // its type: a successful read that is no reply packet.
  MFPServices services;
  side_.RaiseEvent({9});
  BYTE packet[7], reply[11];
  EXPECT_EQ(services.SendPacket(kCommandReadEvent, packet, 7, reply, 11, "DEBUG"), kNotADevicePacket);
  EXPECT_EQ(reply[0], 9);
  // No reply at all: the read times out, and a start byte left from an
  // earlier reply does not make it pass.
  simdevice::Fault silent;
  silent.kind = simdevice::FaultKind::ShortReply;
  silent.channel = "STATUS";
  silent.value = 0;
  device_.AddFault(silent);
  BYTE statusReply[18];
  statusReply[0] = 0xA5;
  EXPECT_EQ(services.SendPacket(kCommandReadEvent, packet, 7, statusReply, 18), kNotADevicePacket);
}

TEST_F(PortTest, SecondExchangeStartedDuringOneIsRefusedWithoutTouchingTheChannel) {
  // The trace of the write stands for a nested message loop that runs while
  // the exchange waits.
  struct Nested {
    MFPServices* services;
    DWORD result = 0;
    int calls = 0;
  };
  MFPServices services;
  Nested nested{&services};
  SetTraceSink(
      [](const char* line, void* context) {
        auto* n = static_cast<Nested*>(context);
        // The counter rises only on the matching line, because || stops at the first true operand.
        // The first write starts the nested exchange; a second write trace would return here and
        // leave the count at 2, so a count of 1 shows that the nested call wrote nothing.
        if (std::string(line) != "Sending command to MFP..." || n->calls++) return;
        BYTE packet[7], reply[112];
        n->result = n->services->SendPacket(kCommandRead, packet, 7, reply, 112);
      },
      &nested);
  BYTE packet[7], reply[18];
  EXPECT_EQ(services.SendPacket(kCommandReadEvent, packet, 7, reply, 18), 0u);
  EXPECT_EQ(nested.calls, 1);
  EXPECT_EQ(nested.result, kBusyOrClosed);
  auto writes = Log(LogKind::HostWrite, "STATUS");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes[6], kCommandReadEvent);
}

TEST_F(PortTest, BusyChannelsAreFreedByIndexExceptPrintData) {
  MFPPort port;
  HoldElsewhere("STATUS");
  EXPECT_EQ(port.Open("STATUS"), 0u);
  auto closes = Log(LogKind::Close, "STATUS");
  ASSERT_EQ(closes.size(), 1u);
  auto opens = Log(LogKind::Open, "STATUS");
  // The port's first try fails with 170, it closes the channel held elsewhere, and its second try
  // succeeds.
  ASSERT_EQ(opens.size(), 3u);  // held, busy, opened
  EXPECT_EQ(opens[1].result, 170u);
  EXPECT_EQ(opens[2].result, 0u);

  // The port still holds STATUS from above, which is why one close of it is expected below.
  device_.ClearLog();
  HoldElsewhere("PRINTDATA");
  EXPECT_EQ(port.Open("PRINTDATA"), 170u);
  EXPECT_TRUE(Log(LogKind::Close).size() == 1u && Log(LogKind::Close)[0].channel == "STATUS")
      << "only the port's own STATUS is closed, PRINTDATA is not freed";

  // A channel that stays busy is freed a bounded number of times.
  device_.ClearLog();
  simdevice::Fault busy;
  busy.kind = simdevice::FaultKind::OpenFails;
  // The fault is keyed to "K940", the last name passed when a channel is opened, and not to the
  // channel "DEBUG".
  busy.channel = "K940";
  busy.error = 170;
  busy.times = -1;
  device_.AddFault(busy);
  EXPECT_EQ(port.Open("DEBUG"), 170u);
  // One first try and three more, each after a close: four opens and three closes, and then the
  // error is returned.
  EXPECT_EQ(Log(LogKind::Open, "DEBUG").size(), 4u);
  EXPECT_EQ(Log(LogKind::Close, "DEBUG").size(), 3u);
}

TEST_F(PortTest, AnotherChannelNameClosesTheOpenChannelFirst) {
  MFPServices services;
  // Leaves the port on a channel other than the one SendPacket uses by default, which is STATUS.
  ASSERT_EQ(services.port().Open("DEBUG"), 0u);
  BYTE packet[7], reply[112];
  ASSERT_EQ(services.SendPacket(kCommandRead, packet, 7, reply, 112), 0u);
  EXPECT_FALSE(device_.IsOpen("DEBUG"));
  EXPECT_TRUE(Log(LogKind::HostWrite, "DEBUG").empty());
  EXPECT_EQ(Log(LogKind::HostWrite, "STATUS").size(), 1u);
  EXPECT_STREQ(services.port().channelName(), "STATUS");
}

TEST_F(PortTest, PollEventTimeOutKeepsTheChannelAndANoticeGivesItsByteNine) {
  MFPPort port;
  ASSERT_EQ(port.Open("DEBUG"), 0u);
  // A marker value: it must survive the time-out, which delivers no notice to take a byte from.
  BYTE byte9 = 0xEE;
  EXPECT_EQ(port.PollEvent(&byte9), 1460u);
  EXPECT_TRUE(port.isOpen());
  EXPECT_TRUE(device_.IsOpen("DEBUG"));
  EXPECT_FALSE(Traced("Command Read error "));
  EXPECT_EQ(byte9, 0xEE);

  // Counting from 0, 0x5A is byte 9 of the notice.
  side_.RaiseEvent({3, 0, 100, 4, 2, 0, 0, 0, 0, 0x5A, 1});
  EXPECT_EQ(port.PollEvent(&byte9), 0u);
  EXPECT_EQ(byte9, 0x5A);

  // A read error other than a time-out closes the channel.
  device_.CloseChannel(3);
  EXPECT_EQ(port.PollEvent(), 6u);
  EXPECT_TRUE(Traced("Command Read error "));
  EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace utility
