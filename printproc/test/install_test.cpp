// The Windows 9x driver installer, as Windows 98: finding the INF, the
// runtime files' source folder, copying newer files (a file in use through
// wininit.ini), and TSYInstallDriver on printers of a model of the test's own
// through the spooler stand-in, with a recording colour-management library
// (mscms.dll beside the program) and a recording shell extension put into
// the system folder for the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "launcher/testing/window_helpers.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "printproc/driver_installer.h"

namespace {

using window_testing::BoxCloser;

// Goes into the names of the test's own files, printers, processors and registry key, so that runs
// at the same time do not meet and cleanup removes only what this process made.
const std::string kPid = std::to_string(GetCurrentProcessId());
// The environment TearDown deletes the drivers from; its driver files belong in the w32x86 folder
// that SetUp makes.
constexpr char kNtEnvironment[] = "Windows NT x86";
constexpr char kMruKey[] = "InstallLocationsMRU";
constexpr DWORD kBoxWaitMs = 20000;

// Widens each char by itself, without a code page, so it is right for ASCII names only, which is
// what the tests use.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Callers append a name directly, so the result must end in a backslash.
std::string TempFolder() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = temp;
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

std::string System() { return installer9x::SystemFolder() + "\\"; }
std::string WinInit() { return installer9x::WindowsFolder() + "\\wininit.ini"; }

// Replaces an existing file and writes the bytes as they are, line ends included. TRUE needs the
// full length written, so a short write counts as a failure.
bool WriteText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  return ok;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reads the message in the language library's own words, so the tests do not depend on its
// wording. Loaded as a data file, the library runs no code. A missing library or id gives an empty
// string.
std::string Text(UINT id) {
  char text[512] = {};
  if (HMODULE strings = LoadLibraryExA("CVtsystr.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
    LoadStringA(strings, id, text, sizeof text);
    FreeLibrary(strings);
  }
  return text;
}

// Keeps wininit.ini as it was: removes what the test wrote into [rename],
// or the whole file when there was none.
class WinInitGuard {
 public:
  // Whether the file existed is noted here, so the guard must be made before the test causes the
  // first write to wininit.ini.
  WinInitGuard() : existed_(Exists(WinInit())) {}
  ~WinInitGuard() {
    if (!existed_) {
      WritePrivateProfileStringA(nullptr, nullptr, nullptr, WinInit().c_str());  // flush the cache
      DeleteFileA(WinInit().c_str());
      return;
    }
    // The file was there before: a null value deletes just the named key and leaves other
    // programs' renames in place. Only keys given to Expect are removed.
    for (const auto& key : keys_) WritePrivateProfileStringA("rename", key.c_str(), nullptr, WinInit().c_str());
  }
  // Checks nothing; it marks a key for removal. Called before the write, it also covers a test
  // that an ASSERT ends early, since the destructor still runs then.
  void Expect(const std::string& key) { keys_.push_back(key); }
  // The entry's key is the file to be replaced and its value the file that takes its place; empty
  // when there is no entry.
  std::string Rename(const std::string& key) const {
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA("rename", key.c_str(), "", value, sizeof value, WinInit().c_str());
    return value;
  }

 private:
  bool existed_;
  std::vector<std::string> keys_;
};

// Each case puts an INF in either folder, both or neither. The inf folder is asked first and the
// class is compared without regard to case; an INF of another class is passed over. With "Image"
// in the inf folder and "printer" in the system folder the answer is the system folder's path.
TEST(InstallerFiles, InfOfClassPrinterIsTakenFromTheFirstFolderThatHasOne) {
  const std::string name = "k940inst-" + kPid + ".inf";
  const std::string inInf = installer9x::WindowsFolder() + "\\inf\\" + name, inSystem = System() + name;
  CreateDirectoryA((installer9x::WindowsFolder() + "\\inf").c_str(), nullptr);
  struct Case {
    const char* infClass;     // in the inf folder; nullptr: no file
    const char* systemClass;  // in the system folder
    std::string expected;
  } cases[] = {
      {"PRINTER", "printer", inInf},
      {"Image", "printer", inSystem},
      {"Image", "Image", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // A file left from the case before would be found again: the last case, which writes none,
    // must come out empty.
    DeleteFileA(inInf.c_str());
    DeleteFileA(inSystem.c_str());
    if (c.infClass) {
      ASSERT_TRUE(WriteText(inInf, std::string("[Version]\r\nClass=") + c.infClass + "\r\n"));
    }
    if (c.systemClass) {
      ASSERT_TRUE(WriteText(inSystem, std::string("[Version]\r\nClass=") + c.systemClass + "\r\n"));
    }
    // Wine's profile cache would keep the previous case's file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, inInf.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, inSystem.c_str());
    EXPECT_EQ(c.expected, installer9x::GetInfFile(name)) << (c.infClass ? c.infClass : "-");
  }
  DeleteFileA(inInf.c_str());
  DeleteFileA(inSystem.c_str());
  EXPECT_EQ("", installer9x::GetInfFile(""));
}

// Network sources give the server's PRINTER$ folder; local ones the folder
// beside the last install location, and nothing without one.
TEST(InstallerFiles, RuntimeFilesComeFromTheServerOrBesideTheLastInstallLocation) {
  // MRUList holds value names, the latest first. With "ba" the value b is read, so D:\Disk1\Setup
  // is used and not the E:\old stored under a. The location may end in a backslash or not; the
  // result has a single one there. An empty list names no value and gives no folder. A row with a
  // list needs a location too, as it is written unchecked.
  struct Case {
    const char* source;
    const char* mruList;  // nullptr: no key
    const char* location;
    const char* expected;
  } cases[] = {
      {"\\\\server\\K940", nullptr, nullptr, "\\\\server\\PRINTER$\\"},
      {"C:\\setup", "ba", "D:\\Disk1\\Setup", "D:\\Disk1\\Setup\\..\\..\\Common\\Win9x\\"},
      {"C:\\setup", "b", "D:\\Disk1\\", "D:\\Disk1\\..\\..\\Common\\Win9x\\"},
      {"C:\\setup", nullptr, nullptr, ""},
      {"C:\\setup", "", "D:\\Disk1", ""},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the rows without a list really find no key.
    DeleteTree(HKEY_CURRENT_USER, kMruKey);
    if (c.mruList) {
      HKEY key;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kMruKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &key, nullptr));
      RegSetValueExA(key, "MRUList", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.mruList), lstrlenA(c.mruList) + 1);
      // A decoy that must not be chosen. The size counts the terminating zero: six characters of
      // E:\old and one more.
      RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>("E:\\old"), 7);
      RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.location), lstrlenA(c.location) + 1);
      RegCloseKey(key);
    }
    EXPECT_EQ(c.expected, installer9x::RuntimeSourceFolder(c.source)) << c.source << " " << (c.mruList ? c.mruList : "-");
  }
  DeleteTree(HKEY_CURRENT_USER, kMruKey);
}

// Two libraries of the build that differ only in their file version
// (1.0.0.245 and 1.0.0.240).
class CopyNewerTest : public ::testing::Test {
 protected:
  // Both libraries must lie beside the test program. They are copied into a folder of the test's
  // own, so the tests can hold, replace and delete them freely. folder_ ends in a backslash, and
  // plain.txt serves as a file without version information.
  void SetUp() override {
    folder_ = TempFolder() + "k940copy-" + kPid + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    newer_ = folder_ + "newer.dll";
    older_ = folder_ + "older.dll";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "setup_version_245.dll").c_str(), newer_.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "setup_version_240.dll").c_str(), older_.c_str(), FALSE));
    ASSERT_TRUE(WriteText(folder_ + "plain.txt", "no version"));
  }
  // Deletes whatever the search lists, because CopyNewer may leave numbered files besides those
  // made in SetUp. The entries "." and ".." fail to delete, which does no harm. RemoveDirectoryA
  // works only on an empty folder, so it comes last.
  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder_ + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do DeleteFileA((folder_ + found.cFileName).c_str());
      while (FindNextFileA(find, &found));
      FindClose(find);
    }
    RemoveDirectoryA(folder_.c_str());
  }
  std::string folder_, newer_, older_;
};

// The sign tells which file is newer, positive for the first. A first file without a version and a
// missing second file both give 1, the same sign as a newer first file.
TEST_F(CopyNewerTest, ComparesFileVersions) {
  EXPECT_GT(installer9x::CompareFileVersion(newer_, older_), 0);
  EXPECT_LT(installer9x::CompareFileVersion(older_, newer_), 0);
  EXPECT_EQ(0, installer9x::CompareFileVersion(newer_, newer_));
  EXPECT_EQ(1, installer9x::CompareFileVersion(folder_ + "plain.txt", older_));
  EXPECT_EQ(1, installer9x::CompareFileVersion(newer_, folder_ + "missing.dll"));
}

// The steps build on one another: target goes from missing to the older version and then to the
// newer, and the later calls must leave it there. Their order cannot be changed.
TEST_F(CopyNewerTest, ReplacesOnlyOlderFiles) {
  // Read in full beforehand; comparing bytes shows which library the target holds without relying
  // on the version comparison under test.
  const std::string newerBytes = ReadText(newer_), olderBytes = ReadText(older_);
  const std::string target = folder_ + "target.dll";

  EXPECT_TRUE(installer9x::CopyNewer(older_, target));  // missing: copied
  EXPECT_EQ(olderBytes, ReadText(target));
  EXPECT_TRUE(installer9x::CopyNewer(newer_, target));  // older: replaced
  EXPECT_EQ(newerBytes, ReadText(target));
  EXPECT_FALSE(installer9x::CopyNewer(older_, target));  // newer: kept
  EXPECT_EQ(newerBytes, ReadText(target));
  // The two names differ only in case, which Windows file names ignore. The call must report
  // success and leave the contents whole.
  EXPECT_TRUE(installer9x::CopyNewer(target, folder_ + "TARGET.DLL"));  // the same file
  EXPECT_EQ(newerBytes, ReadText(target));
}

// A target in use gets the source beside it under the first free numbered
// name, and wininit.ini puts it in place at the next start.
TEST_F(CopyNewerTest, TargetInUseIsReplacedAtTheNextStart) {
  WinInitGuard wininit;
  const std::string target = folder_ + "inuse.dll";
  ASSERT_TRUE(CopyFileA(older_.c_str(), target.c_str(), FALSE));
  // Takes the first number, so the new file has to go to inuse.002.
  ASSERT_TRUE(WriteText(folder_ + "inuse.001", "taken"));
  wininit.Expect(target);
  // Share mode 0 refuses every other open of the target, which makes it a file in use for as long
  // as the handle is held.
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  const bool copied = installer9x::CopyNewer(newer_, target);
  // Closed before the checks: the handle would keep ReadText out of the target as well.
  CloseHandle(held);
  EXPECT_TRUE(copied);
  // The target still has its old bytes, and the new ones wait beside it; the swap itself is left
  // to the next start and is not tested here.
  EXPECT_EQ(ReadText(older_), ReadText(target));
  EXPECT_EQ(ReadText(newer_), ReadText(folder_ + "inuse.002"));
  EXPECT_EQ(folder_ + "inuse.002", wininit.Rename(target));
}

// A model of the test's own with printers on a USB port, another port, and
// a printer of another model; the processor, INF, status pictures and shell
// extension double in the system folder; the driver folder of the test's own.
class Installer : public ::testing::Test {
 protected:
  // Prepares all that an installation reads or changes, and notes the state that TearDown has to
  // bring back. The log and driver folder paths are handed over as environment variables, set
  // before any test installs anything.
  void SetUp() override {
    model_ = "K940 inst-" + kPid;
    processor_ = "K940 IPP-" + kPid;
    processorFile_ = "k940ipp" + kPid + ".dll";
    mscmsLog_ = TempFolder() + "k940inst-mscms-" + kPid + ".log";
    shellLog_ = TempFolder() + "k940inst-shell-" + kPid + ".log";
    driverFolder_ = TempFolder() + "k940inst-drivers-" + kPid;
    imageFolder_ = "k940inst-" + kPid;
    regKey_ = "Software\\K940 install test " + kPid;
    SetEnvironmentVariableA("K940_MSCMS_LOG", mscmsLog_.c_str());
    SetEnvironmentVariableA("K940_SHELLEXT_LOG", shellLog_.c_str());
    SetEnvironmentVariableA("K940_PRINTER_DRIVER_DIR", driverFolder_.c_str());
    // Tests compare whole logs, so lines left by an earlier test or by a process with the same id
    // would make them fail.
    DeleteFileA(mscmsLog_.c_str());
    DeleteFileA(shellLog_.c_str());

    // The driver file where AddPrinterDriver looks for it.
    CreateDirectoryA(driverFolder_.c_str(), nullptr);
    CreateDirectoryA((driverFolder_ + "\\w32x86").c_str(), nullptr);
    // Only has to exist under the name that AddPrinter gives as the driver path; its contents are
    // not a driver.
    ASSERT_TRUE(WriteText(driverFolder_ + "\\w32x86\\k940inst.drv", "driver"));
    // A real print processor library, put into the system folder under the file name that the
    // INF's PrintProcessor line carries.
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "k940rawpp.dll").c_str(), (System() + processorFile_).c_str(), FALSE));
    for (const char* image : {"-a.bmp", "-b.bmp"})
      ASSERT_TRUE(WriteText(System() + imageFolder_ + image, std::string("picture") + image));

    // This name is fixed and may belong to an installed product, so an existing file is moved
    // aside, not overwritten, and TearDown moves it back.
    shellExtension_ = System() + "CVVJShEx.dll";
    if (Exists(shellExtension_)) MoveFileA(shellExtension_.c_str(), (shellExtension_ + ".k940inst").c_str());
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "k940shellext_double.dll").c_str(), shellExtension_.c_str(), FALSE));
    // Must be read before a test calls SetProductInstalled, or TearDown would bring back the
    // test's setting.
    hadUninstallKey_ = installer9x::IsProductInstalled();
  }

  // Undoes things in order of use: printers first, since a driver cannot be deleted while a
  // printer uses it, then the drivers, then the print processor and its file.
  void TearDown() override {
    for (const auto& printer : printers_) spooler_testing::DeletePrinter(Wide(printer));
    for (const auto& driver : drivers_)
      DeletePrinterDriverA(nullptr, const_cast<char*>(kNtEnvironment), const_cast<char*>(driver.c_str()));
    DeletePrintProcessorA(nullptr, nullptr, const_cast<char*>(processor_.c_str()));
    DeleteFileA((System() + processorFile_).c_str());
    for (const auto& inf : infs_) {
      // All null arguments flush the profile cache, so no cached copy of this INF outlives the
      // file.
      WritePrivateProfileStringA(nullptr, nullptr, nullptr, inf.c_str());
      DeleteFileA(inf.c_str());
    }
    for (const char* image : {"-a.bmp", "-b.bmp"}) {
      DeleteFileA((System() + imageFolder_ + image).c_str());
      // The copies an installation made; the folder can be removed only once they are gone.
      DeleteFileA((System() + imageFolder_ + "\\" + imageFolder_ + image).c_str());
    }
    RemoveDirectoryA((System() + imageFolder_).c_str());
    for (const auto& file : systemFiles_) DeleteFileA((System() + file).c_str());
    DeleteFileA((driverFolder_ + "\\w32x86\\k940inst.drv").c_str());
    RemoveDirectoryA((driverFolder_ + "\\w32x86").c_str());
    RemoveDirectoryA(driverFolder_.c_str());
    DeleteTree(HKEY_CURRENT_USER, regKey_);
    // The double goes first, because MoveFileA does not replace an existing file.
    DeleteFileA(shellExtension_.c_str());
    if (Exists(shellExtension_ + ".k940inst")) MoveFileA((shellExtension_ + ".k940inst").c_str(), shellExtension_.c_str());
    SetProductInstalled(hadUninstallKey_);
    DeleteFileA(mscmsLog_.c_str());
    DeleteFileA(shellLog_.c_str());
  }

  // The bare key, without values, stands for an installed product. RegCreateKeyExA opens a key
  // that is already there, so setting TRUE twice changes nothing.
  static void SetProductInstalled(bool installed) {
    if (!installed) {
      DeleteTree(HKEY_LOCAL_MACHINE, installer9x::kUninstallKey);
      return;
    }
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, installer9x::kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS)
      RegCloseKey(key);
  }

  // A printer of the driver (registered with these dependent files).
  void AddPrinter(const std::string& name, const std::string& driver, const std::string& port,
                  const std::vector<std::wstring>& dependents) {
    spooler_testing::TestPrinter p;
    p.name = Wide(name);
    p.driver = Wide(driver);
    p.port = Wide(port);
    p.files.driverPath = L"k940inst.drv";
    p.files.dependentFiles = dependents;
    ASSERT_TRUE(spooler_testing::CreatePrinter(p)) << name;
    // Noted only after the printer was created; a failed ASSERT returns from this helper before
    // it.
    printers_.push_back(name);
    // Printers of one model share a driver, so it is listed once and TearDown deletes it once.
    if (std::find(drivers_.begin(), drivers_.end(), driver) == drivers_.end()) drivers_.push_back(driver);
  }

  // The INF in the system folder (a name of each test's own: the profile
  // cache goes by the file's time).
  std::string WriteInf(const std::string& tag, const std::string& printProcessor, const std::string& more = "") {
    // The tag must differ between tests. The bare name is returned, as the installer looks for the
    // folder itself.
    const std::string name = "k940inst-" + kPid + "-" + tag + ".inf";
    // The ADD_REG lines cover the forms the reader must take: a string with %11%, which becomes
    // the system folder, a number in hex and one in decimal, a line without quotes and with
    // spaces, and a line with no value, which must write nothing. The further text comes last, so
    // it can open sections of its own.
    const std::string text = "[Version]\r\nClass=Printer\r\n\r\n[Data9x]\r\nPrintProcessor=" + printProcessor +
                             "\r\n\r\n"
                             "[ADD_REG]\r\n"
                             "HKCU,\"" + regKey_ + "\",Folder,0,\"%11%\\status\"\r\n"
                             "HKCU,\"" + regKey_ + "\",Hex,0x00010001,0x20\r\n"
                             "HKCU, " + regKey_ + ", Decimal, 1, 300\r\n"
                             "HKCU,\"" + regKey_ + "\",Missing\r\n"
                             "\r\n[DestinationDirs]\r\nImageFiles=11,\"" + imageFolder_ + "\"\r\n"
                             "\r\n[ImageFiles]\r\n" + imageFolder_ + "-a.bmp\r\n" + imageFolder_ + "-b.bmp\r\n" + more;
    infs_.push_back(System() + name);
    EXPECT_TRUE(WriteText(infs_.back(), text));
    return name;
  }
  // The form the installer accepts: the processor's name in quotes, then its file after a comma.
  std::string StandardProcessor() const { return "\"" + processor_ + "\"," + processorFile_; }

  // Calls the installer as an outside program would, through the exported name. The @12 is the
  // stdcall suffix for three arguments of 4 bytes. A missing export fails the test and gives FALSE
  // instead of a call through null.
  BOOL Install(const std::string& inf, const std::string& source) {
    HMODULE library = LoadLibraryA("CVHVPLIB.dll");
    auto install = reinterpret_cast<TSYInstallDriverFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "_TSYInstallDriver@12")));
    EXPECT_TRUE(install);
    const BOOL result = install ? install(inf.c_str(), model_.c_str(), source.c_str()) : FALSE;
    FreeLibrary(library);
    return result;
  }

  struct PrinterState {
    std::string processor, datatype, port;
  };
  // A printer that cannot be opened gives three empty strings, as does a failed query. The first
  // GetPrinterA call only asks for the size.
  static PrinterState StateOf(const std::string& name) {
    PrinterState state;
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(name.c_str()), &printer, nullptr)) return state;
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed + 1);
    if (GetPrinterA(printer, 2, bytes.data(), needed, &needed)) {
      // The strings lie inside the buffer and may be null, so they are copied out here, while the
      // buffer still lives.
      const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(bytes.data());
      state = {info->pPrintProcessor ? info->pPrintProcessor : "", info->pDatatype ? info->pDatatype : "",
               info->pPortName ? info->pPortName : ""};
    }
    ClosePrinter(printer);
    return state;
  }

  // Counts exact matches, so a processor registered twice would show as 2. A failed listing gives
  // -1, which no expected count equals; the 4096 spare bytes leave room for a processor added
  // between the two calls.
  int ProcessorsNamed(const std::string& name) {
    DWORD needed = 0, count = 0;
    EnumPrintProcessorsA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> bytes(needed + 4096);
    if (!EnumPrintProcessorsA(nullptr, nullptr, 1, bytes.data(), static_cast<DWORD>(bytes.size()), &needed, &count))
      return -1;
    const auto* info = reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(bytes.data());
    return static_cast<int>(std::count_if(info, info + count, [&](const auto& i) { return name == i.pName; }));
  }

  // The list is a run of zero-terminated names ended by an empty one, so each step moves on by the
  // name's length plus 1. Folders are cut off, leaving bare file names in the driver's order; a
  // null list gives none.
  std::vector<std::string> DependentFiles(const std::string& printerName) {
    std::vector<std::string> files;
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(printerName.c_str()), &printer, nullptr)) return files;
    DWORD needed = 0;
    GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed + 1);
    if (GetPrinterDriverA(printer, nullptr, 3, bytes.data(), needed, &needed))
      for (const char* p = reinterpret_cast<DRIVER_INFO_3A*>(bytes.data())->pDependentFiles; p && *p;
           p += lstrlenA(p) + 1)
        files.push_back(installer9x::FileNameOf(p));
    ClosePrinter(printer);
    return files;
  }

  // Returns the raw data as stored, with a string's terminating zero included and a number as its
  // 4 bytes. A missing key and an unreadable value give different texts, so a test can tell
  // "nothing written" from "this line not written". Data longer than the buffer also gives
  // "<missing>".
  std::string RegistryValue(const char* name, DWORD* type, DWORD* size) {
    char data[MAX_PATH] = {};
    *size = sizeof data;
    *type = REG_NONE;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, regKey_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    const LONG rc = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data), size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "<missing>";
    return std::string(data, *size);
  }

  std::string model_, processor_, processorFile_, mscmsLog_, shellLog_, driverFolder_, imageFolder_, regKey_;
  std::string shellExtension_;
  // What TearDown has to remove. infs_ holds full paths, while systemFiles_ holds bare names
  // within the system folder.
  std::vector<std::string> printers_, drivers_, infs_, systemFiles_;
  bool hadUninstallKey_ = false;
};

// Product installed, local source, twice over: every printer of the model
// gets the processor (added once) and "GDISPL", the USB printer the model's
// port; the driver's profiles, the registry lines, the pictures, the shell
// extension; the runtime libraries leave the dependent files; no box.
TEST_F(Installer, FinishesEveryPrinterOfTheModel) {
  SetProductInstalled(true);
  const std::string usb = model_ + " U", lpt = model_ + " L", other = "K940 other-" + kPid;
  // The profile and k940more.dll must remain. The libraries to be dropped are mixed in among them,
  // one in capitals, so the comparison has to ignore case and keep the order of the rest.
  const std::vector<std::wstring> dependents = {L"k940inst.icm", L"mfc42.dll", L"k940more.dll", L"MSVCRT.DLL",
                                                L"usbmon.dll"};
  AddPrinter(usb, model_, "USB001", dependents);
  AddPrinter(lpt, model_, "LPT1:", dependents);
  AddPrinter(other, other, "USB002", {});
  const std::string inf = WriteInf("all", StandardProcessor());
  BoxCloser boxes(model_, {IDOK});

  ASSERT_TRUE(Install(inf, "C:\\setup"));
  // The second run finds everything in place already and must succeed without adding the processor
  // again.
  ASSERT_TRUE(Install(inf, "C:\\setup"));

  EXPECT_EQ(0, boxes.count());
  EXPECT_EQ(1, ProcessorsNamed(processor_));
  const PrinterState u = StateOf(usb), l = StateOf(lpt), o = StateOf(other);
  EXPECT_EQ(processor_, u.processor);
  EXPECT_EQ("GDISPL", u.datatype);
  EXPECT_EQ("USB-Corvane_K940", u.port);
  EXPECT_EQ(processor_, l.processor);
  EXPECT_EQ("GDISPL", l.datatype);
  EXPECT_EQ("LPT1:", l.port);
  // Which processor this printer got depends on the system, so the test only asks that it is not
  // the new one.
  EXPECT_NE(processor_, o.processor);
  EXPECT_EQ("USB002", o.port);

  const std::string profiles = ReadText(mscmsLog_);
  EXPECT_NE(std::string::npos, profiles.find("install k940inst.icm\n")) << profiles;
  EXPECT_NE(std::string::npos, profiles.find("associate k940inst.icm|" + usb + "\n")) << profiles;
  EXPECT_NE(std::string::npos, profiles.find("associate k940inst.icm|" + lpt + "\n")) << profiles;
  EXPECT_EQ(std::string::npos, profiles.find(other)) << profiles;
  // The standard profile is for drivers that bring none; this one has k940inst.icm.
  EXPECT_EQ(std::string::npos, profiles.find("sRgb")) << profiles;

  EXPECT_EQ((std::vector<std::string>{"k940inst.icm", "k940more.dll"}), DependentFiles(usb));

  DWORD type = 0, size = 0;
  const std::string folder = System() + "status";
  // The stored string has its terminating zero, which RegistryValue passes on.
  EXPECT_EQ(folder + '\0', RegistryValue("Folder", &type, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  std::string value = RegistryValue("Hex", &type, &size);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  // An ASSERT, because the next check reads 4 bytes from the string.
  ASSERT_EQ(4u, size);
  EXPECT_EQ(0x20u, *reinterpret_cast<const DWORD*>(value.data()));
  value = RegistryValue("Decimal", &type, &size);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  ASSERT_EQ(4u, size);
  EXPECT_EQ(300u, *reinterpret_cast<const DWORD*>(value.data()));
  EXPECT_EQ("<missing>", RegistryValue("Missing", &type, &size));

  for (const char* image : {"-a.bmp", "-b.bmp"})
    EXPECT_EQ(std::string("picture") + image, ReadText(System() + imageFolder_ + "\\" + imageFolder_ + image));
  // One registration for each of the two runs.
  EXPECT_EQ("DllRegisterServer\nDllRegisterServer\n", ReadText(shellLog_));
}

TEST_F(Installer, DriverWithoutProfilesGetsTheStandardOne) {
  const std::string printer = model_ + " P";
  AddPrinter(printer, model_, "LPT1:", {L"k940more.dll"});
  // Called directly instead of through Install, so the log holds nothing but the profile steps and
  // can be compared whole.
  ASSERT_TRUE(installer9x::InstallColorProfiles(model_));
  EXPECT_EQ("install sRgb Color Space Profile.icm\nassociate sRgb Color Space Profile.icm|" + printer + "\n",
            ReadText(mscmsLog_));
}

// Not installed by the setup program: a driver file waiting in wininit.ini
// is reported, then the notice; both boxes are answered and the call
// succeeds. No install location is known, so no runtime file is touched.
TEST_F(Installer, WithoutTheProductTheUserIsTold) {
  SetProductInstalled(false);
  DeleteTree(HKEY_CURRENT_USER, kMruKey);
  AddPrinter(model_ + " N", model_, "LPT1:", {});
  WinInitGuard wininit;
  // In capitals here but in small letters in the INF, so the check must match the names without
  // regard to case.
  const std::string waiting = System() + "K940INST-" + kPid + ".DLL";
  wininit.Expect(waiting);
  ASSERT_TRUE(WritePrivateProfileStringA("rename", waiting.c_str(), (waiting + ".001").c_str(), WinInit().c_str()));
  const std::string inf = WriteInf("local", StandardProcessor(),
                                   "\r\n[Driver9xFiles]\r\nk940inst-" + kPid + ".dll,k940inst-" + kPid + ".dl_\r\n");
  BoxCloser boxes(model_, {IDOK});

  EXPECT_TRUE(Install(inf, "C:\\setup"));

  // The boxes are expected in order, the waiting file first and the notice second. The exact count
  // that follows rules out a third and guards the indexing.
  ASSERT_TRUE(boxes.WaitForCount(2, Patient(kBoxWaitMs)));
  const std::vector<std::string> texts = boxes.texts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find(Text(installer9x::kFileInUseText))) << texts[0];
  EXPECT_NE(std::string::npos, texts[1].find(Text(installer9x::kNotInstalledText))) << texts[1];
  // The boxes only inform: the printer has been given its processor all the same.
  EXPECT_EQ(processor_, StateOf(model_ + " N").processor);
}

// A network source copies the files the INF renames within the system
// folder and never shows the notice; the runtime files' server is absent.
TEST_F(Installer, NetworkSourceRenamesTheDriverFiles) {
  SetProductInstalled(false);
  AddPrinter(model_ + " W", model_, "LPT1:", {});
  const std::string target = "k940inst-" + kPid + "-t.dll", source = "k940inst-" + kPid + "-s.dll";
  // Listed before they are written, so TearDown removes them even if a write fails.
  systemFiles_ = {target, source};
  ASSERT_TRUE(WriteText(System() + source, "new driver file"));
  // Already there with other text, so the test shows that the copy replaces an existing file.
  ASSERT_TRUE(WriteText(System() + target, "old driver file"));
  // The target stands first and its source second, with spaces round the comma that must be
  // trimmed. The last line names one file only and so asks for no rename.
  const std::string inf = WriteInf("network", StandardProcessor(),
                                   "\r\n[Driver9xFiles]\r\n" + target + " , " + source + "\r\n" + source + "\r\n");
  BoxCloser boxes(model_, {IDOK});

  EXPECT_TRUE(Install(inf, "\\\\k940-nosuch\\K940"));

  EXPECT_EQ(0, boxes.count());
  EXPECT_EQ("new driver file", ReadText(System() + target));
  EXPECT_EQ(processor_, StateOf(model_ + " W").processor);
}

// A print-processor line without its file ends the installation at once.
TEST_F(Installer, ProcessorWithoutFileEndsTheInstallation) {
  SetProductInstalled(true);
  AddPrinter(model_ + " F", model_, "USB001", {});
  // The name alone, without the comma and file that StandardProcessor adds.
  const std::string inf = WriteInf("nofile", "\"" + processor_ + "\"");
  BoxCloser boxes(model_, {IDOK});

  EXPECT_FALSE(Install(inf, "C:\\setup"));

  // The processor, port and registry key are all untouched, which shows that the line is checked
  // before any of these steps begins.
  EXPECT_EQ(0, ProcessorsNamed(processor_));
  EXPECT_EQ("USB001", StateOf(model_ + " F").port);
  DWORD type = 0, size = 0;
  EXPECT_EQ("<no key>", RegistryValue("Folder", &type, &size));
}

}  // namespace
