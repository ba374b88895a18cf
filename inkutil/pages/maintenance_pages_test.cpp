/*
 * Checks which page is loaded for a set of cartridges, where the library is looked for, how a raw
 * job is written and which command line starts the system test page. Pages are recognised by the
 * name in their first line, so the tests see which resource was really used. The registry value
 * written by SetResourceValue steers each load, and PagesTest removes it afterwards. Raw jobs go
 * to a FakeSpooler, and the branches that depend on the Windows version run in a separate probe
 * program. The tests write to HKEY_LOCAL_MACHINE and the printer driver folder, so they need the
 * rights to do so.
 */
#include "inkutil/pages/maintenance_pages.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <string>

#include "common/ink/ink_records.h"
#include "common/testing/wine_version.h"
#include "inkutil/core/testing/fake_spooler.h"

namespace {

constexpr char kDriver[] = "Corvane K940 pages test";

// Builds the mask the page functions expect: {5, 6} becomes 0x20 | 0x40 = 0x60, and an empty list
// becomes 0.
InstalledTypes Types(std::initializer_list<int> types) {
  InstalledTypes mask = 0;
  for (int t : types) mask |= 1u << t;
  return mask;
}

// Null deletes the value, which brings back the default library name; the key itself stays. A
// failed ASSERT_EQ here leaves only this helper, not the calling test.
void SetResourceValue(const char* value) {
  HKEY key = nullptr;
  std::string path = std::string("Software\\Corvane\\") + kDriver;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  if (value)
    RegSetValueExA(key, "InkUtil Resources", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(strlen(value) + 1));
  else
    RegDeleteValueA(key, "InkUtil Resources");
  RegCloseKey(key);
}

// The name of the page that was loaded (its first line names it), or "".
std::string LoadedPage(InkPage page, InstalledTypes installed) {
  BYTE* data = nullptr;
  DWORD length = 0;
  // An empty string means that no page was loaded, while "?" means that one was loaded but lacks
  // the expected header.
  if (!LoadPageResource(page, installed, kDriver, nullptr, &data, &length)) return "";
  std::string text(reinterpret_cast<char*>(data), length);
  FreePageBuffer(data);
  const std::string header = "K940 MAINTENANCE PAGE ";
  if (text.compare(0, header.size(), header) != 0) return "?";
  // The header is 22 characters long; for the cleaning page the '\r' is at 38, so 16 characters
  // remain: RC_CLEANING_PAGE.
  return text.substr(header.size(), text.find('\r') - header.size());
}

class PagesTest : public ::testing::Test {
 protected:
  // Runs even after a fatal assertion, so a library name set by one test does not steer the next.
  void TearDown() override { SetResourceValue(nullptr); }
};

}  // namespace

// The variant alignment pages have a fallback, so a variant missing from the library would show up
// here as RC_ALIGNMENT_PAGE instead of the expected name. The last test-page case has type 3
// alone, which does not count as a colour kind.
TEST_F(PagesTest, PageChosenByInstalledCartridges) {
  struct Case {
    InkPage page;
    std::initializer_list<int> types;
    const char* expected;
  } cases[] = {
      {InkPage::Alignment, {2, 3}, "RC_PHOTO_ALIGNMENT_PAGE"},
      {InkPage::Alignment, {1, 3}, "RC_PHOTO_ALIGNMENT_PAGE"},  // photo wins over black
      {InkPage::Alignment, {2}, "RC_COLOR_ALIGNMENT_PAGE"},
      {InkPage::Alignment, {}, "RC_COLOR_ALIGNMENT_PAGE"},  // no black kind at all
      {InkPage::Alignment, {5, 6}, "RC_ALIGNMENT_PAGE"},
      {InkPage::Alignment, {7, 4}, "RC_ALIGNMENT_PAGE"},
      {InkPage::Alignment, {4}, "RC_BLACK_ALIGNMENT_PAGE"},
      {InkPage::Alignment, {1, 8}, "RC_BLACK_ALIGNMENT_PAGE"},
      {InkPage::Cleaning, {2, 3}, "RC_PHOTO_CLEANING_PAGE"},
      {InkPage::Cleaning, {2, 1}, "RC_CLEANING_PAGE"},
      {InkPage::Test, {5}, "RC_COLOR_TEST_PAGE"},
      {InkPage::Test, {1}, "RC_BLACK_TEST_PAGE"},
      {InkPage::Test, {3}, "RC_BLACK_TEST_PAGE"},
  };
  SetResourceValue(nullptr);  // CVVJRES.DLL beside the program
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, LoadedPage(c.page, Types(c.types)));
  }
}

// One library lacks the variant alignment pages and the other lacks RC_ALIGNMENT_PAGE, so each
// half of the lookup is tried alone. With types 2 and 1 the first choice is RC_ALIGNMENT_PAGE
// itself, and nothing is tried after it.
TEST_F(PagesTest, MissingVariantsFallBackOnlyWhereAllowed) {
  struct Case {
    const char* library;
    InkPage page;
    std::initializer_list<int> types;
    const char* expected;
  } cases[] = {
      {"inkres_fallback.dll", InkPage::Alignment, {2, 3}, "RC_ALIGNMENT_PAGE"},
      {"inkres_fallback.dll", InkPage::Alignment, {2}, "RC_ALIGNMENT_PAGE"},
      {"inkres_fallback.dll", InkPage::Alignment, {1}, "RC_ALIGNMENT_PAGE"},
      {"inkres_fallback.dll", InkPage::Test, {1}, ""},
      {"inkres_fallback.dll", InkPage::Cleaning, {2}, ""},
      {"inkres_variants.dll", InkPage::Alignment, {2, 1}, ""},  // black and colour: no fallback
      {"inkres_variants.dll", InkPage::Alignment, {1}, "RC_BLACK_ALIGNMENT_PAGE"},
      {"NoSuchLibrary.dll", InkPage::Alignment, {1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + (c.expected[0] ? c.expected : "none"));
    SetResourceValue(c.library);
    EXPECT_EQ(c.expected, LoadedPage(c.page, Types(c.types)));
  }
}

// LoadedPage passes no printer handle, so DriverVersion answers 3 and the search goes to the "3"
// folder prepared here.
TEST_F(PagesTest, LibraryIsFoundInTheDriverVersionFolder) {
  char folder[MAX_PATH] = {};
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), MAX_PATH, &needed));
  std::string versionFolder = std::string(folder) + "\\3";
  // The result is ignored because the folder may already exist; if it could not be made, the copy
  // below fails and reports it.
  CreateDirectoryA(versionFolder.c_str(), nullptr);
  std::string copy = versionFolder + "\\InkPagesTestRes.dll";
  char source[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, source, MAX_PATH);
  std::string library = source;
  library = library.substr(0, library.find_last_of('\\') + 1) + "inkres_fallback.dll";
  ASSERT_TRUE(CopyFileA(library.c_str(), copy.c_str(), FALSE));
  SetResourceValue("InkPagesTestRes.dll");  // not on the search path: only the driver folder has it
  EXPECT_EQ("RC_ALIGNMENT_PAGE", LoadedPage(InkPage::Alignment, Types({1})));
  // Deleting works here because LoadPageResource has already unloaded the library.
  DeleteFileA(copy.c_str());
}

// The three calls cover a full write, a short write and a printer that cannot be opened.
TEST(SendRawJob, WritesOneRawPageAndReportsShortWrites) {
  FakeSpooler spooler;
  FakePrinter& printer = spooler.Add("Pages Printer");
  const char bytes[] = "K940 MAINTENANCE PAGE RC_CLEANING_PAGE\r\n";
  // Leaves out the string's terminator, which is not part of the page.
  const DWORD length = sizeof bytes - 1;

  EXPECT_EQ(1, SendRawJob("Pages Printer", bytes, length, "Cleaning Page", FALSE));
  ASSERT_EQ(1u, printer.jobs.size());
  EXPECT_EQ("Cleaning Page", printer.jobs[0].document);
  EXPECT_EQ("RAW", printer.jobs[0].dataType);
  EXPECT_EQ(1u, printer.jobs[0].level);
  EXPECT_TRUE(printer.jobs[0].ended);
  EXPECT_EQ(std::string(bytes, length), std::string(printer.jobs[0].data.begin(), printer.jobs[0].data.end()));

  // Only 10 of the 40 bytes are accepted, so the call must return 0.
  printer.writeLimit = 10;
  EXPECT_EQ(0, SendRawJob("Pages Printer", bytes, length, "Test Page", FALSE));
  ASSERT_EQ(2u, printer.jobs.size());
  EXPECT_TRUE(printer.jobs[1].ended);  // the job is ended even so

  EXPECT_EQ(0, SendRawJob("No Such Printer", bytes, length, "Test Page", FALSE));
  // Checked after all three calls, so it covers the handles of the successful and the short write
  // together.
  EXPECT_EQ(0, spooler.openHandles);
}

TEST(SystemTestPage, RundllByFullPathAndOnlySafeNames) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string program = std::string(system) + "\\rundll32.exe";
  char path[MAX_PATH + 16], line[600];

  ASSERT_TRUE(BuildSystemTestPageCommand("Corvane K940", false, path, sizeof path, line, sizeof line));
  EXPECT_EQ(program, path);
  EXPECT_EQ("\"" + program + "\" printui.dll,PrintUIEntry /k /n \"Corvane K940\"", std::string(line));
  // Backslashes at the start or in the middle of a name are accepted; only one at the very end is
  // refused.
  ASSERT_TRUE(BuildSystemTestPageCommand("\\\\server\\K940", false, path, sizeof path, line, sizeof line));
  EXPECT_EQ("\"" + program + "\" printui.dll,PrintUIEntry /k /n \"\\\\server\\K940\"", std::string(line));
  // The 9x command line carries no printer name; the printer is picked later in the dialog.
  ASSERT_TRUE(BuildSystemTestPageCommand("Corvane K940", true, path, sizeof path, line, sizeof line));
  EXPECT_EQ("\"" + program + "\" msprint2.dll,RUNDLL_PrintTestPage", std::string(line));

  for (const char* bad : {"", "K940\" /x \"", "K940\\", "K940\r\nx", "K940\tx"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(BuildSystemTestPageCommand(bad, false, path, sizeof path, line, sizeof line));
    // The name is refused before any process is created, so this starts nothing.
    EXPECT_EQ(0, PrintSystemTestPage(bad, nullptr));
  }
  // The buffer is larger, but its stated size of 20 cannot hold the quoted program path.
  EXPECT_FALSE(BuildSystemTestPageCommand("K940", false, path, sizeof path, line, 20));  // too long for the buffer
}

// The version is set for the probe program alone, so this test process keeps its own. The probe
// returns the number of its first failed check: 5, for example, means the job was started at the
// wrong document level.
TEST(PagesOnOlderSystems, RawJobFormAndDriverFolderByVersion) {
  const std::string probe = ProgramFolder() + "inkutil_pages_probe.exe";
  for (const char* version : {"win98", "nt40"}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(SetProgramWindowsVersion("inkutil_pages_probe.exe", version));
    // Starts at a value that is not success, so a code that was never filled in cannot pass as 0.
    DWORD code = 99;
    ASSERT_TRUE(RunProgram("\"" + probe + "\" " + version, 30000, &code));
    EXPECT_EQ(0u, code);
  }
  EXPECT_TRUE(SetProgramWindowsVersion("inkutil_pages_probe.exe", ""));
}
