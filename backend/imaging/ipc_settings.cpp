/*
 * Holds the constant tables that turn device-mode values into the imaging library's codes, and the
 * linear search that reads them. Each table pairs its key list with a fallback, so a lookup always
 * gives a code and unknown settings cannot fail a job.
 */
#include "backend/imaging/ipc_settings.h"

// The first match wins, so a repeated key later in a list would have no effect.
DWORD LookupSetting(const SettingTable& table, long key) {
  for (size_t i = 0; i < table.count; ++i)
    if (table.pairs[i].key == key) return table.pairs[i].value;
  return table.fallback;
}

namespace {

// Takes the count from the array type, so a new pair needs no other change. The table keeps only a
// pointer, so the array must have static storage.
template <size_t N>
constexpr SettingTable Table(const SettingPair (&pairs)[N], DWORD fallback) {
  return {pairs, N, fallback};
}

constexpr SettingPair kPaperSizes[] = {
    {1, 0},     // Letter
    {5, 3},     // Legal
    {7, 5},     // Executive
    {9, 1},     // A4
    {11, 6},    // A5
    {70, 7},    // A6
    {13, 4},    // B5 (JIS)
    {38, 32},   // envelope Personal
    {37, 20},   // envelope Monarch
    {19, 14},   // envelope #9
    {20, 15},   // envelope #10
    {27, 16},   // envelope DL
    {34, 19},   // envelope B5
    {28, 17},   // envelope C5
    {31, 18},   // envelope C6
    {260, 32},
    {261, 22},
    {262, 23},
    {263, 24},
    {264, 25},
    {265, 26},
    {266, 27},
    {267, 28},
    {257, 8},
    {258, 11},
    {43, 12},   // Japanese postcard
    {384, 29},
    {336, 9},   // banner
    {337, 10},  // banner
    {338, 33},
    {268, 11},
    {6, 2},     // Statement
};

constexpr SettingPair kPaperSources[] = {
    {4, 2},  // manual
    {6, 2},  // manual envelope
    {7, 1},  // automatic
};

constexpr SettingPair kPaperTypes[] = {
    {2, 4}, {3, 3}, {258, 5}, {259, 6}, {257, 2}, {1, 1}, {260, 3},
};

constexpr SettingPair kHalftones[] = {
    {1, 0}, {2, 1}, {4, 4}, {8, 3}, {16, 2},
};

// A key outside -4 to -1 gets the fallback 2, the same code as -2.
constexpr SettingPair kPrintQualities[] = {
    {-4, 4}, {-3, 3}, {-2, 2}, {-1, 1},
};

// Only key 2 gives 0; the other listed keys match the fallback.
constexpr SettingPair kShingles[] = {
    {2, 0}, {3, 2}, {1, 2}, {0, 2},
};

constexpr SettingPair kColorQualities[] = {
    {1, 1}, {2, 0},
};

}  // namespace

// The extern declarations in the header give these const objects external linkage.
const SettingTable kPaperSizeTable = Table(kPaperSizes, 29);
const SettingTable kPaperSourceTable = Table(kPaperSources, 1);
const SettingTable kPaperTypeTable = Table(kPaperTypes, 1);
const SettingTable kHalftoneTable = Table(kHalftones, 0);
const SettingTable kPrintQualityTable = Table(kPrintQualities, 2);
const SettingTable kShingleTable = Table(kShingles, 2);
const SettingTable kColorQualityTable = Table(kColorQualities, 1);
