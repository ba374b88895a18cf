// The print engines the ink library knows, chosen by the two-character engine
// id of the printer's device mode.
#pragma once

#include <windows.h>

#include <cstddef>

#include "common/ink/ink_records.h"

// Alignment settings tables of a row, by installed cartridge pair.
enum AlignmentTableIndex : int {
  kNoAlignmentTable = -1,
  kTableBlackAlone = 0,
  kTableColorAlone = 1,
  kTableBlackAndColor = 2,
  kTableColorAndPhoto = 3,
};
inline constexpr int kAlignmentTableCount = 4;
inline constexpr int kAlignmentTableRecords = 6;

// Bit 0 of the row flags: the carrier can be parked and unparked.
inline constexpr WORD kEngineCanPark = 0x0001;

#pragma pack(push, 1)
struct EngineRow {
  char id[2];
  WORD slotCount;      // 1 or 2
  WORD minCartridges;  // installed cartridges needed for printing
  WORD flags;
  DWORD slotTypeMask[kInkSlotCount];     // cartridge types each slot takes (EngineTypeBit)
  DWORD slotDefaultType[kInkSlotCount];  // INKCART_TYPE when no id is stored
  DWORD capacity[8];                     // dots, by cartridge type 0-7
  BYTE alignLowest[kAlignmentKindCount];
  BYTE alignDefault[kAlignmentKindCount];
  BYTE alignHighest[kAlignmentKindCount];
  _SDInkCartAlignmentSetting settings[kAlignmentTableCount][kAlignmentTableRecords];
};
#pragma pack(pop)

static_assert(sizeof(EngineRow) == 6614);
static_assert(offsetof(EngineRow, slotTypeMask) == 8);
static_assert(offsetof(EngineRow, slotDefaultType) == 16);
static_assert(offsetof(EngineRow, capacity) == 24);
static_assert(offsetof(EngineRow, alignLowest) == 56);
static_assert(offsetof(EngineRow, alignDefault) == 66);
static_assert(offsetof(EngineRow, alignHighest) == 76);
static_assert(offsetof(EngineRow, settings) == 86);
static_assert(offsetof(EngineRow, settings[1]) == 1718);
static_assert(offsetof(EngineRow, settings[3]) == 4982);

inline constexpr int kEngineRowCount = 9;
// Row 0 ("J2") is also the row of an engine id no row has.
extern const EngineRow EngineTable[kEngineRowCount];

// Index of the first row with this id, 0 when none has it.
int FindEngineRow(const char id[2]);

// The slot mask bit of a cartridge type 1-7; 0 for any other value.
DWORD EngineTypeBit(int32_t type);

// The settings table that serves the installed pair, or kNoAlignmentTable.
int ChooseAlignmentTable(int32_t slot0Type, int32_t slot1Type);
