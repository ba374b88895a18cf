// The printer events: a new printer is set up for the suite (attributes,
// port, print processor, band data, default printer, the not-installed-by-
// setup message, the ink RPC server, the shell extension); a printer
// connection gets the page plug-in registry and the suite's files in the
// system folder without overwriting any.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/wine_version.h"
#include "launcher/test/launcher_fixture.h"
#include "driverui/test/events_fixture.h"
#include "launcher/testing/window_helpers.h"

using namespace events_testing;
using window_testing::BoxCloser;

namespace {

constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";
constexpr char kServerKey[] = "CLSID\\{7c31e0a2-5b94-4d1e-9f27-3a86c4d05e19}\\InProcServer32";
// Serves as both mask and expected value. With the winspool.h values the bits are 0x1, 0x4, 0x800
// and 0x1000, together 0x1805; a network printer is expected to show 0x1804, the same without
// PRINTER_ATTRIBUTE_QUEUED. Bits outside the mask, such as PRINTER_ATTRIBUTE_NETWORK, do not
// affect the comparison.
constexpr DWORD kSuiteAttributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DEFAULT |
                                   PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_RAW_ONLY;

// A key that exists but cannot be opened for reading counts as absent too, since any error gives
// false.
bool KeyExists(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Reads the key's unnamed value. A failed query gives the marker "<missing>" instead of an empty
// string, so a comparison that fails shows whether the key was there at all.
std::string DefaultText(HKEY root, const std::string& path) {
  char value[MAX_PATH] = {};
  LONG size = sizeof value;
  if (RegQueryValueA(root, path.c_str(), value, &size) != ERROR_SUCCESS) return "<missing>";
  return value;
}

// Empty when the machine has no default printer; TearDown takes that as nothing to put back.
std::string DefaultPrinter() {
  char name[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  return GetDefaultPrinterA(name, &size) ? name : "";
}

// Splits at line feeds without adding an empty line for a final one: "a\nb\n" gives "a" (start
// moves to 2) and "b" (start moves to 4, the size, and the loop ends). Empty text gives no lines,
// while a blank line in the middle is kept as an empty string.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Keeps the machine's default printer, the uninstall key and the shell
// extension in the system folder as they were.
class PrinterInitialize : public ::testing::Test {
 protected:
  // Takes the snapshot before a test changes anything; TearDown decides from these members what to
  // restore and what to delete.
  void SetUp() override {
    ASSERT_TRUE(TheDriver().printerEvent);
    defaultPrinter_ = DefaultPrinter();
    hadUninstallKey_ = KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey);
    shellExtension_ = SystemFolder() + "CVVJShEx.dll";
    hadShellExtension_ = GetFileAttributesA(shellExtension_.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The extension has to lie in the system folder, because that is the path the registration
    // test expects in the registry. A copy that was there already is left alone and, through the
    // flag, also survives TearDown.
    if (!hadShellExtension_) CopyFileA((ProgramFolder() + "CVVJShEx.dll").c_str(), shellExtension_.c_str(), TRUE);
    // The ink server test counts the lines of this log, so lines from an earlier start must not
    // remain.
    DeleteFileA(TheDriver().rpcServerLog.c_str());
  }
  void TearDown() override {
    if (!defaultPrinter_.empty()) SetDefaultPrinterA(defaultPrinter_.c_str());
    SetUninstallKey(hadUninstallKey_);
    // Unregistering runs code inside the library, so it has to come before the file is deleted,
    // and the library has to be freed first because Windows does not delete a loaded module's
    // file.
    if (HMODULE extension = LoadLibraryA(shellExtension_.c_str())) {
      using Entry = HRESULT(WINAPI*)();
      if (auto unregister = reinterpret_cast<Entry>(
              reinterpret_cast<void*>(GetProcAddress(extension, "DllUnregisterServer"))))
        unregister();
      FreeLibrary(extension);
    }
    if (!hadShellExtension_) DeleteFileA(shellExtension_.c_str());
  }
  // The tests use this key to choose whether the printer counts as installed by the suite's setup.
  // Creating a key that exists merely opens it, so its values stay; removal takes the subkeys
  // along.
  static void SetUninstallKey(bool present) {
    if (present) {
      HKEY key;
      if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
          ERROR_SUCCESS)
        RegCloseKey(key);
    } else {
      SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
  }
  // The event takes a writable wide string, so the name is held in a local that lives until the
  // call returns.
  BOOL Initialize(const EventPrinter& printer) {
    std::wstring name = printer.nameW();
    return TheDriver().printerEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  }
  // The first call only asks for the size, the second fills the buffer. The strings of the
  // PRINTER_INFO_2A point into the returned bytes, so the caller must keep the vector as long as
  // it reads them. An empty vector means failure; the minimum of one byte keeps a zero size from
  // looking like a valid buffer address.
  static std::vector<BYTE> Info2(const EventPrinter& printer) {
    DWORD needed = 0;
    GetPrinterA(printer.handle(), 2, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed ? needed : 1);
    if (!GetPrinterA(printer.handle(), 2, bytes.data(), needed, &needed)) return {};
    return bytes;
  }

  std::string defaultPrinter_, shellExtension_;
  bool hadUninstallKey_ = false, hadShellExtension_ = false;
};

struct InitCase {
  // Also the suffix of the generated test's name, so it may hold only letters, digits and
  // underscores.
  const char* what;
  const wchar_t* port;
  DWORD attributes;
  // The port expected after initialisation, which differs from the given one only for the USB
  // case.
  const char* portAfter;
  // Whether the driver should treat the printer as a network one: not queued and not made the
  // default.
  bool network;
};

class PrinterInitializeCases : public PrinterInitialize, public ::testing::WithParamInterface<InitCase> {};

TEST_P(PrinterInitializeCases, SetsThePrinterUpForTheSuite) {
  const InitCase& c = GetParam();
  // With the key present no message box is expected that would need an answer during the event.
  SetUninstallKey(true);
  // A name of each case's own: the default printer is compared by name.
  const std::string what = c.what;
  EventPrinter printer(L"Events init " + std::wstring(what.begin(), what.end()), c.attributes, c.port);
  ASSERT_TRUE(Initialize(printer));

  std::vector<BYTE> bytes = Info2(printer);
  ASSERT_FALSE(bytes.empty());
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(bytes.data());
  EXPECT_STREQ(c.portAfter, info->pPortName);
  EXPECT_EQ(c.network ? kSuiteAttributes & ~PRINTER_ATTRIBUTE_QUEUED : kSuiteAttributes,
            info->Attributes & kSuiteAttributes);
  EXPECT_STREQ("TSYPriNT", info->pPrintProcessor);
  EXPECT_EQ(L"TSYColorConvert.dll", printer.String(L"BandDataProcessor"));
  EXPECT_EQ(L"TSYFmtr.dll", printer.String(L"BandDataFormatter"));
  EXPECT_NE(0u, printer.Dword("BandSize", 0));
  EXPECT_EQ(0xFFFFFFFFu, printer.Dword("StatusWhilePrinting", 0));
  // Compares two truths, so it checks both directions: a local printer must have become the
  // default, and a network printer must not have.
  EXPECT_EQ(!c.network, DefaultPrinter() == printer.name());
}

// The last two cases reach the network treatment by separate ways, one by the attribute on an
// ordinary port, the other by a port name starting with two backslashes and no attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterInitializeCases,
    ::testing::Values(InitCase{"usb", L"USB001", 0, "USB-Corvane_K940", false},
                      InitCase{"lpt", L"LPT1:", 0, "LPT1:", false},
                      InitCase{"network_attribute", L"LPT1:", PRINTER_ATTRIBUTE_NETWORK, "LPT1:", true},
                      InitCase{"network_port", L"\\\\server\\k940", 0, "\\\\server\\k940", true}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.what); });

TEST_F(PrinterInitialize, StartsTheInkServerAndRegistersTheShellExtension) {
  SetUninstallKey(true);
  EventPrinter printer(L"Events server", 0, L"USB001");
  ASSERT_TRUE(Initialize(printer));
  const std::string program = TheDriver().driverFolder + "\\3\\CVTSYSRV.EXE";
  // Started, not waited for.
  std::string log;
  // Polls until the second line's word appears, as the log may be absent or half written when the
  // event returns. The unsigned subtraction stays right when the tick count wraps to zero.
  for (DWORD start = GetTickCount(); GetTickCount() - start < Patient(5000); Sleep(50)) {
    log = ReadWholeFile(TheDriver().rpcServerLog);
    if (log.find("command") != std::string::npos) break;
  }
  std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(2u, lines.size()) << log;
  // Paths are compared without regard to case here, since Windows may report a module's path in
  // another case than it was started with.
  EXPECT_EQ(0, lstrcmpiA(("module " + program).c_str(), lines[0].c_str())) << lines[0];
  // The full path, quoted: a folder with blanks cannot name another program.
  EXPECT_EQ("command \"" + program + "\"", lines[1]);
  EXPECT_EQ(0, lstrcmpiA(shellExtension_.c_str(), DefaultText(HKEY_CLASSES_ROOT, kServerKey).c_str()));
}

TEST_F(PrinterInitialize, PrinterNotInstalledBySetupIsToldSo) {
  SetUninstallKey(false);
  EventPrinter printer(L"Events no setup", 0, L"USB001");
  // Set up before the event so that a box raised during it already finds its closer.
  BoxCloser closer(printer.name(), {IDOK});
  ASSERT_TRUE(Initialize(printer));
  ASSERT_TRUE(closer.WaitForCount(1, Patient(5000)));
  EXPECT_NE(std::string::npos, closer.texts()[0].find(Text(1124)));

  // A network printer is nobody's setup's: no message.
  EventPrinter network(L"Events no setup net", PRINTER_ATTRIBUTE_NETWORK, L"LPT1:");
  BoxCloser quiet(network.name(), {IDOK});
  ASSERT_TRUE(Initialize(network));
  EXPECT_EQ(0, quiet.count());
}

// On NT 4.0 the print processor is added too: a copy of this program that
// Wine tells it runs on NT 4.0 initialises the printer.
constexpr char kNt4PrinterVariable[] = "K940_EVENTS_NT4_PRINTER";
// The Windows version is set for this file name and the copy is started under it, so both must use
// the same constant.
constexpr char kNt4Program[] = "k940events_nt4.exe";
constexpr char kProcessorKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Print Processors\\TSYPriNT";

TEST_F(PrinterInitialize, AddsThePrintProcessorOnNt4) {
  SetUninstallKey(true);
  EventPrinter printer(L"Events nt4", 0, L"USB001");
  // AddPrintProcessor wants the file in the print processor folder.
  char folder[MAX_PATH] = {};
  DWORD needed = 0;
  ASSERT_TRUE(GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder,
                                          &needed));
  const std::string file = std::string(folder) + "\\TSYPriNT";
  // Remembered so that only a placeholder written here is deleted at the end, not a real print
  // processor.
  const bool ownFile = GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES;
  if (ownFile) {
    ASSERT_TRUE(WriteWholeFile(file, "print processor"));
  }
  const bool hadKey = KeyExists(HKEY_LOCAL_MACHINE, kProcessorKey);
  // The check that a later Windows adds nothing can only be made when the key is absent
  // beforehand.
  if (!hadKey) {
    ASSERT_TRUE(Initialize(printer));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProcessorKey)) << "added on a later Windows";
  }

  ASSERT_TRUE(SetProgramWindowsVersion(kNt4Program, "nt40"));
  // Runs just the probe test in the copy and hands it the printer's name through the environment.
  // The printer belongs to this process and must stay alive until the copy ends; the exit code is
  // 0 when the probe passed.
  DWORD code = launcher_testing::RunCopyOfThisProgram(ProgramFolder() + kNt4Program, "Nt4Probe.Initializes",
                                                      kNt4PrinterVariable, printer.name());
  SetProgramWindowsVersion(kNt4Program, "");
  EXPECT_EQ(0u, code);
  // A missing key gives an empty string, so the comparison fails and shows it.
  EXPECT_EQ("TSYPriNT", [] {
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProcessorKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
    RegQueryValueExA(key, "Driver", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return std::string(value);
  }());
  if (!hadKey) DeletePrintProcessorA(nullptr, nullptr, const_cast<char*>("TSYPriNT"));
  if (ownFile) DeleteFileA(file.c_str());
}

// The variable is both the sign of running in the copy and the name of the printer to initialise;
// an ordinary run of the suite skips here.
TEST(Nt4Probe, Initializes) {
  char name[MAX_PATH] = {};
  if (!GetEnvironmentVariableA(kNt4PrinterVariable, name, MAX_PATH)) GTEST_SKIP() << "only in a copy of this program";
  OSVERSIONINFOA version = {sizeof version};
  GetVersionExA(&version);
  // Makes sure the version setting took effect; otherwise the event would run the path for later
  // Windows.
  ASSERT_EQ(4u, version.dwMajorVersion);
  ASSERT_TRUE(TheDriver().printerEvent);
  std::wstring wide(name, name + std::strlen(name));
  EXPECT_TRUE(TheDriver().printerEvent(wide.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
}

TEST(PrinterEvents, OtherEventsSucceedWithoutWork) {
  ASSERT_TRUE(TheDriver().printerEvent);
  EventPrinter printer(L"Events others", PRINTER_ATTRIBUTE_QUEUED);
  std::wstring name = printer.nameW();
  for (int event : {PRINTER_EVENT_DELETE, PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_CACHE_REFRESH})
    EXPECT_TRUE(TheDriver().printerEvent(name.data(), event, 0, 0)) << event;
  // The 7 handed in must come back, whereas an initialised printer gives 0xFFFFFFFF for this
  // value.
  EXPECT_EQ(7u, printer.Dword("StatusWhilePrinting", 7));
}

// ---------------------------------------------------------------- printer connection

constexpr const char* kSuiteFiles[] = {"CVTsyStr.DLL", "CVInkUtl.DLL", "CVVJLAY.DLL",  "CVVJQLTY.DLL", "CVVJPAPR.DLL",
                                       "CVVJMNT.DLL",  "CVTSYUI.exe",  "CVLAYOUT.DLL", "CVGETST.DLL",  "CVTSYUI.RDL",
                                       "CVLAY.RDL",    "CVLayout.dat", "CVQLTY.RDL",   "CVPAPR.RDL",   "CVMNT.RDL"};

TEST(PrinterConnection, RegistersThePagesAndCopiesWithoutOverwriting) {
  ASSERT_TRUE(TheDriver().printerEvent);
  const std::string system = SystemFolder();
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string ini = std::string(windows) + "\\inf\\CVVJTSY.INI";
  std::vector<std::string> present;
  // Recorded before any file is planted, so the planted ones count as new and are removed at the
  // end.
  for (const char* file : kSuiteFiles)
    if (GetFileAttributesA((system + file).c_str()) != INVALID_FILE_ATTRIBUTES) present.push_back(file);
  const bool hadIni = GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
  const bool hadPlugins = KeyExists(HKEY_CLASSES_ROOT, "Software\\Corvane\\Corvane K940");

  // 2\ comes first; a file the system folder has already stays as it is.
  const std::string two = TheDriver().driverFolder + "\\2\\", three = TheDriver().driverFolder + "\\3\\";
  CreateDirectoryA(two.c_str(), nullptr);
  // The same file with different contents in both folders shows which folder wins; CVMNT.RDL below
  // is for the rule against overwriting.
  ASSERT_TRUE(WriteWholeFile(two + "CVVJMNT.DLL", "from 2"));
  ASSERT_TRUE(WriteWholeFile(three + "CVVJMNT.DLL", "from 3"));
  ASSERT_TRUE(WriteWholeFile(three + "CVMNT.RDL", "from 3"));
  const bool ownOld = GetFileAttributesA((system + "CVMNT.RDL").c_str()) == INVALID_FILE_ATTRIBUTES;
  if (ownOld) {
    ASSERT_TRUE(WriteWholeFile(system + "CVMNT.RDL", "already there"));
  }
  // Read back instead of assumed, so the check also holds on a machine that had its own file.
  const std::string oldMnt = ReadWholeFile(system + "CVMNT.RDL");
  // Must be asked before the event, after which the file is expected to exist either way.
  const bool ownMnt = GetFileAttributesA((system + "CVVJMNT.DLL").c_str()) == INVALID_FILE_ATTRIBUTES;

  std::wstring name = L"\\\\server\\K940 connection";
  EXPECT_TRUE(TheDriver().printerEvent(name.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));

  if (ownMnt) {
    EXPECT_EQ("from 2", ReadWholeFile(system + "CVVJMNT.DLL"));
  }
  EXPECT_EQ(oldMnt, ReadWholeFile(system + "CVMNT.RDL"));
  EXPECT_EQ(ReadWholeFile(three + "CVTSYUI.exe"), ReadWholeFile(system + "CVTSYUI.exe"));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ini.c_str()));
  const std::string root = "Software\\Corvane\\Corvane K940";
  EXPECT_EQ("CVVJsts.dll", DefaultText(HKEY_CLASSES_ROOT, root + "\\Status\\010\\DllName"));
  EXPECT_EQ("CVVJpapr.dll", DefaultText(HKEY_CLASSES_ROOT, root + "\\Document Properties\\020\\DllName"));
  EXPECT_EQ("CVVJqlty.dll", DefaultText(HKEY_CLASSES_ROOT, root + "\\Document Properties\\030\\DllName"));
  EXPECT_EQ("CVVJlay.dll", DefaultText(HKEY_CLASSES_ROOT, root + "\\Document Properties\\040\\DllName"));
  EXPECT_EQ("CVVJmnt.dll", DefaultText(HKEY_CLASSES_ROOT, root + "\\Control\\050\\DLLName"));

  // The machine as it was.
  for (const char* file : kSuiteFiles) {
    bool was = false;
    // Exact comparison is enough, as both names come from the same list.
    for (const std::string& p : present) was = was || p == file;
    if (!was) DeleteFileA((system + file).c_str());
  }
  if (!hadIni) DeleteFileA(ini.c_str());
  if (!hadPlugins) SHDeleteKeyA(HKEY_CLASSES_ROOT, root.c_str());
}

}  // namespace
