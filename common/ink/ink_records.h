// The ink records the ink library exchanges with its callers, the RPC
// interface and the language monitor. Every layout is fixed: other libraries
// pass these by pointer, the RPC interface moves them as byte arrays, and the
// tag names appear in the decorated export names of the ink library.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Ink colours. 0 marks an empty colour entry; any other value names no colour.
enum INKCART_COLOR : int32_t {
  INKCART_COLOR_NONE = 0,
  INKCART_COLOR_BLACK = 1,
  INKCART_COLOR_CYAN = 2,
  INKCART_COLOR_MAGENTA = 3,
  INKCART_COLOR_YELLOW = 4,
  INKCART_COLOR_PHOTO_CYAN = 5,
  INKCART_COLOR_PHOTO_MAGENTA = 6,
  INKCART_COLOR_PHOTO_BLACK = 7,
};

// Cartridge types. Black kinds are 1, 4 and 6; colour kinds 2, 5 and 7; the
// photo kind 3.
enum INKCART_TYPE : int32_t {
  INKCART_TYPE_NONE = 0,
  INKCART_TYPE_BLACK = 1,
  INKCART_TYPE_COLOR = 2,
  INKCART_TYPE_PHOTO = 3,
  INKCART_TYPE_BLACK_B = 4,
  INKCART_TYPE_COLOR_B = 5,
  INKCART_TYPE_BLACK_C = 6,
  INKCART_TYPE_COLOR_C = 7,
  INKCART_TYPE_UNKNOWN = 8,  // an id the device reported that the library does not know
};

// Slots: 0 is the left slot, 1 the right one.
inline constexpr int kInkSlotCount = 2;

#pragma pack(push, 1)

struct _INKCOLORINFO {
  INKCART_COLOR eColor;
  DWORD dwCapacity;        // dots of the cartridge type
  DWORD dwUsed;            // dots of this colour used since the cartridge was installed
  DWORD dwLowThreshold;    // dwCapacity / 8
  DWORD dwEmptyThreshold;  // always 0
};

struct _INKCARTINFO {
  INKCART_TYPE eType;
  int32_t nColors;  // 0, 1 or 3 valid entries in aColor
  _INKCOLORINFO aColor[3];
  DWORD dwCartridgeParam;  // fixed per cartridge type, not interpreted
  int32_t bChanged;        // a reported cartridge change not yet acknowledged
};

struct _INKINFO {
  int32_t nCartridges;  // the engine's slot count, 1 or 2
  _INKCARTINFO aCart[kInkSlotCount];
};

// Dot counts in the order of the device's 28-byte dot-count block.
struct _INKDOTUSAGE {
  DWORD dwCyan;
  DWORD dwMagenta;
  DWORD dwYellow;
  DWORD dwBlack;
  DWORD dwPhotoCyan;
  DWORD dwPhotoMagenta;
  DWORD dwPhotoBlack;
};

// Alignment values in the order of the device's 10-byte alignment block; the
// index of a value is its AlignmentKind.
struct _ALIGNINFO {
  BYTE bHorizontal;
  BYTE bVertical;
  BYTE bBlackBidi;
  BYTE bColorBidi;
  BYTE bHorizontalKcm;
  BYTE bVerticalKcm;
  BYTE bNormalBlackBidi;
  BYTE bNormalColorBidi;
  BYTE bPhotoKcmBidi;
  BYTE bColorKcmBidi;
};

// One pattern group of the printed alignment page.
struct _SDInkCartAlignmentSetting {
  int32_t nKind;      // AlignmentKind 0-9; -1 ends a table
  char szLabel[256];  // "A", "B", ...
  int32_t nMin;       // lowest pattern number
  int32_t nMax;       // highest pattern number
  BYTE bValue;        // chosen pattern number
  BYTE reserved[3];
};

#pragma pack(pop)

static_assert(sizeof(INKCART_COLOR) == 4 && sizeof(INKCART_TYPE) == 4);
static_assert(sizeof(_INKCOLORINFO) == 20);
static_assert(sizeof(_INKCARTINFO) == 76);
static_assert(offsetof(_INKCARTINFO, aColor) == 8);
static_assert(offsetof(_INKCARTINFO, dwCartridgeParam) == 68);
static_assert(offsetof(_INKCARTINFO, bChanged) == 72);
static_assert(sizeof(_INKINFO) == 156);
static_assert(offsetof(_INKINFO, aCart) == 4);
static_assert(sizeof(_INKDOTUSAGE) == 28);
static_assert(offsetof(_INKDOTUSAGE, dwBlack) == 12);
static_assert(offsetof(_INKDOTUSAGE, dwPhotoBlack) == 24);
static_assert(sizeof(_ALIGNINFO) == 10);
static_assert(offsetof(_ALIGNINFO, bColorKcmBidi) == 9);
static_assert(sizeof(_SDInkCartAlignmentSetting) == 272);
static_assert(offsetof(_SDInkCartAlignmentSetting, szLabel) == 4);
static_assert(offsetof(_SDInkCartAlignmentSetting, nMin) == 260);
static_assert(offsetof(_SDInkCartAlignmentSetting, nMax) == 264);
static_assert(offsetof(_SDInkCartAlignmentSetting, bValue) == 268);

// Alignment kinds: the index of a value in _ALIGNINFO.
enum AlignmentKind : int32_t {
  kAlignHorizontal = 0,
  kAlignVertical = 1,
  kAlignBlackBidi = 2,
  kAlignColorBidi = 3,
  kAlignHorizontalKcm = 4,
  kAlignVerticalKcm = 5,
  kAlignNormalBlackBidi = 6,
  kAlignNormalColorBidi = 7,
  kAlignPhotoKcmBidi = 8,
  kAlignColorKcmBidi = 9,
};
inline constexpr int kAlignmentKindCount = 10;
inline constexpr int32_t kAlignmentTableEnd = -1;
// The RPC interface moves eight settings records at once.
inline constexpr int kRpcAlignmentSettingsCount = 8;

inline constexpr bool IsValidAlignmentKind(int32_t kind) { return kind >= 0 && kind < kAlignmentKindCount; }

// Cartridge kinds.
inline constexpr bool IsBlackKind(int32_t type) {
  return type == INKCART_TYPE_BLACK || type == INKCART_TYPE_BLACK_B || type == INKCART_TYPE_BLACK_C;
}
inline constexpr bool IsColorKind(int32_t type) {
  return type == INKCART_TYPE_COLOR || type == INKCART_TYPE_COLOR_B || type == INKCART_TYPE_COLOR_C;
}
inline constexpr bool IsPhotoKind(int32_t type) { return type == INKCART_TYPE_PHOTO; }

// Names of the stored values: used dots by colour (INKCART_COLOR 1-7, null
// for any other value) and alignment values by AlignmentKind.
const char* DotCountValueName(int32_t color);
const char* AlignmentValueName(int32_t kind);

// The eight cartridge templates, in search order. Capacity, used dots,
// thresholds and bChanged are zero in them.
inline constexpr int kCartridgeTemplateCount = 8;
extern const _INKCARTINFO CartridgeTemplates[kCartridgeTemplateCount];

// The first template of this type, or null (type 8 and unknown values).
const _INKCARTINFO* FindCartridgeTemplate(int32_t type);
