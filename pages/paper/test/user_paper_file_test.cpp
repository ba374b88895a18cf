// The user paper file and the unit conversions: what a damaged file leaves
// in the list, how slots are numbered for the driver, that a failed save
// keeps the old file whole, and the conversions and texts the dialog and the
// page show.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/test_files.h"
#include "pages/paper/paper_record.h"
#include "pages/paper/paper_units.h"
#include "pages/paper/test/paper_test_support.h"

namespace {

using paper_testing::ScratchFolder;

// One 52-byte record; name copied without regard to its NUL.
std::string Record(WORD width, WORD length, DWORD index, const char* name, DWORD size = 48) {
  std::string bytes(52, '\0');
  std::memcpy(&bytes[0], &width, 2);
  std::memcpy(&bytes[2], &length, 2);
  std::memcpy(&bytes[4], &index, 4);
  std::memcpy(&bytes[8], &size, 4);
  std::memcpy(&bytes[12], name, std::min<size_t>(std::strlen(name), 32));
  const WORD margins[4] = {100, 110, 120, 130};
  std::memcpy(&bytes[44], margins, sizeof margins);
  return bytes;
}

std::string Header(DWORD count, DWORD signature = 0x4E0) {
  std::string bytes(8, '\0');
  std::memcpy(&bytes[0], &signature, 4);
  std::memcpy(&bytes[4], &count, 4);
  return bytes;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Catches: a count trusted beyond the records or below them, a damaged
// record or signature that ends the reading (the papers after it were lost
// at the next save), damaged bytes taken as slots, earlier ones dropped,
// names read past their 32 bytes, slots numbered differently from the driver
// (which counts used slots only and passes over damaged records).
TEST(UserPaperFile, ReadKeepsEveryRecordTheDamageLeft) {
  ScratchFolder folder("k940-paper-file");
  const std::string path = folder.path() + "CVCPaper.dat";
  const std::string thirtyTwo(32, 'N');
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    BOOL result;
    std::vector<std::string> names;
    std::vector<WORD> codes;
  } cases[] = {
      {"no file", "", FALSE, {}, {}},
      {"signature and no records", Header(0), TRUE, {}, {}},
      {"no paper file", std::string(300, 'x'), FALSE, {}, {}},
      {"damaged signature", Header(1, 0x4E1) + Record(2159, 2794, 1, "A"), FALSE, {"A"}, {385}},
      {"used, free, used", Header(3) + Record(1000, 1500, 1, "Card") + Record(2159, 2794, 0, "") +
           Record(1200, 1800, 3, "Photo"), TRUE, {"Card", "", "Photo"}, {385, 384, 386}},
      {"count beyond the records", Header(3) + Record(1000, 1500, 1, "Card"), FALSE, {"Card"}, {385}},
      {"record cut short", Header(2) + Record(1000, 1500, 1, "Card") + Record(1, 2, 2, "X").substr(0, 30), FALSE,
       {"Card"}, {385}},
      {"block of the wrong size", Header(3) + Record(1000, 1500, 2, "Card") + Record(1, 2, 2, "Bad", 40) +
           Record(1, 2, 3, "Late"), FALSE, {"Card", "", "Late"}, {385, 384, 386}},
      {"count below the records", Header(0) + Record(1000, 1500, 1, "Card") + Record(1, 2, 2, "Late"), TRUE,
       {"Card", "Late"}, {385, 386}},
      {"grown by damage", Header(2) + Record(1000, 1500, 1, "Card") + Record(2159, 2794, 0, "") + std::string(520, 'x'),
       FALSE, {"Card", ""}, {385, 384}},
      {"name of 32 characters", Header(1) + Record(1000, 1500, 1, thirtyTwo.c_str()), TRUE, {std::string(31, 'N')},
       {385}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(path.c_str());
    if (!c.bytes.empty()) Write(path, c.bytes);
    PaperList papers(2);  // whatever was there goes
    EXPECT_EQ(c.result, ReadUserPaperFile(path, papers));
    ASSERT_EQ(c.names.size(), papers.size());
    for (size_t i = 0; i < papers.size(); ++i) {
      EXPECT_EQ(c.names[i], papers[i].szName);
      EXPECT_EQ(c.codes[i], papers[i].wPaperSize);
      EXPECT_EQ(48u, papers[i].customPaper.cpSize);
    }
  }
  // A record's values land in their fields.
  Write(path, Header(1) + Record(1000, 1500, 1, "Card"));
  PaperList papers;
  ASSERT_TRUE(ReadUserPaperFile(path, papers));
  EXPECT_EQ(1000, papers[0].wWidth);
  EXPECT_EQ(1500, papers[0].wLength);
  EXPECT_EQ(100, papers[0].customPaper.cpMarginTop);
  EXPECT_EQ(130, papers[0].customPaper.cpMarginRight);
}

// Catches: free slots left out, records of the wrong size, and (the old
// way of writing in place) a save that fails half-way and still replaces or
// cuts the file it had.
TEST(UserPaperFile, WriteIsWholeOrNothing) {
  ScratchFolder folder("k940-paper-write");
  const std::string path = folder.path() + "CVCPaper.dat";
  PaperList papers(5);
  for (PaperRecord& p : papers) p.SetDefaults();
  CopyPaperName(papers[1].szName, "Card");
  papers[1].customPaper.cpIndex = 2;
  std::strcpy(papers[1].customPaper.cpName, "Card");
  papers[1].wWidth = 1016;
  papers[3].customPaper.cpIndex = 4;
  std::strcpy(papers[3].customPaper.cpName, "Wide");
  ASSERT_TRUE(WriteUserPaperFile(path, papers));
  const std::string written = ReadText(path);
  EXPECT_EQ(8u + 5 * 52, written.size());

  PaperList back;
  ASSERT_TRUE(ReadUserPaperFile(path, back));
  ASSERT_EQ(5u, back.size());
  EXPECT_EQ(1016, back[1].wWidth);
  EXPECT_EQ(0, std::memcmp(&back[1].customPaper, &papers[1].customPaper, 48));
  EXPECT_EQ((std::vector<WORD>{384, 385, 384, 386, 384}),
            (std::vector<WORD>{back[0].wPaperSize, back[1].wPaperSize, back[2].wPaperSize, back[3].wPaperSize,
                               back[4].wPaperSize}));

  // The new file cannot be made beside the old one: the old one stays as it was.
  ASSERT_TRUE(CreateDirectoryA((path + ".new").c_str(), nullptr));
  papers.resize(1);
  EXPECT_FALSE(WriteUserPaperFile(path, papers));
  EXPECT_EQ(written, ReadText(path));
  RemoveDirectoryA((path + ".new").c_str());
  EXPECT_FALSE(WriteUserPaperFile(folder.path() + "missing\\CVCPaper.dat", papers));
}

// Catches: conversions rounded where they must truncate (or the reverse),
// and the unit switch's rounding step.
TEST(PaperUnits, ConversionsAndTexts) {
  struct ToTenths {
    double value;
    int unit, tenths;
  } toTenths[] = {{3.5, kUnitInches, 888}, {8.5, kUnitInches, 2159}, {215.9, kUnitMillimetres, 2159},
                  {6.3, kUnitMillimetres, 63}};
  for (const auto& c : toTenths) EXPECT_EQ(c.tenths, UnitToTenths(c.value, c.unit)) << c.value;

  struct Switch {
    double value;
    int from, to;
    const char* shown;
  } switches[] = {{8.5, kUnitInches, kUnitMillimetres, "215.9"}, {210, kUnitMillimetres, kUnitInches, "8.275"},
                  {0.25, kUnitInches, kUnitMillimetres, "6.3"}};
  for (const auto& c : switches) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.15g", RoundToStep(SwitchUnit(c.value, c.from, c.to), RulesOf(c.to).roundingStep));
    EXPECT_STREQ(c.shown, shown) << c.value;
  }

  struct Fraction {
    int tenths;
    const char* text;
  } fractions[] = {{2159, "8 1/2"}, {2794, "11"}, {2100, "8.27"}, {1842, "7 1/4"}, {984, "3 7/8"}, {1000, "3 15/16"}};
  for (const auto& c : fractions) EXPECT_EQ(c.text, FractionText(TenthsToInches(c.tenths))) << c.tenths;
}

}  // namespace
