// Seeded runs of damaged device replies through the services' own exchange:
// each case is the simulated device's sound reply to one command, damaged
// (cut at every field boundary, grown, bytes and bits changed, the length
// field and the numbers set to 0, -1 and huge, texts without their zero),
// and given to the utility byte for byte in place of the device's answer.
// Every case must end with SendPacket's refusal (1117 no device packet, 1460
// a reply that stopped short) and the caller's data untouched or taken from
// the registry cache, or with success and the reply's bytes carried as the
// command's owner reads them; the next sound reply is read as ever.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/testing/mutation.h"
#include "common/testing/mutation_cases.h"
#include "utility/services/test/reply_fixture.h"

namespace utility {
namespace {

using simdevice::Bytes;
using simdevice::LogKind;
using test_support::ExpectedResult;

constexpr uint32_t kSeed = 0xC06A0110;
constexpr size_t kEventReplySize = 18;
constexpr size_t kForwardReplySize = 68;
constexpr size_t kClearReplySize = 10;

// The framed packet's header at `at`: start byte, length (big-endian),
// flags, command code, command byte.
MutationLayout PacketLayout(size_t size, size_t at = 0) {
  MutationLayout layout;
  layout.boundaries = {at, at + 1, at + 3, at + 4, at + 6, at + 7, size};
  layout.numbers = {{at + 1, 2, true}};
  return layout;
}

MutationLayout SettingsReplyLayout() {
  MutationLayout layout = PacketLayout(kSettingsReplySize);
  const size_t block = kSettingsReplyBlockOffset;
  layout.boundaries.push_back(block - 1);
  for (size_t offset = offsetof(MFPSETTINGS, RingerVolume); offset < sizeof(MFPSETTINGS); ++offset) {
    layout.boundaries.push_back(block + offset);
  }
  layout.boundaries.push_back(block + offsetof(MFPSETTINGS, SystemName));
  layout.strings = {{block + offsetof(MFPSETTINGS, SystemID), 20}, {block + offsetof(MFPSETTINGS, SystemName), 40}};
  layout.numbers.push_back({block + offsetof(MFPSETTINGS, ClockYear), 2, true});
  return layout;
}

MutationLayout EventReplyLayout() {
  MutationLayout layout = PacketLayout(kEventReplySize);
  for (size_t at = 8; at < kEventReplySize; ++at) layout.boundaries.push_back(at);
  return layout;
}

MutationLayout FirmwareReplyLayout() {
  MutationLayout layout = PacketLayout(kFirmwareReplySize, kDataBlockHeaderSize);
  layout.boundaries.insert(layout.boundaries.end(), {3, 4, kFirmwareDigitsOffset + 1, kFirmwareDigitsOffset + 2});
  layout.numbers.push_back({3, 1, false});
  layout.strings = {{kFirmwareDigitsOffset, 3}};
  return layout;
}

MutationLayout ForwardReplyLayout() {
  MutationLayout layout = PacketLayout(kForwardReplySize);
  layout.boundaries.insert(layout.boundaries.end(), {8, 9, 10, 56, 57, 58, 60, 61, 62, 63, 64, 66, 67});
  layout.strings = {{10, kPhoneNumberLength}};
  layout.numbers.insert(layout.numbers.end(), {{58, 2, true}, {64, 2, true}});
  return layout;
}

class RepliesMutationTest : public ::testing::Test, public test_support::ReplyFixture {
 protected:
  RepliesMutationTest() : ReplyFixture("k940-utility-replies-mutation") {}
  void SetUp() override {
    Reset();
    services_.HoldRefresh(true);
  }
  void TearDown() override {
    services_.HoldRefresh(false);
    Reset();
  }

  // The reply the device gave to what `exchange` sent last, as the host read it.
  Bytes SoundReply(const char* channel, const std::function<void()>& exchange) {
    device_.ClearLog();
    exchange();
    Bytes reply;
    for (const simdevice::LogEntry& e : device_.ReadLog()) {
      if (e.kind == LogKind::DeviceReply && e.channel == channel && e.result == 0) reply = e.bytes;
    }
    return reply;
  }

  // Each case of the run given as the next reply, then `check`ed; the sound
  // exchange `recover` after every case must read the device as ever.
  void Run(const Bytes& sound, MutationLayout layout, uint32_t seed, size_t count,
           const std::function<void(const Bytes&)>& check, const std::function<void()>& recover) {
    ASSERT_FALSE(sound.empty());
    MutationRun run(sound, std::move(layout), seed);
    ForEachMutationCase(run, count, [&](const MutationCase& c) {
      side_.GiveReply(c.bytes);
      check(c.bytes);
      recover();
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
    });
  }

  test_support::HeldServices services_;
};

// Catches: a reply that is not the device's packet, or one cut short, taken
// as the settings (a record filled from a broken block, the registry cache
// not used); texts that run past their 20 and 40 bytes or keep what came
// after their zero; a field read from the wrong offset; a damaged reply that
// leaves the next read of the block broken.
TEST_F(RepliesMutationTest, SettingsBlockIsReadWholeOrTheCacheIsUsed) {
  FAXSETTINGS cachedFax;
  COPYSETTINGS cachedCopy;
  SCANSETTINGS cachedScan;
  MFPServices::GetDefaultFaxSettings(cachedFax);
  cachedFax.SystemID = "cache id";
  cachedFax.SystemName = "cache name";
  cachedFax.RingerVolume = 77;
  cachedCopy.Mode = 55, cachedCopy.Scale = 66;
  cachedScan.Mode = 44, cachedScan.Contrast = 33;
  const Bytes deviceBlock = side_.SettingsBlock();
  const Bytes sound = SoundReply("STATUS", [&] {
    FAXSETTINGS fax;
    ASSERT_EQ(services_.ReadSettings(&fax, nullptr, nullptr), 0u);
  });
  ASSERT_EQ(sound.size(), kSettingsReplySize);

  ASSERT_TRUE(services_.SaveFaxSettings(cachedFax));
  ASSERT_TRUE(services_.SaveCopySettings(cachedCopy));
  ASSERT_TRUE(services_.SaveScanSettings(cachedScan));  // reading never writes the cache
  Run(sound, SettingsReplyLayout(), kSeed, MutationCaseCount(700, 40),
      [&](const Bytes& reply) {
        FAXSETTINGS fax;
        COPYSETTINGS copy;
        SCANSETTINGS scan;
        DWORD expected = ExpectedResult(reply, kSettingsReplySize);
        ASSERT_EQ(services_.ReadSettings(&fax, &copy, &scan), expected);
        if (expected != 0) {
          EXPECT_EQ(fax.SystemID, cachedFax.SystemID);
          EXPECT_EQ(fax.RingerVolume, 77);
          EXPECT_EQ(copy.Scale, 66);
          EXPECT_EQ(scan.Contrast, 33);
          return;
        }
        const BYTE* block = reply.data() + kSettingsReplyBlockOffset;
        const char* id = reinterpret_cast<const char*>(block);
        EXPECT_EQ(fax.SystemID, std::string(id, strnlen(id, 20)));
        EXPECT_EQ(fax.SystemName, std::string(id + 20, strnlen(id + 20, 40)));
        EXPECT_EQ(fax.PrintQuality, block[offsetof(MFPSETTINGS, PrintQuality)]);
        EXPECT_EQ(fax.Year, block[67] << 8 | block[68]);
        EXPECT_EQ(copy.Order, block[offsetof(MFPSETTINGS, CopyOrder)]);
        EXPECT_EQ(scan.Contrast, block[offsetof(MFPSETTINGS, ScanContrast)]);
      },
      [&] {
        COPYSETTINGS copy;
        ASSERT_EQ(services_.ReadCopySettings(copy), 0u);
        ASSERT_EQ(copy.Mode, deviceBlock[offsetof(MFPSETTINGS, CopyMode)]);
      });
}

// Catches: an event record taken from a broken or short reply (the alert
// window would start a copy or a scan nobody asked for), or a record that is
// not bytes 7 to 17.
TEST_F(RepliesMutationTest, EventRecordIsTakenOnlyFromAWholeReply) {
  side_.RaiseEvent({3, 0, 101, 4, 1, 0, 0, 0, 0, 0, 2});
  const Bytes sound = SoundReply("STATUS", [&] {
    MFPEVENT event;
    ASSERT_EQ(services_.ReadEvent(event), 0u);
  });
  ASSERT_EQ(sound.size(), kEventReplySize);
  const MFPEVENT untouched = {0xEE, 0xEE, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
  Run(sound, EventReplyLayout(), kSeed + 1, MutationCaseCount(300, 20),
      [&](const Bytes& reply) {
        MFPEVENT event = untouched;
        DWORD expected = ExpectedResult(reply, kEventReplySize);
        ASSERT_EQ(services_.ReadEvent(event), expected);
        const BYTE* got = reinterpret_cast<const BYTE*>(&event);
        const BYTE* want = expected == 0 ? reply.data() + 7 : reinterpret_cast<const BYTE*>(&untouched);
        EXPECT_EQ(Bytes(got, got + sizeof event), Bytes(want, want + sizeof event));
      },
      [&] {
        MFPEVENT event = untouched;
        ASSERT_EQ(services_.ReadEvent(event), 0u);
        ASSERT_EQ(event.Type, 0) << "nothing waits any more";
      });
}

// Catches: a version made of bytes that are not three digits, a reply with
// no packet behind its block header taken as a version (a bogus upgrade
// prompt), and a check that leaves "PRINTDATA" or the poller in a state
// where the next check fails.
TEST_F(RepliesMutationTest, FirmwareVersionIsThreeDigitsOrACommunicationFailure) {
  DeleteFileA(MFPServices::GetProgramPath(kFirmwareInfoFile).c_str());
  side_.SetFirmwareVersion("102");
  bool failed = true;
  const Bytes sound = SoundReply("PRINTDATA", [&] { services_.CheckFirmware(failed, nullptr, nullptr); });
  ASSERT_FALSE(failed);
  ASSERT_EQ(sound.size(), kFirmwareReplySize);
  Run(sound, FirmwareReplyLayout(), kSeed + 2, MutationCaseCount(200, 15),
      [&](const Bytes& reply) {
        bool communicationFailed = false;
        double version = -1, newest = -1;
        EXPECT_FALSE(services_.CheckFirmware(communicationFailed, &version, &newest)) << "no fwinfo.ini";
        const char* digits = reinterpret_cast<const char*>(reply.data()) + kFirmwareDigitsOffset;
        bool number = ExpectedResult(reply, kFirmwareReplySize, kDataBlockHeaderSize) == 0 &&
                      std::string(digits, 3).find_first_not_of("0123456789") == std::string::npos;
        EXPECT_EQ(communicationFailed, !number);
        EXPECT_EQ(version, number ? std::stoi(std::string(digits, 3)) * 0.01 : -1);
        EXPECT_EQ(newest, -1) << "none reported";
        EXPECT_NE(services_.pollerThread(), nullptr);
      },
      [&] {
        bool communicationFailed = true;
        double version = 0;
        services_.CheckFirmware(communicationFailed, &version, nullptr);
        ASSERT_FALSE(communicationFailed);
        ASSERT_DOUBLE_EQ(version, 1.02);
      });
  services_.SuspendEvents(true);
}

// Catches: a forwarding record taken from a broken reply, and a phone
// number that runs past its 46 characters or is left without its zero.
TEST_F(RepliesMutationTest, ForwardingRecordIsTakenOnlyFromAWholeReply) {
  FAXFORWARD record;
  record.Status = 1;
  std::strcpy(record.PhoneNumber, "555 0100");
  record.StartYear = record.EndYear = 2003;
  ASSERT_EQ(services_.WriteFaxForward(record), 0u);
  const Bytes sound = SoundReply("STATUS", [&] {
    FAXFORWARD read;
    ASSERT_EQ(services_.ReadFaxForward(read), 0u);
  });
  ASSERT_EQ(sound.size(), kForwardReplySize);
  Run(sound, ForwardReplyLayout(), kSeed + 3, MutationCaseCount(200, 15),
      [&](const Bytes& reply) {
        FAXFORWARD read;
        std::memset(read.PhoneNumber, 'x', kPhoneNumberLength);
        read.Status = 0xEE;
        DWORD expected = ExpectedResult(reply, kForwardReplySize);
        ASSERT_EQ(services_.ReadFaxForward(read), expected);
        EXPECT_EQ(read.PhoneNumber[kPhoneNumberLength], 0) << "always terminated";
        if (expected != 0) {
          EXPECT_EQ(read.Status, 0xEE);
          return;
        }
        const char* phone = reinterpret_cast<const char*>(reply.data()) + 10;
        EXPECT_EQ(std::string(read.PhoneNumber), std::string(phone, strnlen(phone, kPhoneNumberLength)));
        EXPECT_EQ(read.Status, reply[8]);
        EXPECT_EQ(read.EndYear, static_cast<WORD>((reply[64] << 8 | reply[65]) + 2000));
      },
      [&] {
        FAXFORWARD read;
        ASSERT_EQ(services_.ReadFaxForward(read), 0u);
        ASSERT_STREQ(read.PhoneNumber, "555 0100");
      });
}

// Catches: a write whose answer is broken counted as done (the registry's
// changes would never reach the device: "RefreshPending" left 0), or a
// broken answer to the Scan To menu, the speed dial or the clock taken as
// success; each of these answers is a 9- or 10-byte status packet.
TEST_F(RepliesMutationTest, StatusAnswersOfWritesAreJudgedByTheirStartAndLength) {
  SCANTOENTRY entry;
  entry.FileType = kFileJpg;
  std::memcpy(entry.Text, "Editor:3", 8);
  SPEEDDIALRECORD row = {};
  row.Index = 1;
  DEVICEDATETIME when;
  when.Day = 5, when.Month = 3, when.Year = 2003, when.Hour = 14;
  struct Command {
    const char* what;
    size_t replySize;
    std::function<DWORD()> send;
    bool setsPending;  // the result also sets or clears "RefreshPending"
  } commands[] = {
      {"settings block", kStatusReplySize,
       [&] {
         BYTE packet[kSettingsPacketSize] = {};
         return services_.WriteSettingsBlock(packet);
       },
       true},
      {"scan to item", kStatusReplySize, [&] { return services_.SendScanToMenuItem(entry, 3); }, false},
      {"clear item", kClearReplySize, [&] { return services_.ClearScanToMenuItem(3); }, false},
      {"speed dial mode", kStatusReplySize, [&] { return services_.SetSpeedDialMode(2); }, false},
      {"clock", kStatusReplySize, [&] { return services_.SetDeviceClock(&when); }, false},
  };
  uint32_t seed = kSeed + 10;
  for (const Command& command : commands) {
    SCOPED_TRACE(command.what);
    const Bytes sound = SoundReply("STATUS", [&] { ASSERT_EQ(command.send(), 0u); });
    ASSERT_EQ(sound.size(), command.replySize);
    MutationLayout layout = PacketLayout(command.replySize);
    layout.boundaries.insert(layout.boundaries.end(), {7, 8});
    Run(sound, layout, seed++, MutationCaseCount(120, 8),
        [&](const Bytes& reply) {
          if (command.setsPending) services_.SetRefreshPending(false);
          DWORD expected = ExpectedResult(reply, command.replySize);
          ASSERT_EQ(command.send(), expected);
          if (command.setsPending) {
            EXPECT_EQ(services_.IsRefreshPending(), expected != 0);
          }
        },
        [&] { ASSERT_EQ(command.send(), 0u); });
  }
  // The download itself, behind its sound mode command (the run's reply goes
  // to a mode command of its own first).
  const Bytes modeReply = SoundReply("STATUS", [&] { ASSERT_EQ(services_.SetSpeedDialMode(2), 0u); });
  const Bytes sound = SoundReply("STATUS", [&] { ASSERT_EQ(services_.SendSpeedDialRecords(&row, 1), 0u); });
  Run(sound, PacketLayout(kStatusReplySize), seed, MutationCaseCount(120, 8),
      [&](const Bytes& reply) {
        EXPECT_EQ(services_.SetSpeedDialMode(2), ExpectedResult(reply, kStatusReplySize));
        side_.GiveReply(modeReply);
        side_.GiveReply(reply);
        EXPECT_EQ(services_.SendSpeedDialRecords(&row, 1), ExpectedResult(reply, kStatusReplySize));
      },
      [&] { ASSERT_EQ(services_.SendSpeedDialRecords(&row, 1), 0u); });
}

}  // namespace
}  // namespace utility
