/*
 * Tests a print language monitor from three sides: by calling its entry table directly with a
 * capture monitor beneath it, by printing through the spooler functions, and by running a probe
 * program under other Windows versions. The fixture loads both libraries and adds a fresh capture
 * port, whose log shows which calls reached the port monitor. Tests that print to the simulated
 * device reset it first, then compare the jobs it collected with the bytes sent. The remaining
 * tests call the monitor's own functions on a bare port record or on the state that Monitor()
 * returns, which is shared between them.
 */
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>

#include "common/testing/wine_version.h"
#include "device/core/sim_device.h"
#include "device/testing/device_folder.h"
#include "langmon/monitor/language_monitor.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

// The detour through void* avoids the warning some compilers give for casts between unrelated
// function types. A name that is not exported gives a null Fn, and calling that crashes the test
// program instead of failing one test.
template <class Fn>
Fn Proc(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Serves both as the language monitor of the test printers and as the monitor name expected in the
// port list, so the two must stay the same text.
constexpr wchar_t kLanguageMonitor[] = L"Corvane K940 Language Monitor";
constexpr wchar_t kUsbPort[] = L"USB-Corvane_K940";

// This program's own simulated device, set before the monitor first loads
// the channel library.
const std::string g_deviceFolder = simdevice::UseDeviceFolder("k940-langmon-monitor");

// A printer of the device's USB port with this monitor as its language
// monitor (installed through the monitor's own InstallMonitor).
TestPrinter CreateUsbPrinter(const std::wstring& prefix) {
  HMODULE module = LoadLibraryW(L"CVTSYMON.dll");
  // InstallMonitor also succeeds when the monitor is already installed, so each test can call this
  // helper without knowing what ran before.
  EXPECT_TRUE(Proc<BOOL(WINAPI*)()>(module, "InstallMonitor")());
  TestPrinter p;
  p.name = UniqueName(prefix);
  p.driver = L"Corvane K940 LM Test";
  p.port = kUsbPort;
  p.languageMonitor = kLanguageMonitor;
  EXPECT_TRUE(CreatePrinter(p));
  return p;
}

// The monitor loaded by the test itself, as the Windows 2000 spooler does,
// beside the capture monitor as the port monitor it is handed.
class MonitorTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so the tests use table_ without
  // checking it again.
  void SetUp() override {
    module_ = LoadLibraryW(L"CVTSYMON.dll");
    ASSERT_NE(module_, nullptr);
    capture_ = LoadLibraryW(kCaptureMonitorDll);
    ASSERT_NE(capture_, nullptr);
    auto init2 = Proc<Monitor2*(WINAPI*)(PMONITORINIT, PHANDLE)>(module_, "InitializePrintMonitor2");
    ASSERT_NE(init2, nullptr);
    // The monitor keeps the address of init_ in its handle (Windows2000Table reads it back), so
    // init_ has to be a member that lives as long as the test uses the handle.
    table_ = init2(&init_, &handle_);
    ASSERT_NE(table_, nullptr);
    // The capture monitor gets a handle of its own. OpenPortEx takes both: the language monitor's
    // first, the port monitor's second.
    auto captureInit = Proc<Monitor2*(WINAPI*)(PMONITORINIT, PHANDLE)>(capture_, "InitializePrintMonitor2");
    portMonitor_ = captureInit(&init_, &portMonitorHandle_);
    // A new name for each test keeps the capture file and its log apart from those of other tests.
    port_ = UniqueName(L"LMPORT") + L":";
    file_ = AddCapturePort(port_);
  }

  void TearDown() override { RemoveCapturePort(port_); }

  // Tests compare the whole log, so one unexpected extra call to the port monitor fails them just
  // as a missing one does.
  std::string Log() { return ReadFileBytes(file_ + L".log"); }

  HMODULE module_ = nullptr, capture_ = nullptr;
  MONITORINIT init_{sizeof(MONITORINIT)};
  HANDLE handle_ = nullptr, portMonitorHandle_ = nullptr;
  Monitor2* table_ = nullptr;
  Monitor2* portMonitor_ = nullptr;
  std::wstring port_, file_;
};

TEST_F(MonitorTest, Windows2000Table) {
  // 0x4C is 76 bytes: a 4-byte size and 18 function pointers of 4 bytes each, so the check holds
  // for a 32-bit build.
  EXPECT_EQ(table_->cbSize, 0x4Cu);
  // A language monitor is opened through OpenPortEx, which hands it the port monitor's table;
  // plain OpenPort has no place for that.
  EXPECT_EQ(table_->pfnOpenPort, nullptr);
  EXPECT_NE(table_->pfnOpenPortEx, nullptr);
  EXPECT_NE(table_->pfnStartDocPort, nullptr);
  EXPECT_NE(table_->pfnWritePort, nullptr);
  EXPECT_NE(table_->pfnReadPort, nullptr);
  EXPECT_NE(table_->pfnEndDocPort, nullptr);
  EXPECT_NE(table_->pfnClosePort, nullptr);
  EXPECT_NE(table_->pfnGetPrinterDataFromPort, nullptr);
  EXPECT_NE(table_->pfnShutdown, nullptr);
  const auto* h = static_cast<const BYTE*>(handle_);
  // The handle points to a block that starts with the zero-terminated text "TSY". Text and
  // terminator fill bytes 0 to 3, so the saved MONITORINIT pointer follows at offset 4.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h)), "TSY");
  EXPECT_EQ(*reinterpret_cast<const PMONITORINIT*>(h + 4), &init_);

  auto init2 = Proc<Monitor2*(WINAPI*)(PMONITORINIT, PHANDLE)>(module_, "InitializePrintMonitor2");
  HANDLE none = nullptr;
  // Cleared first, so the error code checked below can only come from this call.
  SetLastError(0);
  EXPECT_EQ(init2(nullptr, &none), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MonitorTest, SecondOpenIsBusyUntilTheFirstCloses) {
  HANDLE first = nullptr, second = nullptr;
  std::wstring printer = L"LM open test";
  ASSERT_TRUE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, port_.data(), printer.data(), &first, portMonitor_));
  std::wstring upper = port_;
  // With the name in upper case, a comparison that heeded case would miss the open port whenever
  // the name holds lower-case letters.
  CharUpperW(upper.data());
  EXPECT_FALSE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, upper.data(), printer.data(), &second, portMonitor_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  // The handle is the MonitorPort record itself, and its portMonitor is a structure inside the
  // record, not a pointer to the table passed in.
  auto* record = static_cast<MonitorPort*>(first);
  EXPECT_EQ(record->signature, kPortSignature);
  EXPECT_EQ(record->portMonitor.cbSize, portMonitor_->cbSize);
  EXPECT_TRUE(record->flags & kPortBidirectional);
  ASSERT_TRUE(table_->pfnClosePort(first));
  // Exactly one line: the refused second open must not have closed anything at the port monitor.
  EXPECT_EQ(Log(), "PortClosed\n");
  ASSERT_TRUE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, port_.data(), printer.data(), &second, portMonitor_));
  EXPECT_TRUE(table_->pfnClosePort(second));

  // A port the port monitor refuses leaves no record behind.
  std::wstring unknown = UniqueName(L"NOPORT") + L"-" + std::to_wstring(GetTickCount()) + L":";
  EXPECT_FALSE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, unknown.data(), printer.data(), &first, portMonitor_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  // The same name is now made known. Had the refused open left its record in the list, the next
  // open would fail with ERROR_BUSY.
  AddCapturePort(unknown);
  ASSERT_TRUE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, unknown.data(), printer.data(), &first, portMonitor_));
  EXPECT_TRUE(table_->pfnClosePort(first));
  RemoveCapturePort(unknown);

  // Without a port monitor table there is nothing to pass the data on to, so even a known port is
  // refused.
  EXPECT_FALSE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, port_.data(), printer.data(), &first, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Unloading the library with a port still open closes the port at its port
// monitor (before the spooler library is let go).
TEST_F(MonitorTest, UnloadClosesTheOpenPorts) {
  // Starts at a value that does not mean success, so an exit code that is never filled in fails
  // the check.
  DWORD exitCode = 99;
  // The wide name is narrowed one character at a time, which keeps it intact only for plain ASCII.
  std::string command = ProgramFolder() + "langmon_monitor_probe.exe --unload " + std::string(port_.begin(), port_.end());
  // The unload takes place in the probe's own process, because here the fixture's LoadLibrary
  // reference would keep the library in memory.
  ASSERT_TRUE(RunProgram(command, 30000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(Log(), "PortClosed\n");
}

TEST_F(MonitorTest, DevicesOwnPortUsesTheBuiltInPortMonitor) {
  simdevice::Device device(g_deviceFolder);
  device.Reset();
  HANDLE handle = nullptr;
  std::wstring port = kUsbPort, printer = L"LM usb test";
  // The spooler hands over the capture monitor's table, which knows no such port.
  ASSERT_TRUE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, port.data(), printer.data(), &handle, portMonitor_));
  auto* record = static_cast<MonitorPort*>(handle);
  // Entries that differ from the capture monitor's show that the record was given another table
  // than the one handed over.
  EXPECT_NE(record->portMonitor.pfnOpenPort, portMonitor_->pfnOpenPort);
  EXPECT_NE(record->portMonitor.pfnWritePort, portMonitor_->pfnWritePort);
  ASSERT_NE(record->packet, nullptr);

  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"usb"), nullptr, const_cast<LPWSTR>(L"RAW")};
  ASSERT_TRUE(table_->pfnStartDocPort(handle, printer.data(), 0, 1, reinterpret_cast<BYTE*>(&doc)));
  // The port's identification was read and accepted: bidirectional, not a packet device.
  EXPECT_TRUE(record->flags & kPortBidirectional);
  EXPECT_TRUE(record->flags & kPortIdRead);
  EXPECT_FALSE(record->flags & kPortPacketDevice);
  // Ends with the job trailer, so the job ends normally at the device.
  std::string data = std::string("\x1b*job for the device\x1b*\x82\0\0\0\0\xac", 28);
  // The length 28 is passed to the string above because the trailer contains zero bytes: 20 bytes
  // of prefix and text plus 8 of trailer. Built as a plain C string, data would stop after 23
  // bytes.
  DWORD written = 0;
  ASSERT_TRUE(table_->pfnWritePort(handle, reinterpret_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()),
                                   &written));
  EXPECT_EQ(written, data.size());
  ASSERT_TRUE(table_->pfnEndDocPort(handle));
  ASSERT_TRUE(table_->pfnClosePort(handle));
  auto jobs = device.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_EQ(std::string(jobs[0].bytes.begin(), jobs[0].bytes.end()), data);
}

TEST_F(MonitorTest, ProcessEndFreesMemoryOnly) {
  HANDLE port = nullptr;
  std::wstring printer = L"LM detach test";
  ASSERT_TRUE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, port_.data(), printer.data(), &port, portMonitor_));
  // DllMain is called by hand because a real process end would take the test down before it could
  // look at the result.
  auto dllMain = Proc<BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID)>(module_, "DllMain");
  ASSERT_NE(dllMain, nullptr);
  // Process end (non-null reserved argument): no port monitor call.
  EXPECT_TRUE(dllMain(module_, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)));
  // A "PortClosed" line here would mean the port monitor was called during process end. The old
  // handle in port is dead by now, and the next open overwrites it.
  EXPECT_EQ(Log(), "");
  // The list is empty again: the port opens without ERROR_BUSY.
  ASSERT_TRUE(table_->pfnOpenPortEx(handle_, portMonitorHandle_, port_.data(), printer.data(), &port, portMonitor_));
  EXPECT_TRUE(table_->pfnClosePort(port));
}

TEST(MonitorThroughSpooler, JobsReachThePortMonitorAndTheMonitorInstallsOnce) {
  HMODULE module = LoadLibraryW(L"CVTSYMON.dll");
  ASSERT_NE(module, nullptr);
  auto install = Proc<BOOL(WINAPI*)()>(module, "InstallMonitor");
  ASSERT_TRUE(install());
  ASSERT_TRUE(install());  // already installed: still success
  // In this test the spooler finds the capture monitor by itself, so it must be installed; the
  // fixture tests hand over its table directly.
  ASSERT_TRUE(InstallCaptureMonitor());

  TestPrinter p;
  p.name = UniqueName(L"LM spooler test");
  p.driver = L"Corvane K940 LM Test";
  p.port = UniqueName(L"LMJOB") + L":";
  p.languageMonitor = kLanguageMonitor;
  std::wstring file = AddCapturePort(p.port);
  ASSERT_TRUE(CreatePrinter(p));
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(p.name.data(), &h, nullptr));
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"doc"), nullptr, const_cast<LPWSTR>(L"RAW")};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
  DWORD written = 0;
  // 12 bytes are the two prefix characters and the ten of "print data", without the terminating
  // zero.
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("\x1b*print data"), 12, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  // Read while the printer is still open: by the end of the document the bytes must have arrived,
  // unchanged.
  EXPECT_EQ(ReadFileBytes(file), "\x1b*print data");
  // Names the monitor does not answer come from the stored printer data.
  DWORD type = 0, needed = 0;
  BYTE out[8];
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(L"Cartridge ID Query"), &type, out, sizeof out, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
  ShutdownSpooler();
  // The log is read only after ShutdownSpooler, when the port must have been closed exactly once.
  EXPECT_EQ(ReadFileBytes(file + L".log"), "PortClosed\n");
  DeletePrinter(p.name);
  RemoveCapturePort(p.port);
}

// The port operations on the spooler functions bound by name, run in the
// test program against the stand-in spooler.
TEST(PortPrinter, StatusAndJobThroughTheBoundSpooler) {
  // This state is shared by the whole program, so ntMode stays set for the tests that run after
  // this one.
  MonitorState& m = Monitor();
  m.ntMode = TRUE;
  ASSERT_TRUE(BindSpoolerFunctions(true));
  ASSERT_TRUE(InstallCaptureMonitor());
  TestPrinter p;
  p.name = UniqueName(L"LM status test");
  p.driver = L"K940 Test Driver";
  p.port = UniqueName(L"LMSTATUS") + L":";
  AddCapturePort(p.port);
  ASSERT_TRUE(CreatePrinter(p));

  // A zeroed record that never went through OpenPortEx; the test fills in just the printer handle
  // and the job id.
  MonitorPort port{};
  ASSERT_TRUE(OpenPortPrinter(p.name.c_str(), &port.printerHandle));
  SetPortPrinterStatus(&port, PRINTER_STATUS_PAPER_JAM);
  PRINTER_INFO_6 info6{};
  DWORD needed = 0;
  // Level 6 carries nothing but the status, so a fixed structure is large enough and no size query
  // is needed.
  ASSERT_TRUE(GetPrinterW(port.printerHandle, 6, reinterpret_cast<BYTE*>(&info6), sizeof info6, &needed));
  EXPECT_EQ(info6.dwStatus, static_cast<DWORD>(PRINTER_STATUS_PAPER_JAM));
  EXPECT_EQ(port.printerStatus, 0u);  // the record's own value is left alone

  // Zero is never a valid job id (StartDocPrinter returns it for failure), so the lookup has to
  // come back empty.
  EXPECT_EQ(GetPortJob(port.printerHandle, 0, 1, 0, &needed), nullptr);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(p.name.data(), &h, nullptr));
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"status"), nullptr, const_cast<LPWSTR>(L"RAW")};
  port.jobId = StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(port.jobId, 0u);
  SetPortJobStatus(&port, JOB_STATUS_PAPEROUT);
  DWORD size = 0;
  // Asks for level 1 with 16 spare bytes behind the data, which is why the size checked below is
  // at least the structure plus 16.
  BYTE* job = GetPortJob(port.printerHandle, port.jobId, 1, 16, &size);
  ASSERT_NE(job, nullptr);
  EXPECT_GE(size, sizeof(JOB_INFO_1W) + 16);
  // The new status joins the one the spooler already shows: printing (0x10) and paper out (0x40)
  // give 0x50.
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(job)->Status, static_cast<DWORD>(JOB_STATUS_PRINTING | JOB_STATUS_PAPEROUT));
  // The block belongs to the caller and comes from the process heap, so it must go back there.
  HeapFree(GetProcessHeap(), 0, job);
  EndDocPrinter(h);
  ClosePrinter(h);
  ClosePortPrinter(&port);
  EXPECT_EQ(port.printerHandle, nullptr);
  ShutdownSpooler();
  DeletePrinter(p.name);
  RemoveCapturePort(p.port);
}

TEST(MonitorThroughSpooler, TheUsbPortIsListedAndPrintsToTheDevice) {
  simdevice::Device device(g_deviceFolder);
  device.Reset();
  TestPrinter p = CreateUsbPrinter(L"LM usb printer");
  DWORD needed = 0, count = 0;
  std::vector<BYTE> buf;
  BOOL ok = FALSE;
  // Ports may be added between the size query and the real call. The 4096 spare bytes absorb small
  // growth, and up to five rounds cover the rest.
  for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
    buf.assign(needed + 4096, 0);
    ok = EnumPortsW(nullptr, 2, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count);
  }
  ASSERT_TRUE(ok);
  bool listed = false;
  for (DWORD i = 0; i < count; ++i) {
    // The records form an array at the front of buf, and their strings lie in the same buffer, so
    // buf must stay unchanged while they are read.
    auto* info = reinterpret_cast<PORT_INFO_2W*>(buf.data()) + i;
    if (std::wstring(info->pPortName) == kUsbPort) {
      listed = true;
      EXPECT_STREQ(info->pMonitorName, kLanguageMonitor);
      EXPECT_STREQ(info->pDescription, L"USB Port");
    }
  }
  EXPECT_TRUE(listed);

  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(p.name.data(), &h, nullptr));
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"usb doc"), nullptr, const_cast<LPWSTR>(L"RAW")};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
  // This data has no job trailer, so only the bytes are compared at the end and not the job's
  // complete flag.
  std::string data(3000, 'k');
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, data.data(), static_cast<DWORD>(data.size()), &written));
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
  ShutdownSpooler();
  DeletePrinter(p.name);
  // Jobs are read after the shutdown, when the spooler no longer holds the port.
  auto jobs = device.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::string(jobs[0].bytes.begin(), jobs[0].bytes.end()), data);
}

// The Windows 9x and NT 4.0 forms: the probe program, run as that version,
// prints through the stand-in spooler (which initialises the monitor in that
// form) and checks the table the form's entry gives.
TEST(MonitorForms, OlderSpoolersGetTheirTablesAndPrint) {
  simdevice::Device device(g_deviceFolder);
  TestPrinter p = CreateUsbPrinter(L"LM probe printer");
  for (const char* version : {"win98", "nt40"}) {
    // Reset in every round, or the second version would find the first one's job as well and the
    // count would be 2.
    device.Reset();
    ASSERT_TRUE(SetProgramWindowsVersion("langmon_monitor_probe.exe", version));
    DWORD exitCode = 99;
    std::string command = ProgramFolder() + "langmon_monitor_probe.exe \"" + std::string(p.name.begin(), p.name.end()) + "\"";
    ASSERT_TRUE(RunProgram(command, 30000, &exitCode));
    EXPECT_EQ(exitCode, 0u) << version;
    auto jobs = device.Jobs();
    ASSERT_EQ(jobs.size(), 1u) << version;
    // The probe prints a different text for each form: "win98" starts with w and expects "probe
    // job 9x", "nt40" expects "probe job nt4".
    EXPECT_EQ(std::string(jobs[0].bytes.begin(), jobs[0].bytes.end()),
              std::string("probe job ") + (version[0] == 'w' ? "9x" : "nt4"));
  }
  SetProgramWindowsVersion("langmon_monitor_probe.exe", "");
  DeletePrinter(p.name);
}

// A known command set is enough by itself; otherwise maker and model must both match. The maker is
// compared without case, MFG or MANUF and MODEL or MDL are accepted as keys, and an empty CMD at
// the end does no harm.
TEST(DeviceId, AcceptedIdentifications) {
  struct Case {
    const char* id;
    BOOL accepted;
    bool packetDevice;
  } cases[] = {
      {"MFG:Corvane;CMD:CNPAP;MODEL:K940;CLASS:Printer;DES:Corvane K940", TRUE, false},
      {"CMD:HKTNPA001;", TRUE, true},
      {"CMD:CNPAP;", TRUE, false},
      {"MANUF:corvane;MDL:K940;CMD:XYZ;", TRUE, false},
      {"MFG:;MDL:K940;CMD:XYZ;", FALSE, false},  // an empty maker matches nothing
      {"MFG:Corvane;MDL:K950;CMD:XYZ;", FALSE, false},
      {"MFG:Corvane;MDL:K940;CMD:", TRUE, false},
      {"", FALSE, false},
  };
  for (const auto& c : cases) {
    MonitorPort port{};
    // Set beforehand, so the cases that expect false prove the check clears the flag and does not
    // merely leave it alone.
    port.flags = kPortPacketDevice;
    EXPECT_EQ(CheckDeviceId(&port, c.id), c.accepted) << c.id;
    EXPECT_EQ((port.flags & kPortPacketDevice) != 0, c.packetDevice) << c.id;
    // Set even for a refused or empty identification: it records that one was looked at, not that
    // it was accepted.
    EXPECT_TRUE(port.flags & kPortIdRead) << c.id;
  }
}

TEST(DeviceId, PacedPortsAreAllButLpt) {
  // Writable arrays, because portName is assigned from them without a cast. The lower-case "lpt2:"
  // shows that the prefix is matched without case.
  wchar_t names[][20] = {L"LPT1:", L"lpt2:", L"USB-Corvane_K940", L"FILE:", L"COM1:"};
  bool paced[] = {false, false, true, true, true};
  for (int i = 0; i < 5; ++i) {
    MonitorPort port{};
    port.portName = names[i];
    EXPECT_EQ(IsPacedPort(&port), paced[i]) << i;
  }
}

TEST(Timeouts, DefaultsAndRegistryValues) {
  MonitorState& m = Monitor();
  ReadMonitorTimeouts();  // no registry path: the defaults stay
  EXPECT_EQ(m.errorTimeout, 1800000u);
  EXPECT_EQ(m.abortTimeout, 60000u);
  EXPECT_EQ(m.idleTimeout, 300000u);

  // The process id in the key name keeps two test runs at the same time apart.
  std::string path = "SOFTWARE\\Corvane K940 Tests\\Monitor " + std::to_string(GetCurrentProcessId());
  HKEY key;
  // Creating a key under HKEY_LOCAL_MACHINE normally takes administrator rights; without them the
  // test stops here.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD abort = 5000, idle = 7000;
  RegSetValueExA(key, "AbortTimeout", 0, REG_DWORD, reinterpret_cast<BYTE*>(&abort), 4);
  RegSetValueExA(key, "IdleTimeout", 0, REG_BINARY, reinterpret_cast<BYTE*>(&idle), 4);  // any type is taken
  RegCloseKey(key);
  m.registryPath = path.data();
  // A value unlike the default, so the 1800000 expected below must have been written by the read
  // and not left over.
  m.errorTimeout = 1;
  ReadMonitorTimeouts();
  // registryPath only borrows the buffer of path, so it is cleared before that string goes out of
  // scope.
  m.registryPath = nullptr;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
  EXPECT_EQ(m.errorTimeout, 1800000u);  // missing: the default
  EXPECT_EQ(m.abortTimeout, 5000u);
  EXPECT_EQ(m.idleTimeout, 7000u);
}

}  // namespace
