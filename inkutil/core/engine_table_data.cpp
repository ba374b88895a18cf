// The nine engine rows. Each alignment settings table lists its pattern
// groups as label, alignment kind, lowest, highest and default pattern; an
// unlisted record ends the table.
#include "inkutil/core/engine_table.h"

namespace {

// One pattern group as written in the rows below. The members left out of a braced list are zero,
// so a short list ends itself through its zero label.
struct Group {
  char label;  // 0: no more groups
  int kind;
  int lowest;
  int highest;
  int value;
};

// The source form of a row, kept apart from the packed EngineRow so that the tables can be written
// as short lists. The three byte arrays go lowest, defaults, highest, while a Group goes lowest,
// highest, value.
struct RowData {
  // Three characters leave room for the terminating zero of the literal; MakeRow copies only the
  // first two.
  char id[3];
  WORD slots, minCartridges, flags;
  DWORD mask0, mask1, default0, default1;
  DWORD capacity[8];
  BYTE lowest[10], defaults[10], highest[10];
  Group tables[kAlignmentTableCount][kAlignmentTableRecords];
};

// Builds the packed row at compile time. Starting from a zeroed row matters: label ends, reserved
// bytes and all of an ended record but its kind are left as they are and must read as zero.
constexpr EngineRow MakeRow(const RowData& d) {
  EngineRow row{};
  row.id[0] = d.id[0];
  row.id[1] = d.id[1];
  row.slotCount = d.slots;
  row.minCartridges = d.minCartridges;
  row.flags = d.flags;
  row.slotTypeMask[0] = d.mask0;
  row.slotTypeMask[1] = d.mask1;
  row.slotDefaultType[0] = d.default0;
  row.slotDefaultType[1] = d.default1;
  for (int i = 0; i < 8; ++i) row.capacity[i] = d.capacity[i];
  for (int i = 0; i < kAlignmentKindCount; ++i) {
    row.alignLowest[i] = d.lowest[i];
    row.alignDefault[i] = d.defaults[i];
    row.alignHighest[i] = d.highest[i];
  }
  for (int t = 0; t < kAlignmentTableCount; ++t) {
    bool ended = false;
    for (int i = 0; i < kAlignmentTableRecords; ++i) {
      const Group& g = d.tables[t][i];
      _SDInkCartAlignmentSetting& s = row.settings[t][i];
      // Once a zero label is met, the rest of the table is marked as ended. A table with two
      // groups gets four end records; one with six groups has no end record at all, so readers
      // must also stop at kAlignmentTableRecords.
      ended = ended || g.label == 0;
      if (ended) {
        s.nKind = kAlignmentTableEnd;
        continue;
      }
      s.nKind = g.kind;
      s.szLabel[0] = g.label;
      s.nMin = g.lowest;
      s.nMax = g.highest;
      s.bValue = static_cast<BYTE>(g.value);
    }
  }
  return row;
}

// Being a DWORD, it keeps the products unsigned; the largest, 1100 * M, is 1,100,000,000 and fits.
constexpr DWORD M = 1000000;  // capacities are given in millions of dots

// The position in each capacity list is the cartridge type, so entry 0 stands for no cartridge and
// a 0 elsewhere gives that type no capacity in the row.
#define CAPACITY_J2 {0, 410 * M, 160 * M, 231 * M, 410 * M, 160 * M, 0, 0}
#define CAPACITY_Q3 {0, 410 * M, 160 * M, 0, 410 * M, 160 * M, 0, 0}
#define CAPACITY_V7 {0, 191 * M, 191 * M, 0, 191 * M, 191 * M, 0, 0}
#define CAPACITY_Z2 {0, 398 * M, 515 * M, 0, 700 * M, 900 * M, 200 * M, 260 * M}
#define CAPACITY_Z8 {0, 610 * M, 600 * M, 231 * M, 1100 * M, 1000 * M, 0, 0}

#define ALL_ZERO {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
// Each range macro expands to three initialisers, in the RowData order lowest, defaults, highest;
// the position inside each is the alignment kind.
#define RANGE_J2 ALL_ZERO, {15, 8, 15, 15, 15, 8, 15, 15, 15, 15}, {30, 15, 30, 30, 30, 15, 30, 30, 30, 30}
// Kinds 6 to 9 have 0 as their highest value here, so SetValue refuses anything but 0 for them.
#define RANGE_J6 ALL_ZERO, {15, 8, 15, 15, 15, 8, 0, 0, 0, 0}, {30, 15, 30, 30, 30, 15, 0, 0, 0, 0}
#define RANGE_Q9 ALL_ZERO, {15, 8, 15, 15, 15, 8, 15, 15, 0, 0}, {30, 15, 30, 30, 30, 15, 30, 30, 0, 0}
#define RANGE_V7 ALL_ZERO, {5, 5, 0, 0, 5, 5, 0, 0, 0, 0}, {10, 10, 0, 0, 10, 10, 0, 0, 0, 0}
#define RANGE_X5 {1, 1, 1, 1, 1, 1, 0, 0, 1, 1}, {5, 5, 5, 5, 5, 5, 0, 0, 5, 5}, {9, 9, 9, 9, 9, 9, 0, 0, 9, 9}
#define RANGE_Z2 ALL_ZERO, {7, 7, 10, 10, 0, 0, 0, 0, 0, 0}, {14, 14, 20, 20, 0, 0, 0, 0, 0, 0}

// An empty table is still a valid choice: GetAlignmentSettingsTable succeeds for it with a count
// of 0.
#define NO_GROUPS {}
// The four tables stand in AlignmentTableIndex order: black alone, colour alone, black and colour,
// colour and photo.
#define SETTINGS_J2                                                                                   \
  {{{'A', 2, 0, 30, 15}, {'B', 6, 0, 30, 15}},                                                        \
   {{'A', 3, 0, 30, 15}, {'B', 7, 0, 30, 15}},                                                        \
   {{'A', 0, 0, 30, 15}, {'B', 1, 0, 15, 8}, {'C', 2, 0, 30, 15}, {'D', 3, 0, 30, 15},                \
    {'E', 6, 0, 30, 15}, {'F', 7, 0, 30, 15}},                                                        \
   {{'A', 4, 0, 30, 15}, {'B', 5, 0, 15, 8}, {'C', 8, 0, 30, 15}, {'D', 9, 0, 30, 15}}}

// The order is the row index. "J2" must stay first, since FindEngineRow falls back to row 0.
constexpr RowData kRows[kEngineRowCount] = {
    {"J2", 2, 1, 0, 0x02, 0x05, 2, 1, CAPACITY_J2, RANGE_J2, SETTINGS_J2},
    {"J6", 2, 1, 0, 0x02, 0x05, 2, 1, CAPACITY_J2, RANGE_J6,
     {{{'A', 2, 0, 30, 15}},
      {{'A', 3, 0, 30, 15}},
      {{'A', 0, 0, 30, 15}, {'B', 1, 0, 15, 8}, {'C', 2, 0, 30, 15}, {'D', 3, 0, 30, 15}},
      {{'A', 4, 0, 30, 15}, {'B', 5, 0, 15, 8}}}},
    {"Q3", 1, 1, 0, 0x00, 0x03, 0, 2, CAPACITY_Q3, RANGE_J6,
     {{{'A', 2, 0, 30, 15}}, {{'A', 3, 0, 30, 15}}, NO_GROUPS, NO_GROUPS}},
    {"Q9", 2, 2, 0, 0x02, 0x05, 2, 1, CAPACITY_J2, RANGE_Q9,
     {NO_GROUPS,
      NO_GROUPS,
      {{'A', 0, 0, 30, 15}, {'B', 1, 0, 15, 8}, {'C', 2, 0, 30, 15}, {'D', 3, 0, 30, 15},
       {'E', 6, 0, 30, 15}, {'F', 7, 0, 30, 15}},
      {{'A', 4, 0, 30, 15}, {'B', 5, 0, 15, 8}}}},
    {"V7", 1, 1, 0, 0x00, 0x03, 0, 2, CAPACITY_V7, RANGE_V7,
     {{{'A', 2, 0, 5, 10}}, {{'A', 3, 0, 5, 10}}, NO_GROUPS, NO_GROUPS}},
    {"W8", 2, 2, 0, 0x02, 0x05, 2, 1, CAPACITY_V7, RANGE_V7,
     {NO_GROUPS,
      NO_GROUPS,
      {{'A', 0, 0, 5, 10}, {'B', 1, 0, 5, 10}},
      {{'A', 4, 0, 5, 10}, {'B', 5, 0, 5, 10}}}},
    {"X5", 2, 1, 0, 0x02, 0x05, 2, 1, CAPACITY_V7, RANGE_X5,
     {{{'A', 2, 1, 9, 5}},
      {{'A', 3, 1, 9, 5}},
      {{'A', 2, 1, 9, 5}, {'B', 3, 1, 9, 5}, {'C', 0, 1, 9, 5}, {'D', 1, 1, 9, 5}},
      {{'A', 8, 1, 9, 5}, {'B', 9, 1, 9, 5}, {'C', 4, 1, 9, 5}, {'D', 5, 1, 9, 5}}}},
    {"Z2", 2, 1, 0, 0x22, 0x41, 2, 1, CAPACITY_Z2, RANGE_Z2,
     {{{'A', 2, 0, 20, 10}},
      {{'A', 3, 0, 20, 10}},
      {{'A', 0, 0, 14, 7}, {'B', 1, 0, 14, 7}, {'C', 2, 0, 20, 10}, {'D', 3, 0, 20, 10}},
      NO_GROUPS}},
    {"Z8", 2, 1, kEngineCanPark, 0x12, 0x0D, 2, 1, CAPACITY_Z8, RANGE_J2, SETTINGS_J2},
};

}  // namespace

// The extern declaration in the header gives this constant external linkage. A new row needs its
// entry in kRows, a larger kEngineRowCount and its own MakeRow call here; without the call its
// place in the table would be all zero.
constexpr EngineRow EngineTable[kEngineRowCount] = {
    MakeRow(kRows[0]), MakeRow(kRows[1]), MakeRow(kRows[2]), MakeRow(kRows[3]), MakeRow(kRows[4]),
    MakeRow(kRows[5]), MakeRow(kRows[6]), MakeRow(kRows[7]), MakeRow(kRows[8]),
};
