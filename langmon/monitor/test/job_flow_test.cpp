// Jobs printed through the spooler stand-in, CVTSYMON and its USB port to
// the simulated device: the packets around a job, its two trailers, an
// aborted job, paper out while printing and the writes the device refuses.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/string_library.h"
#include "langmon/monitor/test/flow_testing.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;
using namespace flow_testing;

namespace {

const std::string g_deviceFolder = SetUpEnvironment("k940-langmon-jobflow");

constexpr wchar_t kMonitor[] = L"Corvane K940 Language Monitor";
constexpr char kNormalEnd[] = "\x1b*\x82\0\0\0\0\xac";  // 8 bytes
constexpr char kContinued[] = "\x1b*\x05\0";          // 4 bytes

std::string Normal(const std::string& data) { return data + std::string(kNormalEnd, 8); }

std::string Text(UINT id) {
  ResourceLibrary library;
  library.Load(kStringLibraryName, true);
  return library.Text(id);
}

std::string JobText(const simdevice::ReceivedJob& job) { return std::string(job.bytes.begin(), job.bytes.end()); }

class JobFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallMonitor(kMonitor, L"CVTSYMON.dll"));
    device_ = std::make_unique<simdevice::Device>(g_deviceFolder);
    device_->Reset();
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Longer than the 80 bytes a message title once had: the device's end of
    // paper out must still find the message.
    printer_.name = UniqueName(L"Job flow printer with a name well beyond eighty characters for the messages " +
                               std::wstring(test.begin(), test.end()));
    printer_.driver = L"Corvane K940 Job Flow Test";
    printer_.port = L"USB-Corvane_K940";
    printer_.languageMonitor = kMonitor;
    printer_.languageMonitorDll = L"CVTSYMON.dll";
    ASSERT_TRUE(CreatePrinter(printer_));
  }

  void TearDown() override {
    ShutdownSpooler();
    DeletePrinter(printer_.name);
  }

  HANDLE Open() {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(printer_.name.data(), &h, nullptr));
    return h;
  }

  static DWORD Start(HANDLE h) {
    DOC_INFO_1W doc = {const_cast<LPWSTR>(L"job flow"), nullptr, const_cast<LPWSTR>(L"RAW")};
    return StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
  }

  static BOOL Write(HANDLE h, const std::string& data) {
    DWORD written = 0;
    return WritePrinter(h, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()), &written) &&
           written == data.size();
  }

  void Print(const std::string& data) {
    HANDLE h = Open();
    ASSERT_NE(Start(h), 0u);
    EXPECT_TRUE(Write(h, data));
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
  }

  std::unique_ptr<simdevice::Device> device_;
  TestPrinter printer_;
};

TEST_F(JobFlow, NormalEndWaitsForTheDeviceToFinish) {
  device_->SetJobEndStatusDelay(3);
  std::string data = Normal(std::string(1000, 'n'));
  Print(data);
  auto jobs = device_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_EQ(JobText(jobs[0]), data);
  // Announcement (0x07: not a packet device), job start, job end, the end
  // status queried until it is not 0, end of the announcement.
  auto packets = HostPackets(*device_);
  EXPECT_EQ(Codes(packets), (std::vector<int>{0x73E0, 0x5, 0x105, 0x205, 0x205, 0x205, 0x205, 0x73E0}));
  ASSERT_EQ(packets.size(), 8u);
  EXPECT_EQ(packets[0], (Bytes{0xA5, 0, 6, 0x50, 0xE0, 0x73, 1, 1, 0x07}));
  EXPECT_EQ(packets[1], (Bytes{0xA5, 0, 6, 0x40, 5, 0, 0, 0, 0}));
  EXPECT_EQ(packets[7], (Bytes{0xA5, 0, 6, 0x40, 0xE0, 0x73, 1, 1, 0x00}));
  // The data went in pieces of 256 bytes (the USB port is paced).
  int dataBlocks = 0;
  for (const auto& e : device_->ReadLog())
    if (e.kind == simdevice::LogKind::HostWrite && e.channel == "PRINTDATA" && e.bytes.size() > 8 && e.bytes[2] == 'w' &&
        e.bytes[8] != 0xA5) {
      ++dataBlocks;
      EXPECT_LE(e.bytes.size(), 8u + 256u);
    }
  EXPECT_EQ(dataBlocks, 4);
  EXPECT_EQ(PrintCommands(*device_).find('F'), std::string::npos);  // no reset: the job was not given up
}

TEST_F(JobFlow, ContinuedJobKeepsThePortStartedForTheNext) {
  std::string first = std::string(300, 'a') + std::string(kContinued, 4);
  std::string second = Normal(std::string(200, 'b'));
  Print(first);
  // The device's transfer stays open: the job goes on in the next one.
  EXPECT_TRUE(device_->transferOpen());
  EXPECT_EQ(device_->JobCount(), 0);
  Print(second);
  auto jobs = device_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_EQ(JobText(jobs[0]), first + second);
  // One announcement and start for both; the second's end sends the job end.
  EXPECT_EQ(Codes(HostPackets(*device_)), (std::vector<int>{0x73E0, 0x5, 0x105, 0x73E0}));
}

TEST_F(JobFlow, JobWithoutTrailerIsGivenUpAndTheDeviceReset) {
  std::string data(600, 'x');
  Print(data);
  auto jobs = device_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(jobs[0].complete);
  EXPECT_EQ(JobText(jobs[0]), data);
  // The status thread's end resets the device: ESC P F, then ESC P I.
  std::string commands = PrintCommands(*device_);
  EXPECT_NE(commands.find("FI"), std::string::npos) << commands;
  EXPECT_EQ(Codes(HostPackets(*device_)), (std::vector<int>{0x73E0, 0x5, 0x73E0}));
}

TEST_F(JobFlow, DeviceErrorCancelsTheJobAtTheNextWrite) {
  HANDLE h = Open();
  ASSERT_NE(Start(h), 0u);
  ASSERT_TRUE(Write(h, std::string(100, 'e')));
  device_->ReportError('Q');
  // The status thread reads the report within a poll period.
  bool cancelled = false;
  for (DWORD i = 0; i < Patient(100) && !cancelled; ++i) {
    DWORD written = 0;
    cancelled = !WritePrinter(h, const_cast<char*>("more"), 4, &written);
    if (cancelled) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    }
    Sleep(20);
  }
  EXPECT_TRUE(cancelled);
  EndDocPrinter(h);
  ClosePrinter(h);
  ShutdownSpooler();
  EXPECT_NE(PrintCommands(*device_).find("FI"), std::string::npos);
}

TEST_F(JobFlow, PaperOutShowsTheMessageAndTheDevicesClearPressesRetry) {
  HANDLE h = Open();
  ASSERT_NE(Start(h), 0u);
  std::string first(500, 'p'), second = Normal(std::string(700, 'q'));
  ASSERT_TRUE(Write(h, first));
  device_->SetCondition(simdevice::Condition::PaperOut);
  MessageWatcher watcher(printer_.name, 0);
  std::thread clear([&] {
    // Paper is loaded once the message is up; the device reports it.
    for (DWORD i = 0; i < Patient(3000) && !watcher.seen(); ++i) Sleep(10);
    device_->SetCondition(simdevice::Condition::None);
  });
  EXPECT_TRUE(Write(h, second));
  clear.join();
  watcher.Join();
  EXPECT_TRUE(watcher.seen());
  EXPECT_TRUE(watcher.closed());
  EXPECT_EQ(watcher.text(), Text(1110));
  EXPECT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
  auto jobs = device_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_EQ(JobText(jobs[0]), first + second);
}

TEST_F(JobFlow, CancelOnThePaperMessageGivesTheJobUp) {
  HANDLE h = Open();
  ASSERT_NE(Start(h), 0u);
  ASSERT_TRUE(Write(h, std::string(500, 'c')));
  device_->SetCondition(simdevice::Condition::PaperOut);
  MessageWatcher watcher(printer_.name, IDCANCEL);
  DWORD written = 0;
  std::string rest(3000, 'd');
  BOOL ok = WritePrinter(h, rest.data(), static_cast<DWORD>(rest.size()), &written);
  DWORD error = GetLastError();
  watcher.Join();
  EXPECT_TRUE(watcher.seen());
  EXPECT_EQ(watcher.text(), Text(1110));
  // The spooler's job is cancelled: the write ends as cancelled or with
  // the rest swallowed.
  if (!ok) {
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  }
  EndDocPrinter(h);
  ClosePrinter(h);
  device_->SetCondition(simdevice::Condition::None);
  ShutdownSpooler();
  auto jobs = device_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(jobs[0].complete);
  EXPECT_LT(jobs[0].bytes.size(), 3500u);
  EXPECT_NE(PrintCommands(*device_).find("FI"), std::string::npos);
}

TEST_F(JobFlow, PortWithoutDeviceAnswersTakesTheDataUnchanged) {
  // A capture port answers no identification: the data goes as it is,
  // without packets.
  ASSERT_TRUE(InstallCaptureMonitor());
  TestPrinter plain = printer_;
  plain.name += L" capture";
  plain.port = UniqueName(L"LMFLOW") + L":";
  std::wstring file = AddCapturePort(plain.port);
  ASSERT_TRUE(CreatePrinter(plain));
  std::string data = Normal(std::string(1500, 'u'));
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(plain.name.data(), &h, nullptr));
  ASSERT_NE(Start(h), 0u);
  EXPECT_TRUE(Write(h, data));
  EXPECT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
  EXPECT_EQ(ReadFileBytes(file), data);
  ShutdownSpooler();
  DeletePrinter(plain.name);
  RemoveCapturePort(plain.port);
}

// Each refused piece costs the USB port three attempts (a time-out and two
// retries): 33 refusals are eleven short writes, 36 are twelve.
TEST_F(JobFlow, ElevenShortWritesAreToleratedTheTwelfthFails) {
  struct Case {
    int refusals;
    bool succeeds;
  } cases[] = {{33, true}, {36, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusals);
    device_->Reset();
    HANDLE h = Open();
    ASSERT_NE(Start(h), 0u);
    ASSERT_TRUE(Write(h, std::string(100, 's')));
    simdevice::Fault fault;
    fault.kind = simdevice::FaultKind::WriteTimeout;
    fault.channel = "PRINTDATA";
    fault.error = ERROR_TIMEOUT;
    fault.times = c.refusals;
    device_->AddFault(fault);
    EXPECT_EQ(Write(h, std::string(100, 't')), c.succeeds ? TRUE : FALSE);
    device_->ClearFaults();
    Write(h, std::string(kNormalEnd, 8));
    EndDocPrinter(h);
    ClosePrinter(h);
    ShutdownSpooler();
  }
}

}  // namespace
