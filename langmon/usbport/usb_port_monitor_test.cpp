/*
 * Drives the USB port entries through whole jobs and control codes against a simulated device, and
 * judges them by their results, last errors and the device's log. Both sides are given the same
 * folder, the entries through an environment variable and the fixture's device through its
 * constructor. The fixture opens the port around a test on a clock that the test can swap, and
 * faults planted in the device produce time-outs and stale handles on demand. Order matters inside
 * a test: a fault has to be planted before the call that is to meet it.
 */
#include "langmon/usbport/usb_port_monitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "device/core/sim_device.h"

namespace {

using simdevice::Bytes;
using simdevice::Fault;
using simdevice::FaultKind;
using simdevice::LogKind;

// GetTempPathA ends its path with a backslash, so the leaf follows directly. The process id keeps
// two runs at the same time apart, while two calls in one run with the same leaf agree, which the
// suite set-up and device_ rely on.
std::string TempPath(const char* leaf) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + leaf + std::to_string(GetCurrentProcessId());
}

// Clocks outlive every test: a delayed-close thread may still be waiting on one.
ManualClock g_manualClock;
ScaledClock g_scaledClock(10);

// The port list, the text mode and the clock belong to the process and not to the fixture, so they
// outlast a test and SetUp has to put mode and clock back.
class UsbMonitorTest : public ::testing::Test {
 protected:
  // The folder goes into the environment before the monitor is initialised. That is done once for
  // the suite, because a repeated initialisation would add another port to the list.
  static void SetUpTestSuite() {
    SetEnvironmentVariableA(simdevice::kDeviceDirVariable, TempPath("k940-usbport-tests-").c_str());
    ASSERT_NE(InitUsbPortMonitorNT4(const_cast<LPWSTR>(L"System\\Monitors\\K940")), nullptr);
  }

  // Wide mode is set before the open because the name passed is a wide string and an earlier test
  // may have left ANSI mode behind. The log must be empty after Reset, as the tests compare total
  // counts, such as two opens of PRINT.
  void SetUp() override {
    SetClock(&g_manualClock);
    SetUsbPortMonitorWideMode(true);
    device_.Reset();
    ASSERT_TRUE(UsbMonOpenPort(const_cast<LPWSTR>(L"USB-Corvane_K940"), &port_));
  }

  // The port is closed while the test's clock is still in place, and the clock is taken away last.
  void TearDown() override {
    Sleep(50);  // a delayed close started by the test ends first
    UsbMonClosePort(port_);
    SetClock(nullptr);
  }

  // With the manual clock the delayed close runs at once; it ends before
  // the test goes on.
  void WaitForDelayedClose() {
    // The limit of 5 seconds uses the system's tick count, since the manual clock does not follow
    // real time. The unsigned difference stays right when the count wraps to zero. When the limit
    // runs out the helper simply returns, and the checks after it have to notice.
    DWORD start = GetTickCount();
    while (device_.IsOpen("PRINT") && GetTickCount() - start < 5000) Sleep(10);
    Sleep(10);
  }

  // The result must match exactly. The default 0 counts successes, so failed attempts have to be
  // asked for by their Win32 error, such as 1460 (ERROR_TIMEOUT) or 6 (ERROR_INVALID_HANDLE).
  size_t Count(LogKind kind, const std::string& channel, DWORD result = 0) {
    size_t n = 0;
    for (auto& e : device_.ReadLog()) n += e.kind == kind && e.channel == channel && e.result == result;
    return n;
  }
  // Keeps the log's order and leaves out refused attempts, so back() is the latest write the
  // device took.
  std::vector<Bytes> Writes(const std::string& channel) {
    std::vector<Bytes> writes;
    for (auto& e : device_.ReadLog()) {
      if (e.kind == LogKind::HostWrite && e.channel == channel && e.result == 0) writes.push_back(e.bytes);
    }
    return writes;
  }
  // The output gets one byte more than the size passed on, and 0xEE throughout, so a test can look
  // at out[outSize] to see whether the entry wrote too far. That byte exists even when outSize is
  // 0.
  BOOL Control(DWORD code, const Bytes& in, Bytes* out, DWORD outSize, DWORD* returned) {
    out->assign(outSize + 1, 0xEE);
    return UsbMonGetPrinterDataFromPort(port_, code, nullptr,
                                        reinterpret_cast<LPWSTR>(const_cast<BYTE*>(in.data())),
                                        static_cast<DWORD>(in.size()), reinterpret_cast<LPWSTR>(out->data()),
                                        outSize, returned);
  }

  simdevice::Device device_{TempPath("k940-usbport-tests-")};
  HANDLE port_ = nullptr;
};

TEST_F(UsbMonitorTest, TablesOfTheThreeSpoolers) {
  UsbPort* first = FirstUsbPort();
  // Removes the ports that a repeated initialisation put behind the first one. The loop ends only
  // because deleting a port also unlinks it, which moves first->next on.
  auto dropExtraPorts = [&] {
    while (first->next) delete first->next;
  };
  Monitor9x table9x;
  ASSERT_TRUE(InitUsbPortMonitor9x(const_cast<LPSTR>("System\\Monitors\\K940"), &table9x));
  dropExtraPorts();
  EXPECT_FALSE(UsbPortMonitorWideMode());
  EXPECT_EQ(reinterpret_cast<void*>(table9x.pfnWritePort), reinterpret_cast<void*>(UsbMonWritePort));
  EXPECT_EQ(table9x.pfnOpenPortEx, nullptr);
  EXPECT_FALSE(table9x.pfnAddPort(nullptr, nullptr, nullptr));
  EXPECT_TRUE(table9x.pfnConfigurePort(nullptr, nullptr, nullptr));
  EXPECT_TRUE(table9x.pfnDeletePort(nullptr, nullptr, nullptr));
  EXPECT_TRUE(table9x.pfnSetPortTimeOuts(nullptr, nullptr, 0));

  MONITOREX* nt4 = InitUsbPortMonitorNT4(const_cast<LPWSTR>(L"System\\Monitors\\K940"));
  dropExtraPorts();
  EXPECT_TRUE(UsbPortMonitorWideMode());
  // 0x44 is 68 bytes, the 17 function pointers of MONITOR at 4 bytes in a 32-bit build, without
  // the size field itself. The cbSize of Monitor2 below counts itself and pfnShutdown as well: 19
  // fields of 4 bytes are 76, or 0x4C.
  EXPECT_EQ(nt4->dwMonitorSize, 0x44u);
  EXPECT_EQ(nt4->Monitor.pfnEnumPorts, UsbMonEnumPorts);
  EXPECT_EQ(nt4->Monitor.pfnGetPrinterDataFromPort, UsbMonGetPrinterDataFromPort);
  EXPECT_EQ(nt4->Monitor.pfnOpenPortEx, nullptr);
  EXPECT_EQ(nt4->Monitor.pfnAddPortEx, nullptr);
  EXPECT_EQ(nt4->Monitor.pfnXcvOpenPort, nullptr);

  MONITORINIT init = {};
  Monitor2* m2 = InitUsbPortMonitor2(&init);
  dropExtraPorts();
  EXPECT_EQ(m2->cbSize, 0x4Cu);
  EXPECT_EQ(m2->pfnShutdown, nullptr);
  EXPECT_EQ(m2->pfnXcvDataPort, nullptr);
  EXPECT_EQ(m2->pfnStartDocPort, UsbMonStartDocPort);
  HANDLE opened = nullptr;
  // The name is in lower case on purpose: ports are matched without regard to case, and opening
  // the port again yields the handle SetUp already holds.
  EXPECT_TRUE(m2->pfnOpenPort(reinterpret_cast<HANDLE>(1), const_cast<LPWSTR>(L"usb-corvane_k940"), &opened));
  EXPECT_EQ(opened, port_);
  EXPECT_FALSE(m2->pfnAddPort(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(UsbMonitorTest, EnumPortsReportsExactSizes) {
  // The sizes hold for 32-bit pointers. Level 2 wide is 20 bytes of PORT_INFO_2 plus 34, 60 and 18
  // for port name, monitor name and description with their NULs, 132 together; in ANSI the strings
  // take 17, 30 and 9, which gives 76. Level 1 is one pointer and the port name, 4 + 34 = 38 or 4
  // + 17 = 21. A buffer that is too small fails but still learns the full need.
  struct Case {
    bool wide;
    DWORD level, size;
    BOOL ok;
    DWORD error, needed;
  } cases[] = {
      {true, 2, 132, TRUE, 0, 132},   {true, 2, 131, FALSE, ERROR_INSUFFICIENT_BUFFER, 132},
      {true, 1, 38, TRUE, 0, 38},     {true, 1, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 38},
      {false, 2, 76, TRUE, 0, 76},    {false, 2, 75, FALSE, ERROR_INSUFFICIENT_BUFFER, 76},
      {false, 1, 21, TRUE, 0, 21},    {true, 3, 500, FALSE, ERROR_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    SetUsbPortMonitorWideMode(c.wide);
    std::vector<BYTE> buffer(c.size + 16, 0xCC);
    // Starting at 77 shows that the entry writes the count on failure too, where it has to become
    // 0.
    DWORD needed = 0, count = 77;
    SetLastError(0);
    BOOL ok = UsbMonEnumPorts(nullptr, c.level, c.size ? buffer.data() : nullptr, c.size, &needed, &count);
    std::string what = std::to_string(c.wide) + " level " + std::to_string(c.level) + " size " +
                       std::to_string(c.size);
    EXPECT_EQ(ok, c.ok) << what;
    EXPECT_EQ(needed, c.needed) << what;
    EXPECT_EQ(count, ok ? 1u : 0u) << what;
    if (!ok) {
      EXPECT_EQ(GetLastError(), c.error) << what;
      continue;
    }
    EXPECT_EQ(buffer[c.size], 0xCC) << what;  // nothing written past the buffer
    if (c.level == 2 && c.wide) {
      auto* info = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
      EXPECT_STREQ(info->pPortName, L"USB-Corvane_K940");
      EXPECT_STREQ(info->pMonitorName, L"Corvane K940 Language Monitor");
      EXPECT_STREQ(info->pDescription, L"USB Port");
      // 3 is PORT_TYPE_WRITE and PORT_TYPE_READ together.
      EXPECT_EQ(info->fPortType, 3u);
      // Strings from the end down: port name last in the buffer.
      EXPECT_EQ(reinterpret_cast<BYTE*>(info->pPortName), buffer.data() + c.size - 34);
    } else if (c.level == 2) {
      auto* info = reinterpret_cast<PORT_INFO_2A*>(buffer.data());
      EXPECT_STREQ(info->pPortName, "USB-Corvane_K940");
      EXPECT_STREQ(info->pDescription, "USB Port");
    } else if (!c.wide) {
      EXPECT_STREQ(reinterpret_cast<PORT_INFO_1A*>(buffer.data())->pName, "USB-Corvane_K940");
    }
  }
  HANDLE other = nullptr;
  SetUsbPortMonitorWideMode(true);
  EXPECT_FALSE(UsbMonOpenPort(const_cast<LPWSTR>(L"LPT1:"), &other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
}

TEST_F(UsbMonitorTest, ControlCodesCheckSizesAndAnswer) {
  // The rows run in order on one device, and the accepted cartridge id update leaves the value
  // that is read back after the loop. In the device id rows the returned size is 64, the text with
  // its NUL, even for a buffer of 512. Input that is too short, one byte of id or 20 bytes of
  // counters, gives the same error as a short output buffer.
  struct Case {
    DWORD code;
    Bytes in;
    DWORD outSize;
    BOOL ok;
    DWORD error, returned;
  } cases[] = {
      {kControlAbortWait, {}, 0, TRUE, 0, 0},
      {kControlDeviceId, {}, 63, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {kControlDeviceId, {}, 64, TRUE, 0, 64},
      {kControlDeviceId9x, {}, 512, TRUE, 0, 64},
      {kControlCartridgeChangeQuery, {}, 0, TRUE, 0, 0},
      {kControlCartridgeIdQuery, {}, 1, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {kControlCartridgeIdQuery, {}, 2, TRUE, 0, 2},
      {kControlCartridgeIdUpdate, {0x12}, 2, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {kControlCartridgeIdUpdate, {0xEF, 0xBE}, 2, TRUE, 0, 2},
      {kControlAlignmentQuery, {}, 9, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {kControlAlignmentQuery, {}, 10, TRUE, 0, 10},
      {kControlDotCountUpdate, Bytes(20), 28, FALSE, ERROR_INSUFFICIENT_BUFFER, 0},
      {kControlDotCountQuery, {}, 28, TRUE, 0, 28},
      {0x180120, {}, 100, FALSE, ERROR_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    Bytes out;
    DWORD returned = 99;
    SetLastError(0);
    BOOL ok = Control(c.code, c.in, &out, c.outSize, &returned);
    EXPECT_EQ(ok, c.ok) << std::hex << c.code << " " << c.outSize;
    EXPECT_EQ(returned, c.returned) << std::hex << c.code;
    if (!ok) {
      EXPECT_EQ(GetLastError(), c.error) << std::hex << c.code;
    }
    EXPECT_EQ(out[c.outSize], 0xEE) << std::hex << c.code;
  }
  Bytes out;
  DWORD returned = 0;
  ASSERT_TRUE(Control(kControlDeviceId, {}, &out, 64, &returned));
  EXPECT_STREQ(reinterpret_cast<char*>(out.data()), kUsbDeviceId);
  ASSERT_TRUE(Control(kControlCartridgeIdQuery, {}, &out, 2, &returned));
  // The id travels low byte first: 0xEF | 0xBE << 8 is 0xBEEF.
  EXPECT_EQ(out[0] | out[1] << 8, 0xBEEF);  // as the update in the table left it
  EXPECT_EQ(device_.RegisterValue(simdevice::kRegCartridgeLow), 0xEFu);

  // Entry checks.
  struct Entry {
    HANDLE port;
    DWORD code;
    bool returnedGiven;
    DWORD error;
  } entries[] = {
      {port_, kControlDeviceId, false, ERROR_INVALID_PARAMETER},
      {port_, 0, true, ERROR_INVALID_PARAMETER},
      {nullptr, kControlDeviceId, true, ERROR_INVALID_HANDLE},
      {nullptr, 0, true, ERROR_INVALID_PARAMETER},
  };
  // The last row has both a null handle and code 0 and must give ERROR_INVALID_PARAMETER, which
  // pins down that the code is checked before the handle.
  for (const Entry& e : entries) {
    BYTE buffer[64];
    EXPECT_FALSE(UsbMonGetPrinterDataFromPort(e.port, e.code, nullptr, nullptr, 0, reinterpret_cast<LPWSTR>(buffer),
                                              64, e.returnedGiven ? &returned : nullptr));
    EXPECT_EQ(GetLastError(), e.error);
  }
}

TEST_F(UsbMonitorTest, AlignmentAndDotCountersAreReorderedForTheDevice) {
  Bytes out;
  DWORD returned = 0;
  ASSERT_TRUE(Control(kControlAlignmentUpdate, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, &out, 10, &returned));
  EXPECT_EQ(returned, 10u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  Bytes sent = Writes("PRINT").back();
  // Behind four leading bytes come five 2-byte values, of which the third and fourth change
  // places: 4, 5, 6, 7 goes out as 6, 7, 4, 5. The caller's output above keeps the caller's order.
  EXPECT_EQ(Bytes(sent.begin() + 4, sent.end()), (Bytes{0, 1, 2, 3, 6, 7, 4, 5, 8, 9}));

  Bytes counters(28);
  // Only the lowest byte of a 4-byte counter is set, from 0x10 to 0x16, so a single byte is enough
  // to follow each counter to its slot.
  for (int c = 0; c < 7; ++c) counters[4 * c] = static_cast<BYTE>(0x10 + c);
  ASSERT_TRUE(Control(kControlDotCountUpdate, counters, &out, 28, &returned));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 28), counters);
  sent = Writes("PRINT").back();
  Bytes deviceOrder;
  // The counters begin at offset 8 of the write. The caller's counter 3 goes first and 0 to 2 move
  // back one slot, while 4 to 6 keep their places.
  for (int slot = 0; slot < 7; ++slot) deviceOrder.push_back(sent[8 + 4 * slot]);
  EXPECT_EQ(deviceOrder, (Bytes{0x13, 0x10, 0x11, 0x12, 0x14, 0x15, 0x16}));
  EXPECT_EQ(device_.RegisterValue(0x0400), 0x13u);

  // Reset after an aborted job: ESC P F, then ESC P I.
  ASSERT_TRUE(Control(kControlResetAfterAbort, {}, &out, 0, &returned));
  auto writes = Writes("PRINT");
  // With fewer than two writes the index size() - 2 would wrap round, so the test has to stop
  // here.
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[writes.size() - 2][2], 'F');
  EXPECT_EQ(writes.back()[2], 'I');
}

TEST_F(UsbMonitorTest, ControlCodesReconnectOnceOnAStaleHandle) {
  // The last number of a fault is how often it strikes. One stale handle costs one reconnect and a
  // repeat of the query, so PRINT is opened twice: for the first connection and for the renewed
  // one.
  device_.AddFault({FaultKind::StaleHandle, "PRINT", 0, 0, 1});
  Bytes out;
  DWORD returned = 0;
  ASSERT_TRUE(Control(kControlCartridgeIdQuery, {}, &out, 2, &returned));
  EXPECT_EQ(returned, 2u);
  EXPECT_EQ(Count(LogKind::Open, "PRINT"), 2u);

  // Time-outs twice in a row: the second result is final.
  device_.AddFault({FaultKind::WriteTimeout, "PRINT", 0, 0, 2});
  EXPECT_FALSE(Control(kControlCartridgeIdQuery, {}, &out, 2, &returned));
  EXPECT_EQ(GetLastError(), 1460u);
}

TEST_F(UsbMonitorTest, WritesRetryFromTheFirstByteTheDeviceDidNotTake) {
  Bytes data(10000);
  // i * 31 alone would repeat every 256 bytes. Adding i / 256 shifts the pattern from one such
  // stretch to the next, so a block that is lost or sent twice shows up when the job is compared.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 31 + i / 256);
  ASSERT_TRUE(UsbMonStartDocPort(port_, const_cast<LPWSTR>(L"K940"), 1, 1, nullptr));
  // Blocks time out twice mid-job, later the handles go stale.
  device_.AddFault({FaultKind::WriteTimeout, "PRINTDATA", 0, 3, 2});
  device_.AddFault({FaultKind::StaleHandle, "PRINTDATA", 0, 8, 1});
  DWORD written = 0;
  ASSERT_TRUE(UsbMonWritePort(port_, data.data(), 6000, &written));
  EXPECT_EQ(written, 6000u);
  ASSERT_TRUE(UsbMonWritePort(port_, data.data() + 6000, 4000, &written));
  EXPECT_EQ(written, 4000u);
  // The two time-outs were repeated on the same handle; only the stale handle led to the second
  // open of PRINTDATA.
  EXPECT_EQ(Count(LogKind::HostWrite, "PRINTDATA", 1460), 2u);
  EXPECT_EQ(Count(LogKind::HostWrite, "PRINTDATA", 6), 1u);
  EXPECT_EQ(Count(LogKind::Open, "PRINTDATA"), 2u);
  ASSERT_TRUE(UsbMonEndDocPort(port_));
  WaitForDelayedClose();
  auto jobs = device_.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_EQ(jobs[0].bytes, data);
}

TEST_F(UsbMonitorTest, AWriteTimingOutThreeTimesFailsWithoutReconnecting) {
  ASSERT_TRUE(UsbMonStartDocPort(port_, const_cast<LPWSTR>(L"K940"), 1, 1, nullptr));
  BYTE lock[8];
  DWORD read = 0;
  // The result is ignored, as no packet is queued. The read gets the connection out of the way
  // before the fault is planted and the start time taken.
  UsbMonReadPort(port_, lock, sizeof lock, &read);  // connects and locks
  device_.AddFault({FaultKind::WriteTimeout, "PRINTDATA", 0, 1, 3});
  DWORD start = g_manualClock.NowMs();
  // Starts at 5 so that the 0 expected below has to come from the entry.
  DWORD written = 5;
  EXPECT_FALSE(UsbMonWritePort(port_, reinterpret_cast<LPBYTE>(const_cast<char*>("data")), 4, &written));
  EXPECT_EQ(GetLastError(), 1460u);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(g_manualClock.NowMs() - start, 200u);  // two pauses of 100 ms
  EXPECT_EQ(Count(LogKind::Open, "PRINTDATA"), 1u);
}

TEST_F(UsbMonitorTest, ReadsReconnectAfterAStaleHandle) {
  ASSERT_TRUE(UsbMonStartDocPort(port_, const_cast<LPWSTR>(L"K940"), 1, 1, nullptr));
  device_.AddFault({FaultKind::StaleHandle, "PRINT", 0, 0, 1});  // the lock finds the handle gone
  // StartDocPort has already opened the data channel, so the fault is met by the first read and
  // not by the opening.
  ASSERT_TRUE(device_.IsOpen("PRINTDATA"));
  // Queued once the port is connected again: after the stale handle.
  BYTE buffer[263];
  DWORD read = 0;
  device_.QueuePacket({0xA5, 0x00, 0x03, 0x40, 0x05, 0x00});
  EXPECT_FALSE(UsbMonReadPort(port_, buffer, sizeof buffer, &read));  // the reply went with the old handle
  EXPECT_EQ(GetLastError(), 1460u);
  EXPECT_EQ(Count(LogKind::Open, "PRINT"), 2u);
  device_.QueuePacket({0xA5, 0x00, 0x03, 0x40, 0x05, 0x00});
  ASSERT_TRUE(UsbMonReadPort(port_, buffer, sizeof buffer, &read));
  EXPECT_EQ(read, 6u);
  EXPECT_TRUE(device_.locked());
}

// Needs a clock that runs by itself: on the manual clock the delayed close would run at once, and
// the second job would find the channels shut.
TEST_F(UsbMonitorTest, ChannelsStayOpenFiveSecondsForTheNextJob) {
  SetClock(&g_scaledClock);  // 5000 ms pass in 500 ms
  DWORD written = 0;
  ASSERT_TRUE(UsbMonStartDocPort(port_, const_cast<LPWSTR>(L"K940"), 1, 1, nullptr));
  ASSERT_TRUE(UsbMonWritePort(port_, reinterpret_cast<LPBYTE>(const_cast<char*>("one")), 3, &written));
  ASSERT_TRUE(UsbMonEndDocPort(port_));
  // The lock is given up as soon as the job ends; only the closing of the channels is put off.
  EXPECT_FALSE(device_.locked());
  ASSERT_TRUE(UsbMonStartDocPort(port_, const_cast<LPWSTR>(L"K940"), 2, 1, nullptr));
  ASSERT_TRUE(UsbMonWritePort(port_, reinterpret_cast<LPBYTE>(const_cast<char*>("two")), 3, &written));
  ASSERT_TRUE(UsbMonEndDocPort(port_));
  EXPECT_EQ(Count(LogKind::Open, "PRINT"), 1u);  // the second job reused the channels
  EXPECT_EQ(device_.JobCount(), 2);
  DWORD start = GetTickCount();
  while (device_.IsOpen("PRINT") && GetTickCount() - start < 5000) Sleep(20);
  EXPECT_FALSE(device_.IsOpen("PRINT"));
  EXPECT_FALSE(device_.IsOpen("PRINTDATA"));
  // The bound is far below the expected 500 ms because the start is taken after the job's end and
  // the tick count moves in coarse steps. It still shows that the channels were not closed at
  // once.
  EXPECT_GE(GetTickCount() - start, 100u);
}

TEST_F(UsbMonitorTest, A9xJobPrintedToAFileReplacesTheFile) {
  SetUsbPortMonitorWideMode(false);
  HANDLE port = nullptr;
  ASSERT_TRUE(UsbMonOpenPort(reinterpret_cast<LPWSTR>(const_cast<char*>("USB-Corvane_K940")), &port));
  std::string file = TempPath("k940-usbport-file-") + ".prn";
  // The longer text comes first so that a file opened without being emptied would show: it would
  // read "shortst job that is rather long".
  const char* jobs[] = {"a first job that is rather long", "short"};
  for (const char* text : jobs) {
    // The second member, pOutputFile, sends the job to the file instead of the device.
    DOC_INFO_1A info = {const_cast<char*>("doc"), const_cast<char*>(file.c_str()), const_cast<char*>("RAW")};
    ASSERT_TRUE(UsbMonStartDocPort(port, reinterpret_cast<LPWSTR>(const_cast<char*>("K940")), 1, 1,
                                   reinterpret_cast<LPBYTE>(&info)));
    DWORD written = 0;
    ASSERT_TRUE(UsbMonWritePort(port, reinterpret_cast<LPBYTE>(const_cast<char*>(text)),
                                static_cast<DWORD>(std::strlen(text)), &written));
    BYTE buffer[16];
    DWORD read = 0;
    EXPECT_FALSE(UsbMonReadPort(port, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    ASSERT_TRUE(UsbMonEndDocPort(port));
  }
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The array is zeroed and one byte less than its size is read, so the text ends in a NUL for the
  // comparison.
  char content[64] = {};
  DWORD got = 0;
  ReadFile(h, content, sizeof content - 1, &got, nullptr);
  CloseHandle(h);
  DeleteFileA(file.c_str());
  EXPECT_STREQ(content, "short");
  EXPECT_EQ(Count(LogKind::Open, "PRINT"), 0u);  // the device was never touched
}

}  // namespace
