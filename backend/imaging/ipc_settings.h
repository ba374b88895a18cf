// How the job's settings translate into the imaging library's codes: the
// mapping tables and the lookup that reads them.
#pragma once

#include <windows.h>

#include <cstddef>

struct SettingPair {
  long key;
  DWORD value;
};

struct SettingTable {
  const SettingPair* pairs;
  size_t count;
  DWORD fallback;
};

// The value of the first pair whose key equals `key`; the table's fallback
// when none does.
DWORD LookupSetting(const SettingTable& table, long key);

extern const SettingTable kPaperSizeTable;  // dmPaperSize -> paper_size
extern const SettingTable kPaperSourceTable;  // dmDefaultSource -> paper_source
extern const SettingTable kPaperTypeTable;  // dmMediaType -> paper_type
extern const SettingTable kHalftoneTable;  // dmHalftone -> half_tone_algorithm
extern const SettingTable kPrintQualityTable;  // dmQuality -> print_quality
extern const SettingTable kShingleTable;  // dmColorType -> shingle_intent
extern const SettingTable kColorQualityTable;  // colour-quality key -> color_quality

inline constexpr DWORD kMediaTypeTransparency = 260;
