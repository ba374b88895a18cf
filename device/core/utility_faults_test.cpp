// The damaged replies of the device's settings-utility side: the seeded mode
// damages replies in the four ways and the same seed the same replies; given
// replies go out byte for byte; with neither the device answers as ever.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "device/core/utility_side.h"
#include "device/testing/device_folder.h"

namespace simdevice {
namespace {

const Bytes kReadBlock = {0xA5, 0x00, 0x04, 0x50, 0xE0, 0x82, 0xC1};
const Bytes kFirmwareBlock = {0x1B, 0x70, 0x77, 0x07, 0, 0, 0, 0, 0xA5, 0x00, 0x04, 0x50, 0xE0, 0x82, 0x06};
constexpr DWORD kBlockReplySize = 112;
constexpr DWORD kFirmwareReplySize = 18;

class UtilityFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { device_.Reset(); }
  void TearDown() override { device_.Reset(); }

  // Writes `packet` on `channel` and takes every byte the device answers:
  // one read of more than any reply, which times out at once (a read
  // time-out of 1 ms) and takes what came, as the byte log shows it.
  Bytes Exchange(const char* channel, const Bytes& packet) {
    device_.ClearLog();
    DWORD handle = 0;
    EXPECT_EQ(device_.OpenChannel("USB", channel, "K940", &handle), 0u);
    device_.SetTimeouts(handle, 1, 1);
    EXPECT_EQ(device_.WriteChannel(handle, static_cast<DWORD>(packet.size()), packet.data()), 0u);
    BYTE buffer[512];
    EXPECT_NE(device_.ReadChannel(handle, sizeof buffer, buffer), 0u);
    device_.CloseChannel(handle);
    Bytes reply;
    for (const LogEntry& e : device_.ReadLog()) {
      if (e.kind == LogKind::DeviceReply && e.channel == channel) reply = e.bytes;
    }
    return reply;
  }

  Device device_{DeviceFolderPath("k940-utility-faults-tests")};
  UtilitySide side_{device_};
};

// Catches: a damage kind that never comes, a damage that is not the one the
// device says it gave, and a seed that does not replay the same replies.
TEST_F(UtilityFaultsTest, SeededModeDamagesRepliesInFourWaysAndReplaysThem) {
  const Bytes sound = Exchange("STATUS", kReadBlock);
  ASSERT_EQ(sound.size(), kBlockReplySize);
  side_.DamageReplies(0xC06, 2);
  std::vector<ReplyDamage> kinds;
  std::map<ReplyDamage, int> seen;
  for (int i = 0; i < 64; ++i) {
    Bytes reply = Exchange("STATUS", kReadBlock);
    ReplyDamage damage = side_.LastDamage();
    kinds.push_back(damage);
    ++seen[damage];
    SCOPED_TRACE(::testing::Message() << "reply " << i << " damage " << int(damage));
    switch (damage) {
      case ReplyDamage::None:
        EXPECT_EQ(reply, sound);
        break;
      case ReplyDamage::Short:
        ASSERT_LT(reply.size(), sound.size());
        EXPECT_EQ(reply, Bytes(sound.begin(), sound.begin() + reply.size()));
        break;
      case ReplyDamage::Long:
        ASSERT_GT(reply.size(), sound.size());
        EXPECT_LE(reply.size(), sound.size() + 16);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + sound.size()), sound);
        break;
      case ReplyDamage::Header:
        ASSERT_EQ(reply.size(), sound.size());
        EXPECT_NE(reply[0], 0xA5);
        EXPECT_EQ(Bytes(reply.begin() + 1, reply.end()), Bytes(sound.begin() + 1, sound.end()));
        break;
      case ReplyDamage::Count:
        ASSERT_EQ(reply.size(), sound.size());
        EXPECT_NE((Bytes{reply[1], reply[2]}), (Bytes{sound[1], sound[2]}));
        EXPECT_EQ(Bytes(reply.begin() + 3, reply.end()), Bytes(sound.begin() + 3, sound.end()));
        break;
    }
  }
  for (ReplyDamage kind : {ReplyDamage::None, ReplyDamage::Short, ReplyDamage::Long, ReplyDamage::Header,
                           ReplyDamage::Count}) {
    EXPECT_GT(seen[kind], 0) << "damage " << int(kind);
  }

  side_.DamageReplies(0xC06, 2);
  for (size_t i = 0; i < kinds.size(); ++i) {
    Exchange("STATUS", kReadBlock);
    EXPECT_EQ(side_.LastDamage(), kinds[i]) << "reply " << i;
  }
  side_.DamageReplies(0, 0);
  EXPECT_EQ(Exchange("STATUS", kReadBlock), sound);
  EXPECT_EQ(side_.LastDamage(), ReplyDamage::None);
}

// Catches: the firmware reply damaged in its data block header instead of
// its packet, and a given reply that is framed, kept or not used first.
TEST_F(UtilityFaultsTest, FirmwareRepliesAreDamagedBehindTheBlockHeaderAndGivenRepliesGoAsTheyAre) {
  const Bytes sound = Exchange("PRINTDATA", kFirmwareBlock);
  ASSERT_EQ(sound.size(), kFirmwareReplySize);
  EXPECT_EQ(std::string(sound.begin() + 15, sound.end()), "100");
  side_.DamageReplies(0xC06, 1);
  std::map<ReplyDamage, int> seen;
  for (int i = 0; i < 32; ++i) {
    Bytes reply = Exchange("PRINTDATA", kFirmwareBlock);
    ReplyDamage damage = side_.LastDamage();
    ++seen[damage];
    EXPECT_NE(damage, ReplyDamage::None) << i;
    if (damage == ReplyDamage::Header) {
      EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), Bytes(sound.begin(), sound.begin() + 8)) << i;
      EXPECT_NE(reply[8], 0xA5) << i;
    }
    if (damage == ReplyDamage::Count) {
      ASSERT_EQ(reply.size(), sound.size());
      EXPECT_NE((Bytes{reply[9], reply[10]}), (Bytes{sound[9], sound[10]})) << i;
    }
  }
  EXPECT_EQ(seen.size(), 4u);

  const Bytes given = {0x5A, 1, 2, 3};
  side_.GiveReply(given);
  side_.GiveReply({});
  EXPECT_EQ(Exchange("PRINTDATA", kFirmwareBlock), given);
  EXPECT_TRUE(Exchange("STATUS", kReadBlock).empty()) << "an empty given reply: nothing comes";
  side_.DamageReplies(0, 0);
  EXPECT_EQ(Exchange("STATUS", kReadBlock).size(), kBlockReplySize);
  EXPECT_EQ(Exchange("PRINTDATA", kFirmwareBlock), sound);
}

}  // namespace
}  // namespace simdevice
