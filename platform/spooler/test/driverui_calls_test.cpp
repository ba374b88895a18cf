// The spooler stand-in's calls into a driver's user-interface library, with
// the recording library k940testui.dll as the driver's configuration file:
// each call arrives with its arguments, answers come back converted for the
// ANSI forms, the property-sheet road runs a real sheet, printer events see
// the stored record, and the "devices" broadcast reaches another process.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <winddiui.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

constexpr wchar_t kUiFile[] = L"k940testui.dll";
// DEVMODEW takes 220 bytes, so this is 228, the number that the expected log lines show as
// size=228 and cbOut=228. The last 8 bytes are the driver's private part, which HasTestExtra looks
// for.
constexpr DWORD kTestDevModeSize = sizeof(DEVMODEW) + 8;  // k940testui's default record
// Bounds the waits for a window or another process, so that a sheet or listener that does not
// appear makes a test fail after 20 seconds instead of hanging.
constexpr DWORD kSheetDeadlineMs = 20000;

// The process id keeps two runs at the same time out of each other's folders and logs.
// GetTempPathW ends its answer with a backslash, so the leaf follows directly.
std::wstring TempPath(const std::wstring& leaf) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return temp + leaf + L"-" + std::to_wstring(GetCurrentProcessId());
}

// The result has no trailing backslash; callers add their own before the file name.
std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.rfind(L'\\'));
}

// This program's own driver folder with the recording library in its 3\,
// and the library's log file.
class DriverFolderEnvironment : public ::testing::Environment {
 public:
  // The variables point the spooler and the recording library at this process's own paths, so they
  // must be set before a test creates a printer. CreateDirectoryW makes one level at a time, hence
  // parent before child. Its results are not checked, so folders that already exist do no harm,
  // and the copy overwrites an older file.
  void SetUp() override {
    root = TempPath(L"k940-drivers");
    SetEnvironmentVariableW(L"K940_PRINTER_DRIVER_DIR", root.c_str());
    log = TempPath(L"k940-testui") + L".log";
    SetEnvironmentVariableW(L"K940_TESTUI_LOG", log.c_str());
    std::wstring three = root + L"\\w32x86\\3";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\w32x86").c_str(), nullptr);
    CreateDirectoryW(three.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((ExeFolder() + L"\\" + kUiFile).c_str(), (three + L"\\" + kUiFile).c_str(), FALSE));
  }
  // Static, because TakeLog and the tests read the paths without holding the environment object.
  static inline std::wstring root, log;
};

// Registered during static initialisation, so the environment is known before the tests are run.
// Googletest owns the object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DriverFolderEnvironment);

// Reading also empties the log, so a result holds just the calls made since the previous TakeLog.
// Tests call it once and drop the result to get rid of the lines that creating a printer wrote.
std::string TakeLog() {
  std::string text = ReadFileBytes(DriverFolderEnvironment::log);
  DeleteFileW(DriverFolderEnvironment::log.c_str());
  return text;
}

// Gives an empty string when the key or value is missing, is not REG_SZ or does not fit the
// buffer. A caller that must tell a missing value from an empty one passes `found`.
std::wstring RegString(HKEY root, const std::wstring& path, const wchar_t* name, bool* found = nullptr) {
  HKEY key;
  wchar_t value[1024] = L"";
  // One character less than the buffer is offered. The registry may hold a string without its
  // terminator, and the zeroed last character then still ends it.
  DWORD size = sizeof value - sizeof(wchar_t), type = 0;
  bool ok = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (ok) {
    ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
         type == REG_SZ;
    RegCloseKey(key);
  }
  if (found) *found = ok;
  return ok ? value : L"";
}

// Converts with the ANSI code page, like the ANSI calls, so expected texts match what the driver
// logged and what those calls return. The length of -1 makes the conversion include the
// terminator.
std::string Narrow(const std::wstring& text) {
  char out[1024] = "";
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
  return out;
}

class DriverUiTest : public ::testing::Test {
 protected:
  // Deleting a printer makes its driver log an event, so the log is emptied after the deletions;
  // the other way round, the next test would start with these lines. A printer that the test has
  // deleted itself is still in the list, and the result of that second deletion is ignored.
  void TearDown() override {
    for (const auto& name : printers_) DeletePrinter(name);
    TakeLog();
  }

  // A printer whose driver names the recording library (or no library).
  std::wstring MakePrinter(const std::wstring& suffix, bool withUi = true, DWORD attributes = 0,
                           std::vector<BYTE> devMode = {}, const std::wstring& shareName = L"") {
    TestPrinter p;
    p.name = UniqueName(L"UI " + suffix);
    // The driver with the library has a name of its own, so its file list does not mix with the
    // plain driver, which gets no files here.
    p.driver = withUi ? UniqueName(L"K940 UI Test Driver") : L"K940 Test Driver";
    p.port = L"K940TESTUI:";
    p.attributes = attributes;
    p.shareName = shareName;
    p.devMode = std::move(devMode);
    if (withUi) {
      // Bare names and full paths are mixed on purpose: the driver record test expects the bare
      // ones to be placed in the driver folder and the full ones to stay as given. Two dependent
      // files are the least that show how the list is separated.
      p.files.configFile = kUiFile;
      p.files.driverPath = L"k940grx.dll";
      p.files.dataFile = L"C:\\K940\\model.dat";
      p.files.helpFile = L"k940.hlp";
      p.files.datatype = L"RAW";
      p.files.dependentFiles = {kUiFile, L"C:\\K940\\strings.dll"};
    }
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one. The name is stored either way, so TearDown tries to
    // delete even a printer that was half made.
    EXPECT_TRUE(CreatePrinter(p));
    printers_.push_back(p.name);
    return p.name;
  }

  // The caller closes the handle. On failure the test is marked failed and the handle stays null.
  HANDLE Open(const std::wstring& name) {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr));
    return h;
  }

  // The log ends each call with a newline, so expected logs are built by joining such lines in the
  // order of the calls.
  std::string Line(const std::string& text) { return text + "\n"; }

  std::vector<std::wstring> printers_;
};

// Two calls the toolchain's header declares in other forms, taken from the
// stand-in by name.
int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out) {
  using Fn = int(WINAPI*)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);
  // Looked up once and kept; the library reference is not released, so the pointer stays valid for
  // the whole run. If the export is missing, -99 is returned, which is none of the DOCUMENTEVENT
  // results, so the comparison fails instead of a null pointer being called.
  static auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"winspool.drv"), "DocumentEvent")));
  return fn ? fn(printer, dc, event, inSize, in, outSize, out) : -99;
}

BOOL PrinterPropertiesW(HWND window, HANDLE printer) {
  using Fn = BOOL(WINAPI*)(HWND, HANDLE);
  // Found by name once, as in DocumentEvent. A missing export gives FALSE, which the test reports
  // as a failed call.
  static auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"winspool.drv"), "PrinterPropertiesW")));
  return fn ? fn(window, printer) : FALSE;
}

// The first call asks for the size, the second fills the buffer. The strings and the device mode
// of a PRINTER_INFO_2W lie in this same buffer, so its pointers are valid just as long as the
// returned vector lives.
std::vector<BYTE> Printer2(HANDLE h) {
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed));
  return buffer;
}

// A driver's private data starts right after the public part, at dmSize. Passing that size lets
// one check serve both forms: the mark is at 220 in a wide record and at 156 in an ANSI one. The
// buffer must reach 8 bytes beyond `size`.
bool HasTestExtra(const BYTE* devMode, WORD size) {
  return !memcmp(devMode + size, "K940TEST", 8);
}

// ---- driver records and the driver folder ----

TEST_F(DriverUiTest, DriverFolderAndDriverRecordInBothForms) {
  // The directory call answers with the environment's folder, without the version folder 3 that
  // appears in the file paths below.
  std::wstring folder = DriverFolderEnvironment::root + L"\\w32x86";
  wchar_t got[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(got), sizeof got, &needed));
  EXPECT_EQ(folder, got);

  HANDLE h = Open(MakePrinter(L"driver"));
  // With no buffer the call must fail and still report the size needed, which the next call uses.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buffer.data(), needed, &needed));
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(3u, d->cVersion);
  EXPECT_STREQ(L"Windows NT x86", d->pEnvironment);
  // Bare names live in the driver folder's 3\, full paths are kept.
  EXPECT_EQ(folder + L"\\3\\k940testui.dll", d->pConfigFile);
  EXPECT_EQ(folder + L"\\3\\k940grx.dll", d->pDriverPath);
  EXPECT_EQ(folder + L"\\3\\k940.hlp", d->pHelpFile);
  EXPECT_STREQ(L"C:\\K940\\model.dat", d->pDataFile);
  EXPECT_STREQ(L"RAW", d->pDefaultDataType);
  // The dependent files are strings laid end to end, each with its terminator, so the second
  // starts one character after the end of the first.
  std::wstring second = d->pDependentFiles + wcslen(d->pDependentFiles) + 1;
  EXPECT_EQ(folder + L"\\3\\k940testui.dll", d->pDependentFiles);
  EXPECT_EQ(L"C:\\K940\\strings.dll", second);
  // Skips the first string and its terminator, then the second and its terminator. The character
  // there must be the extra null that closes the list.
  EXPECT_EQ(L'\0', *(d->pDependentFiles + wcslen(d->pDependentFiles) + 1 + second.size() + 1));

  // Levels 1 and 2 and the ANSI form give the same names.
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  // The expected name is built anew, which works because UniqueName gives the same result for the
  // same text within one run.
  EXPECT_EQ(UniqueName(L"K940 UI Test Driver"), reinterpret_cast<DRIVER_INFO_1W*>(buffer.data())->pName);
  std::vector<BYTE> bufferA(1024);
  ASSERT_TRUE(GetPrinterDriverA(h, nullptr, 2, bufferA.data(), 1024, &needed));
  EXPECT_EQ(Narrow(folder) + "\\3\\k940testui.dll", reinterpret_cast<DRIVER_INFO_2A*>(bufferA.data())->pConfigFile);

  // The buffer is large enough, so the failure must come from the level and not from the size. The
  // same holds for the foreign environment below.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 4, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  EXPECT_EQ(ERROR_INVALID_LEVEL, GetLastError());
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(L"Windows 4.0"), 3, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), &needed));
  ClosePrinter(h);
}

// ---- adding and deleting printers ----

TEST_F(DriverUiTest, AddedPrinterGetsTheDriverDefaultAndIsInitialisedAfterItIsStored) {
  std::wstring name = MakePrinter(L"add");
  std::string n = Narrow(name);
  // Size asked first; INITIALIZE sees the stored record with the driver's
  // device mode and may change it.
  EXPECT_EQ(Line("ConvertDevMode printer=" + n + " mode=4 size=0 in=0") +
                Line("ConvertDevMode printer=" + n + " mode=4 size=228 in=0") +
                Line("PrinterEvent initialize printer=" + n + " port=K940TESTUI: devmode=driver flags=0"),
            TakeLog());
  // MakePrinter sets neither a comment nor a device mode here, so both values read back must come
  // from the driver and must have been stored.
  HANDLE h = Open(name);
  auto info = Printer2(h);
  auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  EXPECT_STREQ(L"initialised by the driver", p->pComment);
  ASSERT_NE(nullptr, p->pDevMode);
  EXPECT_EQ(DMORIENT_LANDSCAPE, p->pDevMode->dmOrientation);
  EXPECT_TRUE(HasTestExtra(reinterpret_cast<BYTE*>(p->pDevMode), p->pDevMode->dmSize));
  ClosePrinter(h);

  // Deleting tells the driver while the printer is still there.
  ASSERT_TRUE(DeletePrinter(name));
  // The value listed=1 shows that the printer could still be found when the event arrived; with
  // the record removed first the driver would see 0.
  EXPECT_EQ(Line("PrinterEvent 4 printer=" + n + " listed=1 flags=0"), TakeLog());
}

TEST_F(DriverUiTest, AddedPrinterKeepsTheCallersDevModeAndOthersAreNotTold) {
  // A plain record without private data. The log shows it as devmode=other, and the missing
  // ConvertDevMode lines show that the driver is not asked for a default when the caller brings a
  // device mode.
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  const BYTE* b = reinterpret_cast<const BYTE*>(&dm);
  std::string n = Narrow(MakePrinter(L"own", true, 0, std::vector<BYTE>(b, b + sizeof dm)));
  EXPECT_EQ(Line("PrinterEvent initialize printer=" + n + " port=K940TESTUI: devmode=other flags=0"), TakeLog());

  // A driver without a user-interface library: nothing is called.
  std::wstring plain = MakePrinter(L"plain", false);
  ASSERT_TRUE(DeletePrinter(plain));
  EXPECT_EQ("", TakeLog());
}

TEST_F(DriverUiTest, PrinterListChangesReachAnotherProcess) {
  std::wstring eventName = UniqueName(L"K940 devices listener ready");
  // A manual-reset event with a name, so that the other process can open it and the signal stays
  // set until this side looks.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  // Both parts are quoted because the folder and the event name may contain spaces. CreateProcessW
  // may write into the command line, so it is a modifiable string and not a literal.
  std::wstring command = L"\"" + ExeFolder() + L"\\devices_listener.exe\" \"" + eventName + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The printer may be created only after the listener has reported ready; a broadcast sent
  // earlier would be missed and the test would fail at random.
  ASSERT_EQ(WAIT_OBJECT_0, ClockWait(ready, kSheetDeadlineMs));
  MakePrinter(L"broadcast");
  // Starts as a failure value, so an exit code that could not be read does not pass for success. A
  // listener that is still running at the deadline is ended with 98, which is also not 0.
  DWORD code = 99;
  if (ClockWait(pi.hProcess, kSheetDeadlineMs) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 98);
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(0u, code) << "the listener saw no \"devices\" change";
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(ready);
}

TEST_F(DriverUiTest, SharedEnumerationListsSharedPrintersOnly) {
  std::wstring shared = MakePrinter(L"shared", false, PRINTER_ATTRIBUTE_SHARED, {}, UniqueName(L"K940Share"));
  std::wstring local = MakePrinter(L"local", false);
  auto listed = [](DWORD flags) {
    std::vector<std::wstring> names;
    DWORD needed = 0, count = 0;
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    // Another test process can add printers between the two calls, so the measured size gets 4096
    // bytes of reserve. If that is still too small, the list stays empty and the checks for
    // expected names fail.
    std::vector<BYTE> buffer(needed + 4096);  // printers of other tests may come meanwhile
    if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count))
      return names;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      names.push_back(info[i].pPrinterName);
      // Adds "?" as a mark when a shared-only listing contains a printer without the shared
      // attribute. This checks printers of other tests too, not just the two made here.
      if (!(info[i].Attributes & PRINTER_ATTRIBUTE_SHARED) && (flags & PRINTER_ENUM_SHARED)) names.push_back(L"?");
    }
    return names;
  };
  auto has = [](const std::vector<std::wstring>& names, const std::wstring& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  auto sharedOnly = listed(PRINTER_ENUM_LOCAL | PRINTER_ENUM_SHARED);
  EXPECT_TRUE(has(sharedOnly, shared));
  EXPECT_FALSE(has(sharedOnly, local));
  EXPECT_FALSE(has(sharedOnly, L"?"));
  auto all = listed(PRINTER_ENUM_LOCAL);
  EXPECT_TRUE(has(all, shared) && has(all, local));
  HANDLE h = Open(shared);
  // The vector from Printer2 is a temporary that lives to the end of the full expression, so the
  // share name is still there when it is compared.
  EXPECT_EQ(UniqueName(L"K940Share"), reinterpret_cast<PRINTER_INFO_2W*>(Printer2(h).data())->pShareName);
  ClosePrinter(h);
}

// Catches: the network name of a printer of this computer not opened (by
// printer or share name, in any letter case), a share name taken from a
// printer that is not shared, another computer's name taken for this one,
// and the network name not reaching the driver, which answers for a printer
// on another machine.
TEST_F(DriverUiTest, NetworkNamesOfThisComputerOpenItsPrinters) {
  const std::wstring share = UniqueName(L"K940Net");
  std::wstring shared = MakePrinter(L"net shared", true, PRINTER_ATTRIBUTE_SHARED, {}, share);
  // Has a share name but not the shared attribute, so the name alone must not make it reachable.
  std::wstring unshared = MakePrinter(L"net unshared", false, 0, {}, UniqueName(L"K940NetOff"));
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = L"";
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(computer, &size));
  std::wstring lower = computer, upperShare = share;
  for (wchar_t& c : lower) c = towlower(c);
  for (wchar_t& c : upperShare) c = towupper(c);
  const std::wstring host = L"\\\\" + std::wstring(computer) + L"\\";
  // Each case pairs a name to open with the local printer expected behind it. The last two name
  // the computer without a printer, with and without the closing backslash, and must fail like an
  // unknown printer.
  struct Case {
    std::wstring name, opens;  // opens: "" when it must not open
  } cases[] = {
      {host + share, shared},
      {L"\\\\" + lower + L"\\" + upperShare, shared},
      {host + shared, shared},
      {host + unshared, unshared},
      {host + UniqueName(L"K940NetOff"), L""},  // the unshared printer's share name
      {L"\\\\K940-OTHER-HOST\\" + share, L""},
      {host, L""},
      {L"\\\\" + std::wstring(computer), L""},
  };
  for (const Case& c : cases) {
    HANDLE h = nullptr;
    const BOOL opened = OpenPrinterW(const_cast<LPWSTR>(c.name.c_str()), &h, nullptr);
    if (c.opens.empty()) {
      EXPECT_FALSE(opened) << Narrow(c.name);
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError()) << Narrow(c.name);
      continue;
    }
    ASSERT_TRUE(opened) << Narrow(c.name);
    // A handle opened by a network or share name must report the printer's local name, not the
    // name that was passed in.
    EXPECT_EQ(c.opens, reinterpret_cast<PRINTER_INFO_2W*>(Printer2(h).data())->pPrinterName) << Narrow(c.name);
    ClosePrinter(h);
  }

  TakeLog();
  const std::wstring network = host + share;
  EXPECT_EQ(23, DeviceCapabilitiesW(network.c_str(), nullptr, DC_PAPERS, nullptr, nullptr));
  // The driver receives the network name exactly as the caller wrote it, although the handle
  // belongs to the local printer. Index 2 is DC_PAPERS, and devmode=-1 stands for the null device
  // mode passed above.
  EXPECT_EQ("DeviceCapabilities printer=" + Narrow(network) + " handle=1 index=2 output=0 devmode=-1\n", TakeLog());
}

// ---- document properties, capabilities and events ----

TEST_F(DriverUiTest, DocumentPropertiesWithoutPromptCallTheDriverDirectly) {
  std::wstring name = MakePrinter(L"docprops");
  std::string n = Narrow(name);
  TakeLog();
  HANDLE h = Open(name);
  EXPECT_EQ(static_cast<LONG>(kTestDevModeSize), DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0));

  std::vector<BYTE> in(kTestDevModeSize), out(kTestDevModeSize);
  auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
  // dmDriverExtra stays 0, so the input has no private part. The mark found in the output below
  // must therefore come from the driver.
  dmIn->dmSize = sizeof(DEVMODEW);
  dmIn->dmFields = DM_ORIENTATION;
  dmIn->dmOrientation = DMORIENT_LANDSCAPE;
  auto* dmOut = reinterpret_cast<DEVMODEW*>(out.data());
  EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, h, nullptr, dmOut, nullptr, DM_OUT_BUFFER));
  EXPECT_EQ(DMORIENT_PORTRAIT, dmOut->dmOrientation);
  // Without a handle the printer is opened by its name.
  EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, nullptr, name.data(), dmOut, dmIn, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(DMORIENT_LANDSCAPE, dmOut->dmOrientation);
  EXPECT_TRUE(HasTestExtra(out.data(), dmOut->dmSize));
  // This line is expected three times: once for the explicit size call above, and once before each
  // of the two calls that fill a buffer. Mode 2 is DM_OUT_BUFFER alone, and mode 10 is
  // DM_IN_BUFFER (8) with DM_OUT_BUFFER (2).
  std::string sizeQuery = "DocumentPropertySheets printer=" + n + " handle=1 mode=0 cbOut=0 in=-1";
  // The output size is the driver's answer to a size query before each call.
  EXPECT_EQ(Line(sizeQuery) + Line(sizeQuery) +
                Line("DocumentPropertySheets printer=" + n + " handle=1 mode=2 cbOut=228 in=-1") + Line(sizeQuery) +
                Line("DocumentPropertySheets printer=" + n + " handle=1 mode=10 cbOut=228 in=2"),
            TakeLog());

  // The ANSI form: records converted both ways, sizes in ANSI form.
  EXPECT_EQ(static_cast<LONG>(kTestDevModeSize - 64), DocumentPropertiesA(nullptr, h, nullptr, nullptr, nullptr, 0));
  std::vector<BYTE> inA(kTestDevModeSize), outA(kTestDevModeSize);
  auto* dmInA = reinterpret_cast<DEVMODEA*>(inA.data());
  dmInA->dmSize = sizeof(DEVMODEA);
  dmInA->dmFields = DM_ORIENTATION;
  dmInA->dmOrientation = DMORIENT_LANDSCAPE;
  auto* dmOutA = reinterpret_cast<DEVMODEA*>(outA.data());
  EXPECT_EQ(IDOK, DocumentPropertiesA(nullptr, h, nullptr, dmOutA, dmInA, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(sizeof(DEVMODEA), dmOutA->dmSize);
  EXPECT_EQ(DMORIENT_LANDSCAPE, dmOutA->dmOrientation);
  // The name field holds 32 characters with the terminator, so a longer printer name is cut to 31.
  EXPECT_EQ(n.substr(0, 31), reinterpret_cast<char*>(dmOutA->dmDeviceName));
  EXPECT_TRUE(HasTestExtra(outA.data(), dmOutA->dmSize));

  // A driver with no user-interface library answers nothing.
  HANDLE plain = Open(MakePrinter(L"docprops plain", false));
  EXPECT_EQ(-1, DocumentPropertiesW(nullptr, plain, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  ClosePrinter(plain);
  ClosePrinter(h);
}

TEST_F(DriverUiTest, DeviceCapabilitiesInBothFormsWithNamesConverted) {
  std::wstring name = MakePrinter(L"caps");
  std::string n = Narrow(name);
  TakeLog();
  EXPECT_EQ(23, DeviceCapabilitiesW(name.c_str(), L"K940TESTUI:", DC_PAPERNAMES, nullptr, nullptr));
  std::vector<wchar_t> namesW(23 * 64);
  EXPECT_EQ(23, DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERNAMES, namesW.data(), nullptr));
  EXPECT_STREQ(L"Letter", namesW.data());
  // Two requests give two lines: the wide form goes straight to the driver and does not ask for
  // the count first, even when a buffer is given.
  EXPECT_EQ(std::string("DeviceCapabilities printer=") + n + " handle=1 index=16 output=0 devmode=-1\n" +
                "DeviceCapabilities printer=" + n + " handle=1 index=16 output=1 devmode=-1\n",
            TakeLog());

  // The model's first names (its lists are checked in spooler_devcaps_tests).
  struct Count {
    WORD index;
    int width, count;
    std::vector<std::string> names;
  };
  for (const Count& c : {Count{DC_PAPERNAMES, 64, 23, {"Letter", "Legal"}}, Count{DC_MEDIAREADY, 64, 23, {"Letter"}},
                         Count{DC_BINNAMES, 24, 1, {"Automatic"}}}) {
    std::string nameA = n;
    // One byte more than the answer needs, filled with x. For DC_BINNAMES that is 1 * 24 + 1 = 25
    // bytes, and byte 24 must still be x afterwards, which shows that no wide name was written
    // into the ANSI buffer.
    std::vector<char> out(c.count * c.width + 1, 'x');
    ASSERT_EQ(c.count, DeviceCapabilitiesA(nameA.c_str(), nullptr, c.index, nullptr, nullptr));
    ASSERT_EQ(c.count, DeviceCapabilitiesA(nameA.c_str(), nullptr, c.index, out.data(), nullptr));
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(c.names[i], out.data() + i * c.width) << c.index;
    EXPECT_EQ('x', out.back()) << "written past the answer of index " << c.index;
  }
  // Other answers pass as they are; the ANSI device mode reaches the driver.
  DEVMODEA dmA{};
  dmA.dmSize = sizeof dmA;
  dmA.dmOrientation = DMORIENT_LANDSCAPE;
  WORD papers[23] = {};
  TakeLog();
  // Paper codes are numbers, so the caller's buffer is used as WORDs even through the ANSI form.
  // The devmode=2 in the log is the landscape orientation, which proves that the record arrived
  // and was not dropped.
  EXPECT_EQ(23, DeviceCapabilitiesA(n.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPSTR>(papers), &dmA));
  EXPECT_EQ(DMPAPER_LEGAL, papers[1]);
  EXPECT_EQ("DeviceCapabilities printer=" + n + " handle=1 index=2 output=1 devmode=2\n", TakeLog());
  EXPECT_EQ(-1, DeviceCapabilitiesW(L"No such K940 printer", nullptr, DC_PAPERS, nullptr, nullptr));
}

TEST_F(DriverUiTest, DocumentEventPassesThroughAndIsUnsupportedWithoutADriverLibrary) {
  std::wstring name = MakePrinter(L"events");
  TakeLog();
  HANDLE h = Open(name);
  DWORD in = 7, out = 0;
  // Success here and failure in the next call are the library's own answers and must come back
  // unchanged. The log also has to show the sizes and whether each pointer was given.
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, DocumentEvent(h, nullptr, DOCUMENTEVENT_ENDDOC, sizeof in, &in, sizeof out, &out));
  EXPECT_EQ(DOCUMENTEVENT_FAILURE, DocumentEvent(h, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr));
  EXPECT_EQ(Line("DocumentEvent handle=1 dc=0 event=8 inSize=4 in=1 outSize=4 out=1") +
                Line("DocumentEvent handle=1 dc=0 event=5 inSize=0 in=0 outSize=0 out=0"),
            TakeLog());
  HANDLE plain = Open(MakePrinter(L"events plain", false));
  EXPECT_EQ(DOCUMENTEVENT_UNSUPPORTED, DocumentEvent(plain, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr));
  ClosePrinter(plain);
  ClosePrinter(h);
}

// ---- the property-sheet road (windows) ----

// Closes the sheet titled `title` once it shows a page with `text`, with
// `button` (PSBTN_OK or PSBTN_CANCEL); gives up at the deadline. A sheet
// without the text is cancelled and reported.
class SheetCloser {
 public:
  // A sheet blocks the thread that opens it, so a second thread has to find and close it. Create
  // the object before the call that opens the sheet.
  SheetCloser(std::wstring title, std::wstring text, int button)
      : title_(std::move(title)), text_(std::move(text)), button_(button), thread_([this] { Run(); }) {}
  // Waits for the thread, which ends after it has pressed a button or when the deadline passes. If
  // no sheet opens, leaving the scope can thus take up to 20 seconds.
  ~SheetCloser() { thread_.join(); }
  bool found() const { return found_; }
  bool textSeen() const { return textSeen_; }

 private:
  struct Search {
    const std::wstring* needle;
    HWND hit = nullptr;
  };
  // Takes the first visible top-level window whose title contains the text. The comma expression
  // stores the window and returns FALSE, which ends the enumeration.
  static BOOL CALLBACK Top(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    wchar_t text[512] = L"";
    GetWindowTextW(w, text, 512);
    if (IsWindowVisible(w) && wcsstr(text, s->needle->c_str())) return s->hit = w, FALSE;
    return TRUE;
  }
  // Needs the whole text to match, unlike Top. EnumChildWindows also visits nested windows, so
  // controls inside a page are reached from the sheet's frame.
  static BOOL CALLBACK Child(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    wchar_t text[512] = L"";
    GetWindowTextW(w, text, 512);
    if (*s->needle == text) return s->hit = w, FALSE;
    return TRUE;
  }
  void Run() {
    DWORD end = ClockNow() + kSheetDeadlineMs;
    while (ClockNow() < end) {
      Search top{&title_};
      EnumWindows(Top, reinterpret_cast<LPARAM>(&top));
      if (top.hit) {
        Search child{&text_};
        // The frame can be visible before its page exists, so the text is looked for up to 20
        // times, 100 ms apart, which is about 2 seconds.
        for (int i = 0; i < 20 && !child.hit; ++i, ClockSleep(100))
          EnumChildWindows(top.hit, Child, reinterpret_cast<LPARAM>(&child));
        // Both flags are set before the button is pressed. The sheet call can return only after
        // that, so the test may read them as soon as it does, without waiting for the thread to
        // end.
        found_ = true;
        textSeen_ = child.hit != nullptr;
        // Posted, not sent, so this thread does not wait for the sheet to close. Without the
        // expected text Cancel is pressed, which still frees the blocked test thread.
        PostMessageW(top.hit, PSM_PRESSBUTTON, textSeen_ ? button_ : PSBTN_CANCEL, 0);
        return;
      }
      ClockSleep(100);
    }
  }
  std::wstring title_, text_;
  int button_;
  std::atomic<bool> found_{false}, textSeen_{false};
  // Must stay the last member: members are initialised in the order of declaration, and the thread
  // uses the texts, the button and the flags at once.
  std::thread thread_;
};

constexpr wchar_t kPageText[] = L"Recording test driver";

TEST_F(DriverUiTest, PromptedDocumentPropertiesRunASheetAndAnswerItsResult) {
  std::wstring name = MakePrinter(L"sheet");
  std::string n = Narrow(name);
  HANDLE h = Open(name);
  struct Case {
    int button;
    LONG answer;
    short orientation;  // of the output afterwards; 99: untouched
  };
  for (const Case& c : {Case{PSBTN_OK, IDOK, DMORIENT_LANDSCAPE}, Case{PSBTN_CANCEL, IDCANCEL, 99}}) {
    TakeLog();
    std::vector<BYTE> out(kTestDevModeSize);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    // 99 is no valid orientation, so it shows whether the output was written: OK must replace it
    // by landscape, and Cancel must leave it alone.
    dm->dmOrientation = 99;
    LONG answer;
    {
      // The closer has its own block, so its thread has ended before the log is read and before
      // the next case looks for a sheet with the same title.
      SheetCloser closer(name + L" Printing Preferences", kPageText, c.button);
      answer = DocumentPropertiesW(nullptr, h, nullptr, dm, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
      EXPECT_TRUE(closer.found());
      EXPECT_TRUE(closer.textSeen());
    }
    EXPECT_EQ(c.answer, answer) << c.button;
    EXPECT_EQ(c.orientation, dm->dmOrientation) << c.button;
    std::string log = TakeLog();
    // Mode 6 is DM_IN_PROMPT (4) with DM_OUT_BUFFER (2). The log is searched and not compared as a
    // whole, since other calls are logged around the sheet.
    EXPECT_NE(std::string::npos, log.find("DocumentSheet init printer=" + n + " mode=6 cbOut=228")) << log;
    EXPECT_NE(std::string::npos, log.find(c.answer == IDOK ? "DocumentSheet destroy result=1" : "result=0")) << log;
  }

  // The ANSI form converts the record the sheet wrote.
  std::vector<BYTE> outA(kTestDevModeSize);
  auto* dmA = reinterpret_cast<DEVMODEA*>(outA.data());
  {
    SheetCloser closer(name + L" Printing Preferences", kPageText, PSBTN_OK);
    EXPECT_EQ(IDOK, DocumentPropertiesA(nullptr, h, nullptr, dmA, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER));
  }
  EXPECT_EQ(DMORIENT_LANDSCAPE, dmA->dmOrientation);
  EXPECT_TRUE(HasTestExtra(outA.data(), dmA->dmSize));

  // The printer's own sheet.
  TakeLog();
  {
    SheetCloser closer(name + L" Properties", kPageText, PSBTN_OK);
    EXPECT_TRUE(PrinterPropertiesW(nullptr, h));
    EXPECT_TRUE(closer.found());
  }
  EXPECT_NE(std::string::npos, TakeLog().find("DeviceSheet init printer=" + n + " handle=1"));
  ClosePrinter(h);
}

// ---- default printer and print processors ----

class DefaultPrinterTest : public DriverUiTest {
 protected:
  static constexpr wchar_t kWindowsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
  void SetUp() override {
    // The default printer belongs to the user who runs the tests, so it is saved first. `had_`
    // keeps a missing value apart from an empty one.
    saved_ = RegString(HKEY_CURRENT_USER, kWindowsKey, L"Device", &had_);
  }
  // Runs even when an assertion has ended the test early, so the user's setting comes back. A
  // value that did not exist before is deleted, not written as an empty string. The base class
  // then removes the printers.
  void TearDown() override {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      if (had_)
        RegSetValueExW(key, L"Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                       static_cast<DWORD>((saved_.size() + 1) * sizeof(wchar_t)));
      else
        RegDeleteValueW(key, L"Device");
      RegCloseKey(key);
    }
    DriverUiTest::TearDown();
  }
  bool had_ = false;
  std::wstring saved_;
};

TEST_F(DefaultPrinterTest, SetAndGetInBothForms) {
  std::wstring name = MakePrinter(L"default", false);
  ASSERT_TRUE(SetDefaultPrinterW(name.c_str()));
  DWORD chars = 0;
  EXPECT_FALSE(GetDefaultPrinterW(nullptr, &chars));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // The count is in characters and includes the terminator, so it can be used directly as the
  // buffer length.
  EXPECT_EQ(name.size() + 1, chars);
  std::vector<wchar_t> got(chars);
  ASSERT_TRUE(GetDefaultPrinterW(got.data(), &chars));
  EXPECT_EQ(name, got.data());
  char gotA[256];
  DWORD charsA = 256;
  ASSERT_TRUE(GetDefaultPrinterA(gotA, &charsA));
  EXPECT_EQ(Narrow(name), gotA);
  EXPECT_EQ(Narrow(name).size() + 1, charsA);

  // The stored form is printer, the word winspool and port, joined by commas; the port is the one
  // that MakePrinter gives.
  EXPECT_EQ(name + L",winspool,K940TESTUI:", RegString(HKEY_CURRENT_USER, kWindowsKey, L"Device"));

  EXPECT_FALSE(SetDefaultPrinterA("No such K940 printer"));
  EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
  ASSERT_TRUE(GetDefaultPrinterW(got.data(), &chars));
  EXPECT_EQ(name, got.data()) << "a failed set changed the default";
}

TEST_F(DriverUiTest, AddPrintProcessorRecordsItsFile) {
  std::wstring name = UniqueName(L"K940PP");
  std::wstring key = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Print Processors\\" + name;
  // A processor's file must already lie in the print processor directory.
  wchar_t folder[MAX_PATH];
  DWORD folderBytes = 0;
  ASSERT_TRUE(GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder),
                                          &folderBytes));
  // Empty files are enough here, since the calls below need them to be present in the folder.
  for (const wchar_t* file : {L"k940pp.dll", L"k940pp2.dll"}) {
    HANDLE h = CreateFileW((std::wstring(folder) + L"\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(L"k940pp.dll"), name.data()));
  // The null environment of the call above must mean Windows NT x86, because the value is looked
  // up under that key. The file is recorded by its bare name.
  EXPECT_EQ(L"k940pp.dll", RegString(HKEY_LOCAL_MACHINE, key, L"Driver"));
  std::string nameA = Narrow(name);
  EXPECT_TRUE(AddPrintProcessorA(nullptr, const_cast<LPSTR>("Windows NT x86"), const_cast<LPSTR>("k940pp2.dll"),
                                 nameA.data()));
  EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, nullptr, name.data()));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // The key and the two files lie outside what TearDown cleans up, so the test removes them
  // itself.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  for (const wchar_t* file : {L"k940pp.dll", L"k940pp2.dll"}) DeleteFileW((std::wstring(folder) + L"\\" + file).c_str());
}

}  // namespace
