// The settings block, the Scan To menu, the speed-dial download and the fax
// forwarding record between the registry cache and the simulated device.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/core/sim_device.h"
#include "utility/services/test/test_device.h"
#include "device/core/utility_side.h"
#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"

namespace utility {
namespace {

using simdevice::Bytes;
using simdevice::LogKind;

// The tests run MFPServices against a simulated device and check both ends of each exchange: the
// packets in the device's log, picked out by Sent, and the state the device holds, read through
// side_. Registry content is planted first, by AddRecord, SetSyncTime or the Save calls, and then
// a write, read or Refresh moves it. SetUp resets the device and deletes the settings key, so each
// test starts without cached values or records. Raw offsets in the expectations count within the
// packet or within the settings block, which begins at packet byte 8.
const std::string kFolder = test_support::UseDeviceFolder("k940-utility-settings-tests");

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.Reset();
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
  }
  void TearDown() override { SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str()); }

  // The packets written on "STATUS" with the given command and sub-command.
  std::vector<Bytes> Sent(BYTE command, char sub = 0) {
    std::vector<Bytes> packets;
    for (auto& e : device_.ReadLog()) {
      // The size check comes last but guards the reading of bytes[6] below. A write that failed
      // has a nonzero result and is left out, so a packet hit by a fault does not count as sent.
      if (e.kind != LogKind::HostWrite || e.channel != "STATUS" || e.result != 0 || e.bytes.size() < 7) continue;
      // A sub-command of 0 matches every packet of the command; otherwise byte 7 must exist and be
      // equal.
      if (e.bytes[6] == command && (!sub || (e.bytes.size() > 7 && e.bytes[7] == sub))) packets.push_back(e.bytes);
    }
    return packets;
  }
  // Adds one record through the list class, which gives it the lowest free number: calls on an
  // empty list make Record0, Record1 and so on. Values the caller does not name stay missing,
  // which some tests rely on to see the defaults.
  void AddRecord(const std::string& list, const std::vector<std::pair<const char*, DWORD>>& numbers,
                 const std::vector<std::pair<const char*, std::string>>& texts, const Bytes& members = {}) {
    CRegRecordList records;
    ASSERT_EQ(records.Open(CSettingsKey::ListPath(list)), 0);
    ASSERT_GE(records.AddNew(), 0);
    for (auto& [name, value] : numbers) records.SetDWord(name, value);
    for (auto& [name, value] : texts) records.SetString(name, value);
    if (!members.empty()) records.SetBinary("GroupMembers", members.data(), static_cast<DWORD>(members.size()));
    records.Update();
  }
  static void SetSyncTime(bool on) {
    CSettingsKey fax;
    ASSERT_TRUE(fax.Open("Fax"));
    fax.SetBool("SyncTime", on);
  }

  // side_ is built on device_, so device_ has to be declared first.
  simdevice::Device device_{kFolder};
  simdevice::UtilitySide side_{device_};
  MFPServices services_;
};

TEST_F(SettingsTest, CopyOnlyWriteSendsTheOtherBytesAsReadAndLeavesTheClock) {
  Bytes block = side_.SettingsBlock();
  // Both text fields are filled to their last byte, without a zero, so a write that rebuilt or
  // terminated them instead of passing them on would show at bytes 19 and 59.
  for (size_t i = 0; i < 60; ++i) block[i] = static_cast<uint8_t>('a' + i % 26);
  side_.SetSettingsBlock(block);
  SetSyncTime(true);  // the clock is set from the computer on every write
  COPYSETTINGS copy;
  copy.Mode = 1, copy.Contrast = 3, copy.Scale = 50, copy.Collate = 1, copy.PaperType = 2, copy.Order = 1;
  ASSERT_EQ(services_.WriteCopySettings(copy), 0u);

  auto writes = Sent(kCommandWrite, 'A');
  ASSERT_EQ(writes.size(), 1u);
  Bytes sent(writes[0].begin() + 8, writes[0].end());
  ASSERT_EQ(sent.size(), 103u);
  // These are the edges of what a copy write may change: the ends of the texts, both sides of the
  // clock (65 to 71), both sides of the copy fields (88 to 94), and byte 92, which lies between
  // them but is not one of the fields set here.
  for (size_t i : {size_t(0), size_t(19), size_t(59), size_t(60), size_t(64), size_t(72), size_t(86), size_t(87),
                   size_t(92), size_t(95), size_t(99), size_t(100), size_t(101)}) {
    EXPECT_EQ(sent[i], block[i]) << "byte " << i;
  }
  EXPECT_EQ(Bytes(sent.begin() + 65, sent.begin() + 72), Bytes(7, 0xFF)) << "the clock goes by its own command";
  EXPECT_EQ((Bytes{sent[88], sent[89], sent[90], sent[91], sent[93], sent[94]}), (Bytes{1, 3, 50, 1, 2, 1}));
  EXPECT_EQ(sent[102], 0);

  // The clock set from the computer before the block write survives it.
  SYSTEMTIME now;
  GetLocalTime(&now);
  Bytes clock = side_.DeviceClock();
  // The device keeps the year in two digits, high byte first: 2003 is held as 0, 3.
  EXPECT_EQ(clock[2] << 8 | clock[3], now.wYear % 100);
  EXPECT_EQ(Sent(kCommandWrite, 'P').size(), 1u);
  COPYSETTINGS cached;
  // A write that succeeds also stores the values in the registry cache.
  ASSERT_TRUE(services_.LoadCopySettings(cached));
  EXPECT_EQ(cached.Scale, 50);
  EXPECT_FALSE(services_.IsRefreshPending());
}

TEST_F(SettingsTest, FaxWriteCutsTheTextsAndNeverCarriesTheClock) {
  FAXSETTINGS fax;
  MFPServices::GetDefaultFaxSettings(fax);
  fax.SystemID = "1234567890123456789012345";  // 25 characters
  fax.SystemName = std::string(45, 'N');
  fax.SyncTime = false;
  fax.DiscardSize = 7;
  Bytes clockBefore = side_.DeviceClock();
  ASSERT_EQ(services_.WriteFaxSettings(fax), 0u);

  auto writes = Sent(kCommandWrite, 'A');
  ASSERT_EQ(writes.size(), 1u);
  Bytes sent(writes[0].begin() + 8, writes[0].end());
  // The 20-byte field takes 19 characters and a zero, the 40-byte field 39 and a zero.
  EXPECT_EQ(std::string(sent.begin(), sent.begin() + 20), std::string("1234567890123456789") + '\0');
  EXPECT_EQ(std::string(sent.begin() + 20, sent.begin() + 60), std::string(39, 'N') + '\0');
  EXPECT_EQ(Bytes(sent.begin() + 65, sent.begin() + 72), Bytes(7, 0xFF));
  EXPECT_EQ(sent[79], 7);
  EXPECT_EQ(side_.DeviceClock(), clockBefore);
  EXPECT_TRUE(Sent(kCommandWrite, 'P').empty()) << "SyncTime 0: no clock command";

  FAXSETTINGS read;
  ASSERT_EQ(services_.ReadFaxSettings(read), 0u);
  EXPECT_EQ(read.SystemID, "1234567890123456789");
  EXPECT_EQ(read.Year, 3);  // two digits, as the device keeps it
  EXPECT_FALSE(read.SyncTime);
}

TEST_F(SettingsTest, UnpluggedDeviceLeavesTheCacheAndRefreshPushesItAll) {
  COPYSETTINGS copy;
  copy.Mode = 2, copy.Scale = 75;
  FAXFORWARD forward;
  forward.Status = 1;
  std::strcpy(forward.PhoneNumber, "555 0100");
  forward.StartDay = 4, forward.StartMonth = 6, forward.StartYear = 2003;
  forward.EndYear = 2004;
  AddRecord("ScanToEntries", {{"ScanToIndex", 3}, {"FileType", 1}}, {{"DisplayName", "Editor"}});
  AddRecord("SpeedSendEntries", {{"SpeedSendIndex", 1}}, {{"DisplayName", "Ann"}, {"FaxNumber", "123"}});

  device_.Unplug();
  // Save touches the registry alone, so it succeeds with the device unplugged.
  ASSERT_TRUE(services_.SaveCopySettings(copy));
  COPYSETTINGS read;
  // The read reports the failure and still fills the record, here with the cached 75.
  EXPECT_NE(services_.ReadCopySettings(read), 0u);
  EXPECT_EQ(read.Scale, 75);
  copy.Scale = 90;
  // The new scale is cached although the device never got it, and the pending flag records that
  // the registry is now ahead.
  EXPECT_NE(services_.WriteCopySettings(copy), 0u);
  EXPECT_NE(services_.WriteFaxForward(forward), 0u);
  EXPECT_TRUE(services_.IsRefreshPending());
  ASSERT_TRUE(services_.LoadCopySettings(read));
  EXPECT_EQ(read.Scale, 90);

  device_.Plug();
  // Because a push is pending, Refresh sends the cache to the device instead of reading the device
  // into the cache.
  services_.Refresh(false);
  EXPECT_FALSE(services_.IsRefreshPending());
  EXPECT_EQ(side_.SettingsBlock()[90], 90);
  Bytes onDevice = side_.FaxForward();
  EXPECT_EQ(std::string(onDevice.begin() + 2, onDevice.begin() + 10), "555 0100");
  // The phone number fills bytes 2 to 47, so the start day is at 48. The year 2003 goes out as 3
  // in two bytes, high byte first, and 2000 is added back when it is read below.
  EXPECT_EQ((Bytes{onDevice[48], onDevice[49], onDevice[50], onDevice[51]}), (Bytes{4, 6, 0x00, 0x03}));
  auto menu = side_.ScanToMenu();
  // The menu array counts from 0 and ScanToIndex from 1, so index 3 is menu[2]; its text is the
  // name, a colon and the index.
  EXPECT_TRUE(menu[2].present);
  EXPECT_EQ(std::string(menu[2].text.begin(), menu[2].text.begin() + 8), "Editor:3");
  auto rows = side_.SpeedDial();
  // Ann's entry is followed by the all-entries group, number 70, which is sent although no record
  // was planted for it.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], 1);
  EXPECT_EQ(rows[1][0], 70);

  FAXFORWARD back;
  ASSERT_EQ(services_.ReadFaxForward(back), 0u);
  EXPECT_EQ(back.StartYear, 2003);
  EXPECT_EQ(back.EndYear, 2004);
  EXPECT_STREQ(back.PhoneNumber, "555 0100");
}

TEST_F(SettingsTest, RefreshWhoseSpeedDialStepFailsCanRunAgain) {
  // Pushed packets: block read, block write, forwarding, dial mode, rows.
  simdevice::Fault timeout;
  timeout.kind = simdevice::FaultKind::WriteTimeout;
  timeout.channel = "STATUS";
  // Four writes pass and the fifth, the one carrying the rows, times out.
  timeout.skip = 4;
  device_.AddFault(timeout);
  services_.Refresh(true);
  // The failing path has to drop the refreshing mark too, or the object would count as busy
  // refreshing from then on.
  EXPECT_FALSE(services_.refreshing());
  EXPECT_TRUE(side_.SpeedDial().empty());
  ASSERT_EQ(Sent(kCommandWrite, 'Q').size(), 0u);

  services_.Refresh(true);
  // With no entries or groups stored, the one row is the all-entries group.
  EXPECT_EQ(side_.SpeedDial().size(), 1u) << "the second refresh ran";
}

TEST_F(SettingsTest, PullWithNothingPendingOverwritesTheCache) {
  COPYSETTINGS copy;
  copy.Scale = 33;
  services_.SaveCopySettings(copy);
  // This decides the direction: were the flag set, Refresh would push the cached 33 over the
  // device's 125.
  services_.SetRefreshPending(false);
  Bytes block = side_.SettingsBlock();
  block[90] = 125;
  block[100] = 1;
  side_.SetSettingsBlock(block);
  services_.Refresh(false);
  COPYSETTINGS cached;
  SCANSETTINGS scan;
  services_.LoadCopySettings(cached);
  services_.LoadScanSettings(scan);
  EXPECT_EQ(cached.Scale, 125);
  EXPECT_EQ(scan.Mode, 1);
  EXPECT_TRUE(Sent(kCommandWrite).empty()) << "a pull writes nothing";
}

TEST_F(SettingsTest, ScanToMenuSendsAtMost14ItemsWithNumberedTexts) {
  // Record names sort as Record0, Record1, Record10..Record14, Record2..Record9:
  // Record9 is the 15th the registry gives.
  for (int n = 0; n < 15; ++n) {
    std::string name = n == 2 ? "Twenty characters ab" : "E" + std::to_string(n);
    // The index runs from 1 to 14 and the 15th record gets 1 again. Each record's number equals n,
    // so Record9 holds the name "E9".
    AddRecord("ScanToEntries", {{"ScanToIndex", static_cast<DWORD>(n % 14 + 1)}, {"FileType", 2}},
              {{"DisplayName", name}, {"Application", "c:\\x.exe"}});
  }
  ASSERT_EQ(services_.SendScanToMenu(), 0u);
  auto items = Sent(kCommandWrite, 'F');
  std::vector<Bytes> set;
  for (auto& p : items) {
    // Clearing and setting an item share the command and sub-command; the 28-byte length tells the
    // setting packets apart.
    if (p.size() == 28) set.push_back(p);
  }
  EXPECT_EQ(items.size() - set.size(), 14u) << "every item is cleared first";
  ASSERT_EQ(set.size(), 14u);
  bool sawThird = false;
  for (auto& p : set) {
    std::string text(p.begin() + 10, p.begin() + 26);
    EXPECT_NE(text.substr(0, 3), "E9:") << "the 15th record is not sent";
    // Item numbers on the wire start at 100, so index 3 is 102. Its 20-character name is cut to
    // the 16 bytes of the field, which leaves no room for ":3".
    if (p[8] == 102) {
      sawThird = true;
      EXPECT_EQ(text, "Twenty character");
      EXPECT_EQ(p[9], 2);
    }
  }
  EXPECT_TRUE(sawThird);

  SCANTOENTRY entry;
  ASSERT_EQ(services_.ReadScanToEntry(entry, 3), 0);
  EXPECT_EQ(std::string(entry.Text, 16), "Twenty character");
  EXPECT_EQ(entry.Mode, 4) << "missing mode";
  EXPECT_EQ(entry.Contrast, 2) << "missing contrast";
  EXPECT_EQ(services_.ReadScanToEntry(entry, 99), 1);
}

TEST_F(SettingsTest, SpeedDialRowsFromEntriesGroupsAndTheAllEntriesGroup) {
  // No records: one row, the all-entries group, and its record appears.
  ASSERT_EQ(services_.SendSpeedDial(), 0u);
  auto rows = side_.SpeedDial();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], 70);
  EXPECT_EQ(std::string(rows[0].begin() + 1, rows[0].begin() + 17), "SEND ALL ENTRIES");
  EXPECT_EQ(rows[0][21], kRowGroup);
  EXPECT_EQ(Bytes(rows[0].begin() + 22, rows[0].end()), Bytes(46, 0));
  EXPECT_EQ(side_.SpeedDialMode(), 2);
  CRegRecordList groups;
  ASSERT_EQ(groups.Open(CSettingsKey::ListPath("SpeedSendGroups")), 0);
  // Sending the download also stored the all-entries group as a record, the first in the list.
  EXPECT_EQ(MFPServices::FindGroup(groups, 70), 0);
  // The list is opened again further down, and Open refuses a list that is still open.
  groups.Close();

  AddRecord("SpeedSendEntries", {{"SpeedSendIndex", 9}},
            {{"DisplayName", "Bob"}, {"FaxNumber", "  555 1234 "}, {"EmailAddress", ""}});
  AddRecord("SpeedSendEntries", {{"SpeedSendIndex", 2}},
            {{"DisplayName", "Carla with a long name"}, {"FaxNumber", ""}, {"EmailAddress", "c@example.org"}});
  Bytes members(46, 0);
  // Entry n is bit (n - 1) % 8 of byte (n - 1) / 8, so entry 9 is bit 0 of byte 1.
  members[1] = 0x01;  // entry 9
  AddRecord("SpeedSendGroups", {{"GroupIndex", 65}}, {{"DisplayName", "Team"}}, members);
  AddRecord("SpeedSendGroups", {{"GroupIndex", 71}}, {{"DisplayName", "Too high"}}, members);
  ASSERT_EQ(services_.SendSpeedDial(), 0u);
  rows = side_.SpeedDial();
  ASSERT_EQ(rows.size(), 4u);
  // Rows follow the order of the records, not of their indexes, so 9 comes before 2.
  EXPECT_EQ(rows[0][0], 9);
  EXPECT_EQ(rows[0][21], kRowHasFax);
  // The blanks around the stored number are trimmed, and the empty address adds no e-mail flag to
  // the row.
  EXPECT_EQ(std::string(rows[0].begin() + 22, rows[0].begin() + 31), std::string("555 1234") + '\0');
  EXPECT_EQ(rows[1][0], 2);
  // A name of 20 characters or more fills its field with no terminating zero.
  EXPECT_EQ(std::string(rows[1].begin() + 1, rows[1].begin() + 21), "Carla with a long na");
  EXPECT_EQ(rows[1][21], kRowHasEmail);
  EXPECT_EQ(rows[2][0], 65);
  EXPECT_EQ(Bytes(rows[2].begin() + 22, rows[2].end()), members);
  EXPECT_EQ(rows[3][0], 70) << "group 71 is not sent; the all-entries group is last";
  EXPECT_EQ(rows[3][22], 0x02);  // entry 2: bit 1 of byte 0
  EXPECT_EQ(rows[3][23], 0x01);  // entry 9: bit 0 of byte 1

  ASSERT_EQ(groups.Open(CSettingsKey::ListPath("SpeedSendGroups")), 0);
  int position = MFPServices::FindGroup(groups, 70);
  ASSERT_GE(position, 0);
  BYTE stored[46];
  ASSERT_TRUE(groups.GetBinary("GroupMembers", stored, sizeof stored));
  EXPECT_EQ(stored[0], 0x02);
  EXPECT_EQ(stored[1], 0x01);
  // The three are groups 70, 65 and 71: the last is left out of the download but stays in the
  // registry.
  EXPECT_EQ(groups.GetRecordCount(), 3) << "group 70 is kept, not added again";
}

TEST_F(SettingsTest, MemberBitsStayInsideTheSetAndTheDeviceGetsAt255Rows) {
  // The extra byte stands guard behind the set. Entry 368 is the last that fits, bit 7 of byte 45;
  // entry 369 would land in the guard byte. A byte of -1 in the table marks an entry that must be
  // refused.
  BYTE set[kGroupMemberBytes + 1] = {};
  set[kGroupMemberBytes] = 0xAB;  // just past the set
  struct Case {
    int entry;
    int byte;
    BYTE bit;
  } cases[] = {{1, 0, 0x01}, {9, 1, 0x01}, {368, 45, 0x80}, {369, -1, 0}, {0, -1, 0}, {-3, -1, 0}};
  for (const Case& c : cases) {
    MFPServices::SetGroupMember(c.entry, set, true);
    EXPECT_EQ(MFPServices::IsGroupMember(c.entry, set), c.byte >= 0) << c.entry;
    if (c.byte >= 0) {
      EXPECT_TRUE(set[c.byte] & c.bit) << c.entry;
    }
  }
  EXPECT_EQ(set[kGroupMemberBytes], 0xAB);
  MFPServices::SetGroupMember(9, set, false);
  EXPECT_FALSE(MFPServices::IsGroupMember(9, set));

  for (int n = 1; n <= 260; ++n) {
    AddRecord("SpeedSendEntries", {{"SpeedSendIndex", static_cast<DWORD>(n)}}, {{"DisplayName", "x"}});
  }
  ASSERT_EQ(services_.SendSpeedDial(), 0u);
  auto rows = side_.SpeedDial();
  // One place is kept for the all-entries group, so 254 of the 260 entries go out and row 255 is
  // group 70.
  ASSERT_EQ(rows.size(), 255u);
  EXPECT_EQ(rows.back()[0], 70);
  auto downloads = Sent(kCommandWrite, 'Q');
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0][8], 255);
  // Nine bytes precede the rows, and each row has 68: index, 20 of name, flags and 46 of number or
  // members. That gives 17349 bytes.
  EXPECT_EQ(downloads[0].size(), 9u + 68 * 255);
}

TEST_F(SettingsTest, ForwardingNumberIsAlwaysTerminated) {
  FAXFORWARD forward;
  MFPServices::GetDefaultFaxForward(forward);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(forward.StartYear, now.wYear);
  EXPECT_EQ(forward.EndMonth, now.wMonth);
  std::memset(forward.PhoneNumber, '7', kPhoneNumberLength);
  ASSERT_EQ(services_.WriteFaxForward(forward), 0u);
  // All 46 characters reach the device; the last sits at byte 47, directly before the start day,
  // with no zero between them.
  EXPECT_EQ(side_.FaxForward()[2 + 45], '7');

  FAXFORWARD read;
  // The buffer is filled to its very last byte, so the zero behind the 46 characters can only come
  // from the read.
  std::memset(read.PhoneNumber, 'x', sizeof read.PhoneNumber);
  ASSERT_EQ(services_.ReadFaxForward(read), 0u);
  EXPECT_EQ(std::strlen(read.PhoneNumber), 46u);

  CSettingsKey key;
  ASSERT_TRUE(key.Open("FaxForward"));
  // A registry text can be longer than the field, so loading from the cache must cut and terminate
  // it just as the device read does.
  key.SetString("PhoneNumber", std::string(80, '8'));
  ASSERT_TRUE(services_.LoadFaxForward(read));
  EXPECT_EQ(std::string(read.PhoneNumber), std::string(46, '8'));

  services_.SetFormLogo("c:\\logo.bmp");
  EXPECT_EQ(services_.GetFormLogo(), "c:\\logo.bmp");
}

}  // namespace
}  // namespace utility
