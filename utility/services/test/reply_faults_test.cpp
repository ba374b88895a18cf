// The device services against the simulated device's seeded damage of its
// replies (cut short, grown, a wrong start byte, a wrong length field): each
// exchange is reported as the port and SendPacket judge it, a damaged one
// never as success with broken values, and the next good reply is read as
// ever; Refresh keeps "RefreshPending" until a push got through.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/testing/mutation.h"
#include "utility/services/test/reply_fixture.h"

namespace utility {
namespace {

using simdevice::Bytes;
using simdevice::ReplyDamage;

constexpr uint32_t kSeed = 0xC06FA017;

class ReplyFaultsTest : public ::testing::Test, public test_support::ReplyFixture {
 protected:
  ReplyFaultsTest() : ReplyFixture("k940-utility-reply-faults") {}
  void SetUp() override {
    Reset();
    services_.HoldRefresh(true);
  }
  void TearDown() override {
    services_.SuspendEvents(true);
    services_.HoldRefresh(false);
    Reset();
  }

  test_support::HeldServices services_;
};

// What a damaged reply must give: the read of a reply cut short times out
// (1460), or finds no start byte when nothing came (1117); a wrong start
// byte is no device packet (1117); extra bytes are left to the next flush
// and the length field is not read, so both still give the values.
bool Allowed(ReplyDamage damage, DWORD result) {
  switch (damage) {
    case ReplyDamage::Short:
      return result == ERROR_TIMEOUT || result == kNotADevicePacket;
    case ReplyDamage::Header:
      return result == kNotADevicePacket;
    default:
      return result == 0;
  }
}

// Catches: a damaged reply reported as success with what it broke, an error
// the port and SendPacket do not give, and a damage that leaves the port,
// the channel or the busy flag so that the next good reply is not read.
TEST_F(ReplyFaultsTest, EachExchangeIsReportedAsItsReplyWasAndTheNextGoodOneIsRead) {
  const Bytes block = side_.SettingsBlock();
  const Bytes event = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  side_.SetFirmwareVersion("102");
  struct Exchange {
    const char* what;
    std::function<DWORD()> run;  // the result; checks the values it gave when 0
  } exchanges[] = {
      {"settings",
       [&] {
         COPYSETTINGS copy;
         DWORD result = services_.ReadCopySettings(copy);
         if (result == 0) {
           EXPECT_EQ(copy.Scale, block[offsetof(MFPSETTINGS, CopyScale)]);
         }
         return result;
       }},
      {"event",
       [&] {
         side_.RaiseEvent(event);
         MFPEVENT record = {};
         DWORD result = services_.ReadEvent(record);
         if (result == 0) {
           EXPECT_EQ(record.Type, 9);
         }
         return result;
       }},
      {"firmware",
       [&] {
         bool failed = false;
         double version = 0;
         services_.CheckFirmware(failed, &version, nullptr);
         EXPECT_EQ(version, failed ? 0 : 1.02);
         return failed ? kNotADevicePacket : 0;
       }},
      {"forwarding",
       [&] {
         FAXFORWARD record;
         return services_.ReadFaxForward(record);
       }},
      {"block write",
       [&] {
         BYTE packet[kSettingsPacketSize] = {};
         std::memcpy(packet + kSettingsPacketBlockOffset, block.data(), block.size());
         std::memset(packet + kSettingsPacketBlockOffset + offsetof(MFPSETTINGS, ClockDay), 0xFF, 7);
         DWORD result = services_.WriteSettingsBlock(packet);
         EXPECT_EQ(services_.IsRefreshPending(), result != 0) << "a write not answered stays pending";
         return result;
       }},
  };
  const size_t count = MutationCaseCount(150, 20);
  side_.DamageReplies(kSeed, 2);
  int damaged = 0;
  for (size_t i = 0; i < count; ++i) {
    const Exchange& exchange = exchanges[i % (sizeof exchanges / sizeof *exchanges)];
    DWORD result = exchange.run();
    ReplyDamage damage = side_.LastDamage();
    damaged += damage != ReplyDamage::None;
    EXPECT_TRUE(Allowed(damage, result)) << "exchange " << i << " (" << exchange.what << "): damage "
                                         << int(damage) << ", result " << result;
    EXPECT_FALSE(services_.busy()) << i;
  }
  EXPECT_GT(damaged, 0) << "the seed damages some replies";
  side_.DamageReplies(0, 0);
  for (const Exchange& exchange : exchanges) EXPECT_EQ(exchange.run(), 0u) << exchange.what;
}

// Catches: a push that a damaged reply broke counted as done (the device
// would miss the user's settings until the next change), and one that never
// gets through once the replies are good again.
TEST_F(ReplyFaultsTest, RefreshStaysPendingUntilAPushGetsThrough) {
  services_.HoldRefresh(false);
  COPYSETTINGS copy;
  MFPServices::GetDefaultCopySettings(copy);
  copy.Scale = 3;
  FAXSETTINGS fax;
  MFPServices::GetDefaultFaxSettings(fax);
  SCANSETTINGS scan;
  MFPServices::GetDefaultScanSettings(scan);
  ASSERT_TRUE(services_.SaveFaxSettings(fax) && services_.SaveCopySettings(copy) && services_.SaveScanSettings(scan));
  side_.DamageReplies(kSeed + 1, 3);
  int pushes = 0, failures = 0;
  for (; pushes < 12; ++pushes) {
    services_.SetRefreshPending(true);
    services_.Refresh(false);
    if (services_.IsRefreshPending()) ++failures;
    EXPECT_FALSE(services_.refreshing());
  }
  EXPECT_GT(failures, 0) << "the seed damages some pushes";
  side_.DamageReplies(0, 0);
  services_.SetRefreshPending(true);
  services_.Refresh(false);
  EXPECT_FALSE(services_.IsRefreshPending());
  EXPECT_EQ(side_.SettingsBlock()[offsetof(MFPSETTINGS, CopyScale)], 3);
}

}  // namespace
}  // namespace utility
