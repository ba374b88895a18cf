// A seeded run over fwinfo.ini, the firmware updater's file beside the
// program that names the newest firmware: lines broken, cut, run together,
// values of thousands of characters and numbers out of range. The firmware
// check must report a version of three digits (as the device's own) or
// none, and offer the update exactly when that version is newer.
#include <gtest/gtest.h>

#include <string>

#include "common/testing/mutation.h"
#include "common/testing/mutation_cases.h"
#include "common/testing/test_files.h"
#include "utility/services/test/reply_fixture.h"

namespace utility {
namespace {

constexpr uint32_t kSeed = 0xC06F1E00;

class FirmwareFileMutationTest : public ::testing::Test, public test_support::ReplyFixture {
 protected:
  FirmwareFileMutationTest() : ReplyFixture("k940-utility-firmware-file-mutation") {}
  void SetUp() override { Reset(); }
  void TearDown() override {
    DeleteFileA(path_.c_str());
    Reset();
  }
  const std::string path_ = MFPServices::GetProgramPath(kFirmwareInfoFile);
};

// Catches: a File_Ver of -1, of more digits than a version has or of a
// number that wraps reported as a newest version of millions (and an
// update offered for it), and a damaged file that makes the check fail or
// misread the device.
TEST_F(FirmwareFileMutationTest, NewestVersionIsThreeDigitsOrNone) {
  side_.SetFirmwareVersion("102");
  MutationRun run(std::string("[K940]\r\nFile_Ver=103\r\n"), kSeed);
  MFPServices services;
  ForEachMutationCase(run, MutationCaseCount(250, 15), [&](const MutationCase& c) {
    ASSERT_TRUE(WriteBytes(path_, c.bytes.data(), c.bytes.size()));
    bool failed = true;
    double device = 0, newest = 0;
    bool newer = services.CheckFirmware(failed, &device, &newest);
    EXPECT_FALSE(failed);
    EXPECT_DOUBLE_EQ(device, 1.02);
    if (newest != 0) {
      EXPECT_GE(newest, 0.01);
      EXPECT_LE(newest, 9.99);
    }
    EXPECT_EQ(newer, newest > device) << "newest " << newest;
  });
  services.SuspendEvents(true);
}

// The damaged files the run found, as rows: each is no newest version.
TEST_F(FirmwareFileMutationTest, NumbersThatAreNoVersionAreNone) {
  side_.SetFirmwareVersion("102");
  struct Row {
    const char* fileVer;
    bool newer;
    double newest;
  } rows[] = {
      {"103", true, 1.03},       {"999", true, 9.99},  {"1", false, 0.01},
      {"-1", false, 0},          {"-103", false, 0},   {"1000", false, 0},
      {"4294967295", false, 0},  {"99999999999999999999", false, 0},
      {"0", false, 0},
  };
  MFPServices services;
  for (const Row& row : rows) {
    ASSERT_TRUE(WritePrivateProfileStringA("K940", "File_Ver", row.fileVer, path_.c_str()));
    bool failed = true;
    double device = 0, newest = 0;
    EXPECT_EQ(services.CheckFirmware(failed, &device, &newest), row.newer) << row.fileVer;
    EXPECT_DOUBLE_EQ(newest, row.newest) << row.fileVer;
  }
  services.SuspendEvents(true);
}

}  // namespace
}  // namespace utility
