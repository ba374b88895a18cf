/*
 * Pins the bit layout of the quality word, the results of the code tables in both directions, and
 * the byte offsets of the device-mode records. Most tests run over small case tables and stream
 * the case's name into the failure message, so a broken entry can be told from its neighbours. The
 * expected values are written out here instead of being computed by the code under test, so a
 * change of layout or pair order shows up as a failure.
 */
#include "common/quality_word.h"

#include <gtest/gtest.h>

#include "common/devmode.h"

namespace {

// One numeric field of the word, reached through a pointer to member so that a single loop can
// drive them all. The flag is a bool, does not fit this type, and has its own test.
struct FieldCase {
  const char* name;
  unsigned QualityWord::*field;
  unsigned bits;
  unsigned shift;
};

const FieldCase kFields[] = {
    {"halftone", &QualityWord::halftone, 8, 0},
    {"colorTypeIndex", &QualityWord::colorTypeIndex, 2, 8},
    {"mediaClass", &QualityWord::mediaClass, 3, 10},
    {"paperClass", &QualityWord::paperClass, 8, 13},
    {"qualityIndex", &QualityWord::qualityIndex, 3, 21},
    {"sourceClass", &QualityWord::sourceClass, 2, 25},
};

// Sets one field at a time in an otherwise zero record, so comparing the whole word also proves
// that no other bits were set.
TEST(QualityWord, EachFieldRoundTripsAtItsEdgesWithoutTouchingTheOthers) {
  for (const auto& f : kFields) {
    // The largest value the field can hold: 3 bits give 7, 8 bits give 255.
    const unsigned top = (1u << f.bits) - 1;
    for (unsigned value : {0u, 1u, top}) {
      QualityWord q;
      q.*f.field = value;
      DWORD w = PackQualityWord(q);
      EXPECT_EQ(w, static_cast<DWORD>(value) << f.shift) << f.name << " " << value;
      EXPECT_EQ(UnpackQualityWord(w).*f.field, value) << f.name;
    }
    // One past the top is cut to the field's bits and never spills over.
    QualityWord q;
    // The lowest bit above the field is the only one set here, so the cut leaves 0: for halftone,
    // 256 & 255 is 0.
    q.*f.field = top + 1;
    EXPECT_EQ(PackQualityWord(q), 0u) << f.name;
  }
}

TEST(QualityWord, FlagIsBit24AndHighBitsStayClear) {
  QualityWord q;
  q.colorFlag = true;
  EXPECT_EQ(PackQualityWord(q), 0x1000000u);
  EXPECT_TRUE(UnpackQualityWord(0xFFFFFFFFu).colorFlag);
  // Bits 27-31 of a stored word are not carried into the fields.
  QualityWord all = UnpackQualityWord(0xFFFFFFFFu);
  // The seven fields fill bits 0-26 without a gap, so all ones come back as 27 set bits.
  EXPECT_EQ(PackQualityWord(all), 0x07FFFFFFu);
}

TEST(QualityWord, DefaultWordMeansWhatTheDriverAssumes) {
  // These expectations together describe the word 0x02400001: halftone 1, quality index 2 at bit
  // 21 and source class 1 at bit 25.
  QualityWord q = UnpackQualityWord(kDefaultQualityWord);
  EXPECT_EQ(q.halftone, 1u);
  EXPECT_EQ(q.colorTypeIndex, 0u);
  EXPECT_FALSE(q.colorFlag);
  EXPECT_EQ(q.qualityIndex, 2u);
  EXPECT_EQ(q.sourceClass, 1u);
  EXPECT_EQ(q.paperClass, 0u);
  EXPECT_EQ(q.mediaClass, 0u);
}

// A forward lookup and its expected outcome; cls is compared only when found is true, so the 0 in
// the failing cases is a filler.
struct LookupCase {
  const char* table_name;
  const CodeTable* table;
  int code;
  bool found;
  unsigned cls;
};

// Covers codes each table holds and codes it lacks, such as 600 for quality, which must be
// reported as not found and not mapped to a nearby class.
TEST(CodeTables, ForwardLookupTakesTheFirstMatchingCode) {
  const LookupCase cases[] = {
      {"paper", &kPaperClassTable, DMPAPER_LETTER, true, 0},
      {"paper", &kPaperClassTable, DMPAPER_A4, true, 6},
      {"paper", &kPaperClassTable, DMPAPER_A3, true, 29},
      {"paper", &kPaperClassTable, 259, true, 23},
      {"paper", &kPaperClassTable, 384, true, 255},
      {"paper", &kPaperClassTable, DMPAPER_TABLOID, true, 31},
      {"paper", &kPaperClassTable, DMPAPER_FOLIO, false, 0},
      {"quality", &kQualityIndexTable, DMRES_HIGH, true, 5},
      {"quality", &kQualityIndexTable, DMRES_DRAFT, true, 0},
      {"quality", &kQualityIndexTable, 600, false, 0},
      {"source", &kSourceClassTable, DMBIN_MANUAL, true, 0},
      {"source", &kSourceClassTable, DMBIN_ENVMANUAL, true, 0},
      {"source", &kSourceClassTable, DMBIN_AUTO, true, 1},
      {"source", &kSourceClassTable, DMBIN_TRACTOR, true, 4},
      {"source", &kSourceClassTable, DMBIN_UPPER, false, 0},
      {"media", &kMediaClassTable, DMMEDIA_TRANSPARENCY, true, 3},
      {"media", &kMediaClassTable, DMMEDIA_STANDARD, true, 0},
      {"media", &kMediaClassTable, 260, true, 2},
      {"media", &kMediaClassTable, 261, false, 0},
      {"colour type", &kColorTypeIndexTable, 3, true, 1},
      {"colour type", &kColorTypeIndexTable, 0, true, 0},
      {"colour type", &kColorTypeIndexTable, 4, false, 0},
  };
  for (const auto& c : cases) {
    // A start value that is no class in the tables, so a lookup that reports success without
    // writing its output fails the comparison below.
    unsigned cls = 12345;
    EXPECT_EQ(ClassFromCode(*c.table, c.code, &cls), c.found) << c.table_name << " " << c.code;
    if (c.found) {
      EXPECT_EQ(cls, c.cls) << c.table_name << " " << c.code;
    }
  }
}

// Checks classes that several codes share, where pair order decides the answer, and gaps in the
// class numbers, such as quality 1 and 3, which must fail.
TEST(CodeTables, ReverseLookupTakesTheFirstMatchingClass) {
  struct Reverse {
    const char* table_name;
    const CodeTable* table;
    unsigned cls;
    bool found;
    int code;
  };
  const Reverse cases[] = {
      {"colour type", &kColorTypeIndexTable, 2, true, 2},
      {"colour type", &kColorTypeIndexTable, 1, true, 3},
      {"colour type", &kColorTypeIndexTable, 0, true, 1},
      {"colour type", &kColorTypeIndexTable, 3, false, 0},
      {"quality", &kQualityIndexTable, 5, true, DMRES_HIGH},
      {"quality", &kQualityIndexTable, 4, true, DMRES_MEDIUM},
      {"quality", &kQualityIndexTable, 2, true, DMRES_LOW},
      {"quality", &kQualityIndexTable, 0, true, DMRES_DRAFT},
      {"quality", &kQualityIndexTable, 1, false, 0},
      {"quality", &kQualityIndexTable, 3, false, 0},
      {"quality", &kQualityIndexTable, 6, false, 0},
      {"quality", &kQualityIndexTable, 7, false, 0},
      // Both manual bins share class 0: the first of them wins.
      {"source", &kSourceClassTable, 0, true, DMBIN_MANUAL},
      // Class 2 is both glossy and media 260: glossy comes first.
      {"media", &kMediaClassTable, 2, true, DMMEDIA_GLOSSY},
      {"paper", &kPaperClassTable, 255, true, 384},
      {"paper", &kPaperClassTable, 7, false, 0},
  };
  for (const auto& c : cases) {
    // Matches no expected code, so a success that leaves the output unwritten is noticed.
    int code = 12345;
    EXPECT_EQ(CodeFromClass(*c.table, c.cls, &code), c.found) << c.table_name << " " << c.cls;
    if (c.found) {
      EXPECT_EQ(code, c.code) << c.table_name << " " << c.cls;
    }
  }
}

TEST(DevModeRecords, PrivateFieldsSitAtTheSameOffsetsWhateverThePublicSizeSays) {
  // Windows NT 4.0 declares 212 + 1076, later systems 220 + 1068: the record
  // is 1288 bytes either way and the private part starts at 224.
  EXTDEVMODEW dm{};
  auto* bytes = reinterpret_cast<BYTE*>(&dm);
  // Both size pairs are written into the same record in turn; the structure itself does not
  // change, only what its public header declares.
  for (auto [pub, extra] : {std::pair<WORD, WORD>{kExtDevModeWPublicSizeNT4, kExtDevModeWDriverExtraNT4},
                            {kExtDevModeWPublicSize, kExtDevModeWDriverExtra}}) {
    dm.dmPublic.dmSize = pub;
    dm.dmPublic.dmDriverExtra = extra;
    dm.dmPrivateOffset = kExtDevModeWPrivateOffset;
    dm.dmEngineId[0] = 'Z';
    dm.dmEngineId[1] = '8';
    // 212 + 1076 and 220 + 1068 both come to 1288, so code that adds the two sizes finds the same
    // end of record.
    EXPECT_EQ(dm.dmPublic.dmSize + dm.dmPublic.dmDriverExtra, 1288);
    // The engine id starts six bytes before the end, at offset 1282, whichever pair was declared.
    EXPECT_EQ(bytes[1288 - 6], 'Z');
    EXPECT_EQ(bytes[1288 - 5], '8');
  }
  EXTDEVMODE a{};
  a.dmEndMark = kDevModeEndMark;
  a.dmEngineId[0] = 'Z';
  auto* abytes = reinterpret_cast<BYTE*>(&a);
  // The end mark is stored low byte first, so EF at 616 and BE at 617 read back as 0xBEEF, the
  // last two bytes before offset 618.
  EXPECT_EQ(abytes[616], 0xEF);
  EXPECT_EQ(abytes[617], 0xBE);
  EXPECT_EQ(abytes[618 - 6], 'Z');
}

}  // namespace
