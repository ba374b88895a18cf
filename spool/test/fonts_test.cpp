// Embedded fonts: the process-wide font list and its counter, so these tests
// run in a program of their own, in the order written. The fonts are copies
// of an installed font file whose 'name' table is replaced by one naming the
// family we want.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "spool/embedded_fonts.h"
#include "spool/record_player.h"
#include "spool/spool_reader.h"
#include "spool/test/spool_test_support.h"

namespace {

std::string TempFolder() {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string path = folder;
  if (path.back() != '\\') path += '\\';
  return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Put16(SpoolBytes& b, size_t at, WORD v) {
  b[at] = BYTE(v >> 8);
  b[at + 1] = BYTE(v);
}
void Put32(SpoolBytes& b, size_t at, DWORD v) {
  Put16(b, at, WORD(v >> 16));
  Put16(b, at + 2, WORD(v));
}
DWORD Get32(const SpoolBytes& b, size_t at) {
  return DWORD(b[at]) << 24 | DWORD(b[at + 1]) << 16 | DWORD(b[at + 2]) << 8 | b[at + 3];
}

// The font file with a new 'name' table (Microsoft platform: family, style,
// unique name, full name) appended and named in the table directory.
SpoolBytes WithFamily(SpoolBytes font, const std::string& family) {
  const std::string names[4] = {family, "Regular", "Corvane:" + family + ":1", family + " Regular"};
  const WORD ids[4] = {1, 2, 3, 4};
  SpoolBytes table(6 + 12 * 4, 0);
  Put16(table, 2, 4);
  Put16(table, 4, WORD(table.size()));
  SpoolBytes strings;
  for (int i = 0; i < 4; ++i) {
    size_t record = 6 + 12 * i;
    Put16(table, record, 3);
    Put16(table, record + 2, 1);
    Put16(table, record + 4, 0x409);
    Put16(table, record + 6, ids[i]);
    Put16(table, record + 8, WORD(names[i].size() * 2));
    Put16(table, record + 10, WORD(strings.size()));
    for (char c : names[i]) {
      strings.push_back(0);
      strings.push_back(BYTE(c));
    }
  }
  table.insert(table.end(), strings.begin(), strings.end());
  while (font.size() % 4) font.push_back(0);
  size_t offset = font.size();
  font.insert(font.end(), table.begin(), table.end());
  size_t tables = size_t(font[4]) << 8 | font[5];
  for (size_t i = 0; i < tables; ++i) {
    size_t entry = 12 + i * 16;
    if (Get32(font, entry) == 0x6E616D65) {
      Put32(font, entry + 8, DWORD(offset));
      Put32(font, entry + 12, DWORD(table.size()));
    }
  }
  return font;
}

int CALLBACK AddTrueTypeFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM faces) {
  if ((type & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != '@') {
    reinterpret_cast<std::vector<std::string>*>(faces)->push_back(font->lfFaceName);
  }
  return 1;
}

// The file of an installed TrueType font: Tahoma when the machine has it,
// else the first TrueType family it lists.
const SpoolBytes& BaseFont() {
  static SpoolBytes font = [] {
    std::vector<std::string> faces = {"Tahoma"};
    HDC dc = CreateCompatibleDC(nullptr);
    EnumFontFamiliesA(dc, nullptr, AddTrueTypeFace, reinterpret_cast<LPARAM>(&faces));
    DeleteDC(dc);
    for (const std::string& face : faces) {
      SpoolBytes file = FontFileOf(face);
      if (!file.empty()) return file;
    }
    return SpoolBytes();
  }();
  return font;
}

SpoolBytes SpoolWithFonts(const std::vector<std::string>& families, const char* textFace = nullptr) {
  SpoolFileWriter writer;
  DWORD devmode = writer.DevMode(DefaultDevMode9x());
  writer.DocInfo("Fonts");
  writer.BeginPage(PAGE_INFO{64, 32, 64, 32, 300, 300, 0, 0, 0}, devmode);
  for (const std::string& family : families) writer.Font(family, WithFamily(BaseFont(), family));
  writer.EndFonts();
  if (textFace) {
    DrawPrefix prefix;
    prefix.font = Font16(textFace, -16);
    writer.Text(prefix, 1, 1, "Ag");
  }
  writer.EndPage();
  return writer.Finish();
}

std::string Mapped(const char* face) {
  char name[32];
  lstrcpynA(name, face, sizeof name);
  MapEmbeddedFace(name, sizeof name);
  return name;
}

struct FamilySearch {
  const char* name;
  bool found;
};

int CALLBACK MatchFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM context) {
  auto* search = reinterpret_cast<FamilySearch*>(context);
  if (lstrcmpiA(font->lfFaceName, search->name) == 0) search->found = true;
  return !search->found;
}

bool FamilyInstalled(const char* family) {
  FamilySearch search{family, false};
  HDC dc = CreateCompatibleDC(nullptr);
  EnumFontFamiliesA(dc, nullptr, MatchFamily, reinterpret_cast<LPARAM>(&search));
  DeleteDC(dc);
  return search.found;
}

// One job played once through the library itself: the test's own copy of
// the font list is the one it installs into.
struct Player {
  TempSpoolFile file;
  std::unique_ptr<SpoolFileReader> reader;
  Canvas canvas{64, 32};
  Player(const char* name, const SpoolBytes& bytes) : file(name) {
    EXPECT_TRUE(file.Write(bytes));
    reader.reset(SpoolFileReader::Open(file.path().c_str()));
    EXPECT_TRUE(reader && DrawBand(*reader, canvas.dc(), 0, nullptr)) << name;
  }
  void Close() { reader.reset(); }
  ~Player() { Close(); }
};

class SpoolFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Font files a crashed run left behind would move the counter.
    for (const char* pattern : {"ttf*.ttr", "ttf*.for"}) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((TempFolder() + pattern).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        DeleteFileA((TempFolder() + found.cFileName).c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
};

// The counter starts at 0 in this program and only grows; the names keep the
// embedded family's length.
TEST_F(SpoolFonts, NewNamesFromTheCounterAndTheWholeFileSum) {
  ASSERT_FALSE(BaseFont().empty());
  Player player("names", SpoolWithFonts({"Arial", "Wingdings", "abc"}));
  EXPECT_EQ(Mapped("Arial"), "TSY00");
  EXPECT_EQ(Mapped("Wingdings"), "TSY01ings");
  EXPECT_EQ(Mapped("abc"), "Y02");
  EXPECT_EQ(Mapped("Tahoma"), "Tahoma");  // not embedded: unchanged
  EXPECT_TRUE(FamilyInstalled("TSY01ings"));

  SpoolBytes written;
  {
    std::ifstream in(TempFolder() + "ttf0000.ttr", std::ios::binary);  // closed again before the removal
    written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GE(written.size(), 12u);
  DWORD sum = 0;
  for (size_t at = 0; at + 4 <= written.size(); at += 4) sum += Get32(written, at);
  EXPECT_EQ(sum, 0xB1B0AFBAu);

  // A family that already has the next candidate's name gets the one after.
  std::string taken = TempFolder() + "k940-taken.ttf";
  {
    SpoolBytes font = WithFamily(BaseFont(), "TSY03");
    std::ofstream out(taken, std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
  }
  ASSERT_GT(AddFontResourceA(taken.c_str()), 0);
  {
    Player second("taken", SpoolWithFonts({"Times"}));
    EXPECT_EQ(Mapped("Times"), "TSY04");
  }
  RemoveFontResourceA(taken.c_str());
  DeleteFileA(taken.c_str());

  player.Close();
  for (const char* file : {"ttf0000.ttr", "ttf0000.for", "ttf0001.ttr", "ttf0002.for"}) {
    EXPECT_FALSE(Exists(TempFolder() + file)) << file;
  }
  EXPECT_FALSE(FamilyInstalled("TSY01ings"));
  EXPECT_EQ(Mapped("Arial"), "Arial");
}

// Two jobs played at once in one process share a font; closing one must not
// pull it from under the other. A second job with the same family installs nothing.
TEST_F(SpoolFonts, SharedFontStaysUntilTheLastReaderCloses) {
  ASSERT_FALSE(BaseFont().empty());
  Player first("first", SpoolWithFonts({"Shared"}, "Shared"));
  std::string assigned = Mapped("Shared");
  EXPECT_NE(assigned, "Shared");
  char face[32] = {};
  GetTextFaceA(first.canvas.dc(), sizeof face, face);
  EXPECT_EQ(std::string(face), assigned);  // the text was drawn in the embedded font

  Player second("second", SpoolWithFonts({"Shared"}, "Shared"));
  EXPECT_EQ(Mapped("Shared"), assigned);
  first.Close();
  EXPECT_TRUE(FamilyInstalled(assigned.c_str()));
  EXPECT_EQ(Mapped("Shared"), assigned);
  second.Close();
  EXPECT_FALSE(FamilyInstalled(assigned.c_str()));
}

TEST_F(SpoolFonts, GlyphsBackToCharacters) {
  Canvas canvas(8, 8);
  HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  WORD glyphs[3] = {};
  ASSERT_EQ(GetGlyphIndicesA(canvas.dc(), "Az!", 3, glyphs, 0), 3u);
  char* out = reinterpret_cast<char*>(glyphs);  // in place, as the player may
  int bytes = 0;
  EXPECT_TRUE(GlyphsToChars(canvas.dc(), glyphs, 3, out, &bytes));
  EXPECT_EQ(std::string(out, bytes), "Az!");
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

}  // namespace
