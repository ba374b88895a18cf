/*
 * Turns a two-character engine id into a row index, a cartridge type into a slot mask bit and an
 * installed pair into a settings table, with no state kept between calls.
 */
#include "inkutil/core/engine_table.h"

// Compares exactly two bytes, case included, so the id needs no terminating zero.
int FindEngineRow(const char id[2]) {
  for (int row = 0; row < kEngineRowCount; ++row) {
    if (EngineTable[row].id[0] == id[0] && EngineTable[row].id[1] == id[1]) return row;
  }
  return 0;
}

DWORD EngineTypeBit(int32_t type) {
  switch (type) {
    case INKCART_TYPE_BLACK: return 0x01;
    case INKCART_TYPE_COLOR: return 0x02;
    case INKCART_TYPE_PHOTO: return 0x04;
    case INKCART_TYPE_BLACK_B: return 0x08;
    case INKCART_TYPE_COLOR_B: return 0x10;
    // The bits do not follow the type order here: BLACK_C has the higher bit, COLOR_C the lower.
    case INKCART_TYPE_BLACK_C: return 0x40;
    case INKCART_TYPE_COLOR_C: return 0x20;
    default: return 0;
  }
}

// Black and colour pair up in either slot order; photo counts only in slot 1 beside a colour
// cartridge.
int ChooseAlignmentTable(int32_t slot0, int32_t slot1) {
  if (slot0 == INKCART_TYPE_NONE) {
    if (IsBlackKind(slot1)) return kTableBlackAlone;
    if (IsColorKind(slot1)) return kTableColorAlone;
    return kNoAlignmentTable;
  }
  if (IsBlackKind(slot0)) {
    if (slot1 == INKCART_TYPE_NONE) return kTableBlackAlone;
    if (IsColorKind(slot1)) return kTableBlackAndColor;
    return kNoAlignmentTable;
  }
  if (IsColorKind(slot0)) {
    if (slot1 == INKCART_TYPE_NONE) return kTableColorAlone;
    if (IsBlackKind(slot1)) return kTableBlackAndColor;
    if (IsPhotoKind(slot1)) return kTableColorAndPhoto;
  }
  return kNoAlignmentTable;
}
