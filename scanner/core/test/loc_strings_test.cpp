// The localisation file and the localised loaders: parsing, lookups, the
// dialog font, and dialogs rewritten with the localised font and texts.
#include "scanner/core/loc_strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "scanner/core/loc_dialog.h"
#include "scanner/core/test/scanner_test_support.h"

namespace {

using scannertest::ProgramFolder;
using scannertest::TempFolder;

class LocStringsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLocModule(GetModuleHandleA(nullptr)); }
  void TearDown() override { FreeLocStrings(); }

  bool Read(const std::string& text) { return ReadLocFile(folder_.Write("Fotivo.loc", text).c_str(), LocKeyIds()); }
  std::string Text(int id, int size = 256, int* found = nullptr) {
    char buffer[1024];
    int result = LoadLocString(id, buffer, size);
    if (found) *found = result;
    return buffer;
  }

  TempFolder folder_;
};

// Each line kind of the file and what a lookup then gives. Catches a parser
// that keeps comments, splits at the wrong blank, loses the later of two
// lines of one key, or keeps the carriage return of a CR LF line.
TEST_F(LocStringsTest, FileLinesAndLookups) {
  ASSERT_TRUE(Read(
      "// a comment line\n"
      "MsgError  Two\\nWords\n"
      "   // DlgButtonOK from a comment\n"
      "MsgWarning\n"
      "MsgWarning    \n"
      "NoSuchKey  ignored\n"
      "DlgButtonCancel  First\n"
      "DlgButtonCancel  Second\n"
      "\tDlgButtonHelp\t Help me  \r\n"
      "\n"
      "DlgTextBlank  -\n"));
  struct Case {
    int id;
    const char* text;
    bool found;
  } cases[] = {
      {21002, "Two\n\rWords", true},        // backslash-n: line feed, carriage return
      {22000, "String not found!", false},  // only named in a comment
      {21001, "String not found!", false},  // key without a text
      {22001, "Second", true},              // the later line of a key wins
      {22003, "Help me  ", true},           // tabs as blanks; trailing blanks kept, CR dropped
      {22365, "-", true},
      {22010, "String not found!", false},  // never in the file
  };
  for (const Case& c : cases) {
    int found = -1;
    EXPECT_EQ(Text(c.id, 256, &found), c.text) << c.id;
    EXPECT_EQ(found != 0, c.found) << c.id;
  }
}

// Cut texts, the one key whose missing text is empty, ids of the module's
// own string table, and lookups before the file is read or after it is
// freed.
TEST_F(LocStringsTest, CutMissingAndModuleTexts) {
  ASSERT_TRUE(Read("MsgError Error\n"));
  int found = 0;
  EXPECT_EQ(Text(21002, 4, &found), "Err");
  EXPECT_NE(found, 0);
  EXPECT_EQ(Text(22365, 256, &found), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(Text(21001, 256, &found), "String not found!");
  EXPECT_EQ(Text(2, 256, &found), "Corvane K940 Scanner");
  EXPECT_EQ(found, 20);
  EXPECT_EQ(Text(21001, 7), "String");  // the missing-text answer is cut as well

  FreeLocStrings();
  EXPECT_EQ(Text(21002, 256, &found), "String not found!");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(LocFontHandle(), nullptr);
}

TEST_F(LocStringsTest, MissingFileFails) {
  EXPECT_FALSE(ReadLocFile(folder_.File("absent.loc").c_str(), LocKeyIds()));
  EXPECT_FALSE(ReadLocFile(folder_.Write("x.loc", "").c_str(), nullptr));
}

int ExpectedHeight(int points) {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return -(((points * dpi + 71) / 72 + 1) / 2 * 2);
}

// The font texts and how they are kept within their limits.
TEST_F(LocStringsTest, FontSizeAndCharSet) {
  struct Case {
    const char* lines;
    int points;
    int charSet;
  } cases[] = {
      {"DlgLocalFontSize 25\nDlgLocalFontCharSet 300\n", 20, 255},
      {"DlgLocalFontSize -3\nDlgLocalFontCharSet -1\n", 8, 0},
      {"MsgError x\n", 8, 0},
      {"DlgLocalFontSize 12\nDlgLocalFontCharSet 136\n", 12, 136},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Read(c.lines));
    LOGFONTA font;
    GetLocFont(&font);
    EXPECT_EQ(LocFontPointSize(), c.points) << c.lines;
    EXPECT_EQ(font.lfHeight, ExpectedHeight(c.points)) << c.lines;
    EXPECT_EQ(font.lfCharSet, c.charSet) << c.lines;
    EXPECT_EQ(font.lfWeight, 500);
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    EXPECT_NE(LocFontHandle(), nullptr);
  }
  LOGFONTA font;
  GetLocFont(&font);
  font.lfHeight = -24;
  SetLocFont(&font);
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(LocFontPointSize(), (dpi + 24 * 72 - 1) / dpi);
}

struct ShownDialog {
  std::string okText, labelText, editText;
  std::string face;
  BYTE charSet = 0;
};

INT_PTR CALLBACK ReadBackProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* shown = reinterpret_cast<ShownDialog*>(lParam);
  char text[256];
  GetDlgItemTextA(dialog, 22000, text, sizeof text);
  shown->okText = text;
  GetDlgItemTextA(dialog, 22046, text, sizeof text);
  shown->labelText = text;
  GetDlgItemTextA(dialog, 22047, text, sizeof text);
  shown->editText = text;
  LOGFONTA font = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
  shown->face = font.lfFaceName;
  shown->charSet = font.lfCharSet;
  EndDialog(dialog, 77);
  return TRUE;
}

// A template without a font, shown as a real modal dialog: it gains the
// localised font, and its button and static take their localised texts
// while an edit control keeps its own.
TEST_F(LocStringsTest, DialogGainsLocalisedFontAndTexts) {
  ASSERT_TRUE(Read("DlgLocalFontCharSet 0\nDlgButtonOK Fine\nDlgTextMaster All channels\nDlgTextRed Crimson\n"));
  HGLOBAL block = LoadLocDialogTemplate(GetModuleHandleA(nullptr), "TEST_NO_FONT");
  ASSERT_NE(block, nullptr);
  auto* header = static_cast<const DLGTEMPLATE*>(GlobalLock(block));
  EXPECT_TRUE(header->style & DS_SETFONT);
  EXPECT_EQ(header->cdit, 3);
  GlobalUnlock(block);
  GlobalFree(block);

  ShownDialog shown;
  INT_PTR result = LocDialogBoxParam(GetModuleHandleA(nullptr), "TEST_NO_FONT", nullptr, ReadBackProc,
                                     reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(result, 77);
  EXPECT_EQ(shown.okText, "Fine");
  EXPECT_EQ(shown.labelText, "All channels");
  EXPECT_EQ(shown.editText, "Edit text");  // edit controls keep their title
  EXPECT_EQ(shown.face, "MS Sans Serif");

  EXPECT_EQ(LocDialogBox(GetModuleHandleA(nullptr), "NO_SUCH_DIALOG", nullptr, ReadBackProc), -1);
  EXPECT_EQ(LocCreateDialog(GetModuleHandleA(nullptr), "NO_SUCH_DIALOG", nullptr, ReadBackProc), nullptr);
}

// Without the localised font a template keeps its own font.
TEST_F(LocStringsTest, TemplateKeepsItsFontWithoutLocalisedFont) {
  FreeLocStrings();
  HGLOBAL block = LoadLocDialogTemplate(GetModuleHandleA(nullptr), "STATUS_DIALOG");
  ASSERT_NE(block, nullptr);
  auto* words = static_cast<const WORD*>(GlobalLock(block));
  auto* header = reinterpret_cast<const DLGTEMPLATE*>(words);
  EXPECT_TRUE(header->style & DS_SETFONT);
  // Header (9 words), empty menu, class and title, then the point size and face.
  EXPECT_EQ(words[12], 8);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(words + 13)), L"Arial");
  GlobalUnlock(block);
  GlobalFree(block);
}

// The shipped localisation file has a text for every key of the key list,
// and every key name is unique.
TEST_F(LocStringsTest, ShippedFileHasEveryKey) {
  ASSERT_TRUE(ReadLocFile((ProgramFolder() + "\\Fotivo.loc").c_str(), LocKeyIds()));
  std::set<std::string> names;
  for (const int* id = LocKeyIds(); *id != -1; ++id) {
    char name[64] = {};
    ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), *id, name, sizeof name), 0) << *id;
    EXPECT_TRUE(names.insert(name).second) << name;
    char text[1024];
    EXPECT_NE(LoadLocString(*id, text, sizeof text), 0) << *id << " " << name;
  }
}


}  // namespace
