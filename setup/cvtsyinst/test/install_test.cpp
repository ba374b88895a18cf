// The installation support library as the setup program calls it: Plug and
// Play through the recorders, device nodes, the 9x driver, the default
// printer, the port dialog, copied INF files, file versions and registry
// clean-up.
#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/window_capture.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "platform/spooler/testing/spooler_testing.h"

namespace {

// Loads CVTSYINST.dll once through Inst(), fetches its exports by name and runs them against real
// files, registry keys, device nodes, processes and the spooler. The tests prepare that state,
// call an export, compare its result and traces, and clean up after themselves. They share the
// Plug and Play log, the K940_PNP_FAIL variable and g_dialog, so a test that sets one must reset
// it or clear it before use. Two tests start setup_inst_probe.exe, because the reported Windows
// version is set per program. The last test uses the spooler directly, without the library.
constexpr char kModel[] = "Corvane K940";

// The DLL and the helper programs are expected beside the test program. The result has no trailing
// backslash, so callers add one.
std::string BinFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\'));
}

// The process id keeps runs at the same time apart, and the space before it makes the callers'
// paths contain one. An extension has to be added after the call, as in "k940-9x 1234" + ".inf".
std::string TempPath(const std::string& name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + " " + std::to_string(GetCurrentProcessId());
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode writes the texts' own "\r\n" as it stands; text mode would turn it into "\r\r\n".
  // The file is closed when the function returns, so the library can open it at once.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WindowsInf(const std::string& name) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string folder = std::string(windows) + "\\inf";
  // Fails harmlessly when the folder is already there, so the result is not looked at.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + name;
}

// The library, loaded once with its waits sped up and the recorders' log set.
class Library {
 public:
  Library() {
    // Both variables are set before the load, so code that reads them while the library starts
    // already sees them. A scale of 100 turns a wait of 300 ms into 3 ms.
    SetEnvironmentVariableA("K940_CLOCK_SCALE", "100");
    log_ = TempPath("k940-pnp-log") + ".txt";
    SetEnvironmentVariableA("K940_PNP_LOG", log_.c_str());
    // The full path makes sure that the copy beside the test is loaded, and not one found by the
    // search order.
    module_ = LoadLibraryA((BinFolder() + "\\CVTSYINST.dll").c_str());
  }
  HMODULE module() const { return module_; }
  template <class F>
  F Get(const char* name) const {
    // F must match the export's parameters and its __cdecl convention, as nothing checks it. A
    // missing export gives a null pointer, which the callers do not test.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  const std::string& log() const { return log_; }

 private:
  HMODULE module_ = nullptr;
  std::string log_;
};

const Library& Inst() {
  // Built on first use, so the environment is set up only when a test needs the library. The
  // module is not freed before the process ends.
  static Library library;
  return library;
}

using StringFn = int(__cdecl*)(const char*);
using TwoStringFn = int(__cdecl*)(const char*, const char*);
using NoArgFn = int(__cdecl*)();
using IntFn = int(__cdecl*)(int);

TEST(InstallLibrary, ExportsEveryFunction) {
  ASSERT_NE(Inst().module(), nullptr);
  const char* names[] = {"TSY_Add9xPrinterDriverOnNT", "TSY_CallDllRegisterServer", "TSY_CompareFileVersion",
                         "TSY_CopyFile", "TSY_Delete9xPrinterDriverOnNT", "TSY_DeleteOemInf", "TSY_DeletePrinter",
                         "TSY_DeletePrivateProfileString", "TSY_FindWindow", "TSY_GetTickCount",
                         "TSY_InstallPlugAndPlay", "TSY_IsPrinterPresent", "TSY_KillSpecificAppUsingFilePath",
                         "TSY_PnPInstall", "TSY_RegDeleteKey", "TSY_RegDeleteKeyByValue", "TSY_RegDeleteValue",
                         "TSY_RemoveNode", "TSY_SelectPort", "TSY_SelectUSBPort", "TSY_SendMessage",
                         "TSY_SetDefaultPrinter", "TSY_UnInstallPortMonitor", "TSY_UnInstallPrintProcessor",
                         "TSY_WritePrivateProfileString"};
  // EXPECT goes on after a failure, so one run names every export that is missing.
  for (const char* name : names) EXPECT_NE(GetProcAddress(Inst().module(), name), nullptr) << name;
}

TEST(InstallLibrary, PlugAndPlayTriesTheIdsFromLastToFirstAndNeverTheSection) {
  std::string source = TempPath("k940 inst source");
  CreateDirectoryA(source.c_str(), nullptr);
  const std::string inf = source + "\\CVVJTSY.INF";
  // The spaces around the ids are deliberate: the log below must show them trimmed. The first
  // field, K940Install, is an install section and not an id, so it must not be tried. LANG_PATH
  // names the second folder that receives the files.
  WriteText(inf,
            "[Manufacturer]\r\n%Corvane%=Corvane\r\n\r\n"
            "[Corvane]\r\n\"Corvane K940\" = K940Install ,  USB\\VID_1A2B&PID_0940 , LPTENUM\\CorvaneK9400  \r\n\r\n"
            "[Strings]\r\nLANG_PATH=Deutsch\r\nCorvane=\"Corvane\"\r\n");
  WriteText(source + "\\CVVJ.drv", "driver");
  // The log is cleared so that the exact comparison below sees the lines of this call alone.
  DeleteFileA(Inst().log().c_str());
  // The last id is made to fail, so that the test can see whether the library goes on to the id
  // before it.
  SetEnvironmentVariableA("K940_PNP_FAIL", "LPTENUM\\CorvaneK9400");
  auto install = Inst().Get<StringFn>("TSY_InstallPlugAndPlay");
  EXPECT_NE(install(inf.c_str()), 0);
  // A null value removes the variable; left set, it would reach the later tests in this process.
  SetEnvironmentVariableA("K940_PNP_FAIL", nullptr);

  const std::string installed = source + "\\Common\\Win2000\\CVVJTSY.INF";
  // Comparing the whole log checks the order of the tries, the trimmed ids, the INF path used and
  // that nothing else was tried.
  EXPECT_EQ(ReadText(Inst().log()), "update|LPTENUM\\CorvaneK9400|" + installed + "|1\n" +
                                        "update|USB\\VID_1A2B&PID_0940|" + installed + "|1\n");
  for (const char* folder : {"\\Common\\Win2000\\", "\\Deutsch\\Win2000\\"}) {
    EXPECT_TRUE(Exists(source + folder + "CVVJTSY.INF")) << folder;
    EXPECT_TRUE(Exists(source + folder + "CVVJ.drv")) << folder;
  }
}

TEST(InstallLibrary, ReenumerationIsLoggedAndALocateFailureGivesZero) {
  auto pnp = Inst().Get<NoArgFn>("TSY_PnPInstall");
  DeleteFileA(Inst().log().c_str());
  EXPECT_EQ(pnp(), 1);
  EXPECT_EQ(ReadText(Inst().log()), "locate||0\nreenumerate|1|1\n");
  // The same variable takes the word "locate" to fail the first step. The locate line reads the
  // same as before, so the failure shows only in the result and in the absent reenumerate line.
  SetEnvironmentVariableA("K940_PNP_FAIL", "locate");
  DeleteFileA(Inst().log().c_str());
  EXPECT_EQ(pnp(), 0);
  EXPECT_EQ(ReadText(Inst().log()), "locate||0\n");
  SetEnvironmentVariableA("K940_PNP_FAIL", nullptr);
}

// ROOT device nodes "ROOT\K940TEST\NNNN" made for the test.
int CountTestNodes() {
  // Without DIGCF_PRESENT the set also holds nodes that have no device behind them, as the test's
  // nodes do.
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  int count = 0;
  // cbSize must be set before the first call, or the enumeration fails at once and the count stays
  // 0.
  SP_DEVINFO_DATA data = {sizeof data};
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    char id[256] = {};
    // 14 is the length of "ROOT\K940TEST\": 4 + 1 + 8 + 1. The last backslash keeps out longer
    // names that start in the same way.
    if (SetupDiGetDeviceInstanceIdA(set, &data, id, sizeof id, nullptr) && _strnicmp(id, "ROOT\\K940TEST\\", 14) == 0) {
      ++count;
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return count;
}

void AddTestNode() {
  const GUID unknown = {0x4d36e97e, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
  HDEVINFO set = SetupDiCreateDeviceInfoList(&unknown, nullptr);
  SP_DEVINFO_DATA data = {sizeof data};
  // DICD_GENERATE_ID lets Windows add a free instance number to the name, so two calls make two
  // separate nodes.
  if (SetupDiCreateDeviceInfoA(set, "K940TEST", &unknown, nullptr, nullptr, DICD_GENERATE_ID, &data)) {
    // Registering is what keeps the node in the system; otherwise it would go away with the set
    // destroyed below.
    SetupDiRegisterDeviceInfo(set, &data, 0, nullptr, nullptr, nullptr);
  }
  SetupDiDestroyDeviceInfoList(set);
}

TEST(InstallLibrary, RemoveNodeNeedsTenCharactersAndRemovesOnlyTheFirstMatch) {
  // The loop first uses the library itself to clear nodes left by a broken-off run, one per call,
  // so that the counts start from none.
  auto remove = Inst().Get<StringFn>("TSY_RemoveNode");
  while (CountTestNodes() > 0) remove("ROOT\\K940TEST");
  AddTestNode();
  AddTestNode();
  ASSERT_EQ(CountTestNodes(), 2);
  // This text is also the beginning of both nodes' ids, so only the length rule can keep them from
  // being removed.
  EXPECT_EQ(remove("ROOT\\K940"), -1);  // nine characters
  EXPECT_EQ(CountTestNodes(), 2);
  // Lower case on purpose: the match must ignore case. One call takes away one node, so the count
  // goes from 2 to 1.
  EXPECT_EQ(remove("root\\k940test"), 0);
  EXPECT_EQ(CountTestNodes(), 1);
  EXPECT_EQ(remove("ROOT\\K940TEST"), 0);
  // -2 stands for no match, apart from the -1 given for a text that is too short.
  EXPECT_EQ(remove("ROOT\\K940TEST"), -2);
}

TEST(InstallLibrary, The9xDriverNeedsItsFileAndListsTheDependentFiles) {
  std::string inf = TempPath("k940-9x") + ".inf";
  // The three lines cover the forms an entry may take: a plain "name=value", one with spaces
  // around the "=", and a name with no "=" at all.
  WriteText(inf, "[SourceDisksFiles]\r\nCVVJ.drv=1\r\nCVVJRES.DLL = 1,,\r\nCVTSY.HLP\r\n");
  char folder[MAX_PATH] = {};
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, const_cast<char*>("Windows 4.0"), 1, reinterpret_cast<BYTE*>(folder),
                                         sizeof folder, &needed));
  const std::string driverFile = std::string(folder) + "\\CVVJ.drv";
  auto add = Inst().Get<StringFn>("TSY_Add9xPrinterDriverOnNT");
  auto remove = Inst().Get<NoArgFn>("TSY_Delete9xPrinterDriverOnNT");
  // Removes a driver left from an earlier run; the result does not matter, as there may be none.
  remove();
  DeleteFileA(driverFile.c_str());
  EXPECT_EQ(add(inf.c_str()), 0);  // the driver file is not in the 9x driver folder
  // The text is no real driver; the file only has to exist for the same call to succeed now.
  WriteText(driverFile, "driver");
  ASSERT_EQ(add(inf.c_str()), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                          "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows 4.0\\Drivers\\Version-0\\"
                          "Corvane K940",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  char files[256] = {};
  DWORD size = sizeof files;
  // On return size is the number of bytes stored, nulls included, which the comparison below
  // depends on.
  RegQueryValueExA(key, "Dependent Files", nullptr, nullptr, reinterpret_cast<BYTE*>(files), &size);
  RegCloseKey(key);
  // Both strings are built with a length, as the nulls inside would otherwise cut them short. The
  // 32 bytes are 8 + 1, 11 + 1, 9 + 1 and the final null.
  EXPECT_EQ(std::string(files, size), std::string("CVVJ.drv\0CVVJRES.DLL\0CVTSY.HLP\0\0", 32));
  EXPECT_EQ(remove(), 1);
  // The driver is already gone, so the second removal has to report failure.
  EXPECT_EQ(remove(), 0);
  DeleteFileA(driverFile.c_str());
  DeleteFileA(inf.c_str());
}

TEST(InstallLibrary, DefaultPrinterWaitsForThePrinterThenNamesIt) {
  auto setDefault = Inst().Get<NoArgFn>("TSY_SetDefaultPrinter");
  // The printer has to be absent for the first call, so that it runs through all its tries.
  spooler_testing::DeletePrinter(L"Corvane K940");
  DWORD start = GetTickCount();
  EXPECT_EQ(setDefault(), 0);
  // Unscaled, the pauses alone would take 9000 ms and break the limit; sped up they take about 90
  // ms, which leaves ample time for the open calls.
  EXPECT_LT(GetTickCount() - start, 5000u);  // 30 tries 300 ms apart, sped up a hundred times

  ASSERT_TRUE(spooler_testing::InstallCaptureMonitor());
  spooler_testing::AddCapturePort(L"K940INST:");
  spooler_testing::TestPrinter printer;
  printer.name = L"Corvane K940";
  printer.driver = L"Corvane K940 Inst Test";
  printer.port = L"K940INST:";
  ASSERT_TRUE(spooler_testing::CreatePrinter(printer));
  EXPECT_EQ(Inst().Get<StringFn>("TSY_IsPrinterPresent")(kModel), 1);
  EXPECT_EQ(setDefault(), 1);
  char device[256] = {};
  GetProfileStringA("windows", "device", "", device, sizeof device);
  // The entry has the form the NT branch writes: printer name, driver name and port, joined by
  // commas without spaces.
  EXPECT_STREQ(device, "Corvane K940,Corvane K940 Inst Test,K940INST:");

  // Windows 98: the printer's default attribute, set through SetPrinter.
  ASSERT_TRUE(SetProgramWindowsVersion("setup_inst_probe.exe", "win98"));
  DWORD code = 0;
  // The probe calls the function in a process of its own, so the Windows 98 setting does not touch
  // the library loaded here.
  EXPECT_TRUE(::RunProgram("\"" + BinFolder() + "\\setup_inst_probe.exe\" default", 60000, &code));
  SetProgramWindowsVersion("setup_inst_probe.exe", "");
  // The probe adds 100 to the result, so 101 means the call returned 1, while a plain 1 would mean
  // that it was never made.
  EXPECT_EQ(code, 101u);
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char*>(kModel), &handle, nullptr));
  DWORD needed = 0;
  GetPrinterA(handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterA(handle, 2, info.data(), needed, &needed));
  // Read back through the spooler in this process, which shows that the probe's change was stored
  // with the printer.
  EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_2A*>(info.data())->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
  ClosePrinter(handle);

  EXPECT_EQ(Inst().Get<StringFn>("TSY_DeletePrinter")(kModel), 1);
  EXPECT_EQ(Inst().Get<StringFn>("TSY_IsPrinterPresent")(kModel), 0);
  // Deleting fails at the open step once the printer is gone, so the result is 0.
  EXPECT_EQ(Inst().Get<StringFn>("TSY_DeletePrinter")(kModel), 0);
  spooler_testing::ShutdownSpooler();
  spooler_testing::RemoveCapturePort(L"K940INST:");
}

// The port dialog, answered by a timer on the test's thread.
struct DialogCheck {
  std::vector<std::string> entries;
  bool listPlaced = false;
  RECT expected = {}, actual = {};
  int command = IDOK;
  int ticks = 0;
};
DialogCheck g_dialog;

// Runs while TSY_SelectPort blocks the test: the modal dialog's own message loop delivers the
// timer to this procedure on the same thread. It records the list, selects "LPT2:" if present, and
// then presses the button named in g_dialog.command.
void CALLBACK AnswerPortDialog(HWND, UINT, UINT_PTR, DWORD) {
  // "#32770" is the window class of Windows dialogs. Until the dialog is up nothing is found, and
  // the next tick tries again.
  HWND dialog = FindWindowA("#32770", "Anschlussauswahl");
  if (!dialog && ++g_dialog.ticks < 100) return;
  if (!dialog) return;
  // 1000 is IDC_PORT_LIST of the library's resource.h.
  HWND list = GetDlgItem(dialog, 1000);
  // The timer may fire more than once for a dialog, and the entries must not pile up.
  g_dialog.entries.clear();
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[300] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    g_dialog.entries.push_back(text);
    if (std::string(text) == "LPT2:") SendMessageA(list, LB_SETCURSEL, i, 0);  // the machine may have others
  }
  // The list's place; its height is cut to whole lines.
  RECT expected = {19, 39, 19 + 139, 39 + 45}, actual;
  // Turns dialog units into pixels by the dialog's font, so the check does not depend on font
  // size. Before that the rectangle is 139 wide and 45 high at 19, 39.
  MapDialogRect(dialog, &expected);
  GetWindowRect(list, &actual);
  // GetWindowRect gives screen coordinates; the 2 has both corners of the rectangle moved into the
  // dialog's client area, where expected is measured.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
  g_dialog.expected = expected;
  g_dialog.actual = actual;
  // (Place and size are mapped from dialog units apart: the right side may differ by a pixel of rounding.)
  g_dialog.listPlaced = actual.left == expected.left && actual.top == expected.top &&
                        actual.right >= expected.right - 1 && actual.right <= expected.right + 1 &&
                        actual.bottom <= expected.bottom && actual.bottom > expected.top;
  CaptureWindow(dialog).SaveBmp("port-dialog");
  // Posted and not sent, so the dialog handles the button after this procedure has returned.
  PostMessageA(dialog, WM_COMMAND, g_dialog.command, 0);
}

TEST(InstallLibrary, PortDialogListsTheParallelPortsAndHandsBackTheChoice) {
  ASSERT_TRUE(spooler_testing::InstallCaptureMonitor());
  // The lower-case name checks that the library changes case before it compares the prefix, and
  // the USB port checks that other kinds are left out.
  spooler_testing::AddCapturePort(L"lpt2:");
  spooler_testing::AddCapturePort(L"USB-K940-TEST");
  using SelectFn = int(__cdecl*)(char*, HWND);
  auto select = Inst().Get<SelectFn>("TSY_SelectPort");
  char port[260] = {};
  // Must be started before the call, which does not return until the dialog is answered.
  UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerPortDialog);
  g_dialog.command = IDOK;
  EXPECT_EQ(select(port, nullptr), 1);
  EXPECT_STREQ(port, "LPT2:");  // the entry chosen, upper-cased
  EXPECT_TRUE(g_dialog.listPlaced) << "list at " << g_dialog.actual.left << "," << g_dialog.actual.top << "-"
                                   << g_dialog.actual.right << "," << g_dialog.actual.bottom << ", template "
                                   << g_dialog.expected.left << "," << g_dialog.expected.top << "-"
                                   << g_dialog.expected.right << "," << g_dialog.expected.bottom;
  for (const std::string& entry : g_dialog.entries) EXPECT_EQ(entry.compare(0, 3, "LPT"), 0) << entry;
  // Needed beside the loop above, which would also pass with an empty list.
  EXPECT_NE(std::find(g_dialog.entries.begin(), g_dialog.entries.end(), "LPT2:"), g_dialog.entries.end());
  g_dialog.command = IDCANCEL;
  // A fresh buffer shows that Cancel writes nothing. Had the library kept "LPT2:" from the first
  // dialog, it would come back here with a result of 1.
  char again[260] = {};
  EXPECT_EQ(select(again, nullptr), 0);  // Cancel after a success
  EXPECT_STREQ(again, "");
  KillTimer(nullptr, timer);
  spooler_testing::RemoveCapturePort(L"lpt2:");
  spooler_testing::RemoveCapturePort(L"USB-K940-TEST");
}

TEST(InstallLibrary, OemInfCopiesGoOnlyWhenMarkedAndFree) {
  struct Copy {
    int number;
    const char* text;
    bool heldOpen;
    bool deleted;
  } copies[] = {
      {27, "[Corvane]\r\n\"K940\"=yes\r\n", false, true},
      {28, "[Corvane]\r\nK940=yes\r\n", false, false},     // the key is not the quoted one
      {29, "[Corvane]\r\n\"K940\"=yes\r\n", true, false},  // open elsewhere
  };
  std::vector<HANDLE> held;
  for (const Copy& c : copies) {
    std::string inf = WindowsInf("oem" + std::to_string(c.number) + ".inf");
    WriteText(inf, c.text);
    WriteText(WindowsInf("oem" + std::to_string(c.number) + ".pnf"), "pnf");
    // Sharing for reading alone makes a deletion by anyone else fail while the handle is open. The
    // .pnf is not held, yet it must stay too, so a pair is kept or deleted as a whole.
    if (c.heldOpen) held.push_back(CreateFileA(inf.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  // The result is 0 although one of the copies is deleted, so it does not tell how many went.
  EXPECT_EQ(Inst().Get<TwoStringFn>("TSY_DeleteOemInf")("Corvane", "K940"), 0);
  // Closed before the clean-up below, which could not delete the held file otherwise.
  for (HANDLE h : held) CloseHandle(h);
  for (const Copy& c : copies) {
    std::string n = std::to_string(c.number);
    EXPECT_EQ(Exists(WindowsInf("oem" + n + ".inf")), !c.deleted) << n;
    EXPECT_EQ(Exists(WindowsInf("oem" + n + ".pnf")), !c.deleted) << n;
    DeleteFileA(WindowsInf("oem" + n + ".inf").c_str());
    DeleteFileA(WindowsInf("oem" + n + ".pnf").c_str());
  }
}

TEST(InstallLibrary, FileVersionsCompareAsNumbers) {
  auto compare = Inst().Get<TwoStringFn>("TSY_CompareFileVersion");
  const std::string newer = BinFolder() + "\\setup_version_245.dll";
  const std::string older = BinFolder() + "\\setup_version_240.dll";
  const std::string none = TempPath("k940-no-version") + ".txt";
  WriteText(none, "no version");
  // The result is a signed difference and not just 1 or -1; swapping the files swaps the sign.
  EXPECT_EQ(compare(newer.c_str(), older.c_str()), 5);
  EXPECT_EQ(compare(older.c_str(), newer.c_str()), -5);
  // A file without a version gives 0, so the caller cannot tell it from two equal versions.
  EXPECT_EQ(compare(newer.c_str(), none.c_str()), 0);
  EXPECT_EQ(compare(none.c_str(), none.c_str()), 0);
  DeleteFileA(none.c_str());
}

TEST(InstallLibrary, RegistryCleanUpByPrefix) {
  const char* root = "Software\\Corvane K940 Tests\\Install";
  DeleteTree(HKEY_CURRENT_USER, root);
  std::string keys = std::string(root) + "\\Keys";
  struct Sub {
    const char* name;
    // A1 and A2 match by prefix in different case, A3 has another value and A4 has no "Name" value
    // at all. Only the first two may go.
    const char* value;
  } subs[] = {{"A1", "CorvaneOne"}, {"A2", "corvaneTwo"}, {"A3", "Other"}, {"A4", nullptr}};
  for (const Sub& s : subs) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, (keys + "\\" + s.name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The + 1 stores the terminating null, which REG_SZ data should include.
    if (s.value) RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(s.value), lstrlenA(s.value) + 1);
    RegCloseKey(key);
  }
  using ByValueFn = int(__cdecl*)(HKEY, const char*, const char*, const char*);
  EXPECT_EQ(Inst().Get<ByValueFn>("TSY_RegDeleteKeyByValue")(HKEY_CURRENT_USER, keys.c_str(), "Name", "Corvane"), 1);
  for (const Sub& s : subs) {
    HKEY key;
    bool present = RegOpenKeyExA(HKEY_CURRENT_USER, (keys + "\\" + s.name).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (present) RegCloseKey(key);
    bool matched = s.value && _strnicmp(s.value, "Corvane", 7) == 0;
    // Deleting A1 moves A2 into its index, so a walk that always stepped on would pass it over.
    // The neighbours A1 and A2 are there to catch that.
    EXPECT_EQ(present, !matched) << s.name;  // two adjacent matches go in one call
  }

  std::string values = std::string(root) + "\\Values";
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, values.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  for (const char* name : {"CorvA", "corvB", "Other"}) RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  using ValueFn = int(__cdecl*)(HKEY, const char*, const char*);
  EXPECT_EQ(Inst().Get<ValueFn>("TSY_RegDeleteValue")(HKEY_CURRENT_USER, values.c_str(), "CORV"), 1);
  int left = 0;
  for (const char* name : {"CorvA", "corvB"}) left += RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  // The sum does not say which of the two names went, so the test does not depend on the order in
  // which the registry lists values.
  EXPECT_EQ(left, 1);  // only the first match
  EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);

  using KeyFn = int(__cdecl*)(HKEY, const char*);
  EXPECT_EQ(Inst().Get<KeyFn>("TSY_RegDeleteKey")(HKEY_CURRENT_USER, values.c_str()), 1);
  // The second call finds no key and has to give 0.
  EXPECT_EQ(Inst().Get<KeyFn>("TSY_RegDeleteKey")(HKEY_CURRENT_USER, values.c_str()), 0);
  DeleteTree(HKEY_CURRENT_USER, root);
}

TEST(InstallLibrary, PortMonitorWithoutANameStillAsksTheSpooler) {
  std::string ini = WindowsInf("CVVJTSY.INI");
  // Without the file the monitor's name falls back to an empty string and the print processor's to
  // "TSYPriNT".
  DeleteFileA(ini.c_str());
  // Reset so that the error read afterwards can only come from the call in between.
  SetLastError(0);
  EXPECT_EQ(Inst().Get<IntFn>("TSY_UnInstallPortMonitor")(0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINT_MONITOR));  // DeleteMonitorA was called
  SetLastError(0);
  EXPECT_EQ(Inst().Get<IntFn>("TSY_UnInstallPrintProcessor")(0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTPROCESSOR));
}

TEST(InstallLibrary, KillEndsTheProgramOfThatName) {
  // With the process id in the name, the kill can only hit this test's own copy and not another
  // run's.
  const std::string name = "k940victim" + std::to_string(GetCurrentProcessId()) + ".exe";
  const std::string folder = TempPath("k940 victim");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string copy = folder + "\\" + name;
  ASSERT_TRUE(CopyFileA((BinFolder() + "\\setup_kill_victim.exe").c_str(), copy.c_str(), FALSE));
  const std::string eventName = "k940-victim-ready-" + std::to_string(GetCurrentProcessId());
  // A manual-reset event whose name goes to the victim on its command line; waiting for it makes
  // sure the victim is running before the kill.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  // The quotes are needed because the folder's name contains spaces.
  std::string commandLine = "\"" + copy + "\" " + eventName;
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  auto kill = Inst().Get<StringFn>("TSY_KillSpecificAppUsingFilePath");
  EXPECT_EQ(kill("no-such-program.exe"), 0);
  EXPECT_EQ(kill(name.c_str()), 1);  // compared upper-cased
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 1u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // NT 4.0 lists processes through PSAPI and compares the full file name.
  ResetEvent(ready);
  ASSERT_TRUE(CreateProcessA(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  ASSERT_TRUE(SetProgramWindowsVersion("setup_inst_probe.exe", "nt40"));
  DWORD result = 0;
  // The full path is passed this time, not the bare name, as this way of listing compares whole
  // file names.
  EXPECT_TRUE(::RunProgram("\"" + BinFolder() + "\\setup_inst_probe.exe\" kill \"" + copy + "\"", 60000, &result));
  SetProgramWindowsVersion("setup_inst_probe.exe", "");
  EXPECT_EQ(result, 101u);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  // Ends the victim if the kill has failed, since a running program's file cannot be deleted
  // below.
  TerminateProcess(process.hProcess, 0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(ready);
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The spooler's per-user device mode (level 9), which setup programs read
// and clear beside the printer's own.
TEST(InstallSpooler, UserDeviceModeIsKeptPerPrinter) {
  ASSERT_TRUE(spooler_testing::InstallCaptureMonitor());
  const std::wstring port = spooler_testing::UniqueName(L"K940USERDM");
  spooler_testing::AddCapturePort(port);
  spooler_testing::TestPrinter printer;
  printer.name = spooler_testing::UniqueName(L"K940 User DevMode");
  printer.driver = L"Corvane K940 Inst Test";
  printer.port = port;
  ASSERT_TRUE(spooler_testing::CreatePrinter(printer));
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.name.c_str()), &handle, nullptr));
  // Reads level 9 afresh at each call. pDevMode points into the returned buffer, which keeps its
  // address when the vector is moved out, so the pointer holds as long as the vector lives. The
  // size of at least 1 gives the buffer real memory.
  auto level9 = [&]() {
    DWORD needed = 0;
    GetPrinterA(handle, 9, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    EXPECT_TRUE(GetPrinterA(handle, 9, info.data(), needed, &needed));
    return info;
  };
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9A*>(level9().data())->pDevMode, nullptr);  // none yet

  DEVMODEW mode = {};
  lstrcpyW(mode.dmDeviceName, L"K940 user");
  mode.dmSize = sizeof mode;
  // dmFields tells which members count; without the flag the orientation would be treated as not
  // set.
  mode.dmFields = DM_ORIENTATION;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  PRINTER_INFO_9W set = {&mode};
  ASSERT_TRUE(SetPrinterW(handle, 9, reinterpret_cast<BYTE*>(&set), 0));
  // Kept in a variable, because got points into this buffer and is used in the checks that follow.
  std::vector<BYTE> info = level9();
  const DEVMODEA* got = reinterpret_cast<PRINTER_INFO_9A*>(info.data())->pDevMode;
  ASSERT_NE(got, nullptr);
  // Set through the wide call and read through the ANSI one, so this also checks the conversion of
  // the name.
  EXPECT_STREQ(reinterpret_cast<const char*>(got->dmDeviceName), "K940 user");
  EXPECT_EQ(got->dmOrientation, DMORIENT_LANDSCAPE);

  // A null device mode clears the user's setting, which brings the record back to its first state.
  PRINTER_INFO_9W clear = {nullptr};
  ASSERT_TRUE(SetPrinterW(handle, 9, reinterpret_cast<BYTE*>(&clear), 0));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9A*>(level9().data())->pDevMode, nullptr);
  ClosePrinter(handle);
  spooler_testing::DeletePrinter(printer.name);
  spooler_testing::ShutdownSpooler();
  spooler_testing::RemoveCapturePort(port);
}

}  // namespace
