#include "device/core/sim_device.h"

#include <gtest/gtest.h>

#include "common/testing/wine_version.h"

#include <algorithm>
#include <string>

namespace simdevice {
namespace {

std::string TestFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "k940-device-tests-" + std::to_string(GetCurrentProcessId());
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { device_.Reset(); }

  DWORD Open(const char* channel, const char* model = "K940") {
    DWORD handle = 0;
    DWORD result = device_.OpenChannel("USB", channel, model, &handle);
    EXPECT_EQ(result, 0u) << channel;
    return handle;
  }
  Bytes Read(DWORD handle, DWORD count, DWORD* result = nullptr) {
    Bytes bytes(count);
    DWORD r = device_.ReadChannel(handle, count, bytes.data());
    if (result) *result = r;
    return bytes;
  }
  DWORD Write(DWORD handle, const Bytes& bytes) {
    return device_.WriteChannel(handle, static_cast<DWORD>(bytes.size()), bytes.data());
  }
  static Bytes Block(const Bytes& data) {
    Bytes block(8 + data.size());
    block[0] = 0x1B, block[1] = 0x70, block[2] = 0x77, block[3] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), block.begin() + 8);
    return block;
  }

  Device device_{TestFolder()};
};

TEST_F(DeviceTest, OpenFollowsBusChannelModelAndBusyRules) {
  struct Case {
    const char* bus;
    const char* channel;
    const char* model;
    DWORD result;
  } cases[] = {
      {"USB", "PRINT", "K940", 0},       {"USB", "PRINT", "K940", 170},   // second open: busy
      {"USB", "PRINTDATA", "R2200", 0},  {"USB", "STATUS", "K940", 0},
      {"USB", "DEBUG", "K940", 0},       {"USB", "SCAN", "K940", 0},
      {"USB", "TRANS", "K940", 0},       {"LPT", "STATUS", "K940", 2},
      {"USB", "FAX", "K940", 2},         {"USB", "print", "K940", 2},
      {"USB", "STATUS", "X100", 2},
  };
  for (const Case& c : cases) {
    DWORD handle = 0;
    EXPECT_EQ(device_.OpenChannel(c.bus, c.channel, c.model, &handle), c.result) << c.bus << " " << c.channel;
    if (c.result == 0) {
      EXPECT_GT(handle, 5u);
    }
  }
  // Index 2 frees "PRINT" whoever holds it; its old handle is then stale.
  EXPECT_EQ(device_.CloseChannel(2), 0u);
  EXPECT_FALSE(device_.IsOpen("PRINT"));
  DWORD handle = Open("PRINT");
  EXPECT_EQ(device_.CloseChannel(handle), 0u);
  EXPECT_EQ(device_.CloseChannel(handle), 6u);
  EXPECT_EQ(Write(handle, {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0}), 6u);
}

TEST_F(DeviceTest, PrintChannelCommandsAndValueExchanges) {
  DWORD print = Open("PRINT");
  ASSERT_EQ(Write(print, {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(Read(print, 8), (Bytes{0x1B, 0x50, 0x53, 0, 'L', 0, 0, 0}));
  EXPECT_TRUE(device_.locked());

  // Cartridge ids: write 0x3456 low byte first, the reply carries it back.
  ASSERT_EQ(Write(print, {0x1B, 0x50, 0x48, 1, 0x56, 0x34, 0, 0}), 0u);
  EXPECT_EQ(Read(print, 8), (Bytes{0x1B, 0x50, 0x48, 0, 0x56, 0x34, 0, 0}));
  EXPECT_EQ(device_.RegisterValue(kRegCartridgeLow), 0x56u);
  EXPECT_EQ(device_.RegisterValue(kRegCartridgeHigh), 0x34u);

  Bytes align = {0x1B, 0x50, 0x61, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(Write(print, align), 0u);
  align[3] = 0;
  EXPECT_EQ(Read(print, 14), align);
  EXPECT_EQ(device_.RegisterValue(0x0304), 4u);
  EXPECT_EQ(device_.RegisterValue(0x0320), 6u);

  // Dot counters: the mask writes slots 0 and 6 only.
  device_.SetRegisterValue(0x0401, 0x01020304, 4);
  Bytes dots(36, 0);
  dots[0] = 0x1B, dots[1] = 0x70, dots[2] = 0x64, dots[3] = 0x1C, dots[5] = 1, dots[6] = 0x41;
  dots[8] = 0x78, dots[9] = 0x56, dots[10] = 0x34, dots[11] = 0x12;
  dots[32] = 9;
  ASSERT_EQ(Write(print, dots), 0u);
  Bytes reply = Read(print, 36);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), (Bytes{0x1B, 0x70, 0x64, 0x1C, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(reply.begin() + 8, reply.begin() + 16), (Bytes{0x78, 0x56, 0x34, 0x12, 4, 3, 2, 1}));
  EXPECT_EQ(reply[32], 9);
  EXPECT_EQ(device_.RegisterValue(0x0406), 9u);

  ASSERT_EQ(Write(print, {0x1B, 0x50, 0x55, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(Read(print, 8)[3], 0);
  EXPECT_FALSE(device_.locked());

  // Nothing waiting: the read times out.
  DWORD result = 0;
  Read(print, 8, &result);
  EXPECT_EQ(result, 1460u);
}

TEST_F(DeviceTest, DataBlocksTakeTheirLengthFromTheWriteAndFormJobs) {
  DWORD data = Open("PRINTDATA");
  ASSERT_EQ(Write(data, {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(Read(data, 8), (Bytes{0x1B, 0x50, 0x53, 0, 'B', 0, 0, 0}));
  EXPECT_TRUE(device_.transferOpen());
  Bytes big(1024);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  Bytes block = Block(big);
  block[3] = 0, block[4] = 0;  // the wire form of 1024: bits 8-15 dropped
  ASSERT_EQ(Write(data, block), 0u);
  ASSERT_EQ(Write(data, Block({1, 2, 3})), 0u);
  ASSERT_EQ(Write(data, Block({})), 0u);
  ASSERT_EQ(Write(data, {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(Read(data, 8)[4], 'E');
  auto jobs = device_.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  Bytes expected = big;
  expected.insert(expected.end(), {1, 2, 3});
  EXPECT_EQ(jobs[0].bytes, expected);
  EXPECT_FALSE(device_.transferOpen());
}

TEST_F(DeviceTest, PacketsInBlocksAreAnsweredBehindAnEscPrHeader) {
  DWORD data = Open("PRINTDATA");
  struct Case {
    Bytes packet;
    Bytes reply;  // without the ESC p r header; empty: no reply
  } cases[] = {
      {{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01}, {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01}},
      {{0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00}, {}},
      {{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x10},
       {0xA5, 0x00, 0x0A, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x10, 0x02, 0x09, 0x40}},
      {{0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x03, 0x00, 0x01, 0x05}, {}},
      {{0xA5, 0x00, 0x06, 0x50, 0x05, 0x01, 0x00, 0x00, 0x01}, {0xA5, 0x00, 0x03, 0x40, 0x05, 0x01}},
      {{0xA5, 0x00, 0x08, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01},
       {0xA5, 0x00, 0x05, 0x40, 0x05, 0x02, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Write(data, Block(c.packet)), 0u);
    DWORD result = 0;
    if (c.reply.empty()) {
      Read(data, 8, &result);
      EXPECT_EQ(result, 1460u);
      continue;
    }
    Bytes header = Read(data, 8);
    EXPECT_EQ(header, (Bytes{0x1B, 0x70, 0x72, static_cast<uint8_t>(c.reply.size()), 0, 0, 0, 0}));
    EXPECT_EQ(Read(data, header[3]), c.reply);
  }
  EXPECT_EQ(device_.RegisterValue(0x0300), 5u);
  EXPECT_TRUE(device_.Jobs().empty());  // packets are no print data
  EXPECT_TRUE(device_.CurrentJobBytes().empty());
}

TEST_F(DeviceTest, WriteTimeoutsTakeNothingAndStaleHandlesKeepTheJob) {
  DWORD print = Open("PRINT");
  DWORD data = Open("PRINTDATA");
  device_.AddFault({FaultKind::WriteTimeout, "PRINTDATA", 0, 1, 2});
  device_.AddFault({FaultKind::StaleHandle, "PRINTDATA", 0, 5, 1});
  std::vector<DWORD> results;
  for (uint8_t i = 1; i <= 5; ++i) results.push_back(Write(data, Block({i})));
  EXPECT_EQ(results, (std::vector<DWORD>{0, 1460, 1460, 0, 0}));
  EXPECT_EQ(Write(data, Block({6})), 6u);  // every handle dropped
  EXPECT_EQ(Write(print, {0x1B, 0x50, 0x55, 0, 0, 0, 0, 0}), 6u);
  EXPECT_FALSE(device_.IsOpen("PRINT"));
  data = Open("PRINTDATA");
  ASSERT_EQ(Write(data, Block({7})), 0u);
  ASSERT_EQ(Write(data, {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0}), 0u);
  auto jobs = device_.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].bytes, (Bytes{1, 4, 5, 7}));
}

TEST_F(DeviceTest, UnplugCutsTheJobAndRefusesOpensUntilPlugged) {
  DWORD data = Open("PRINTDATA");
  device_.AddFault({FaultKind::Unplug, "PRINTDATA", 0, 1, 1});
  ASSERT_EQ(Write(data, Block({1, 2})), 0u);
  EXPECT_EQ(Write(data, Block({3})), 1167u);
  EXPECT_EQ(Write(data, Block({4})), 6u);
  DWORD handle = 0;
  EXPECT_EQ(device_.OpenChannel("USB", "PRINTDATA", "K940", &handle), 1167u);
  device_.Plug();
  Open("PRINTDATA");
  auto jobs = device_.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(jobs[0].complete);
  EXPECT_EQ(jobs[0].bytes, (Bytes{1, 2}));
}

TEST_F(DeviceTest, ScriptedOpenFailuresShortRepliesAndCommandStatus) {
  Fault halfOpen{FaultKind::OpenFails, "K940", 31, 0, 1};
  halfOpen.halfOpen = true;
  device_.AddFault(halfOpen);
  DWORD handle = 0;
  EXPECT_EQ(device_.OpenChannel("USB", "PRINT", "K940", &handle), 31u);
  EXPECT_NE(handle, 0u);  // half open: the channel is held until closed
  DWORD other = 0;
  EXPECT_EQ(device_.OpenChannel("USB", "PRINT", "R2200", &other), 170u);
  EXPECT_EQ(device_.CloseChannel(handle), 0u);
  DWORD print = Open("PRINT", "R2200");

  device_.AddFault({FaultKind::CommandStatus, "", 4, 0, 1, 'L'});
  Write(print, {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0});
  EXPECT_EQ(Read(print, 8)[3], 4);
  EXPECT_FALSE(device_.locked());

  device_.AddFault({FaultKind::ShortReply, "PRINT", 0, 0, 1, 5});
  Write(print, {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0});
  DWORD result = 0;
  Bytes got = Read(print, 8, &result);
  EXPECT_EQ(result, 1460u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), (Bytes{0x1B, 0x50, 0x53, 0, 'L'}));
  EXPECT_TRUE(device_.locked());
}

TEST_F(DeviceTest, ConditionsAreReportedAndStopPrintData) {
  DWORD data = Open("PRINTDATA");
  device_.SetCondition(Condition::PaperOut);
  EXPECT_EQ(Write(data, Block({1})), 1460u);
  Bytes header = Read(data, 8);
  EXPECT_EQ(Read(data, header[3]), (Bytes{0xA5, 0x00, 0x0A, 0x40, 0xF0, 0x73, 0, 0, 0, 1, 4, 0, 1}));
  device_.SetCondition(Condition::None);
  EXPECT_EQ(Write(data, Block({1})), 0u);
  header = Read(data, 8);
  EXPECT_EQ(Read(data, header[3]), (Bytes{0xA5, 0x00, 0x09, 0x40, 0xF0, 0x73, 0, 0, 0, 1, 0, 0}));
  device_.ReportJobEnded();
  header = Read(data, 8);
  EXPECT_EQ(Read(data, header[3]), (Bytes{0xA5, 0x00, 0x03, 0x40, 0xFF, 0x01}));
}

TEST_F(DeviceTest, StateAndLogAreSharedThroughTheFolder) {
  Device other(TestFolder() + "\\");  // as another process sees the same device
  DWORD print = Open("PRINT");
  Write(print, {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0});
  EXPECT_TRUE(other.locked());
  other.AddDotCounts(std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}.data());
  EXPECT_EQ(device_.RegisterValue(0x0406), 7u);
  Read(print, 8);
  auto log = other.ReadLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, LogKind::Open);
  EXPECT_EQ(log[1].kind, LogKind::HostWrite);
  EXPECT_EQ(log[1].bytes, (Bytes{0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0}));
  EXPECT_EQ(log[2].kind, LogKind::DeviceReply);
  EXPECT_EQ(log[2].channel, "PRINT");
  EXPECT_EQ(log[2].bytes[2], 0x53);
  EXPECT_EQ(other.Shutdown(), 0u);  // same process: closes ours too
  EXPECT_FALSE(device_.IsOpen("PRINT"));

  // A folder whose parents are missing is made whole.
  std::string nested = TestFolder() + "-nested\\a\\b";
  Device deep(nested);
  deep.SetRegisterValue(0x0010, 0x1234, 2);
  EXPECT_EQ(Device(nested).RegisterValue(0x0010), 0x1234u);
  EXPECT_NE(GetFileAttributesA((nested + "\\state.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Each Device keeps the state it saw last; another Device of the same
// process must still see every change, a cleared log, a reset and an
// emptied folder, and never bring back what was removed.
TEST_F(DeviceTest, SecondDeviceOfAProcessSeesChangesClearedLogAndEmptiedFolder) {
  Device other(TestFolder());
  DWORD print = Open("PRINT");
  EXPECT_EQ(Write(print, {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0}), 0u);
  EXPECT_TRUE(other.locked());
  other.SetRegisterValue(0x0010, 0x4321, 2);
  EXPECT_EQ(device_.RegisterValue(0x0010), 0x4321u);

  other.ClearLog();
  EXPECT_EQ(Write(print, {0x1B, 0x50, 0x55, 0, 0, 0, 0, 0}), 0u);
  for (Device* d : {&device_, &other}) {
    std::vector<LogEntry> log = d->ReadLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].bytes[2], 0x55);
  }
  other.ClearLog();
  EXPECT_TRUE(device_.ReadLog().empty());

  // A job, then a reset through the other object: the next job is job 1 again
  // and holds only its own bytes.
  DWORD data = Open("PRINTDATA");
  EXPECT_EQ(Write(data, Block({7, 7})), 0u);
  EXPECT_EQ(Write(data, {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0}), 0u);
  ASSERT_EQ(other.Jobs().size(), 1u);
  other.Reset();
  EXPECT_FALSE(device_.IsOpen("PRINT"));
  EXPECT_EQ(device_.JobCount(), 0);
  EXPECT_TRUE(device_.ReadLog().empty());
  data = Open("PRINTDATA");
  EXPECT_EQ(Write(data, Block({1})), 0u);
  EXPECT_EQ(Write(data, {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0}), 0u);
  std::vector<ReceivedJob> jobs = other.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].bytes, Bytes{1});
  EXPECT_EQ(other.ReadLog().size(), 3u);

  // The folder emptied by hand: both objects see the factory device.
  other.SetRegisterValue(0x0010, 0x1111, 2);
  EXPECT_EQ(device_.RegisterValue(0x0010), 0x1111u);
  for (const char* name : {"\\state.txt", "\\bytes.log", "\\job-0001.bin"}) {
    EXPECT_TRUE(DeleteFileA((TestFolder() + name).c_str())) << name;
  }
  EXPECT_EQ(device_.RegisterValue(0x0010), 0x0940u);
  EXPECT_FALSE(other.IsOpen("PRINTDATA"));
  EXPECT_EQ(other.JobCount(), 0);
  EXPECT_TRUE(device_.ReadLog().empty());
}

// A process keeps the state it saw last; another process that changes the
// device must still be seen: its job, its log entries, the state it left,
// and the next job's file must not collide with its.
TEST_F(DeviceTest, TwoProcessesSeeOneDevice) {
  device_.SetRegisterValue(0x0010, 0xCAFE, 2);
  DWORD data = Open("PRINTDATA");
  ASSERT_EQ(device_.CloseChannel(data), 0u);
  DWORD exitCode = 1;
  ASSERT_TRUE(RunProgram("\"" + ProgramFolder() + "device_probe.exe\" \"" + TestFolder() + "\"", 60000, &exitCode));
  EXPECT_EQ(exitCode, 0u);

  std::vector<ReceivedJob> jobs = device_.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_EQ(jobs[0].bytes, (Bytes{0xFE, 0xCA, 0x00, 0x00}));
  EXPECT_FALSE(device_.IsOpen("PRINTDATA"));
  size_t probeEntries = device_.ReadLog().size();
  EXPECT_GE(probeEntries, 6u);  // our open and close, the probe's open, three writes, close

  // Our own job after it: a file of its own, the log in order.
  data = Open("PRINTDATA");
  EXPECT_EQ(Write(data, {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(Write(data, Block({1, 2, 3})), 0u);
  EXPECT_EQ(Write(data, {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0}), 0u);
  jobs = device_.Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].bytes, (Bytes{0xFE, 0xCA, 0x00, 0x00}));
  EXPECT_EQ(jobs[1].bytes, (Bytes{1, 2, 3}));
  std::vector<LogEntry> log = device_.ReadLog();
  ASSERT_EQ(log.size(), probeEntries + 4);
  EXPECT_EQ(log.back().kind, LogKind::HostWrite);
  EXPECT_EQ(log.back().bytes[2], 0x45);
}

// A stream of data blocks is gathered in memory that every process of the
// device shares: another process sees the bytes at once, a process killed in
// the middle of a job loses none, and clearing or resetting drops them.
TEST_F(DeviceTest, DataBlocksNotYetInTheFilesAreSeenByEveryProcess) {
  DWORD data = Open("PRINTDATA");
  ASSERT_EQ(Write(data, {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0}), 0u);
  for (const Bytes& block : {Bytes{1, 2, 3}, Bytes{4, 5}, Bytes{6}}) ASSERT_EQ(Write(data, Block(block)), 0u);
  DWORD exitCode = 0;
  const std::string probe = "\"" + ProgramFolder() + "device_probe.exe\" \"" + TestFolder() + "\"";
  ASSERT_TRUE(RunProgram(probe + " current", 60000, &exitCode));
  EXPECT_EQ(exitCode, 6u + 1000u * (8 + 11 + 10 + 9));

  // Cleared log, reset device: the gathered bytes are gone too.
  ASSERT_EQ(Write(data, Block({7})), 0u);
  device_.ClearLog();
  ASSERT_EQ(Write(data, Block({8})), 0u);
  std::vector<LogEntry> log = device_.ReadLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].bytes, Block({8}));
  ASSERT_EQ(Write(data, Block({9})), 0u);
  Device other(TestFolder());
  other.Reset();
  EXPECT_TRUE(device_.CurrentJobBytes().empty());
  EXPECT_TRUE(device_.ReadLog().empty());
  EXPECT_EQ(device_.JobCount(), 0);

  // A process killed in the middle of its job: its blocks are all here, and
  // the job goes on when the transfer is begun again.
  ASSERT_TRUE(RunProgram(probe + " killed", 60000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(device_.CurrentJobBytes(), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(device_.HostBytes("PRINTDATA").size(), 8u + 11 + 10 + 9);
  data = Open("PRINTDATA");
  ASSERT_EQ(Write(data, {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0}), 0u);
  ASSERT_EQ(Write(data, Block({7})), 0u);
  ASSERT_EQ(Write(data, Block({8})), 0u);
  ASSERT_EQ(Write(data, {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0}), 0u);
  std::vector<ReceivedJob> jobs = other.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(device_.CurrentJobBytes().empty());
}

// A process that ends with a channel open leaves it free, as the system
// closes an ended process's handles; one still open here stays busy.
TEST_F(DeviceTest, AChannelOfAnEndedProcessIsFreeAgain) {
  DWORD exitCode = 1;
  ASSERT_TRUE(RunProgram("\"" + ProgramFolder() + "device_probe.exe\" \"" + TestFolder() + "\" keep-open", 60000,
                         &exitCode));
  ASSERT_EQ(exitCode, 0u);
  EXPECT_TRUE(device_.IsOpen("PRINT"));
  DWORD handle = 0;
  ASSERT_EQ(device_.OpenChannel("USB", "PRINT", "K940", &handle), 0u);
  DWORD second = 0;
  EXPECT_EQ(device_.OpenChannel("USB", "PRINT", "K940", &second), 170u);
  EXPECT_EQ(device_.CloseChannel(handle), 0u);
}

}  // namespace
}  // namespace simdevice
