// The properties program's parts that need no window: the command line, the
// exchange file, the taskbar rules, the data directory on NT and 9x, the
// per-user layout file and the caption.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "propui/command_line.h"
#include "propui/data_directory.h"
#include "propui/devmode_file.h"
#include "propui/property_sheet.h"
#include "propui/window_placement.h"

namespace {

// Calls the properties program's window-free functions and compares what they return or leave
// behind with expected values. Tests that touch the disk make their own files in the temporary,
// system or program folder and delete them before they end. One check needs a second process: a
// test copies the running executable, has Wine report Windows 98 to the copy and starts it with a
// filter for the Windows98Child test. That test skips itself unless the parent has set an
// environment variable, and its result comes back as the exit code.
class CPropuiTestApp : public CWinApp {};
CPropuiTestApp thePropuiTestApp;

// One command line and the options it must leave behind. The args hold no program name, because
// the loop puts one in front; hwnd is a number so that the parsed handle can be compared as one.
struct ParseCase {
  std::vector<const char*> args;
  INT_PTR hwnd;
  const char* devMode;
  std::vector<std::string> pages;
  int dialog;
  const char* printer;
  bool disable, statusOnly;
};

// Catches: keys compared with case, "-" not taken as a switch, a switch
// taking the next switch as its value, pages not accumulating in order, a
// stray value stored for a key that no longer waits.
TEST(CommandLineTest, ParsesEachArgumentAsItComes) {
  // In the "stray" row, the first word comes before any key and is dropped, "one" goes to /PRINTER
  // and ends its wait, so "two" is dropped, and "x" follows an unknown key. A number is read up to
  // the first character that is no digit, so "12ab" gives 12 and "abc" gives 0, the same as no
  // /DIALOG at all.
  const ParseCase cases[] = {
      {{"/hwnd", "1234"}, 1234, "", {}, 0, "", false, false},
      {{"-HWND", "1234"}, 1234, "", {}, 0, "", false, false},
      {{"/HWND", "/DEVMODE", "C:\\t\\a.dm"}, 0, "C:\\t\\a.dm", {}, 0, "", false, false},
      {{"/HWND", "12ab"}, 12, "", {}, 0, "", false, false},
      {{"/EXTPAGE", "A.DLL", "/extpage", "B.DLL"}, 0, "", {"A.DLL", "B.DLL"}, 0, "", false, false},
      {{"/DIALOG", "0"}, 0, "", {}, 0, "", false, false},
      {{"/DIALOG", "abc"}, 0, "", {}, 0, "", false, false},
      {{"/STSONLY", "/DIALOG", "2009"}, 0, "", {}, 2009, "", false, true},
      {{"stray", "/PRINTER", "one", "two", "/Unknown", "x"}, 0, "", {}, 0, "one", false, false},
      {{"/PRINTER", "a", "/PRINTER", "Front Desk", "/DisableControls"}, 0, "", {}, 0, "Front Desk", true, false},
      {{"/DEVMODE"}, 0, "", {}, 0, "", false, false},
  };
  for (const ParseCase& c : cases) {
    // The parser writes into the options it was built on, so each case needs a fresh pair or
    // values would carry over from the row before.
    PropertiesOptions options;
    CPropertiesCommandLineInfo info(options);
    std::vector<char*> argv{const_cast<char*>("CVTSYUI.EXE")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    AfxParseCommandLine(info, (int)argv.size(), argv.data());
    std::string label = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ((INT_PTR)options.hOwnerWnd, c.hwnd) << label;
    EXPECT_STREQ(options.strDevModeFile, c.devMode) << label;
    // Must stop the test on a mismatch: the loop below indexes extPages by the expected count and
    // would read past the end of a shorter array.
    ASSERT_EQ((size_t)options.extPages.GetSize(), c.pages.size()) << label;
    for (size_t i = 0; i < c.pages.size(); ++i) EXPECT_STREQ(options.extPages[(INT_PTR)i], c.pages[i].c_str());
    EXPECT_EQ(options.nDialogId, c.dialog) << label;
    EXPECT_STREQ(options.strPrinterName, c.printer) << label;
    EXPECT_EQ(options.bDisableControls != FALSE, c.disable) << label;
    EXPECT_EQ(options.bStatusOnly != FALSE, c.statusOnly) << label;
  }
}

// The resource library is only read: loaded as data, a missing one gives no
// handle, and the last of several is the one kept.
TEST(CommandLineTest, ResourceLibraryIsLoadedAsData) {
  const std::string self = ProgramFolder() + "CVTSYUI.RDL";
  PropertiesOptions options;
  CPropertiesCommandLineInfo info(options);
  char* argv[] = {const_cast<char*>("x"), const_cast<char*>("/RESOURCE"), const_cast<char*>("K940NOWHERE.DLL")};
  AfxParseCommandLine(info, 3, argv);
  EXPECT_EQ(options.hDialogResource, nullptr);
  char* again[] = {const_cast<char*>("x"), const_cast<char*>("/RESOURCE"), const_cast<char*>(self.c_str())};
  // The same info and options are parsed a second time, so this also shows that a failed load does
  // not block a later one.
  AfxParseCommandLine(info, 3, again);
  // Has to be fatal, since FindResourceA takes a null module to mean the running program and would
  // search the wrong file.
  ASSERT_NE(options.hDialogResource, nullptr);
  EXPECT_NE(FindResourceA(options.hDialogResource, MAKEINTRESOURCEA(2009), (LPCSTR)RT_DIALOG), nullptr);
  FreeLibrary(options.hDialogResource);
}

// GetTempPathA ends the folder with a backslash, so the name is appended as it is. Nothing is
// created here.
std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

// Binary mode matters: text mode would turn each 0x0A byte into two and break the exact sizes the
// tests count on. The stream is a temporary, so the file is closed before the function returns.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), (std::streamsize)bytes.size());
}

// A short file must not change the working mode; a longer one gives its
// first 618 bytes.
TEST(DevModeFileTest, ReadsExactly618Bytes) {
  const std::string path = TempPath("propui_read.dm");
  struct Case {
    size_t size;
    bool read;
  };
  for (const Case& c : {Case{617, false}, Case{618, true}, Case{700, true}, Case{0, false}}) {
    std::string bytes(c.size, '\0');
    // The cast wraps at 256, so byte 0 is 1, byte 1 is 8 and byte 37 is 260 - 256 = 4.
    // Neighbouring bytes differ, which makes a shifted read show up.
    for (size_t i = 0; i < c.size; ++i) bytes[i] = (char)(i * 7 + 1);
    WriteBytes(path, bytes);
    EXTDEVMODE mode;
    // A known fill lets the refused sizes prove that not one of the 618 bytes was touched.
    memset(&mode, 0xAB, sizeof mode);
    EXPECT_EQ(ReadDevModeFile(&mode, path.c_str()), c.read) << c.size;
    std::string expected = c.read ? bytes.substr(0, 618) : std::string(618, (char)0xAB);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&mode), 618), expected) << c.size;
  }
  DeleteFileA(path.c_str());
  EXTDEVMODE mode{};
  EXPECT_FALSE(ReadDevModeFile(&mode, path.c_str()));
}

TEST(DevModeFileTest, WritesAll618BytesOrFails) {
  EXTDEVMODE mode;
  InitWorkingDevMode(&mode);
  EXPECT_EQ(mode.dmCustomPaper.cpSize, 48u);
  mode.dmPublic.dmCopies = 3;
  const std::string path = TempPath("propui_write.dm");
  // The old file is longer than the record, so a write that failed to truncate would leave 282
  // stray bytes and the comparison would fail.
  WriteBytes(path, std::string(900, 'x'));
  ASSERT_TRUE(WriteDevModeFile(&mode, path.c_str()));
  EXPECT_EQ(ReadText(path), std::string(reinterpret_cast<char*>(&mode), 618));
  DeleteFileA(path.c_str());
  EXPECT_FALSE(WriteDevModeFile(&mode, TempPath("no such folder\\x.dm").c_str()));
}

// Each kind of taskbar: the corner a 300 x 200 window goes to, and where the
// usable desktop ends.
TEST(TaskbarRulesTest, CornerAndUsableArea) {
  const RECT desktop = {0, 0, 1024, 768};
  // The corner is the expected left and top after the move; maxRight and maxBottom are the largest
  // values IsOnScreen still accepts.
  struct Case {
    const char* name;
    bool hasTaskbar;
    RECT taskbar;
    POINT corner;
    LONG maxRight, maxBottom;
  };
  // With the bar at the bottom, the left is 1024 - 300 = 724 and the top is 738 - 200 = 538. With
  // the bar at the right, the left is 964 - 300 = 664 and the top is 768 - 200 = 568.
  const Case cases[] = {
      {"bottom", true, {0, 738, 1024, 768}, {724, 538}, 1024, 738},
      {"top", true, {0, 0, 1024, 30}, {724, 568}, 1024, 768},
      {"right", true, {964, 0, 1024, 768}, {664, 568}, 964, 768},
      {"left, starting at the desktop's edge", true, {0, 0, 60, 768}, {664, 568}, 964, 768},
      {"left, starting off the desktop", true, {-4, 0, 56, 768}, {724, 568}, 1024, 768},
  };
  for (const Case& c : cases) {
    TaskbarLayout layout{desktop, c.hasTaskbar, c.taskbar};
    RECT r = {10, 20, 310, 220};
    ASSERT_TRUE(PlaceNearTaskbar(layout, &r)) << c.name;
    EXPECT_EQ(r.left, c.corner.x) << c.name;
    EXPECT_EQ(r.top, c.corner.y) << c.name;
    EXPECT_EQ(r.right - r.left, 300) << c.name;
    EXPECT_EQ(r.bottom - r.top, 200) << c.name;
    EXPECT_TRUE(IsOnScreen(layout, c.maxRight, c.maxBottom)) << c.name;
    // The limits are inclusive: with the bar at the bottom, a right edge of 1024 passes and 1025
    // does not.
    EXPECT_FALSE(IsOnScreen(layout, c.maxRight + 1, c.maxBottom)) << c.name;
    EXPECT_FALSE(IsOnScreen(layout, c.maxRight, c.maxBottom + 1)) << c.name;
    EXPECT_FALSE(IsOnScreen(layout, -1, 10)) << c.name;
  }
  // Without a taskbar both functions answer false, even for a point well inside the desktop, and
  // the rectangle keeps its place.
  TaskbarLayout none{desktop, false, {}};
  RECT r = {10, 20, 310, 220};
  EXPECT_FALSE(PlaceNearTaskbar(none, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_FALSE(IsOnScreen(none, 500, 500));
}

// Unlike the temporary folder, the system directory comes back without a closing backslash, so one
// is added.
std::string SystemFile(const char* name) {
  char folder[MAX_PATH];
  GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\" + name;
}

// DeleteFileA refuses a read-only file, so the attribute is cleared first. Neither result is
// looked at, which lets callers use this on a file that may not exist.
void RemoveFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

TEST(DataDirectoryTest, OnNTTheUsersApplicationData) {
  ASSERT_TRUE(RunningOnWindowsNT());
  char appData[MAX_PATH] = "";
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
  EXPECT_STREQ(FindDataDirectory(), (std::string(appData) + "\\").c_str());
}

// The copy is made once, writable, and never overwrites the user's own.
TEST(DataDirectoryTest, LayoutFileCopiedOnceIntoTheDataDirectory) {
  const std::string source = SystemFile("CVLayout.dat");
  const std::string folder = TempPath("propui_data\\");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string copy = folder + "CVLayout.dat";
  // A copy left by an interrupted run would make the first check below fail.
  RemoveFile(copy);
  WriteBytes(source, "styles");
  // A plain file copy carries the read-only attribute along, so the check that the copy is
  // writable means something only with a read-only source.
  SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY);

  PrepareLayoutFile("");  // no data directory: nothing anywhere
  EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
  PrepareLayoutFile(folder.c_str());
  EXPECT_EQ(ReadText(copy), "styles");
  EXPECT_EQ(GetFileAttributesA(copy.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  WriteBytes(copy, "mine");
  PrepareLayoutFile(folder.c_str());
  EXPECT_EQ(ReadText(copy), "mine");
  EXPECT_NE(GetFileAttributesA(source.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "NT leaves the source alone";

  // The copy goes first, because RemoveDirectoryA fails on a folder that is not empty.
  RemoveFile(copy);
  RemoveDirectoryA(folder.c_str());
  RemoveFile(source);
}

// Run in a copy of this program that Wine tells it is Windows 98.
TEST(DataDirectoryTest, OnWindows98TheProgramFolderAndAWritableLayoutFile) {
  // Wine keeps the reported version by program name, so the copy needs a name of its own to leave
  // this process on NT.
  const std::string child = "propui_tests98.exe";
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string copy = ProgramFolder() + child;
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  ASSERT_TRUE(SetProgramWindowsVersion(child, "win98"));
  const std::string source = SystemFile("CVLayout.dat");
  WriteBytes(source, "styles");
  SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY);

  // The child inherits the environment of this process. The variable is cleared after the run so
  // that Windows98Child still skips itself here, where its checks would fail.
  SetEnvironmentVariableA("K940_PROPUI_WIN98_CHILD", "1");
  DWORD exitCode = 1;
  bool ended = RunProgram("\"" + copy + "\" --gtest_filter=Windows98Child.*", 60000, &exitCode);
  SetEnvironmentVariableA("K940_PROPUI_WIN98_CHILD", nullptr);
  SetProgramWindowsVersion(child, "");
  DeleteFileA(copy.c_str());
  EXPECT_TRUE(ended);
  EXPECT_EQ(exitCode, 0u) << "the Windows 98 child's checks failed";
  // The parent never calls PrepareLayoutFile in this test, so the cleared attribute must come from
  // the child.
  EXPECT_EQ(GetFileAttributesA(source.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "made writable on 9x";
  RemoveFile(source);
}

TEST(Windows98Child, SeesItsOwnFolder) {
  if (!getenv("K940_PROPUI_WIN98_CHILD")) GTEST_SKIP() << "runs in the Windows 98 copy only";
  EXPECT_FALSE(RunningOnWindowsNT());
  EXPECT_STREQ(FindDataDirectory(), ProgramFolder().c_str());
  // The build puts the installed style file beside the programs: whatever is
  // there (or not) stays as it was.
  const std::string mine = ProgramFolder() + "CVLayout.dat";
  // A missing file gives INVALID_FILE_ATTRIBUTES, so comparing this value afterwards also catches
  // a file that was newly created.
  const DWORD before = GetFileAttributesA(mine.c_str());
  const std::string text = before == INVALID_FILE_ATTRIBUTES ? std::string() : ReadText(mine);
  PrepareLayoutFile(FindDataDirectory());
  EXPECT_EQ(GetFileAttributesA(mine.c_str()), before) << "9x copies nothing";
  if (before != INVALID_FILE_ATTRIBUTES) {
    EXPECT_EQ(ReadText(mine), text) << "9x copies nothing";
  }
}

// The caption's name: /PRINTER, else the device name (all 32 bytes when it
// has no NUL), else the model; one page takes the single-page text.
TEST(CaptionTest, NameAndTextByPageCount) {
  HMODULE resources = LoadLibraryA("CVTSYUI.RDL");
  ASSERT_NE(resources, nullptr);
  HINSTANCE kept = AfxGetResourceHandle();
  // FormatCaption takes its texts from the current resource handle. The old handle is put back
  // before the library is freed, or the program would be left pointing at an unloaded module.
  AfxSetResourceHandle(resources);
  struct Case {
    const char* device;
    const char* printer;
    int pages;
    std::string caption;
  };
  const std::string full(32, 'N');
  const Case cases[] = {
      {"", "", 2, "Corvane K940 Properties"},
      {"K940 Office", "", 1, "K940 Office Settings"},
      {"K940 Office", "Front Desk", 3, "Front Desk Properties"},
      {full.c_str(), "", 2, full + " Properties"},
  };
  for (const Case& c : cases) {
    EXTDEVMODE mode;
    InitWorkingDevMode(&mode);
    // No terminator is copied: the 32-byte name fills the field completely, and shorter ones rely
    // on InitWorkingDevMode having left zeros after them.
    memcpy(mode.dmPublic.dmDeviceName, c.device, strnlen(c.device, 32));
    EXPECT_STREQ(FormatCaption(mode, c.printer, c.pages), c.caption.c_str()) << c.device;
  }
  AfxSetResourceHandle(kept);
  FreeLibrary(resources);
}

}  // namespace
