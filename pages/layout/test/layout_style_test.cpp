// Layout styles and the style file, against files built byte by byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pages/layout/layout_style.h"
#include "pages/layout/predefined_styles.h"

namespace {

// Builds style files in memory, has LayoutStyleList load or save them on disk, and compares names,
// the predefined count and raw bytes. A file is a 12-byte header (signature, predefined count,
// user count) followed by records of kStyleRecordBytes, the predefined styles first. In memory the
// list also has the built-in style at index 0, which neither the file nor the counts include.
// StyleFile writes its records with StyleToRecord, so the test of the record's offsets is what
// ties the other tests to the real format. The fake environment stands for the printer and the
// translated texts.
class FakeEnvironment : public LayoutStyleEnvironment {
 public:
  // The answer for every printer name; false is a simplex printer.
  bool duplex = false;
  std::map<UINT, std::string> texts;
  bool PrinterHasDuplex(const std::string&) override { return duplex; }
  // An id that is not in the map fails and leaves the text alone, while an id with an empty text
  // succeeds; the list has to cope with both.
  bool LoadText(UINT id, std::string* text) override {
    auto it = texts.find(id);
    if (it == texts.end()) return false;
    *text = it->second;
    return true;
  }
};

// Copies the bytes instead of casting a pointer, since an offset need not be a multiple of 4. The
// caller keeps at + 4 within the vector.
void Put(std::vector<BYTE>& bytes, size_t at, DWORD value) { std::memcpy(bytes.data() + at, &value, 4); }
DWORD Get(const std::vector<BYTE>& bytes, size_t at) {
  DWORD value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// All but the name and the duplex value stays as the constructor set it. The name takes at most 31
// characters, so the cleared last byte ends it.
LayoutStyle Named(const char* name, DWORD duplex = 1) {
  LayoutStyle style;
  std::memset(style.szStyleName, 0, 32);
  strncpy(style.szStyleName, name, 31);
  style.Arrangement.dwDuplex = duplex;
  return style;
}

// The counts are written as given, not taken from the vector. Record i starts at 12 + i *
// kStyleRecordBytes.
std::vector<BYTE> StyleFile(DWORD predefined, DWORD user, const std::vector<LayoutStyle>& styles) {
  std::vector<BYTE> bytes(12 + styles.size() * kStyleRecordBytes);
  Put(bytes, 0, kStyleFileSignature);
  Put(bytes, 4, predefined);
  Put(bytes, 8, user);
  for (size_t i = 0; i < styles.size(); ++i) StyleToRecord(styles[i], bytes.data() + 12 + i * kStyleRecordBytes);
  return bytes;
}

// The process id keeps test programs that run at the same time off each other's files.
std::string TempPath(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + ".dat";
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  // CREATE_ALWAYS fails on a read-only, hidden or system file, so an existing file's attributes
  // are reset first.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::vector<BYTE> bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened reads as empty, which the callers' size checks then catch.
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  return bytes;
}

// In list order, with the built-in style first.
std::vector<std::string> Names(const LayoutStyleList& list) {
  std::vector<std::string> names;
  for (const LayoutStyle& style : list.m_styles) names.push_back(style.szStyleName);
  return names;
}

// Catches: fields at the wrong place in a record, block lengths missing,
// the default style's values.
TEST(LayoutStyle, RecordBytesAreWhereTheFileHasThem) {
  LayoutStyle style = Named("Memo");
  strcpy(style.Watermark.szText, "WM");
  style.Watermark.wAngle = 45;
  style.Watermark.crColor = 0x00112233;
  strcpy(style.Header.szText, "<DATE>");
  style.Header.dwAlignment = 2;
  style.Footer.crColor = 0x00445566;
  style.Arrangement.dwPagesPerSheet = 4;
  style.Arrangement.dwSheetsPerBundle = 12;
  std::vector<BYTE> record(kStyleRecordBytes);
  StyleToRecord(style, record.data());

  // Each block's length stands twice, before the block and as its first field. The lengths chain
  // the blocks together: 36 + 4 + 92 = 132, 132 + 4 + 96 = 232, 232 + 4 + 96 = 332. The 150 at
  // offset 364 is not set above, so it checks a default.
  struct Field {
    size_t offset;
    DWORD value;
  } fields[] = {{0, 0x2680},   {36, 92},  {40, 92},       {126, 45}, {128, 0x00112233}, {132, 96},
                {136, 96},     {228, 2},  {232, 96},      {236, 96},              {324, 0x00445566}, {332, 56},
                {336, 56},     {340, 4},  {364, 150}, {372, 1},     {388, 12}};
  for (const Field& field : fields) {
    DWORD value = Get(record, field.offset);
    // The angle has only 16 bits; the upper half of this read already belongs to the colour at
    // 128.
    if (field.offset == 126) value &= 0xFFFF;
    EXPECT_EQ(field.value, value) << "offset " << field.offset;
  }
  EXPECT_STREQ("Memo", reinterpret_cast<char*>(&record[4]));
  EXPECT_STREQ("WM", reinterpret_cast<char*>(&record[44]));
  // Fonts are stored in the 16-bit form: five 2-byte numbers and eight single bytes put the face
  // name 18 bytes in, and 76 + 18 + 32 = 126 is where the angle follows.
  EXPECT_STREQ("Arial Black", reinterpret_cast<char*>(&record[76 + 18]));
  EXPECT_EQ(-60, *reinterpret_cast<short*>(&record[76]));
  EXPECT_STREQ("<DATE>", reinterpret_cast<char*>(&record[140]));
  EXPECT_STREQ("Arial", reinterpret_cast<char*>(&record[172 + 18]));
  EXPECT_EQ(-16, *reinterpret_cast<short*>(&record[272]));

  LayoutStyle back;
  ASSERT_TRUE(StyleFromRecord(record.data(), record.size(), &back));
  // Compares the whole structure, so a field that is not carried both ways shows up even if no
  // offset above covers it.
  EXPECT_EQ(0, std::memcmp(&style, &back, sizeof style));
}

// Catches: a 31-character name cut or one of 32 left unterminated in the
// device mode.
TEST(LayoutStyle, DeviceModeRecordKeepsThirtyOneCharacters) {
  const std::string name31(31, 'n');
  LayoutStyle style = Named(name31.c_str());
  tag_DMLayout layout;
  // Filled with a value other than zero, so that a terminator ToDMLayout fails to write is not
  // there by chance.
  std::memset(&layout, 0xCC, sizeof layout);
  style.ToDMLayout(layout);
  EXPECT_EQ(376u, layout.dwSize);
  EXPECT_EQ(name31, layout.szStyleName);
  // All 32 bytes used and no terminator: reading back must keep 31 characters and end the name
  // itself.
  std::memset(layout.szStyleName, 'x', 32);
  layout.Arrangement.dwPagesPerSheet = 9;
  LayoutStyle back;
  back.FromDMLayout(layout);
  EXPECT_EQ(std::string(31, 'x'), back.szStyleName);
  EXPECT_EQ(9u, back.Arrangement.dwPagesPerSheet);
}

// Catches: a style that needs two-sided printing kept for a printer
// without it, the boundary between predefined and user styles not moved
// with a dropped predefined style, the built-in style written to the file.
TEST(LayoutStyleList, DuplexStylesAreDroppedForASimplexPrinter) {
  const std::string path = TempPath("k940-styles-duplex");
  WriteBytes(path, StyleFile(2, 1, {Named("Draft"), Named("Duplex", 2), Named("Mine")}));
  FakeEnvironment environment;
  LayoutStyleList list(environment);
  list.SetPrinterName("Printer without duplex");
  ASSERT_TRUE(list.Load(path));
  EXPECT_EQ((std::vector<std::string>{"Standard", "Draft", "Mine"}), Names(list));
  // The dropped style was one of the two predefined ones. If the count stayed at 2, "Mine" would
  // pass for predefined.
  EXPECT_EQ(1, list.m_nPredefined);
  ASSERT_TRUE(list.Save(path));
  std::vector<BYTE> saved = ReadBytes(path);
  ASSERT_EQ(12 + 2 * kStyleRecordBytes, saved.size());
  EXPECT_EQ(1u, Get(saved, 4));
  EXPECT_EQ(1u, Get(saved, 8));

  environment.duplex = true;
  // The save above left only two styles in the file, so it is written afresh.
  WriteBytes(path, StyleFile(2, 1, {Named("Draft"), Named("Duplex", 2), Named("Mine")}));
  LayoutStyleList both(environment);
  ASSERT_TRUE(both.Load(path));
  EXPECT_EQ(4u, both.m_styles.size());
  EXPECT_EQ(2, both.m_nPredefined);

  LayoutStyleList builtInOnly(environment);
  ASSERT_TRUE(builtInOnly.Save(path));
  // Only the header: the signature 0x1EAE, low byte first, and two counts of 0.
  EXPECT_EQ((std::vector<BYTE>{0xAE, 0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ReadBytes(path));
  DeleteFileA(path.c_str());
}

// Catches: counts trusted beyond the records present or below them, a
// damaged record appended, or one that ends the reading, so that the styles
// after it are lost when the list is saved again; a missing or foreign file
// changing the list, names read without their terminator.
TEST(LayoutStyleList, DamagedRecordsArePassedOverAndTheOthersKept) {
  const std::string path = TempPath("k940-styles-damaged");
  std::vector<BYTE> good = StyleFile(2, 1, {Named("One"), Named("Two"), Named("Three")});
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    BOOL loaded;
    std::vector<std::string> names;
    int predefined;
  };
  // Changes four bytes in a copy, so each case has a single damage and the sound file stays as it
  // is.
  auto with = [&](size_t at, DWORD value) {
    std::vector<BYTE> bytes = good;
    Put(bytes, at, value);
    return bytes;
  };
  auto cut = [&](size_t size) { return std::vector<BYTE>(good.begin(), good.begin() + size); };
  const size_t second = 12 + kStyleRecordBytes, third = 12 + 2 * kStyleRecordBytes;
  std::vector<BYTE> longName = good;
  // The first record's name field: 12 bytes of header, then 4 of the record's signature.
  std::memset(&longName[12 + 4], 'L', 32);
  // Load's result and the styles it finds are separate: a wrong file signature gives FALSE, yet
  // sound records are still taken. The records present decide how many styles there are; the
  // predefined count is only capped, 0xFFFFFFF0 becoming 3. It drops by one when a predefined
  // record is lost (the second) and stays when a user's is lost (the third).
  Case cases[] = {
      {"intact", good, TRUE, {"Standard", "One", "Two", "Three"}, 2},
      {"damaged signature", with(0, 0x1EAF), FALSE, {"Standard", "One", "Two", "Three"}, 2},
      {"no style file", std::vector<BYTE>(900, 'x'), FALSE, {"Standard"}, 0},
      {"header cut", cut(8), FALSE, {"Standard"}, 0},
      {"counts beyond the records", with(4, 0xFFFFFFF0), TRUE, {"Standard", "One", "Two", "Three"}, 3},
      {"user count beyond the records", with(8, 0xFFFFFFFF), TRUE, {"Standard", "One", "Two", "Three"}, 2},
      {"user count below the records", with(8, 0), TRUE, {"Standard", "One", "Two", "Three"}, 2},
      {"both counts 0", [&] { auto b = with(8, 0); Put(b, 4, 0); return b; }(), TRUE,
       {"Standard", "One", "Two", "Three"}, 0},
      {"second record's signature", with(second, 0x2681), TRUE, {"Standard", "One", "Three"}, 1},
      {"watermark block too long", with(second + 36, 93), TRUE, {"Standard", "One", "Three"}, 1},
      {"arrangement block too long", with(third + 332, 57), TRUE, {"Standard", "One", "Two"}, 2},
      {"last record cut", cut(third + 100), TRUE, {"Standard", "One", "Two"}, 2},
      {"name without terminator", longName, TRUE, {"Standard", std::string(31, 'L'), "Two", "Three"}, 2},
  };
  FakeEnvironment environment;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    // A new list for each case, so that styles of an earlier one do not add up.
    LayoutStyleList list(environment);
    EXPECT_EQ(c.loaded, list.Load(path));
    EXPECT_EQ(c.names, Names(list));
    EXPECT_EQ(c.predefined, list.m_nPredefined);
  }
  DeleteFileA(path.c_str());
  LayoutStyleList missing(environment);
  // The file is gone by now: the load fails and the built-in style remains.
  EXPECT_FALSE(missing.Load(path));
  EXPECT_EQ(1u, missing.m_styles.size());
}

// Catches: user styles localised, names matched without regard to case,
// a long translation overrunning the field, an empty one replacing.
TEST(LayoutStyleList, OnlyTheBuiltInAndPredefinedStylesAreLocalised) {
  const std::string path = TempPath("k940-styles-local");
  LayoutStyle draft = Named("Draft");
  strcpy(draft.Watermark.szText, "Draft");
  strcpy(draft.Footer.szText, "Page <PAGE#> of <#PAGES>");
  LayoutStyle lower = Named("urgent");
  LayoutStyle booklet = Named("Booklet");
  LayoutStyle user = Named("Draft");
  strcpy(user.Watermark.szText, "Draft");
  WriteBytes(path, StyleFile(3, 1, {draft, lower, booklet, user}));
  FakeEnvironment environment;
  // Each text tests one rule: 2349 is there but "urgent" in lower case must not take it, 2354 is
  // empty and must not replace "Booklet", and 2355 has 40 characters for a field that holds 31.
  environment.texts = {{2345, "Standard-de"},
                       {2346, "Entwurf"},
                       {2349, "Dringend"},
                       {2354, ""},
                       {2355, std::string(40, 'E')},
                       {2364, "Seite <PAGE#> von <#PAGES>"}};
  LayoutStyleList list(environment);
  ASSERT_TRUE(list.Load(path));
  EXPECT_EQ((std::vector<std::string>{"Standard-de", "Entwurf", "urgent", "Booklet", "Draft"}), Names(list));
  EXPECT_EQ(std::string(31, 'E'), list.m_styles[1].Watermark.szText);
  EXPECT_STREQ("Seite <PAGE#> von <#PAGES>", list.m_styles[1].Footer.szText);
  // The user's style has the same name and watermark as the predefined one, but stands after the
  // predefined styles, so it keeps its own text.
  EXPECT_STREQ("Draft", list.m_styles[4].Watermark.szText);
  DeleteFileA(path.c_str());
}

// Catches: a save that cannot complete reported as success, or its
// half-written file left behind.
TEST(LayoutStyleList, FailedSaveIsReportedAndLeavesNothing) {
  const std::string path = TempPath("k940-styles-save");
  FakeEnvironment environment;
  LayoutStyleList list(environment);
  list.m_styles.push_back(Named("New"));
  list.m_styles.push_back(Named("Newer"));
  // A folder where the file should go: the new file cannot be put in place.
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  EXPECT_FALSE(list.Save(path));
  // Save writes to this name first and moves the file into place afterwards, so a failure must
  // remove it.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".new").c_str()));
  RemoveDirectoryA(path.c_str());
  EXPECT_FALSE(list.Save(TempPath("no such folder") + "\\CVLayout.dat"));
  // With the folder out of the way the same list saves both styles: the failed attempts did not
  // change it.
  ASSERT_TRUE(list.Save(path));
  EXPECT_EQ(12 + 2 * kStyleRecordBytes, ReadBytes(path).size());
  DeleteFileA(path.c_str());
}

// The CVLayout.dat the build puts beside the driver's files is the one the
// code writes (it is kept in the sources because the build cannot run it).
TEST(LayoutStyleList, TheBuildsStyleFileIsWhatTheCodeWrites) {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string built = program;
  // The part up to and including the last backslash is kept, which gives the folder of the test
  // program.
  built = built.substr(0, built.find_last_of('\\') + 1) + "CVLayout.dat";
  const std::string path = TempPath("k940-styles-written");
  FakeEnvironment environment;
  ASSERT_TRUE(WriteInstalledStyleFile(path, environment));
  const std::vector<BYTE> expected = ReadBytes(path);
  // Checked before the comparison, because two files that could not be read would both be empty
  // and so equal.
  ASSERT_EQ(expected.size(), 12u + 10u * kStyleRecordBytes);
  EXPECT_TRUE(ReadBytes(built) == expected) << built << " differs: run make_layout_styles into pages/layout/data";
  DeleteFileA(path.c_str());
}

}  // namespace

namespace {

// Catches: an installed style that a simplex printer loses besides the
// two-sided one, or names the localisation does not know.
TEST(LayoutStyleList, InstalledStylesLoadAndLocalise) {
  const std::string path = TempPath("k940-styles-installed");
  FakeEnvironment environment;
  ASSERT_TRUE(WriteInstalledStyleFile(path, environment));

  // Every text starts with '#', so a name that was not localised is recognised by its first
  // character.
  for (UINT id = 2345; id <= 2365; ++id) environment.texts[id] = "#" + std::to_string(id);
  environment.texts[2431] = "#2431";
  LayoutStyleList list(environment);
  ASSERT_TRUE(list.Load(path));
  EXPECT_EQ(9, list.m_nPredefined) << "all but the two-sided style";
  // Runs up to and including m_nPredefined, because index 0 is the built-in style: ten names for a
  // count of 9.
  for (int i = 0; i <= list.m_nPredefined; ++i)
    EXPECT_EQ('#', list.m_styles[i].szStyleName[0]) << i << " " << list.m_styles[i].szStyleName;
  DeleteFileA(path.c_str());
}

}  // namespace
