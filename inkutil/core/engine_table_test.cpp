/*
 * Checks the finished engine table and its lookups: the order of the rows, the shape of the
 * settings tables and the table chosen for a pair of cartridges.
 */
#include "inkutil/core/engine_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(EngineTable, RowsInOrderAndUnknownIdsFallBackToTheFirst) {
  const char* ids[kEngineRowCount] = {"J2", "J6", "Q3", "Q9", "V7", "W8", "X5", "Z2", "Z8"};
  for (int row = 0; row < kEngineRowCount; ++row) {
    EXPECT_EQ(std::memcmp(EngineTable[row].id, ids[row], 2), 0) << row;
    EXPECT_EQ(FindEngineRow(ids[row]), row);
  }
  // Lookup is case-sensitive, and an id that no row has gives the same index as "J2".
  EXPECT_EQ(FindEngineRow("z8"), 0);
  EXPECT_EQ(FindEngineRow("\0\0"), 0);
  const EngineRow& z8 = EngineTable[8];
  EXPECT_EQ(z8.flags, kEngineCanPark);
  EXPECT_EQ(z8.capacity[INKCART_TYPE_BLACK_B], 1100000000u);
  // 0x0D is 0x01 + 0x04 + 0x08: BLACK, PHOTO and BLACK_B.
  EXPECT_EQ(z8.slotTypeMask[1], 0x0Du);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(EngineTable[row].flags, 0) << row;
}

TEST(EngineTable, SettingsTablesAreWellFormed) {
  for (int row = 0; row < kEngineRowCount; ++row) {
    for (int t = 0; t < kAlignmentTableCount; ++t) {
      bool ended = false;
      for (int i = 0; i < kAlignmentTableRecords; ++i) {
        const _SDInkCartAlignmentSetting& s = EngineTable[row].settings[t][i];
        // The flag stays set after the first end record, so a group listed behind the end fails
        // the test.
        ended = ended || s.nKind == kAlignmentTableEnd;
        if (ended) {
          // An ended table is -1 and zero bytes to its end.
          EXPECT_EQ(s.nKind, kAlignmentTableEnd);
          const BYTE* bytes = reinterpret_cast<const BYTE*>(&s);
          // Starts behind the four bytes of nKind, the one member that is not zero in an ended
          // record.
          for (size_t b = 4; b < sizeof s; ++b) ASSERT_EQ(bytes[b], 0) << row << " " << t << " " << i;
          continue;
        }
        EXPECT_TRUE(IsValidAlignmentKind(s.nKind));
        // Labels follow the position without gaps: the third group must be 'C'.
        EXPECT_EQ(s.szLabel[0], 'A' + i);
        EXPECT_EQ(s.szLabel[1], 0);
        EXPECT_LE(s.nMin, s.nMax);
        EXPECT_EQ(s.reserved[0] | s.reserved[1] | s.reserved[2], 0);
      }
    }
  }
}

TEST(EngineTable, TableByInstalledPair) {
  // The numbers are cartridge types, with 0 for an empty slot. Type 8 lies outside the known ones,
  // so a pair holding it finds no table.
  struct Case {
    int32_t slot0, slot1;
    int table;
  } cases[] = {
      {0, 1, kTableBlackAlone},    {0, 6, kTableBlackAlone},     {0, 2, kTableColorAlone},
      {0, 7, kTableColorAlone},    {4, 0, kTableBlackAlone},     {1, 5, kTableBlackAndColor},
      {5, 0, kTableColorAlone},    {2, 4, kTableBlackAndColor},  {7, 3, kTableColorAndPhoto},
      {0, 0, kNoAlignmentTable},   {0, 3, kNoAlignmentTable},    {3, 0, kNoAlignmentTable},
      {3, 1, kNoAlignmentTable},   {1, 1, kNoAlignmentTable},    {2, 2, kNoAlignmentTable},
      {1, 3, kNoAlignmentTable},   {8, 1, kNoAlignmentTable},    {2, 8, kNoAlignmentTable},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseAlignmentTable(c.slot0, c.slot1), c.table) << c.slot0 << "," << c.slot1;
}

}  // namespace
