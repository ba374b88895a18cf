/*
 * Checks the channel classes against a simulated device, mostly by comparing the bytes in the
 * device's log with the expected commands. Each test starts from a reset device, queues faults or
 * raw replies, calls a channel and then looks at its result and at the log. Clearing the log in
 * the middle of a test separates the writes of one step from those before it.
 */
#include "langmon/channel/device_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "device/core/sim_device.h"
#include "device/testing/device_folder.h"

namespace {

using simdevice::Bytes;
using simdevice::Fault;
using simdevice::FaultKind;
using simdevice::LogKind;

// Used both for UseDeviceFolder and for device_; the two must agree, or the tests would look at
// another device than the one the channels write to.
constexpr char kDeviceFolderName[] = "k940-channel-tests";

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simdevice::UseDeviceFolder(kDeviceFolderName);
    device_.Reset();
  }

  // What the host wrote on a channel, one entry a library write.
  std::vector<Bytes> Writes(const std::string& channel) {
    std::vector<Bytes> writes;
    for (auto& e : device_.ReadLog()) {
      if (e.kind == LogKind::HostWrite && e.channel == channel) writes.push_back(e.bytes);
    }
    return writes;
  }
  size_t Count(LogKind kind, const std::string& channel) {
    size_t n = 0;
    // The comparison adds 1 or 0.
    for (auto& e : device_.ReadLog()) n += e.kind == kind && e.channel == channel;
    return n;
  }
  // The bytes of an Open entry are the model name that was tried, so the result shows the order of
  // attempts, failed ones included.
  std::vector<std::string> OpenModels() {
    std::vector<std::string> models;
    for (auto& e : device_.ReadLog()) {
      if (e.kind == LogKind::Open) models.emplace_back(e.bytes.begin(), e.bytes.end());
    }
    return models;
  }
  // Builds a framed reply as ReadData expects it. The length is one byte, so a body may have at
  // most 255 bytes; a nonzero byte5 makes ReadData drop the reply.
  static Bytes Reply(const Bytes& body, uint8_t byte5 = 0) {
    Bytes reply = {0x1B, 'p', 'r', static_cast<uint8_t>(body.size()), 0, byte5, 0, 0};
    reply.insert(reply.end(), body.begin(), body.end());
    return reply;
  }

  simdevice::Device device_{simdevice::DeviceFolderPath(kDeviceFolderName)};
};

// Covers a short last block, no data, a length above 255 and an exactly full block. For 452 bytes,
// which is 0x1C4, header byte 3 is 0xC4 and byte 4, taken from bits 16 to 23, is 0; 300 is 0x12C
// and gives 0x2C.
TEST_F(ChannelTest, WriteDataCutsBlocksWithTheDevicesLengthBytes) {
  struct Case {
    DWORD size;
    std::vector<std::pair<DWORD, Bytes>> blocks;  // data length, header bytes 3 and 4
  } cases[] = {
      {2500, {{1024, {0x00, 0x00}}, {1024, {0x00, 0x00}}, {452, {0xC4, 0x00}}}},
      {0, {{0, {0x00, 0x00}}}},
      {300, {{300, {0x2C, 0x00}}}},
      {1024, {{1024, {0x00, 0x00}}}},
  };
  for (const Case& c : cases) {
    device_.Reset();
    PrintDataChannel channel;
    ASSERT_EQ(channel.Open(), 0u);
    Bytes data(c.size);
    // The pattern repeats only after 256 bytes, so data shifted by a few bytes would not compare
    // equal.
    for (DWORD i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    // Starts at a value no case expects, which shows that WriteData sets it even when the size is
    // 0.
    DWORD written = 99;
    ASSERT_EQ(channel.WriteData(data.data(), c.size, &written), 0u) << c.size;
    EXPECT_EQ(written, c.size);
    auto writes = Writes("PRINTDATA");
    // One more than the blocks, for the ESC P B that begins the transfer.
    ASSERT_EQ(writes.size(), c.blocks.size() + 1) << c.size;
    EXPECT_EQ(writes[0], (Bytes{0x1B, 'P', 'B', 0, 0, 0, 0, 0}));
    size_t offset = 0;
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const Bytes& block = writes[i + 1];
      ASSERT_EQ(block.size(), c.blocks[i].first + 8);
      EXPECT_EQ(Bytes(block.begin(), block.begin() + 8),
                (Bytes{0x1B, 'p', 'w', c.blocks[i].second[0], c.blocks[i].second[1], 0, 0, 0}));
      EXPECT_TRUE(std::equal(block.begin() + 8, block.end(), data.begin() + offset));
      offset += c.blocks[i].first;
    }
    ASSERT_EQ(channel.EndTransfer(), 0u);
    ASSERT_EQ(device_.Jobs().size(), 1u);
    EXPECT_EQ(device_.Jobs()[0].bytes, data);
  }
}

TEST_F(ChannelTest, OpenTriesBothModelsAndClosesHalfOpenHandles) {
  // First open: "K940" fails leaving a handle, is retried once, then "R2200".
  Fault k940{FaultKind::OpenFails, "K940", 31, 0, 2};
  k940.halfOpen = true;
  device_.AddFault(k940);
  PrintChannel channel;
  EXPECT_TRUE(channel.firstOpen());
  ASSERT_EQ(channel.Open(), 0u);
  EXPECT_FALSE(channel.firstOpen());
  EXPECT_EQ(OpenModels(), (std::vector<std::string>{"K940", "K940", "R2200"}));
  EXPECT_EQ(Count(LogKind::Close, "PRINT"), 2u);  // both half-open handles closed

  // Later opens begin with "K940" again and no longer retry it, but the
  // handle a failed open left is still closed before "R2200" is tried.
  ASSERT_EQ(channel.Close(), 0u);
  device_.ClearLog();
  // One failure is enough now that firstOpen() is false and "K940" gets a single attempt.
  k940.times = 1;
  device_.AddFault(k940);
  ASSERT_EQ(channel.Open(), 0u);
  EXPECT_EQ(OpenModels(), (std::vector<std::string>{"K940", "R2200"}));

  // Both models refused: closed, with the last error.
  ASSERT_EQ(channel.Close(), 0u);
  device_.AddFault({FaultKind::OpenFails, "K940", 31, 0, 1});
  device_.AddFault({FaultKind::OpenFails, "R2200", 32, 0, 1});
  EXPECT_EQ(channel.Open(), 32u);
  EXPECT_EQ(channel.handle(), 0u);
}

// The commands test their handle before they reach the library, so Lock gives 21 for the closed
// channel while Open passes on the 127. Connect returns the error of the print channel, which it
// opens first.
TEST_F(ChannelTest, AMissingLibraryGives127) {
  ChannelLibrary missing("no-such-channel-library.dll");
  EXPECT_FALSE(missing.loaded());
  PrintChannel channel(missing);
  EXPECT_EQ(channel.Open(), 127u);
  EXPECT_EQ(channel.Lock(), 21u);
  UsbPort port(missing);
  EXPECT_EQ(port.Connect(), 127u);
}

// A 200-byte reply is taken in steps of 100, 60 and 40 bytes; after that come dropped replies, a
// time-out and the loss of held bytes when a transfer begins.
TEST_F(ChannelTest, ReadDataHoldsOverWhatDoesNotFitAndDropsBadReplies) {
  PrintDataChannel channel;
  ASSERT_EQ(channel.Open(), 0u);
  Bytes body(200);
  for (int i = 0; i < 200; ++i) body[i] = static_cast<uint8_t>(i);
  device_.QueueRawReply("PRINTDATA", Reply(body));
  Bytes buffer(100);
  DWORD read = 0;
  ASSERT_EQ(channel.ReadData(buffer.data(), 100, &read), 0u);
  EXPECT_EQ(read, 100u);
  EXPECT_EQ(buffer, Bytes(body.begin(), body.begin() + 100));
  // Taken after the first call, which has already fetched the whole reply from the device: 100
  // bytes for the caller and 100 to hold.
  size_t deviceReads = Count(LogKind::DeviceReply, "PRINTDATA");
  ASSERT_EQ(channel.ReadData(buffer.data(), 60, &read), 0u);
  EXPECT_EQ(read, 60u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 60), Bytes(body.begin() + 100, body.begin() + 160));
  ASSERT_EQ(channel.ReadData(buffer.data(), 100, &read), 0u);
  EXPECT_EQ(read, 40u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 40), Bytes(body.begin() + 160, body.end()));
  EXPECT_EQ(Count(LogKind::DeviceReply, "PRINTDATA"), deviceReads);  // no device read for held bytes

  // A header with byte 5 set is dropped with the 4 bytes it announces; a
  // header of another form alone. The next read finds the good reply.
  device_.QueueRawReply("PRINTDATA", Reply({9, 9, 9, 9}, 1));
  device_.QueueRawReply("PRINTDATA", {0x1B, 'P', 'S', 0, 'B', 0, 0, 0});
  device_.QueueRawReply("PRINTDATA", Reply({0xA5, 0x00, 0x03, 0x40, 0x05, 0x00}));
  // Each dropped reply uses up one call that returns 0 with nothing read, so the good reply
  // arrives at the third.
  ASSERT_EQ(channel.ReadData(buffer.data(), 100, &read), 0u);
  EXPECT_EQ(read, 0u);
  ASSERT_EQ(channel.ReadData(buffer.data(), 100, &read), 0u);
  EXPECT_EQ(read, 0u);
  ASSERT_EQ(channel.ReadData(buffer.data(), 100, &read), 0u);
  ASSERT_EQ(read, 6u);
  EXPECT_EQ(buffer[0], 0xA5);

  // Nothing waiting: the library's time-out comes through.
  EXPECT_EQ(channel.ReadData(buffer.data(), 100, &read), 1460u);
  // Beginning a transfer forgets held bytes.
  device_.QueueRawReply("PRINTDATA", Reply(body));
  // Takes 10 of the 200 bytes, which leaves 190 held.
  ASSERT_EQ(channel.ReadData(buffer.data(), 10, &read), 0u);
  EXPECT_EQ(channel.heldCount(), 190u);
  ASSERT_EQ(channel.BeginTransfer(), 0u);
  EXPECT_EQ(channel.heldCount(), 0u);
}

TEST_F(ChannelTest, LockAndUnlockSendOnlyWhenTheyChangeSomething) {
  PrintChannel channel;
  EXPECT_EQ(channel.Lock(), 21u);  // not open
  ASSERT_EQ(channel.Open(), 0u);
  // A newly opened channel counts as unlocked, so there is nothing to send.
  EXPECT_EQ(channel.Unlock(), 0u);
  EXPECT_TRUE(Writes("PRINT").empty());
  ASSERT_EQ(channel.Lock(), 0u);
  ASSERT_EQ(channel.Lock(), 0u);
  // Two Lock calls, one command: the second finds the state already as wanted.
  EXPECT_EQ(Writes("PRINT"), (std::vector<Bytes>{{0x1B, 'P', 'L', 0, 0, 0, 0, 0}}));
  EXPECT_TRUE(device_.locked());
  ASSERT_EQ(channel.Unlock(), 0u);
  EXPECT_FALSE(device_.locked());

  // A refused lock is 21 and leaves the channel unlocked; EscPF ignores status.
  device_.AddFault({FaultKind::CommandStatus, "", 5, 0, 1, 'L'});
  device_.AddFault({FaultKind::CommandStatus, "", 5, 0, 1, 'F'});
  EXPECT_EQ(channel.Lock(), 21u);
  EXPECT_FALSE(channel.locked());
  EXPECT_EQ(channel.SendEscPF(), 0u);
  EXPECT_EQ(channel.SendEscPI(), 0u);
}

// Each value is written and read back through the device, and the log is then checked for the
// exact commands, in the order of the calls.
TEST_F(ChannelTest, ValueExchangesSendAndReadTheDevicesBytes) {
  PrintChannel channel;
  ASSERT_EQ(channel.Open(), 0u);
  WORD ids = 0;
  ASSERT_EQ(channel.ExchangeCartridgeIds(FALSE, &ids), 0u);
  EXPECT_EQ(ids, 0x3221);  // the device's defaults: low 0x21, high 0x32
  ids = 0xBEEF;
  ASSERT_EQ(channel.ExchangeCartridgeIds(TRUE, &ids), 0u);
  EXPECT_EQ(ids, 0xBEEF);

  BYTE align[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(channel.ExchangeAlignment(TRUE, align), 0u);
  BYTE readBack[10] = {};
  ASSERT_EQ(channel.ExchangeAlignment(FALSE, readBack), 0u);
  EXPECT_EQ(Bytes(readBack, readBack + 10), Bytes(align, align + 10));

  BYTE dots[28] = {};
  // Marks the first two bytes and the last one, so a wrong offset or a short copy would show.
  dots[0] = 0x44, dots[1] = 0x33, dots[27] = 0x80;
  ASSERT_EQ(channel.ExchangeDotCounts(0x7F, dots), 0u);
  BYTE dotsBack[28] = {};
  ASSERT_EQ(channel.ExchangeDotCounts(0, dotsBack), 0u);
  EXPECT_EQ(Bytes(dotsBack, dotsBack + 28), Bytes(dots, dots + 28));

  auto writes = Writes("PRINT");
  // Two commands for each of the three exchanges. The cartridge ids are read first and then
  // written; the other two are written first.
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(writes[0], (Bytes{0x1B, 'P', 'H', 0, 0, 0, 0, 0}));
  // 0xBEEF goes out low byte first, after the 1 in byte 3 that marks a write.
  EXPECT_EQ(writes[1], (Bytes{0x1B, 'P', 'H', 1, 0xEF, 0xBE, 0, 0}));
  EXPECT_EQ(writes[2], (Bytes{0x1B, 'P', 'a', 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(writes[3], (Bytes{0x1B, 'P', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(writes[4].begin(), writes[4].begin() + 10), (Bytes{0x1B, 'p', 'd', 0x1C, 0, 1, 0x7F, 0, 0x44, 0x33}));
  EXPECT_EQ(writes[4].size(), 36u);
  // The read has the full 36 bytes of the write, with zeros in place of flag, mask and values.
  EXPECT_EQ(writes[5], (Bytes{0x1B, 'p', 'd', 0x1C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0,    0,   0,   0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ChannelTest, WaitReplyGivesUpAfter2500Ms) {
  PrintChannel channel;
  ASSERT_EQ(channel.Open(), 0u);
  Bytes others;
  // Enough replies of the wrong kind to last: polling every 10 ms takes about 250 of them in 2500
  // ms, so the wait ends by the clock and not for lack of replies.
  for (int i = 0; i < 400; ++i) others.insert(others.end(), {0x1B, 'P', 'X', 0, 0, 0, 0, 0});
  device_.QueueRawReply("PRINT", others);
  ManualClock clock(10000);
  SetClock(&clock);
  BYTE reply[8];
  EXPECT_EQ(channel.WaitReply("\x1BPS", reply, sizeof reply), 1460u);
  // The clock is a local object, so it has to be taken out before the test returns.
  SetClock(nullptr);
  // The upper bound leaves room for the last poll, which may end a little past the limit.
  EXPECT_GE(clock.NowMs() - 10000, 2500u);
  EXPECT_LT(clock.NowMs() - 10000, 2600u);
}

// Uses one port throughout, so the failing Connect at the end is no longer the first open of
// either channel and "K940" is not repeated.
TEST_F(ChannelTest, PortConnectsOnceAndDisconnectEndsTransferAndLock) {
  UsbPort port;
  // Making the port is enough to put it in the list; it need not be connected. The name matches
  // regardless of case.
  EXPECT_EQ(FindUsbPort("usb-corvane_k940"), &port);
  EXPECT_EQ(FindUsbPortW(L"USB-CORVANE_K940"), &port);
  EXPECT_EQ(FindUsbPort("LPT1:"), nullptr);
  ASSERT_EQ(port.Connect(), 0u);
  EXPECT_EQ(port.Connect(), 170u);
  ASSERT_EQ(port.printChannel.Lock(), 0u);
  DWORD written = 0;
  ASSERT_EQ(port.dataChannel.WriteData("abc", 3, &written), 0u);
  // Drops the lock and data commands, so that the log holds just what Disconnect sends.
  device_.ClearLog();
  ASSERT_EQ(port.Disconnect(), 0u);
  EXPECT_EQ(Writes("PRINTDATA"), (std::vector<Bytes>{{0x1B, 'P', 'E', 0, 0, 0, 0, 0}}));
  EXPECT_EQ(Writes("PRINT"), (std::vector<Bytes>{{0x1B, 'P', 'U', 0, 0, 0, 0, 0}}));
  EXPECT_FALSE(device_.IsOpen("PRINT"));
  EXPECT_FALSE(device_.IsOpen("PRINTDATA"));
  EXPECT_EQ(device_.Jobs().size(), 1u);

  // The data channel failing to open closes the print channel again.
  device_.AddFault({FaultKind::OpenFails, "K940", 31, 1, 1});
  device_.AddFault({FaultKind::OpenFails, "R2200", 32, 0, 1});
  EXPECT_EQ(port.Connect(), 32u);
  EXPECT_FALSE(device_.IsOpen("PRINT"));
}

}  // namespace
