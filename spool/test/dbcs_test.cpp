// Text in an ANSI font on a double-byte system: every lead byte ends a piece
// of its own, so GDI never sees a lead byte together with the byte after it.
// The pieces are counted as the text records of an enhanced metafile.
#include <gtest/gtest.h>

#include "spool/record_player.h"
#include "spool/spool_reader.h"
#include "spool/test/spool_test_support.h"

namespace {

// "ab" 81 "@cd" B0 A1 "z": three lead bytes in code page 936.
const std::string kText = std::string("ab\x81@cd\xB0\xA1z");

SpoolBytes TextPage(bool glyphs) {
  return OnePage([glyphs](SpoolFileWriter& w) {
    DrawPrefix prefix;
    prefix.font = Font16("Tahoma", -16);
    if (glyphs) {
      std::vector<WORD> indices;
      for (char c : kText) indices.push_back(WORD(0x100 | BYTE(c)));  // the low byte is tested
      w.GlyphText(prefix, 2, 2, indices);
    } else {
      w.Text(prefix, 2, 2, kText);
    }
  });
}

int CALLBACK CountText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM count) {
  if (record->iType == EMR_EXTTEXTOUTA || record->iType == EMR_EXTTEXTOUTW) ++*reinterpret_cast<int*>(count);
  return 1;
}

// Plays the page into a metafile; the number of text calls that reached GDI.
int TextCalls(SpoolFileReader& reader) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(DrawBand(reader, dc, 0, nullptr));
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  int count = 0;
  EnumEnhMetaFile(nullptr, metafile, CountText, &count, nullptr);
  DeleteEnhMetaFile(metafile);
  return count;
}

TEST(SpoolText, CutsAfterEveryLeadByteOfTheCodePage) {
  struct Case {
    UINT codePage;
    bool glyphs;
    int calls;
  };
  const Case cases[] = {{936, false, 4}, {936, true, 4}, {1252, false, 1}, {950, false, 4}};
  for (const Case& c : cases) {
    TempSpoolFile file("dbcs");
    ASSERT_TRUE(file.Write(TextPage(c.glyphs)));
    std::unique_ptr<SpoolFileReader> reader(SpoolFileReader::Open(file.path().c_str()));
    ASSERT_TRUE(reader);
    reader->Player()->codePage = c.codePage;
    EXPECT_EQ(TextCalls(*reader), c.calls) << c.codePage;
  }
}

// Run by the spool_dbcs_tests entry in a process whose locale is zh_CN: the
// exported player takes the system's ANSI code page.
TEST(SpoolTextAcp936, ExportedPlayerCutsUnderTheSystemCodePage) {
  if (GetACP() != 936) GTEST_SKIP() << "ANSI code page " << GetACP();
  TempSpoolFile file("acp");
  ASSERT_TRUE(file.Write(TextPage(false)));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(Spool().DrawPage(h, dc, 0));
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  int count = 0;
  EnumEnhMetaFile(nullptr, metafile, CountText, &count, nullptr);
  DeleteEnhMetaFile(metafile);
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(Spool().Close(h));
}

}  // namespace
