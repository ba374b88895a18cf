/*
 * Builds the constant cartridge table and maps cartridge types, colours and alignment kinds to
 * templates or stored-value names. Constexpr helpers assemble the entries, and the lookups return
 * pointers to static data that callers must not free.
 */
#include "common/ink/ink_records.h"

namespace {

constexpr DWORD kBlackParam = 0x003C0078;
constexpr DWORD kColorParam = 0x0000FFFF;

constexpr _INKCOLORINFO Ink(INKCART_COLOR color) { return {color, 0, 0, 0, 0}; }

constexpr _INKCARTINFO OneInk(INKCART_TYPE type, INKCART_COLOR color, DWORD param) {
  // The two empty entries are zeroed, so their eColor is INKCART_COLOR_NONE.
  return {type, 1, {Ink(color), {}, {}}, param, 0};
}

constexpr _INKCARTINFO ThreeInks(INKCART_TYPE type, INKCART_COLOR a, INKCART_COLOR b, INKCART_COLOR c,
                                 DWORD param) {
  return {type, 3, {Ink(a), Ink(b), Ink(c)}, param, 0};
}

constexpr _INKCARTINFO Cmy(INKCART_TYPE type) {
  return ThreeInks(type, INKCART_COLOR_CYAN, INKCART_COLOR_MAGENTA, INKCART_COLOR_YELLOW, kColorParam);
}

}  // namespace

const _INKCARTINFO CartridgeTemplates[kCartridgeTemplateCount] = {
    {INKCART_TYPE_NONE, 0, {}, 0, 0},
    OneInk(INKCART_TYPE_BLACK, INKCART_COLOR_BLACK, kBlackParam),
    ThreeInks(INKCART_TYPE_PHOTO, INKCART_COLOR_PHOTO_CYAN, INKCART_COLOR_PHOTO_MAGENTA,
              INKCART_COLOR_PHOTO_BLACK, kBlackParam),
    Cmy(INKCART_TYPE_COLOR),
    OneInk(INKCART_TYPE_BLACK_B, INKCART_COLOR_BLACK, kBlackParam),
    Cmy(INKCART_TYPE_COLOR_B),
    OneInk(INKCART_TYPE_BLACK_C, INKCART_COLOR_BLACK, kBlackParam),
    Cmy(INKCART_TYPE_COLOR_C),
};

const _INKCARTINFO* FindCartridgeTemplate(int32_t type) {
  // Type 0 matches the first entry, so an empty slot yields a template with no colours, not null.
  for (const auto& t : CartridgeTemplates) {
    if (t.eType == type) return &t;
  }
  return nullptr;
}

const char* DotCountValueName(int32_t color) {
  // Follows INKCART_COLOR, with black first, and not _INKDOTUSAGE, which starts with cyan.
  static const char* const kNames[] = {
      "Black Dot Count",      "Cyan Dot Count",          "Magenta Dot Count",    "Yellow Dot Count",
      "Photo Cyan Dot Count", "Photo Magenta Dot Count", "Photo Black Dot Count"};
  // Colours start at 1 and the array at 0: photo black, 7, reads entry 6. The range test must come
  // before the index is used.
  return color >= INKCART_COLOR_BLACK && color <= INKCART_COLOR_PHOTO_BLACK ? kNames[color - 1] : nullptr;
}

const char* AlignmentValueName(int32_t kind) {
  // The position is the AlignmentKind, so a new kind needs its name at the same index.
  static const char* const kNames[kAlignmentKindCount] = {
      "Horizontal Align",        "Vertical Align",         "Black Bidi Align",    "Color Bidi Align",
      "Horizontal Kcm Align",    "Vertical Kcm Align",     "Normal Black Bidi Align",
      "Normal Color Bidi Align", "Photo Kcm BiDi Align",   "Color Kcm BiDi Align"};
  return IsValidAlignmentKind(kind) ? kNames[kind] : nullptr;
}
