// The packed quality word of DevColorBlock::dcQuality and the five code
// tables that turn device-mode codes into the classes it carries.
#pragma once

#include <windows.h>
#include <cstddef>

struct QualityWord {
  unsigned halftone = 0;  // bits 0-7, 0..32
  unsigned colorTypeIndex = 0;  // bits 8-9
  unsigned mediaClass = 0;  // bits 10-12
  unsigned paperClass = 0;  // bits 13-20
  unsigned qualityIndex = 0;  // bits 21-23
  bool colorFlag = false;  // bit 24
  unsigned sourceClass = 0;  // bits 25-26
};

// Fields wider than their bits are cut to their bits; bits 27-31 stay 0.
DWORD PackQualityWord(const QualityWord& q);
QualityWord UnpackQualityWord(DWORD word);

// One (code, class) pair of a code table.
struct CodeClassPair {
  int code;
  unsigned cls;
};

struct CodeTable {
  const CodeClassPair* pairs;
  size_t count;
};

// The five tables, in the order their pairs are searched.
extern const CodeTable kPaperClassTable;  // dmPaperSize -> paper class
extern const CodeTable kQualityIndexTable;  // DMRES_ value -> quality index
extern const CodeTable kSourceClassTable;  // dmDefaultSource -> source class
extern const CodeTable kMediaClassTable;  // dmMediaType -> media class
extern const CodeTable kColorTypeIndexTable;  // colour type -> colour type index

// First pair whose code matches; false when none does.
bool ClassFromCode(const CodeTable& table, int code, unsigned* cls);
// First pair whose class matches; false when none does.
bool CodeFromClass(const CodeTable& table, unsigned cls, int* code);
