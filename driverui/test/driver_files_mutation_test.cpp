// The files TsyUiNT reads, damaged in seeded ways: the user paper file
// (the papers the driver offers, numbered as the paper page numbers the
// slots) and its settings file CVVJTSY.INI (the string library it loads, the
// module names it writes into the printer's data at initialisation).
#include <windows.h>
#include <shlobj.h>
#include <winddiui.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/devmode_mutation.h"
#include "common/testing/mutation.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "driverui/library.h"
#include "driverui/model_data.h"
#include "driverui/test/core_fixture.h"
#include "driverui/test/user_papers.h"

namespace {

constexpr uint32_t kSeed = 0xC07D0F11;
constexpr size_t kPaperHeader = 8, kPaperRecord = sizeof(UserPaper);

std::string TempPath(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Catches: a damaged user paper taken with a size the paper page never
// stores (widening the custom sizes validation accepts), names read past
// their 32 bytes, codes that do not follow the page's numbering of the used
// slots, a count trusted past the records present.
TEST(DriverFilesMutation, UserPapersStayWithinTheModel) {
  const std::vector<UserPaper> sound = {{1016, 1524, 1, 48, "Card", 63, 63, 63, 63},
                                        {2159, 2794, 0, 48, "", 127, 127, 127, 127},
                                        {1000, 1500, 3, 48, "Photo 10x15", 50, 50, 50, 50},
                                        {2159, 4318, 4, 48, "Long name of thirty-one letters", 127, 127, 127, 127},
                                        {762, 1270, 5, 48, "Smallest", 63, 63, 63, 63}};
  const std::string path = TempPath("k940-driver-papers") + ".dat";
  WriteUserPaperFile(Wide(path), sound);
  const std::string text = ReadText(path);
  MutationRun run(MutationBytes(text.begin(), text.end()), UserPaperFileLayout(sound.size()), kSeed);
  driverui::ModelData model(GetModuleHandleW(nullptr), driverui_testing::Strings());
  const driverui::ModelDefaults& limits = model.defaults();
  ASSERT_EQ(4, model.LoadUserPapersFrom(Wide(path).c_str()));
  const size_t builtIn = model.papers().size() - 4;
  const size_t count = MutationCaseCount(1200, 40);
  for (size_t index : run.Indexes(count)) {
    const MutationCase c = run.Case(index);
    const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
    const int taken = model.LoadUserPapersFrom(Wide(path).c_str());
    ASSERT_LE(static_cast<size_t>(taken), (c.bytes.size() > kPaperHeader ? c.bytes.size() - kPaperHeader : 0) / kPaperRecord)
        << where;
    ASSERT_EQ(builtIn + taken, model.papers().size()) << where;
    short last = 384;
    for (size_t i = builtIn; i < model.papers().size(); ++i) {
      const driverui::PaperEntry& paper = model.papers()[i];
      ASSERT_GT(paper.code, last) << where;
      last = paper.code;
      ASSERT_LT(wcsnlen(paper.name, 64), 64u) << where;
    }
    // Sizes are kept in micrometres on whole hundredths of an inch.
    ASSERT_GE(model.minWidth(), limits.wMinPaperWidth - 2) << where;
    ASSERT_LE(model.maxWidth(), limits.wMaxPaperWidth + 2) << where;
    ASSERT_GE(model.minLength(), limits.wMinPaperLength - 2) << where;
    ASSERT_LE(model.maxLength(), limits.wMaxPaperLength + 2) << where;
  }
  DeleteFileA(path.c_str());
}

// The faults the run found, as rows: a slot whose width a damage set to 0
// was taken, and every custom size down to 0 passed validation from then on;
// the page still counts such a slot, so the papers after it keep its codes.
TEST(DriverFilesMutation, FoundFaultsStayMended) {
  const std::string path = TempPath("k940-driver-papers-rows") + ".dat";
  WriteUserPaperFile(Wide(path), {{0, 1524, 1, 48, "Zero wide", 63, 63, 63, 63},
                                  {60000, 1524, 2, 48, "Six metres", 63, 63, 63, 63},
                                  {1016, 1524, 3, 48, "Card", 63, 63, 63, 63}});
  driverui::ModelData model(GetModuleHandleW(nullptr), driverui_testing::Strings());
  ASSERT_EQ(1, model.LoadUserPapersFrom(Wide(path).c_str()));
  EXPECT_EQ(387, model.papers().back().code);
  EXPECT_STREQ(L"Card", model.papers().back().name);
  EXPECT_EQ(model.defaults().wMinPaperWidth, model.minWidth());
  EXPECT_EQ(model.defaults().wMaxPaperWidth, model.maxWidth());
  DeleteFileA(path.c_str());
}

// The driver folder's CVVJTSY.INI, where TsyUiNT's process attach looks first
// (the test environment made it).
std::string DriverFolderIni() {
  char root[MAX_PATH] = "";
  GetEnvironmentVariableA("K940_PRINTER_DRIVER_DIR", root, MAX_PATH);
  return std::string(root) + "\\w32x86\\3\\CVVJTSY.INI";
}

// The lines of the sound text up to and with line `line` are all there.
bool LinesIntact(const MutationBytes& damaged, const std::string& sound, int line) {
  size_t end = 0;
  for (int i = 0; i <= line; ++i) end = sound.find('\n', end) + 1;
  return damaged.size() >= end && std::memcmp(damaged.data(), sound.data(), end) == 0;
}

// Catches: a damaged settings file that loads another library than the
// string library beside it, one that fails to load it although its section
// and key are whole, or values that run past their buffers.
TEST(DriverFilesMutation, SettingsFileLoadsOnlyTheStringLibrary) {
  const std::string ini = DriverFolderIni();
  const std::string sound = ReadText(ini);
  ASSERT_FALSE(sound.empty()) << ini;
  const std::string stringLibrary = ini.substr(0, ini.rfind('\\') + 1) + "CVtsystr.dll";
  MutationRun run(sound, kSeed + 1);
  const char* keys[] = {"TSY_STRRESOURCE_FILE", "TSY_CVXCOLOR_FILE", "TSY_FORMATTER_FILE", "TSY_PRINTPROCESSOR_NAME",
                        "TSY_PRINTPROCESSOR"};
  const size_t count = MutationCaseCount(400, 20);
  for (size_t index : run.Indexes(count)) {
    const MutationCase c = run.Case(index);
    const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
    ASSERT_TRUE(WriteBytes(ini, c.bytes.data(), c.bytes.size())) << where;
    HMODULE loaded = driverui::LoadStringLibrary();
    if (loaded) {
      char name[MAX_PATH] = "";
      GetModuleFileNameA(loaded, name, MAX_PATH);
      FreeLibrary(loaded);
      ASSERT_EQ(0, lstrcmpiA(name, stringLibrary.c_str())) << where << ": " << name;
    } else {
      ASSERT_FALSE(LinesIntact(c.bytes, sound, 1)) << where << ": the string library was not loaded";
    }
    for (int key = 0; key < 5; ++key) {
      const std::string value = driverui::ModuleSetting(ini, keys[key], "fallback");
      ASSERT_LT(value.size(), static_cast<size_t>(MAX_PATH)) << where;
      if (LinesIntact(c.bytes, sound, key + 1)) {
        const size_t line = sound.find(keys[key]);
        const size_t from = sound.find('=', line) + 1;
        ASSERT_EQ(sound.substr(from, sound.find('\n', from) - from), value) << where;
      }
    }
  }
  ASSERT_TRUE(WriteBytes(ini, sound.data(), sound.size()));
}

}  // namespace
