// TsyUiNT.dll as the spooler and applications load it: it attaches only when
// CVVJTSY.INI names a string library in the driver folder, and answers
// DrvDeviceCapabilities and DrvConvertDevMode from its model tables, the
// user's papers and the printer's device mode.
#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/devmode.h"
#include "driverui/ddi_ui.h"
#include "driverui/test/user_papers.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

// Private capability indexes, asked through the same DrvDeviceCapabilities entry as the DC_ ones.
// Names come back as narrow strings in 64-byte cells and codes as DWORDs, so each buffer below is
// the expected count times that cell.
constexpr WORD kResolutionNames = 1025, kResolutionMasks = 1026, kMediaCodes = 1027, kMediaNames = 1028;

// Keeps the final backslash, so a file name can be appended directly: "C:\t\a.exe" gives "C:\t\".
std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring UserPaperFile() {
  wchar_t folder[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder);
  return std::wstring(folder) + L"\\CVCPaper.dat";
}

// Loads TsyUiNT once for the program: first without its files in the driver
// folder (it must refuse), then with them and with two user papers.
class TsyUiNTEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id gives each running copy of the test a driver folder of its own.
    std::wstring root = std::wstring(temp) + L"k940-tsyui-" + std::to_wstring(GetCurrentProcessId());
    SetEnvironmentVariableW(L"K940_PRINTER_DRIVER_DIR", root.c_str());
    std::wstring three = root + L"\\w32x86\\3\\";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\w32x86").c_str(), nullptr);
    CreateDirectoryW(three.c_str(), nullptr);
    std::wstring dll = ExeFolder() + L"TsyUiNT.dll";
    // This load has to come before the copies below, while the folder is still empty. If it does
    // succeed, the module is freed so that the later LoadLibraryW runs process attach again
    // instead of only raising the reference count.
    HMODULE early = LoadLibraryW(dll.c_str());
    loadedWithoutFiles = early != nullptr;
    if (early) FreeLibrary(early);
    for (const wchar_t* file : {L"CVVJTSY.INI", L"CVtsystr.dll"})
      CopyFileW((ExeFolder() + file).c_str(), (three + file).c_str(), FALSE);

    // Two user papers, in place of any the user has, while the model is built.
    std::wstring papers = UserPaperFile();
    // When the user has no paper file, this move and the one that restores it both fail
    // harmlessly, and the path ends up empty as it began.
    saved = papers + L".k940-test-saved";
    MoveFileExW(papers.c_str(), saved.c_str(), MOVEFILE_REPLACE_EXISTING);
    WriteUserPaperFile(papers, {{1000, 1500, 1, 48, "Card A", 30, 30, 30, 30}, {1200, 1800, 2, 48, "Card B", 30, 30, 30, 30}});
    module = LoadLibraryW(dll.c_str());
    // The test's file must be gone before the user's is moved back, because a move without
    // MOVEFILE_REPLACE_EXISTING fails if the target exists.
    DeleteFileW(papers.c_str());
    MoveFileExW(saved.c_str(), papers.c_str(), 0);
  }
  static inline bool loadedWithoutFiles = false;
  static inline HMODULE module = nullptr;
  std::wstring saved;
};

// The variable exists only to make the registration run during static initialisation, ahead of
// RUN_ALL_TESTS. Googletest takes ownership of the environment and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TsyUiNTEnvironment);

// Gives null for a name the module doesn't export, so SetUp asserts the pointers before any test
// calls through them.
template <class Fn>
Fn Entry(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(TsyUiNTEnvironment::module, name)));
}

class TsyUiNTTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, TsyUiNTEnvironment::module) << "TsyUiNT.dll did not attach with its files in place";
    caps_ = Entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    convert_ = Entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
    ASSERT_TRUE(caps_ && convert_ && Entry<PFN_DevQueryPrintEx>("DevQueryPrintEx"));
    printer_.name = UniqueName(L"TsyUiNT caps");
    printer_.driver = L"K940 Test Driver";
    printer_.port = L"K940TSYUI:";
    ASSERT_TRUE(CreatePrinter(printer_));
    ASSERT_TRUE(OpenPrinterW(printer_.name.data(), &handle_, nullptr));
  }
  // Googletest runs this even when an assertion stopped SetUp early, so the handle may still be
  // null here.
  void TearDown() override {
    if (handle_) ClosePrinter(handle_);
    DeletePrinter(printer_.name);
  }
  // A null buffer asks for the count or scalar alone. The name is copied because the entry point
  // takes a writable string. A given device replaces only the name; the handle stays that of the
  // fixture's printer.
  DWORD Caps(WORD index, void* out = nullptr, const wchar_t* device = nullptr) {
    std::wstring name = device ? device : printer_.name;
    return caps_(handle_, name.data(), index, out, nullptr);
  }

  PFN_DrvDeviceCapabilities caps_ = nullptr;
  PFN_DrvConvertDevMode convert_ = nullptr;
  TestPrinter printer_;
  HANDLE handle_ = nullptr;
};

TEST_F(TsyUiNTTest, RefusesToAttachWithoutItsStringLibrary) {
  EXPECT_FALSE(TsyUiNTEnvironment::loadedWithoutFiles);
}

TEST_F(TsyUiNTTest, PapersResolutionsAndExtents) {
  // The two user papers follow 23 built-in ones. A fatal assertion is used because the buffers
  // below are sized for exactly 25 entries.
  ASSERT_EQ(25u, Caps(DC_PAPERS));
  std::vector<WORD> codes(25);
  Caps(DC_PAPERS, codes.data());
  // User papers are numbered on from 384, so Card A gets 385 and Card B 386.
  EXPECT_EQ(385, codes[23]);
  EXPECT_EQ(386, codes[24]);
  std::vector<wchar_t> names(25 * 64);
  EXPECT_EQ(25u, Caps(DC_PAPERNAMES, names.data()));
  EXPECT_STREQ(L"Letter", names.data());
  // Each name fills a cell of 64 wide characters, so the last of the 25 starts at character 24 *
  // 64 = 1536.
  EXPECT_STREQ(L"Card B", names.data() + 24 * 64);
  // Extents are in tenths of a millimetre, width in the low word and length in the high word: 76.2
  // x 127.0 mm up to 215.9 x 431.8 mm. Both cards lie inside these limits and so don't move them.
  EXPECT_EQ(static_cast<DWORD>(MAKELONG(762, 1270)), Caps(DC_MINEXTENT));
  EXPECT_EQ(static_cast<DWORD>(MAKELONG(2159, 4318)), Caps(DC_MAXEXTENT));

  LONG pairs[8] = {};
  ASSERT_EQ(4u, Caps(DC_ENUMRESOLUTIONS, pairs));
  // Four x, y pairs in the driver's own order. The names further down are ordered differently:
  // pair 0 is 600 x 600, while name 0 is the 300 x 600 draft.
  const LONG expected[8] = {600, 600, 300, 600, 1200, 1200, 2400, 1200};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], pairs[i]) << i;

  char resolutionNames[4 * 64];
  ASSERT_EQ(4u, Caps(kResolutionNames, resolutionNames));
  EXPECT_STREQ("Draft (300 x 600 dpi)", resolutionNames);
  DWORD masks[4] = {}, media[6] = {};
  ASSERT_EQ(4u, Caps(kResolutionMasks, masks));
  EXPECT_EQ(15u, masks[0]);
  EXPECT_EQ(3u, masks[3]);
  ASSERT_EQ(6u, Caps(kMediaCodes, media));
  const DWORD mediaCodes[6] = {1, 257, 3, 2, 258, 259};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mediaCodes[i], media[i]) << i;
  char mediaNames[6 * 64];
  ASSERT_EQ(6u, Caps(kMediaNames, mediaNames));
  EXPECT_STREQ("Plain Paper", mediaNames);
}

TEST_F(TsyUiNTTest, ScalarAnswers) {
  // Every query here passes no buffer. 0xFFFFFFFF is the DWORD form of -1, the answer for an index
  // the driver doesn't support, as distinct from 0, which is a real answer for DC_STAPLE.
  const struct {
    WORD index;
    DWORD answer;
  } cases[] = {
      {DC_ORIENTATION, 270}, {DC_COPIES, 99},  {DC_COLLATE, 1},       {DC_COLORDEVICE, 1},   {DC_PRINTRATE, 2},
      {DC_DUPLEX, 1},        {DC_BINS, 1},     {DC_SIZE, 220},        {DC_EXTRA, 1068},      {DC_TRUETYPE, 0},
      {DC_STAPLE, 0},        {DC_NUP, 5},      {DC_FILEDEPENDENCIES, 0xFFFFFFFF}, {DC_BINADJUST, 0xFFFFFFFF},
      {DC_EMF_COMPLIANT, 0xFFFFFFFF},          {DC_DATATYPE_PRODUCED, 0xFFFFFFFF}, {DC_MANUFACTURER, 0xFFFFFFFF},
      {DC_MODEL, 0xFFFFFFFF}, {DC_PERSONALITY, 0xFFFFFFFF}, {DC_PRINTERMEM, 0xFFFFFFFF},
      {DC_MEDIATYPENAMES, 0xFFFFFFFF},         {DC_MEDIATYPES, 0xFFFFFFFF}, {999, 0xFFFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer, Caps(c.index)) << c.index;
  // A printer on another machine prints on one side only.
  EXPECT_EQ(0u, Caps(DC_DUPLEX, nullptr, L"\\\\srv\\p"));
}

TEST_F(TsyUiNTTest, AFaultingBufferStopsTheFillingQuietly) {
  // Any write to this page raises an access violation. The driver has to catch it and still return
  // the full count.
  void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(25u, Caps(DC_PAPERS, page));
  EXPECT_EQ(25u, Caps(DC_PAPERNAMES, page));
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(TsyUiNTTest, ConvertDevModeGivesTheDriverDefault) {
  std::vector<BYTE> buffer(kExtDevModeWSize);
  auto* out = reinterpret_cast<DEVMODEW*>(buffer.data());
  // Deliberately too small. The refused call stores the needed size here, and the successful calls
  // below pass that value back in.
  LONG size = 100;
  EXPECT_FALSE(convert_(printer_.name.data(), nullptr, out, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(kExtDevModeWSize, size);
  EXPECT_FALSE(convert_(printer_.name.data(), nullptr, out, nullptr, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  ASSERT_TRUE(convert_(printer_.name.data(), nullptr, out, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(kExtDevModeWSize, size);
  const auto* dm = reinterpret_cast<const EXTDEVMODEW*>(buffer.data());
  // dmDeviceName holds 32 characters with its terminator, so a longer printer name is cut to 31.
  EXPECT_EQ(printer_.name.substr(0, 31), dm->dmPublic.dmDeviceName);
  // The expected paper code depends on the locale, so whoever starts the test supplies it. It's
  // checked first because atoi can't take null.
  char* expected = getenv("K940_EXPECTED_PAPER");
  ASSERT_NE(nullptr, expected);
  EXPECT_EQ(atoi(expected), dm->dmPublic.dmPaperSize) << "the default paper of the user's locale";
  EXPECT_EQ(0, memcmp("Z8", dm->dmEngineId, 2));

  // The default merged into a converted record; a bad input is refused.
  std::vector<BYTE> copy = buffer;
  // Input and output are separate buffers, so the 5 copies read through dm below can only have got
  // there by the conversion.
  auto* in = reinterpret_cast<EXTDEVMODEW*>(copy.data());
  in->dmPublic.dmCopies = 5;
  EXPECT_TRUE(convert_(printer_.name.data(), reinterpret_cast<DEVMODEW*>(in), out, &size, CDM_CONVERT));
  EXPECT_EQ(5, dm->dmPublic.dmCopies);
  in->dmPublic.dmCopies = 0;
  EXPECT_FALSE(convert_(printer_.name.data(), reinterpret_cast<DEVMODEW*>(in), out, &size, CDM_CONVERT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // The size is still valid at this point, so the refusal comes from the printer name.
  std::wstring missing = L"No such K940 printer";
  EXPECT_FALSE(convert_(missing.data(), nullptr, out, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

}  // namespace
