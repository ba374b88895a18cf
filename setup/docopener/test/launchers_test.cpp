// DocOpener and UninstRunner as processes: each DocOpener case runs a copy
// in a folder whose name has blanks, beside the reader's installer and the
// reader stand-ins, with the reader's registry keys and the document's
// association set up as the case says.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/test_files.h"

namespace {

// ClearRegistry deletes the keys named here before and after each test. kReaderKey repeats the
// constant in doc_opener.cpp; if the two differ, ReaderInstalled never sees the versions
// AddVersion writes.
constexpr char kExtension[] = ".k940doc";
constexpr char kProgId[] = "K940Reader.Document";
constexpr char kReaderKey[] = "Software\\Adobe\\Acrobat Reader";
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";
constexpr DWORD kProcessWaitMs = 60000;

// The folder comes without its final backslash, so callers add one: "C:\out\tests.exe" gives
// "C:\out".
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\'));
}

// RegCreateKeyExA also makes missing parent keys, so one call can write a deep path. A null name
// sets the key's default value, and the size counts the terminating zero.
void SetValue(HKEY root, const std::string& path, const char* name, const std::string& value) {
  HKEY key;
  RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// Runs a program and gives its exit code (or -1 when it did not end).
int RunProgram(const std::string& program, const std::string& arguments) {
  // Only the program is quoted. DocOpener's DocumentOf skips the quoted name and takes the rest
  // unchanged, so a document path with blanks needs no quotes.
  std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    // A program that cannot start gives -2, distinct from the -1 of a timeout and from the exit
    // codes the tests expect (0, 6 and 7).
    return -2;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, kProcessWaitMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// Reads the file every 100 ms, first at once and last when `waited` equals `ms`: 10000 allows 101
// reads.
bool WaitForText(const std::string& file, const std::string& part, DWORD ms) {
  for (DWORD waited = 0; waited <= ms; waited += 100) {
    if (ReadText(file).find(part) != std::string::npos) return true;
    Sleep(100);
  }
  return false;
}

// RemoveDirectoryA takes only empty folders, so the contents go first, subfolders by recursion.
// Without the skip of "." and ".." the recursion would not stay inside the folder. The search is
// closed before the removal because its handle keeps the folder in use.
void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolder(folder + "\\" + name);
      } else {
        DeleteFileA((folder + "\\" + name).c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

class LaunchersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The blanks exercise the quoting in both programs' command lines. The process id separates
    // runs, and the static counter separates tests, since GoogleTest builds a new fixture object
    // for each one.
    folder_ = std::string(temp) + "k940 doc opener " + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(++counter_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    reader_ = folder_ + "\\Reader Program";
    // RunProgram passes no environment block, so DocOpener inherits these variables and hands them
    // on to the programs it starts.
    SetEnvironmentVariableA("K940_READER_DIR", reader_.c_str());
    SetEnvironmentVariableA("K940_READER_EXT", kExtension);
    ClearRegistry();
  }
  void TearDown() override {
    ClearRegistry();
    RemoveFolder(folder_);
  }
  // The keys are machine-wide: the tests need the right to change them, and two runs at the same
  // time would disturb each other.
  static void ClearRegistry() {
    DeleteTree(HKEY_LOCAL_MACHINE, kReaderKey);
    DeleteTree(HKEY_CLASSES_ROOT, kExtension);
    DeleteTree(HKEY_CLASSES_ROOT, kProgId);
    DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  }
  void Copy(const char* name) {
    // A failed ASSERT leaves only Copy, not the calling test, which goes on with the file missing.
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + name).c_str(), (folder_ + "\\" + name).c_str(), FALSE)) << name;
  }
  // The reader installed as version `name`, its program present or not.
  void AddVersion(const std::string& name, bool withProgram) {
    std::string installed = folder_ + "\\Version " + name;
    CreateDirectoryA(installed.c_str(), nullptr);
    if (withProgram) CopyFileA((ProgramFolder() + "\\AcroRd32.exe").c_str(), (installed + "\\AcroRd32.exe").c_str(), FALSE);
    // ReaderInstalled reads this default value and appends "\AcroRd32.exe", so a version added
    // without its program fails its FileExists check.
    SetValue(HKEY_LOCAL_MACHINE, std::string(kReaderKey) + "\\" + name + "\\InstallPath", nullptr, installed);
  }
  // The document type opened by the reader in the reader folder.
  void Associate() {
    CreateDirectoryA(reader_.c_str(), nullptr);
    CopyFileA((ProgramFolder() + "\\AcroRd32.exe").c_str(), (reader_ + "\\AcroRd32.exe").c_str(), FALSE);
    SetValue(HKEY_CLASSES_ROOT, kExtension, nullptr, kProgId);
    // The extension leads to the ProgID, whose open command the shell runs. Both parts are quoted
    // because the folder's name has blanks.
    SetValue(HKEY_CLASSES_ROOT, std::string(kProgId) + "\\shell\\open\\command", nullptr,
             "\"" + reader_ + "\\AcroRd32.exe\" \"%1\"");
  }
  std::string Document() {
    std::string document = folder_ + "\\manual" + kExtension;
    // The temporary stream closes at the end of this statement, so the document is complete before
    // DocOpener is started.
    std::ofstream(document) << "document";
    return document;
  }

  std::string folder_, reader_;
  static int counter_;
};
int LaunchersTest::counter_ = 0;

TEST_F(LaunchersTest, DocOpenerInstallsTheReaderOnlyWhenItIsMissingOrUnassociated) {
  struct Version {
    const char* name;
    bool withProgram;
  };
  struct Case {
    const char* what;
    std::vector<Version> versions;
    bool associated;
    bool installer;
    bool expectInstall;
  } cases[] = {
      {"5.0 with its program", {{"5.0", true}}, true, true, false},
      {"6.0 with its program", {{"6.0", true}}, true, true, false},
      {"only 4.0", {{"4.0", true}}, true, true, true},
      {"5.0 without its program", {{"5.0", false}}, true, true, true},
      {"10.0 is later than 5.0", {{"10.0", true}}, true, true, false},
      {"no reader, no association", {}, false, true, true},
      {"reader but no association", {{"5.0", true}}, false, true, true},
      {"no installer beside it", {}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so each case clears the keys and folder itself. An
    // installer.log or opened.log left by the case before would otherwise decide this one.
    ClearRegistry();
    RemoveFolder(folder_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    Copy("DocOpener.exe");
    Copy("AcroRd32.exe");
    if (c.installer) Copy("ar505enu.exe");
    for (const Version& v : c.versions) AddVersion(v.name, v.withProgram);
    if (c.associated) Associate();
    std::string document = Document();
    // DocOpener returns 1 only when ShellExecuteA gives 0, so exit code 0 does not prove that the
    // document opened; the logs below do.
    EXPECT_EQ(RunProgram(folder_ + "\\DocOpener.exe", document), 0);
    // This log can be read at once because DocOpener waits for the installer. ShellExecuteA does
    // not wait for the reader to finish, so opened.log is polled.
    EXPECT_EQ(ReadText(folder_ + "\\installer.log").empty(), !c.expectInstall);
    EXPECT_TRUE(WaitForText(reader_ + "\\opened.log", document, 10000));  // opened, once installed
  }
}

TEST_F(LaunchersTest, DocOpenerWithoutADocumentEndsAtOnce) {
  Copy("DocOpener.exe");
  // With an installer at hand, an empty log shows that DocOpener ended before RunInstaller, not
  // that it found nothing to run.
  Copy("ar505enu.exe");
  EXPECT_EQ(RunProgram(folder_ + "\\DocOpener.exe", ""), 0);
  EXPECT_TRUE(ReadText(folder_ + "\\installer.log").empty());
}

TEST_F(LaunchersTest, UninstRunnerStartsOnlyAValidEntry) {
  const std::string runner = ProgramFolder() + "\\UninstRunner.exe";
  EXPECT_EQ(RunProgram(runner, ""), 6);  // no entry
  SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", "\"" + ProgramFolder() + "\\setup_kill_victim.exe\"");
  EXPECT_EQ(RunProgram(runner, ""), 6);  // no display name
  SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "Corvane K940");
  SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", "\"" + folder_ + "\\missing.exe\"");
  EXPECT_EQ(RunProgram(runner, ""), 6);  // the program is missing

  // A valid entry: 7 while the uninstaller still runs.
  const std::string eventName = "k940-uninstaller-" + std::to_string(GetCurrentProcessId());
  // The event must exist before the runner starts, because the started program only opens it by
  // name. Manual reset keeps it signalled until the wait below, however early it is set.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
           "\"" + ProgramFolder() + "\\setup_kill_victim.exe\" " + eventName);
  EXPECT_EQ(RunProgram(runner, ""), 7);
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  CloseHandle(ready);
  // The uninstaller still runs after the runner has ended: end it here.
  int running = 0;
  // The test has no handle to a process the runner started, so it looks for it by program name.
  HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {sizeof entry};
  for (BOOL more = Process32First(list, &entry); more; more = Process32Next(list, &entry)) {
    if (lstrcmpiA(entry.szExeFile, "setup_kill_victim.exe") != 0) continue;
    ++running;
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(process, 0);
      CloseHandle(process);
    }
  }
  CloseHandle(list);
  // A process of the same name left from another run is counted and ended too, hence at least one
  // rather than exactly one.
  EXPECT_GE(running, 1);
}

}  // namespace
