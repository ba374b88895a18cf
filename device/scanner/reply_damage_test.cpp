// The simulated scanner's damaged replies: off unless a test asks, one
// damaged reply a fault, each family seen over a run of seeds, and the call
// after it answered as before.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/scanner/scanner.h"
#include "device/testing/device_folder.h"

namespace simdevice {
namespace {

using namespace dll32;

const std::string& Folder() {
  static const std::string folder = UseDeviceFolder("k940-reply-damage-tests");
  return folder;
}

DWORD Identify(Scanner& scanner, DeviceIdentity* identity, ScannerStatus* status) {
  *identity = {};
  *status = {kStatusSize, 0, {}};
  return scanner.Command(0, kCmdIdentify, nullptr, identity, status);
}

TEST(ReplyDamage, OffByDefaultOneReplyAFaultAndEveryFamilyOverTheSeeds) {
  Scanner scanner(Folder());
  scanner.Reset();
  DeviceIdentity identity;
  ScannerStatus status;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Identify(scanner, &identity, &status), 0u);
    EXPECT_STREQ(identity.vendor, "RAVERI");
  }
  for (const auto& e : scanner.ReadScanLog()) EXPECT_EQ(e.Field("damage"), "") << e.line;

  std::set<std::string> families;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    scanner.ClearScanLog();
    scanner.AddFault(DamagedReplies(seed, kCmdIdentify));
    Identify(scanner, &identity, &status);
    const std::string damage = scanner.ReadScanLog().back().Field("damage");
    ASSERT_FALSE(damage.empty()) << seed;
    families.insert(damage.rfind("header", 0) == 0 ? "header" : damage.substr(0, damage.find('/', damage.find('/') + 1)));
    // The next reply is the scanner's own again.
    ASSERT_EQ(Identify(scanner, &identity, &status), 0u) << damage;
    EXPECT_STREQ(identity.product, "KTS-RB11") << damage;
    EXPECT_EQ(status.size, kStatusSize) << damage;
  }
  EXPECT_EQ(families, (std::set<std::string>{"header", "record/short", "record/long", "record/count"}));
}

}  // namespace
}  // namespace simdevice
