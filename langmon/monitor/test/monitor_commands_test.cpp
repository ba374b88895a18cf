// The monitor commands of CVTSYMON, called at its printer-data entry as the
// spooler does: on the USB port against the simulated device, and on ports
// of a scripted port monitor for what the device cannot show (write pieces,
// write failures, damaged replies and input blocks).
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/string_library.h"
#include "langmon/monitor/language_monitor.h"
#include "langmon/monitor/test/flow_testing.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace flow_testing;

// The language monitor linked into this program (beside the CVTSYMON.dll it
// loads), for settings the spooler cannot give it.
extern "C" Monitor2* WINAPI LangMonInitialize2000(PMONITORINIT init, PHANDLE monitorHandle);

namespace {

const std::string g_deviceFolder = SetUpEnvironment("k940-langmon-commands");

template <class Fn>
Fn Proc(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

std::string Text(UINT id) {
  ResourceLibrary library;
  library.Load(kStringLibraryName, true);
  return library.Text(id);
}

// CVTSYMON as the Windows 2000 spooler initialises it, once for the program.
Monitor2* LanguageMonitor(HANDLE* monitorHandle) {
  static MONITORINIT init{sizeof(MONITORINIT)};
  static HANDLE handle = nullptr;
  static Monitor2* table = [] {
    HMODULE module = LoadLibraryW(L"CVTSYMON.dll");
    auto init2 = Proc<Monitor2*(WINAPI*)(PMONITORINIT, PHANDLE)>(module, "InitializePrintMonitor2");
    return init2 ? init2(&init, &handle) : nullptr;
  }();
  *monitorHandle = handle;
  return table;
}

// The language monitor linked into this program, as the spooler initialises
// it. Its time is the program's own clock (SetClock), not CVTSYMON's.
Monitor2* LinkedLanguageMonitor(HANDLE* monitorHandle) {
  static MONITORINIT init{sizeof(MONITORINIT)};
  static HANDLE handle = nullptr;
  static Monitor2* table = LangMonInitialize2000(&init, &handle);
  *monitorHandle = handle;
  return table;
}

// ---------------------------------------------------------------- scripted port monitor

struct WriteStep {
  BOOL ok;
  DWORD take;  // bytes taken; kAll for the whole piece
  DWORD error;
};
constexpr DWORD kAll = 0xFFFFFFFF;

struct FakePortMonitor {
  std::mutex lock;
  bool answersId = true;
  std::string id = "MFG:Corvane;CMD:CNPAP;MDL:K940;";
  std::deque<WriteStep> steps;
  std::vector<DWORD> pieces;  // sizes of the data writes (packets left out)
  std::string data;
  std::vector<Bytes> packets;
  std::function<Bytes(const Bytes&)> replyTo;  // the reply bytes to a packet written
  std::deque<BYTE> replies;
  std::vector<DWORD> codes;
};
FakePortMonitor* g_fake = nullptr;

BOOL WINAPI FakeOpenPort(HANDLE, LPWSTR, PHANDLE handle) {
  *handle = g_fake;
  return TRUE;
}
BOOL WINAPI FakeStartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
BOOL WINAPI FakeEndDocPort(HANDLE) { return TRUE; }
BOOL WINAPI FakeClosePort(HANDLE) { return TRUE; }

BOOL WINAPI FakeWritePort(HANDLE, LPBYTE data, DWORD size, LPDWORD written) {
  std::lock_guard<std::mutex> guard(g_fake->lock);
  *written = 0;
  if (size >= 6 && data[0] == 0xA5) {
    Bytes packet(data, data + size);
    g_fake->packets.push_back(packet);
    if (g_fake->replyTo) {
      Bytes reply = g_fake->replyTo(packet);
      g_fake->replies.insert(g_fake->replies.end(), reply.begin(), reply.end());
    }
    *written = size;
    return TRUE;
  }
  WriteStep step{TRUE, kAll, 0};
  if (!g_fake->steps.empty()) {
    step = g_fake->steps.front();
    g_fake->steps.pop_front();
  }
  DWORD take = step.take == kAll ? size : std::min(step.take, size);
  g_fake->pieces.push_back(size);
  g_fake->data.append(reinterpret_cast<char*>(data), take);
  *written = take;
  if (!step.ok) SetLastError(step.error);
  return step.ok;
}

BOOL WINAPI FakeReadPort(HANDLE, LPBYTE buffer, DWORD size, LPDWORD read) {
  std::lock_guard<std::mutex> guard(g_fake->lock);
  DWORD n = std::min<DWORD>(size, static_cast<DWORD>(g_fake->replies.size()));
  for (DWORD i = 0; i < n; ++i) {
    buffer[i] = g_fake->replies.front();
    g_fake->replies.pop_front();
  }
  *read = n;
  if (n == 0) SetLastError(ERROR_TIMEOUT);
  return n > 0;
}

BOOL WINAPI FakeGetPrinterDataFromPort(HANDLE, DWORD code, LPWSTR, LPWSTR, DWORD, LPWSTR out, DWORD outSize,
                                       LPDWORD returned) {
  std::lock_guard<std::mutex> guard(g_fake->lock);
  g_fake->codes.push_back(code);
  *returned = 0;
  if (code == 0x16000C) {
    if (!g_fake->answersId || outSize < g_fake->id.size() + 1) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
    memcpy(out, g_fake->id.c_str(), g_fake->id.size() + 1);
    *returned = static_cast<DWORD>(g_fake->id.size() + 1);
    return TRUE;
  }
  return code == 0x18011C || code == 7;
}

Monitor2 FakeTable() {
  Monitor2 t{};
  t.cbSize = sizeof t;
  t.pfnOpenPort = FakeOpenPort;
  t.pfnStartDocPort = FakeStartDocPort;
  t.pfnWritePort = FakeWritePort;
  t.pfnReadPort = FakeReadPort;
  t.pfnEndDocPort = FakeEndDocPort;
  t.pfnClosePort = FakeClosePort;
  t.pfnGetPrinterDataFromPort = FakeGetPrinterDataFromPort;
  return t;
}

// ---------------------------------------------------------------- fixtures

// One port opened through the language monitor's table.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = LanguageMonitor(&monitor_);
    ASSERT_NE(table_, nullptr);
    g_fake = &fake_;
    fakeTable_ = FakeTable();
  }
  void TearDown() override {
    if (port_) table_->pfnClosePort(port_);
    UnmapInput();
    g_fake = nullptr;
  }

  void OpenPort(const std::wstring& name) {
    std::wstring portName = name;
    ASSERT_TRUE(table_->pfnOpenPortEx(monitor_, nullptr, portName.data(), printer_.data(), &port_, &fakeTable_));
  }

  BOOL Command(const wchar_t* name, BYTE* out, DWORD outSize, DWORD* returned) {
    SetLastError(0);
    return table_->pfnGetPrinterDataFromPort(port_, 0, const_cast<LPWSTR>(name), nullptr, 0,
                                             reinterpret_cast<LPWSTR>(out), outSize, returned);
  }

  BOOL StartJob() {
    DOC_INFO_1W doc = {const_cast<LPWSTR>(L"commands"), nullptr, const_cast<LPWSTR>(L"RAW")};
    return table_->pfnStartDocPort(port_, printer_.data(), 0, 1, reinterpret_cast<BYTE*>(&doc));
  }

  BOOL WritePort(const std::string& data) {
    DWORD written = 0;
    return table_->pfnWritePort(port_, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())),
                                static_cast<DWORD>(data.size()), &written);
  }

  // The update commands' input block, as the ink library leaves it: a count
  // word, then the bytes; size is the block's size. Like the ink library, the
  // test holds the input mutex while the block is staged and read (until the
  // next MapInput or the test's end): other programs update the device
  // through the same named objects meanwhile.
  void MapInput(DWORD count, const Bytes& bytes, DWORD size = 256) {
    UnmapInput();
    DWORD version = GetVersion();
    bool global = !(version & 0x80000000u) && LOBYTE(LOWORD(version)) > 4;
    inputMutex_ = CreateMutexW(nullptr, FALSE, global ? L"Global\\CVInkUtilMutex" : L"CVInkUtilMutex");
    ASSERT_NE(inputMutex_, nullptr);
    DWORD wait = WaitForSingleObject(inputMutex_, 60000);
    ASSERT_TRUE(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) << wait;
    holdsMutex_ = true;
    input_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                global ? L"Global\\CVTSYMON Input Buffer" : L"CVTSYMON Input Buffer");
    ASSERT_NE(input_, nullptr);
    // A block left by someone else would have that one's size, not ours.
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    BYTE* view = static_cast<BYTE*>(MapViewOfFile(input_, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    memcpy(view, &count, 4);
    memcpy(view + 4, bytes.data(), std::min<size_t>(bytes.size(), size - 4));
    UnmapViewOfFile(view);
  }
  void UnmapInput() {
    if (input_) CloseHandle(input_);
    input_ = nullptr;
    if (holdsMutex_) ReleaseMutex(inputMutex_);
    holdsMutex_ = false;
    if (inputMutex_) CloseHandle(inputMutex_);
    inputMutex_ = nullptr;
  }

  HANDLE monitor_ = nullptr;
  Monitor2* table_ = nullptr;
  Monitor2 fakeTable_{};
  FakePortMonitor fake_;
  HANDLE port_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE inputMutex_ = nullptr;
  bool holdsMutex_ = false;
  std::wstring printer_ = spooler_testing::UniqueName(L"Monitor commands");
};

// On the device's USB port.
class UsbCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    device_ = std::make_unique<simdevice::Device>(g_deviceFolder);
    device_->Reset();
    OpenPort(L"USB-Corvane_K940");
  }
  void TearDown() override {
    CommandTest::TearDown();
    // The channels close 5 s (scaled) after a job; start each test afresh.
    WaitUntil(10000, [this] {
      for (const char* channel : simdevice::kChannelNames) {
        if (device_->IsOpen(channel)) return false;
      }
      return true;
    });
  }
  std::unique_ptr<simdevice::Device> device_;
};

// (register, value bytes as sent) of the register writes the host sent.
std::vector<std::pair<int, Bytes>> RegisterWrites(const std::vector<Bytes>& packets) {
  std::vector<std::pair<int, Bytes>> writes;
  for (const Bytes& p : packets) {
    if (p.size() >= 13 && p[4] == 0xE0 && p[5] == 0x81 && p[7] == 1)
      writes.push_back({p[10] << 8 | p[11], Bytes(p.begin() + 13, p.end())});
  }
  return writes;
}

TEST_F(UsbCommands, CartridgeIdQueryRunsInAJobOfItsOwn) {
  device_->SetRegisterValue(simdevice::kRegCartridgeLow, 0x50, 1);
  device_->SetRegisterValue(simdevice::kRegCartridgeHigh, 0x30, 1);
  BYTE out[8] = {};
  DWORD returned = 0;
  ASSERT_TRUE(Command(L"Cartridge ID Query", out, sizeof out, &returned));
  EXPECT_EQ(returned, 2u);
  EXPECT_EQ(out[0], 0x50);
  EXPECT_EQ(out[1], 0x30);
  // The monitor's own job has ended: the port is not started any more.
  EXPECT_FALSE(static_cast<MonitorPort*>(port_)->flags & kPortStarted);
  EXPECT_NE(PrintCommands(*device_).find('H'), std::string::npos);
}

TEST_F(UsbCommands, RefusalsAndTheirErrors) {
  BYTE out[64];
  DWORD returned = 7;
  struct Case {
    const wchar_t* name;
    DWORD error;
  } notStarted[] = {
      {L"Device Summary", ERROR_NOT_READY},  // may not start a job
      {L"Power On", ERROR_NOT_READY},
      {L"cartridge id query", ERROR_INVALID_PARAMETER},  // names are compared with their case
      {L"Cartridge ID", ERROR_INVALID_PARAMETER},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : notStarted) {
    SCOPED_TRACE(c.name ? c.name : L"(none)");
    EXPECT_FALSE(Command(c.name, out, sizeof out, &returned));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(returned, 0u);
  }
  // A control code needs a started port.
  EXPECT_FALSE(table_->pfnGetPrinterDataFromPort(port_, 0x180100, nullptr, nullptr, 0, reinterpret_cast<LPWSTR>(out),
                                                 sizeof out, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // While a job prints, commands are refused as busy.
  ASSERT_TRUE(StartJob());
  ASSERT_TRUE(WritePort("printing"));
  EXPECT_FALSE(Command(L"Cartridge ID Query", out, sizeof out, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  // ... and control codes go to the port monitor.
  EXPECT_TRUE(table_->pfnGetPrinterDataFromPort(port_, 0x180100, nullptr, nullptr, 0, reinterpret_cast<LPWSTR>(out),
                                                sizeof out, &returned));
  EXPECT_EQ(returned, 2u);
  ASSERT_TRUE(WritePort(std::string("\x1b*\x82\0\0\0\0\xac", 8)));
  ASSERT_TRUE(table_->pfnEndDocPort(port_));
}

TEST_F(UsbCommands, DeviceSummaryAndPrinterIdOnAStartedPort) {
  device_->SetRegisterValue(simdevice::kRegPrinterId, 0x1234, 2);
  ASSERT_TRUE(StartJob());
  BYTE out[64] = {};
  DWORD returned = 0;
  ASSERT_TRUE(Command(L"Device Summary", out, sizeof out, &returned));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), returned), "CORVANE K940 SIMULATED 1.00");
  // A smaller output takes what fits.
  ASSERT_TRUE(Command(L"Device Summary", out, 7, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(returned, 7u);

  ASSERT_TRUE(Command(L"Printer ID Query", out, sizeof out, &returned));
  EXPECT_EQ(returned, 2u);
  EXPECT_EQ(out[0], 0x34);  // least significant byte first
  EXPECT_EQ(out[1], 0x12);
  EXPECT_FALSE(Command(L"Printer ID Query", out, 1, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(table_->pfnEndDocPort(port_));
}

TEST_F(UsbCommands, UpdatesSendRegistersMostSignificantByteFirst) {
  Bytes counters(28);
  for (int i = 0; i < 28; ++i) counters[i] = BYTE(i);
  counters[0] = 0x44, counters[1] = 0x33, counters[2] = 0x22, counters[3] = 0x11;
  MapInput(28, counters);
  BYTE out[28] = {};
  DWORD returned = 0;
  ASSERT_TRUE(Command(L"Dot Count Update", out, sizeof out, &returned));
  EXPECT_EQ(returned, 28u);
  auto writes = RegisterWrites(HostPackets(*device_));
  std::vector<std::pair<int, Bytes>> expected = {
      {0x0400, {15, 14, 13, 12}}, {0x0401, {0x11, 0x22, 0x33, 0x44}}, {0x0402, {7, 6, 5, 4}},
      {0x0403, {11, 10, 9, 8}},   {0x0404, {27, 26, 25, 24}},         {0x0405, {19, 18, 17, 16}},
      {0x0406, {23, 22, 21, 20}}};
  EXPECT_EQ(writes, expected);

  device_->ClearLog();
  Bytes alignment = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  MapInput(10, alignment);
  ASSERT_TRUE(Command(L"Alignment Update", out, sizeof out, &returned));
  expected = {{0x0300, {0}}, {0x0301, {1}}, {0x0302, {2}}, {0x0303, {3}}, {0x0304, {6}},
              {0x0305, {7}}, {0x0320, {4}}, {0x0321, {5}}, {0x0322, {8}}, {0x0323, {9}}};
  EXPECT_EQ(RegisterWrites(HostPackets(*device_)), expected);

  device_->ClearLog();
  MapInput(2, {0x51, 0x32});
  ASSERT_TRUE(Command(L"Cartridge ID Update", out, sizeof out, &returned));
  EXPECT_EQ(returned, 2u);
  expected = {{0x0102, {0}}, {0x0202, {0}}, {0x0100, {0x51}}, {0x0200, {0x32}}};
  EXPECT_EQ(RegisterWrites(HostPackets(*device_)), expected);
  EXPECT_EQ(device_->RegisterValue(simdevice::kRegCartridgeLow), 0x51u);
  EXPECT_EQ(device_->RegisterValue(simdevice::kRegCartridgeHigh), 0x32u);

  // Too little input: the handler refuses and nothing reaches a register.
  device_->ClearLog();
  MapInput(20, counters);
  EXPECT_FALSE(Command(L"Dot Count Update", out, sizeof out, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(RegisterWrites(HostPackets(*device_)).empty());
}

// ---------------------------------------------------------------- scripted ports

// The scripted port answers inside the monitor's own calls, so nothing the
// monitor waits for can come late: the linked monitor runs on a clock far
// faster than CVTSYMON's (whose device answers from threads of its own), and
// its waits for what never comes (the rest of a damaged reply) pass quickly.
class ScriptedPort : public CommandTest {
 protected:
  ScriptedPort() : clock_(std::max<DWORD>(kClockScale / TestPatience(), 1)) {}
  void SetUp() override {
    SetClock(&clock_);
    CommandTest::SetUp();
    table_ = LinkedLanguageMonitor(&monitor_);
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    CommandTest::TearDown();
    SetClock(nullptr);
  }

 private:
  static constexpr DWORD kClockScale = 200;
  ScaledClock clock_;
};

TEST_F(ScriptedPort, PassthroughAndPacedWritesGoInPieces) {
  struct Case {
    const wchar_t* port;
    bool passthrough;
    DWORD size;
    std::vector<DWORD> pieces;
  } cases[] = {
      {L"LPT7:", true, 10000, {4096, 4096, 1808}},
      {L"LPT7:", false, 1000, {1000}},
      {L"K940PACED:", false, 1000, {256, 256, 256, 232}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    fake_.answersId = false;  // plain data, no packets
    fake_.pieces.clear();
    fake_.data.clear();
    OpenPort(c.port);
    std::string data(c.size, 0);
    for (DWORD i = 0; i < c.size; ++i) data[i] = char(i * 7);
    if (c.passthrough) {
      MapInput(c.size, Bytes(data.begin(), data.end()), c.size + 4);
      DWORD returned = 0;
      EXPECT_TRUE(Command(L"Passthrough", nullptr, 0, &returned));
    } else {
      ASSERT_TRUE(StartJob());
      EXPECT_TRUE(WritePort(data));
      EXPECT_TRUE(table_->pfnEndDocPort(port_));
    }
    EXPECT_EQ(fake_.pieces, c.pieces);
    EXPECT_EQ(fake_.data, data);
    EXPECT_TRUE(fake_.packets.empty());
    table_->pfnClosePort(port_);
    port_ = nullptr;
  }
}

TEST_F(ScriptedPort, FileAndNotBidirectionalPortsRefuseCommands) {
  fake_.answersId = false;
  OpenPort(L"FILE:");
  DWORD returned = 0;
  BYTE out[4];
  EXPECT_FALSE(Command(L"Cartridge ID Query", out, sizeof out, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Started but found not bidirectional: refused before the name is looked up.
  ASSERT_TRUE(StartJob());
  EXPECT_FALSE(Command(L"no such command", out, sizeof out, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(table_->pfnEndDocPort(port_));
}

// The port monitor's write failures by error and port class.
TEST_F(ScriptedPort, WriteFailures) {
  struct Case {
    const wchar_t* port;
    std::vector<WriteStep> steps;
    int button;  // pressed on message 1112; 0: no message expected
    BOOL result;
    DWORD error;
    size_t calls;
  } cases[] = {
      {L"LPT8:", {{FALSE, 0, ERROR_CANCELLED}}, 0, FALSE, ERROR_CANCELLED, 1},
      {L"LPT8:", {{FALSE, 0, ERROR_OUT_OF_PAPER}}, 0, FALSE, ERROR_OUT_OF_PAPER, 1},
      {L"K940PACED:", {{FALSE, 0, ERROR_OUT_OF_PAPER}}, 0, TRUE, 0, 2},  // goes on as a short write
      {L"LPT8:", {{FALSE, 0, ERROR_CRC}}, 0, TRUE, 0, 2},                // not paced: no message
      {L"K940PACED:", {{FALSE, 0, ERROR_CRC}}, IDRETRY, TRUE, 0, 2},
      {L"K940PACED:", {{FALSE, 0, ERROR_DEVICE_NOT_CONNECTED}}, IDCANCEL, FALSE, ERROR_PRINT_CANCELLED, 1},
      // Short writes reported as success never count beyond the first.
      {L"K940PACED:", std::vector<WriteStep>(20, {TRUE, 0, 0}), 0, TRUE, 0, 21},
      // Eleven failed short writes are tolerated, the twelfth fails.
      {L"LPT8:", std::vector<WriteStep>(11, {FALSE, 0, ERROR_TIMEOUT}), 0, TRUE, 0, 12},
      {L"LPT8:", std::vector<WriteStep>(12, {FALSE, 0, ERROR_TIMEOUT}), 0, FALSE, ERROR_TIMEOUT, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    fake_.answersId = false;
    fake_.pieces.clear();
    fake_.steps.assign(c.steps.begin(), c.steps.end());
    OpenPort(c.port);
    ASSERT_TRUE(StartJob());
    std::unique_ptr<MessageWatcher> watcher;
    if (c.button) watcher = std::make_unique<MessageWatcher>(printer_, c.button);
    SetLastError(0);
    BOOL ok = WritePort("0123456789");
    DWORD error = GetLastError();
    if (watcher) {
      watcher->Join();
      EXPECT_EQ(watcher->text(), Text(1112));
    }
    EXPECT_EQ(ok, c.result);
    if (!ok) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(fake_.pieces.size(), c.calls);
    table_->pfnEndDocPort(port_);
    table_->pfnClosePort(port_);
    port_ = nullptr;
  }
}

// Damaged replies and input blocks: nothing is read beyond what the
// device sent or the block holds.
TEST_F(ScriptedPort, DamagedRepliesAndInputBlocks) {
  std::mt19937 random(940);
  Bytes reply;
  fake_.replyTo = [&](const Bytes& request) {
    Bytes r = reply;
    if (r.size() >= 6) {
      r[4] = request[4];
      r[5] = request[5];
    }
    return r;
  };
  fake_.answersId = true;
  OpenPort(L"K940MUTATE:");
  ASSERT_TRUE(StartJob());
  // Undamaged, the register read answers.
  reply = {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x10, 0x02, 0x12, 0x34, 0x00};
  BYTE id[2] = {};
  DWORD idSize = 0;
  ASSERT_TRUE(Command(L"Printer ID Query", id, sizeof id, &idSize));
  EXPECT_EQ(id[0], 0x34);
  EXPECT_EQ(id[1], 0x12);
  for (int round = 0; round < 40; ++round) {
    // A register-read or summary reply, then damaged.
    reply = {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x10, 0x02, 0x12, 0x34, 0x00};
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 13);
    for (int k = 0; k < 3; ++k) reply[pick(random)] = BYTE(byte(random));
    reply.resize(std::uniform_int_distribution<size_t>(1, reply.size())(random));
    BYTE out[300] = {};
    DWORD returned = 0;
    const wchar_t* name = round % 2 ? L"Device Summary" : L"Printer ID Query";
    Command(name, out, sizeof out, &returned);
    EXPECT_LE(returned, sizeof out);
    std::lock_guard<std::mutex> guard(fake_.lock);
    fake_.replies.clear();
  }
  EXPECT_TRUE(table_->pfnEndDocPort(port_));

  // Count words beyond the block.
  fake_.replyTo = nullptr;
  for (DWORD count : {0u, 1u, 252u, 253u, 4096u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    fake_.data.clear();
    MapInput(count, Bytes(252, 'i'), 256);
    DWORD returned = 0;
    BOOL ok = Command(L"Passthrough", nullptr, 0, &returned);
    EXPECT_EQ(ok, count != 0);
    // The block is mapped in whole pages: what it holds is read, no more.
    EXPECT_LE(fake_.data.size(), 4092u);
    EXPECT_EQ(fake_.data.size() >= 252, count >= 252);
  }
}

// A device that answers the job end but keeps its end status at "not yet":
// the job's end gives up after the error time-out, and meanwhile the
// monitor lock stays free for the other ports.
TEST(LinkedMonitor, JobEndWaitIsBoundedAndLeavesOtherPortsAlone) {
  ScaledClock clock(20);
  SetClock(&clock);
  static MONITORINIT init{sizeof(MONITORINIT)};
  HANDLE monitor = nullptr;
  Monitor2* table = LangMonInitialize2000(&init, &monitor);
  ASSERT_NE(table, nullptr);
  Monitor().errorTimeout = 20000;  // 1 s of real time
  FakePortMonitor fake;
  g_fake = &fake;
  fake.replyTo = [](const Bytes& request) -> Bytes {
    int code = request[4] | request[5] << 8;
    if (code == 0x205) return {0xA5, 0x00, 0x05, 0x40, 0x05, 0x02, 0x00, 0x00};  // not yet
    return {0xA5, 0x00, 0x03, 0x40, request[4], request[5]};
  };
  Monitor2 fakeTable = FakeTable();
  std::wstring printer = L"Linked monitor", name = L"K940SLOW:", other = L"K940OTHER:";
  HANDLE port = nullptr;
  ASSERT_TRUE(table->pfnOpenPortEx(monitor, nullptr, name.data(), printer.data(), &port, &fakeTable));
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"slow"), nullptr, const_cast<LPWSTR>(L"RAW")};
  ASSERT_TRUE(table->pfnStartDocPort(port, printer.data(), 0, 1, reinterpret_cast<BYTE*>(&doc)));
  std::string data = std::string(100, 'z') + std::string("\x1b*\x82\0\0\0\0\xac", 8);
  DWORD written = 0;
  ASSERT_TRUE(table->pfnWritePort(port, reinterpret_cast<BYTE*>(data.data()), DWORD(data.size()), &written));

  DWORD start = GetTickCount();
  std::atomic<DWORD> ended{0};
  std::thread end([&] {
    table->pfnEndDocPort(port);
    ended = GetTickCount() - start;
  });
  Sleep(200);
  // Another port opens and closes while the first waits for its device.
  DWORD before = GetTickCount();
  HANDLE second = nullptr;
  ASSERT_TRUE(table->pfnOpenPortEx(monitor, nullptr, other.data(), printer.data(), &second, &fakeTable));
  ASSERT_TRUE(table->pfnClosePort(second));
  EXPECT_LT(GetTickCount() - before, 300u);
  EXPECT_EQ(ended.load(), 0u);  // still waiting
  end.join();
  EXPECT_GE(ended.load(), 900u);
  EXPECT_LT(ended.load(), 5000u);
  int queries = 0;
  for (const Bytes& p : fake.packets) queries += (p[4] | p[5] << 8) == 0x205;
  EXPECT_GT(queries, 10);
  table->pfnClosePort(port);
  g_fake = nullptr;
  SetClock(nullptr);
}

}  // namespace
