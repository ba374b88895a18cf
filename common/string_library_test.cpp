/*
 * Checks the string library helpers against a real resource library: loading under both spellings,
 * the empty result for whatever is missing, cutting to a small buffer, and the help file's path.
 * The cases need the string library where LoadLibraryExA finds it, with a text under 204.
 */
#include "common/string_library.h"

#include <gtest/gtest.h>

namespace {

// The string library stand-in carries this text under 204 (the address
// format of the support page, one numeric placeholder).
TEST(StringLibrary, LoadsUnderEachSpellingTheCallersUse) {
  for (bool asData : {true, false}) {
    for (const char* name : {kStringLibraryName, kStringLibraryNameUpper}) {
      ResourceLibrary lib;
      ASSERT_TRUE(lib.Load(name, asData)) << name << " data file " << asData;
      std::string text = lib.Text(204);
      EXPECT_NE(text.find("%d"), std::string::npos) << name;
    }
  }
}

TEST(StringLibrary, MissingStringOrLibraryGivesAnEmptyText) {
  ResourceLibrary lib;
  char buf[16];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(lib.LoadText(204, buf, sizeof buf), 0);  // nothing loaded
  EXPECT_STREQ(buf, "");
  ASSERT_TRUE(lib.Load(kStringLibraryName, true));
  // Filled again, so that the empty text below can only come from LoadText writing the terminator
  // itself.
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(lib.LoadText(65000, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(ResourceLibrary().Load("NoSuchLibrary.RDL", true));
}

TEST(StringLibrary, LongTextIsCutToTheBufferAndTerminated) {
  ResourceLibrary lib;
  ASSERT_TRUE(lib.Load(kStringLibraryName, true));
  char buf[6];
  int n = lib.LoadText(204, buf, sizeof buf);
  // Six bytes hold five characters and the NUL; the length returned is that of the cut text.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(strlen(buf), 5u);
}

TEST(StringLibrary, HelpFileLivesInTheSystemDirectory) {
  char dir[MAX_PATH];
  GetSystemDirectoryA(dir, MAX_PATH);
  EXPECT_EQ(HelpFilePath(), std::string(dir) + "\\CVTSY.HLP");
}

}  // namespace
