// The model tables as built from the library's resources, and the user
// papers of CVCPaper.dat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driverui/test/core_fixture.h"
#include "driverui/test/user_papers.h"

using namespace driverui;
using namespace driverui_testing;

namespace {

// Each table is present twice, once under its number as both type and name and once by name under
// MODELDATA. Both copies have to hold the same bytes, so a change to one must be made to the
// other.
TEST(ModelDataTest, TablesAsTheResourcesHoldThem) {
  // The resources' own sizes: 24 papers, 1 bin, 4 resolutions, 6 media, 52 bytes of defaults.
  const struct {
    WORD id;
    DWORD size;
    const wchar_t* name;
  } resources[] = {{kResPapers, 24 * 18, L"RC_PAPERS"}, {kResBins, 4, L"RC_BINS"}, {kResResolutions, 4 * 14, L"RC_RESO"},
                   {kResDefaults, 52, L"RC_DEFAULTS"}, {kResMedia, 6 * 4, L"RC_MEDIA"}};
  HMODULE self = GetModuleHandleW(nullptr);
  for (const auto& r : resources) {
    HRSRC numeric = FindResourceW(self, MAKEINTRESOURCEW(r.id), MAKEINTRESOURCEW(r.id));
    HRSRC named = FindResourceW(self, r.name, L"MODELDATA");
    ASSERT_TRUE(numeric && named) << r.id;
    ASSERT_EQ(r.size, SizeofResource(self, numeric)) << r.id;
    ASSERT_EQ(r.size, SizeofResource(self, named)) << r.id;
    EXPECT_EQ(0, memcmp(LockResource(LoadResource(self, numeric)), LockResource(LoadResource(self, named)), r.size))
        << r.id;
  }

  const ModelData& m = Model();
  // The custom-size record 384 is not a list entry.
  size_t builtIn = 0;
  // Adds 1 for each code up to 384. User papers start at 385, so any loaded on this machine do not
  // disturb the count: 24 records less the custom one make 23.
  for (const auto& p : m.papers()) builtIn += p.code <= kPaperCustom;
  EXPECT_EQ(23u, builtIn);
  EXPECT_EQ(nullptr, m.PaperByCode(kPaperCustom));
  const PaperEntry* a4 = m.PaperByCode(DMPAPER_A4);
  ASSERT_NE(nullptr, a4);
  EXPECT_STREQ(L"A4", a4->name);
  // Hundredths of an inch times 254 give micrometres: 827 becomes 210058, about 210 mm.
  EXPECT_EQ(827 * 254, a4->width);
  EXPECT_EQ(13 * 254, a4->left);
  // The right and bottom values are positions measured from the top left corner, not margins: the
  // left margin of 13 plus a printable width of 800 gives 813.
  EXPECT_EQ((800 + 13) * 254, a4->right);
  EXPECT_EQ((1109 + 10) * 254, a4->bottom);
  // The search ignores case and returns the same entry, not a copy.
  EXPECT_EQ(a4, m.PaperByName(L"a4"));
  ASSERT_EQ(1u, m.bins().size());
  EXPECT_EQ(DMBIN_AUTO, m.bins()[0].code);
  ASSERT_EQ(4u, m.resolutions().size());
  EXPECT_EQ(DMRES_LOW, m.resolutions()[m.defaultResolution()].dmres);
  EXPECT_EQ(2400, m.ResolutionByDmres(DMRES_HIGH)->reportedX);
  EXPECT_EQ(6u, m.media().size());
  EXPECT_EQ(0, memcmp("Z8", m.defaults().szEngineId, 2));
  EXPECT_EQ(0x0381BF0Fu, m.defaults().dwDefaultFields);
  EXPECT_EQ(270, m.defaults().wLandscapeAngle);
}

std::wstring WriteUserPapers(const std::vector<UserPaper>& papers) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The name is the same for each call in one process, so a later call replaces the earlier file.
  std::wstring path = std::wstring(temp) + L"k940-userpapers-" + std::to_wstring(GetCurrentProcessId()) + L".dat";
  WriteUserPaperFile(path, papers);
  return path;
}

TEST(ModelDataTest, UserPapersTakeCodesFrom385AndSkipBadRecords) {
  // Uses tables of its own, because loading papers would otherwise change the shared model that
  // other tests read.
  ModelData m(GetModuleHandleW(nullptr), Strings());
  size_t builtIn = 0;
  for (const auto& p : m.papers()) builtIn += p.code <= kPaperCustom;
  ASSERT_EQ(23u, builtIn);
  UserPaper good{1000, 1500, 1, 48, "Postcard wide", 50, 60, 30, 40};
  UserPaper badSize = good;
  // The record states its own size, 48 in a good one; any other value has it skipped.
  badSize.cpSize = 47;
  UserPaper noIndex = good;
  noIndex.cpIndex = 0;
  UserPaper fullName = good;
  memset(fullName.cpName, 'N', 32);  // no terminating zero
  std::wstring path = WriteUserPapers({good, badSize, noIndex, fullName});
  EXPECT_EQ(2, m.LoadUserPapersFrom(path.c_str()));
  ASSERT_EQ(25u, m.papers().size());
  const PaperEntry* first = m.PaperByCode(385);
  const PaperEntry* second = m.PaperByCode(386);
  ASSERT_TRUE(first && second) << "skipped records used up codes";
  EXPECT_STREQ(L"Postcard wide", first->name);
  // One of the 32 characters is given up for the terminator, which leaves 31.
  EXPECT_EQ(std::wstring(31, L'N'), second->name);
  // Tenths of a millimetre to the nearest hundredth of an inch, then micrometres.
  EXPECT_EQ(394 * 254, first->width);
  // 1500 tenths of a millimetre are 5.906 inches, so 591 hundredths. In the same way the margins
  // 30, 50, 40 and 60 become 12 left, 20 top, 16 right and 24 bottom.
  EXPECT_EQ(591 * 254, first->length);
  EXPECT_EQ(12 * 254, first->left);
  EXPECT_EQ(20 * 254, first->top);
  EXPECT_EQ((394 - 16) * 254, first->right);
  EXPECT_EQ((591 - 24) * 254, first->bottom);

  // Loading again replaces the user papers; a file that does not open keeps them.
  path = WriteUserPapers({good});
  EXPECT_EQ(1, m.LoadUserPapersFrom(path.c_str()));
  // 23 built-in papers and the one just loaded; the two from the first file are gone.
  EXPECT_EQ(24u, m.papers().size());
  DeleteFileW(path.c_str());
  // The file was deleted just above, so opening it fails: the result is 0 and the paper loaded
  // before stays in the table.
  EXPECT_EQ(0, m.LoadUserPapersFrom(path.c_str()));
  EXPECT_EQ(24u, m.papers().size());
}

}  // namespace
