/*
 * Packs seven print settings into one 32-bit word and back, and translates between device-mode
 * codes and the small class numbers that word carries. Packing and unpacking repeat the same width
 * and shift for each field, so the two must be changed together. The lookups scan a table from its
 * start, which makes the order of the pairs part of the result wherever a class occurs twice.
 */
#include "common/quality_word.h"

namespace {

// Masks before shifting, so an oversized value loses its high bits instead of spilling into the
// next field: Field(9, 3, 10) keeps 1 and gives 0x400.
constexpr DWORD Field(unsigned value, unsigned bits, unsigned shift) {
  return (static_cast<DWORD>(value) & ((1u << bits) - 1u)) << shift;
}

constexpr unsigned Take(DWORD word, unsigned bits, unsigned shift) {
  return (word >> shift) & ((1u << bits) - 1u);
}

// Paper sizes 257, 258 and 259 and 384 are the model's own paper codes.
const CodeClassPair kPaper[] = {
    {DMPAPER_LETTER, 0},        {DMPAPER_LEGAL, 1},     {DMPAPER_EXECUTIVE, 3},
    {DMPAPER_STATEMENT, 5},     {DMPAPER_A3, 29},       {DMPAPER_A4, 6},
    {DMPAPER_A5, 4},            {DMPAPER_B5, 2},        {DMPAPER_ENV_PERSONAL, 24},
    {259, 23},                  {DMPAPER_ENV_MONARCH, 9}, {DMPAPER_ENV_9, 10},
    {DMPAPER_ENV_10, 11},       {DMPAPER_ENV_DL, 12},   {DMPAPER_ENV_B5, 14},
    {DMPAPER_ENV_C5, 13},       {DMPAPER_ENV_C6, 15},   {257, 18},
    {258, 19},                  {DMPAPER_A6, 22},       {DMPAPER_JAPANESE_POSTCARD, 8},
    {DMPAPER_TABLOID, 31},      {384, 255},
};
static_assert(sizeof(kPaper) / sizeof(kPaper[0]) == 23);

const CodeClassPair kQuality[] = {
    {DMRES_HIGH, 5}, {DMRES_MEDIUM, 4}, {DMRES_LOW, 2}, {DMRES_DRAFT, 0},
};

const CodeClassPair kSource[] = {
    {DMBIN_TRACTOR, 4}, {DMBIN_MANUAL, 0}, {DMBIN_ENVMANUAL, 0}, {DMBIN_AUTO, 1},
};

const CodeClassPair kMedia[] = {
    {DMMEDIA_TRANSPARENCY, 3}, {DMMEDIA_GLOSSY, 2}, {258, 4}, {259, 5},
    {257, 1},                  {DMMEDIA_STANDARD, 0}, {260, 2},
};

// Codes 1 and 0 share index 0; 1 stands first, so the reverse lookup of 0 gives 1.
const CodeClassPair kColorType[] = {{2, 2}, {3, 1}, {1, 0}, {0, 0}};

// Takes the array by reference so that N is deduced and the count cannot drift from the pairs.
template <size_t N>
constexpr CodeTable Table(const CodeClassPair (&pairs)[N]) {
  return {pairs, N};
}

}  // namespace

const CodeTable kPaperClassTable = Table(kPaper);
const CodeTable kQualityIndexTable = Table(kQuality);
const CodeTable kSourceClassTable = Table(kSource);
const CodeTable kMediaClassTable = Table(kMedia);
const CodeTable kColorTypeIndexTable = Table(kColorType);

DWORD PackQualityWord(const QualityWord& q) {
  return Field(q.halftone, 8, 0) | Field(q.colorTypeIndex, 2, 8) | Field(q.mediaClass, 3, 10) |
         Field(q.paperClass, 8, 13) | Field(q.qualityIndex, 3, 21) |
         Field(q.colorFlag ? 1 : 0, 1, 24) | Field(q.sourceClass, 2, 25);
}

QualityWord UnpackQualityWord(DWORD word) {
  QualityWord q;
  q.halftone = Take(word, 8, 0);
  q.colorTypeIndex = Take(word, 2, 8);
  q.mediaClass = Take(word, 3, 10);
  q.paperClass = Take(word, 8, 13);
  q.qualityIndex = Take(word, 3, 21);
  q.colorFlag = Take(word, 1, 24) != 0;
  q.sourceClass = Take(word, 2, 25);
  return q;
}

// Without a match *cls is left untouched, so callers must test the result before using it.
bool ClassFromCode(const CodeTable& table, int code, unsigned* cls) {
  for (size_t i = 0; i < table.count; ++i) {
    if (table.pairs[i].code == code) {
      *cls = table.pairs[i].cls;
      return true;
    }
  }
  return false;
}

// Not a full inverse of ClassFromCode: where codes share a class, only the first one listed comes
// back.
bool CodeFromClass(const CodeTable& table, unsigned cls, int* code) {
  for (size_t i = 0; i < table.count; ++i) {
    if (table.pairs[i].cls == cls) {
      *code = table.pairs[i].code;
      return true;
    }
  }
  return false;
}
