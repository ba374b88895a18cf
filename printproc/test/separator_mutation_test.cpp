// Separator files as a user may point a printer at them, damaged: seeded
// runs over a metafile of every kind of record a separator holds (shapes,
// pens, brushes, a font, a picture, the placeholders in plain and extended
// text records), in each of the three forms a separator file takes (placeable,
// clipboard file, plain metafile). Each damaged file is loaded and, when it
// holds together, drawn as the print processor draws a band; nothing may
// fail, hang or take a record past its end.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/seh_guard.h"
#include "common/testing/mutation.h"
#include "common/testing/test_files.h"
#include "printproc/metafile_records.h"
#include "printproc/separator_drawing.h"

namespace {

using separators::Separator;

constexpr uint32_t kSeed = 0xC07053A1;

std::string TempPath(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
}

void Put16(MutationBytes& out, int value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void Put32(MutationBytes& out, DWORD value) {
  Put16(out, static_cast<int>(value & 0xFFFF));
  Put16(out, static_cast<int>(value >> 16));
}

// A separator metafile with a record of every kind the drawing meets.
MutationBytes SeparatorBits() {
  HDC dc = CreateMetaFileA(nullptr);
  HPEN pen = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
  HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 200));
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  Rectangle(dc, 10, 10, 500, 300);
  const POINT points[] = {{20, 20}, {200, 40}, {120, 180}, {30, 150}};
  Polygon(dc, points, 4);
  Polyline(dc, points, 4);
  LOGFONTA font = {-40};
  std::strcpy(font.lfFaceName, "Arial");
  HFONT made = CreateFontIndirectA(&font);
  SelectObject(dc, made);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutA(dc, 40, 320, "%1%", 3);
  TextOutA(dc, 40, 380, "Printed for", 11);
  const RECT box = {30, 430, 600, 480};
  ExtTextOutA(dc, 40, 440, ETO_OPAQUE, &box, "%2%", 3, nullptr);
  ExtTextOutA(dc, 40, 500, 0, nullptr, "%3%", 3, nullptr);
  BYTE pixels[4 * 12] = {};
  // With its image size: without it the system records the header alone.
  BITMAPINFO info = {{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, sizeof pixels}};
  for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<BYTE>(i * 37);
  StretchDIBits(dc, 600, 20, 80, 80, 0, 0, 4, 4, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
  HMETAFILE metafile = CloseMetaFile(dc);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(made);
  MutationBytes bits(GetMetaFileBitsEx(metafile, 0, nullptr));
  GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
  DeleteMetaFile(metafile);
  return bits;
}

// The metafile's header fields and each record's size and function.
void RecordFields(const MutationBytes& bits, size_t base, MutationLayout* layout) {
  for (size_t field : {0u, 2u, 4u, 6u, 10u, 12u, 16u}) {
    layout->numbers.push_back({base + field, field == 6 || field == 12 ? 4u : 2u, false});
    layout->boundaries.push_back(base + field);
  }
  for (size_t at = 18; at + 6 <= bits.size();) {
    DWORD words = 0;
    std::memcpy(&words, bits.data() + at, 4);
    layout->numbers.push_back({base + at, 4, false});
    layout->numbers.push_back({base + at + 4, 2, false});
    layout->numbers.push_back({base + at + 6, 2, false});  // the first parameter: often a count
    layout->boundaries.push_back(base + at);
    if (words < 3) break;
    at += words * 2;
  }
}

struct Form {
  const char* name;
  MutationBytes file;
  MutationLayout layout;
};

std::vector<Form> Forms(const MutationBytes& bits) {
  std::vector<Form> forms;
  MutationBytes placeable;
  Put32(placeable, 0x9AC6CDD7);
  Put16(placeable, 0);
  for (int v : {0, 0, 700, 560}) Put16(placeable, v);
  Put16(placeable, 1440);
  Put32(placeable, 0);
  Put16(placeable, 0);
  MutationLayout placeableLayout;
  for (size_t field : {0u, 6u, 8u, 10u, 12u, 14u}) placeableLayout.numbers.push_back({field, field ? 2u : 4u, false});
  RecordFields(bits, placeable.size(), &placeableLayout);
  placeable.insert(placeable.end(), bits.begin(), bits.end());
  forms.push_back({"placeable", placeable, placeableLayout});

  MutationBytes clipboard;
  Put16(clipboard, 50000);
  Put16(clipboard, 2);
  const DWORD entries = 4 + 2 * 89;
  for (int format : {2, 3}) {  // a bitmap entry first, then the metafile picture
    Put16(clipboard, format);
    Put32(clipboard, format == 3 ? static_cast<DWORD>(8 + bits.size()) : 0);
    Put32(clipboard, entries);
    clipboard.resize(clipboard.size() + 79, 0);
  }
  for (int v : {MM_ISOTROPIC, 700, 560, 0}) Put16(clipboard, v);
  MutationLayout clipboardLayout;
  clipboardLayout.numbers.push_back({2, 2, false});
  for (size_t entry : {4u, 93u}) {
    clipboardLayout.numbers.push_back({entry, 2, false});
    clipboardLayout.numbers.push_back({entry + 2, 4, false});
    clipboardLayout.numbers.push_back({entry + 6, 4, false});
    clipboardLayout.boundaries.push_back(entry);
  }
  for (size_t field : {0u, 2u, 4u}) clipboardLayout.numbers.push_back({entries + field, 2, false});
  RecordFields(bits, clipboard.size(), &clipboardLayout);
  clipboard.insert(clipboard.end(), bits.begin(), bits.end());
  forms.push_back({"clipboard", clipboard, clipboardLayout});

  MutationLayout plainLayout;
  RecordFields(bits, 0, &plainLayout);
  forms.push_back({"plain", bits, plainLayout});
  return forms;
}

// Catches: a damaged separator that ends the print processor (a record
// whose counts or sizes lie past its end handed to the system's player, an
// offset or size of the file taken unchecked), one whose drawing never ends,
// or a sound separator refused.
TEST(SeparatorFileMutation, DamagedSeparatorsLoadAndDrawOrAreRefused) {
  const std::string path = TempPath("k940-separator") + ".wmf";
  const MutationBytes bits = SeparatorBits();
  ASSERT_GT(bits.size(), 100u);
  BITMAPINFO info = {{sizeof(BITMAPINFOHEADER), 350, -60, 1, 24, BI_RGB}};
  void* pixels = nullptr;
  HDC band = CreateCompatibleDC(nullptr);
  HBITMAP surface = CreateDIBSection(band, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ old = SelectObject(band, surface);
  const separators::JobText job = {"Quarterly report.doc", "alice", "Friday, 18 December 2026 06:00:00"};
  for (const Form& form : Forms(bits)) {
    SCOPED_TRACE(form.name);
    MutationRun run(form.file, form.layout, kSeed + form.file.size());
    const size_t count = MutationCaseCount(200, 12);
    size_t drawn = 0;
    for (size_t index : run.Indexes(count)) {
      const MutationCase c = run.Case(index);
      const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
      ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
      bool loaded = false;
      DWORD code = 0;
      const bool ended = SehGuard(
          [&] {
            Separator separator;
            separator.kind = separators::kMetafileFile;
            separator.Load(path);
            loaded = separator.metafile != nullptr;
            if (!loaded) return;
            const int saved = SaveDC(band);
            separators::DrawMetafileSeparator(band, separator, job);
            RestoreDC(band, saved);
          },
          &code);
      ASSERT_TRUE(ended) << where << ": exception 0x" << std::hex << code;
      if (c.bytes == form.file) {
        ASSERT_TRUE(loaded) << where;
      }
      if (loaded) ++drawn;
    }
    EXPECT_GT(drawn, count / 10) << "the damage leaves too few separators whole to say anything";
  }
  SelectObject(band, old);
  DeleteObject(surface);
  DeleteDC(band);
  DeleteFileA(path.c_str());
}

// A record of the function with the parameters.
MutationBytes Record(WORD function, std::vector<WORD> parameters) {
  MutationBytes record;
  Put32(record, static_cast<DWORD>(3 + parameters.size()));
  Put16(record, function);
  for (WORD p : parameters) Put16(record, p);
  return record;
}

// The faults the run found, as rows: records the system's player would have
// taken past their end or past the handle table (a SELECTOBJECT of place
// 0xFFFF ended the print processor), and the sound separator's records all
// still played.
TEST(SeparatorFileMutation, RecordsThatDoNotHoldTogetherAreLeftOut) {
  const struct {
    const char* what;
    MutationBytes record;
  } rows[] = {
      {"select of a place past the table", Record(META_SELECTOBJECT, {0xFFFF})},
      {"delete of a place past the table", Record(META_DELETEOBJECT, {7})},
      {"polygon of more points than it holds", Record(META_POLYGON, {9, 1, 2, 3, 4})},
      {"text longer than its record", Record(META_TEXTOUT, {40, 0x3125, 0x0025, 10, 10})},
      {"extended text longer than its record", Record(META_EXTTEXTOUT, {10, 10, 300, 0, 0x3125})},
      {"rectangle without its corners", Record(META_RECTANGLE, {10, 10})},
      {"font without its face name's end", Record(META_CREATEFONTINDIRECT, std::vector<WORD>(12, 0x4141))},
      {"escape longer than its record", Record(META_ESCAPE, {15, 500, 0})},
      {"picture claiming more rows than it holds",
       Record(META_STRETCHDIB, {0x0020, 0xCC, 0, 4, 4, 0, 0, 80, 80, 0, 0, 40, 0, 4, 0, 400, 0, 1, 24, 0, 0})},
      {"a record of a kind no separator holds", Record(META_CREATEREGION, {0, 0, 0, 0, 0, 0})},
  };
  for (const auto& row : rows) {
    EXPECT_FALSE(separators::RecordHoldsTogether(reinterpret_cast<const METARECORD*>(row.record.data()), 2))
        << row.what;
  }
  const MutationBytes bits = SeparatorBits();
  WORD objects = 0;
  std::memcpy(&objects, bits.data() + 10, 2);
  for (size_t at = 18; at + 6 <= bits.size();) {
    const auto* record = reinterpret_cast<const METARECORD*>(bits.data() + at);
    if (record->rdFunction == 0) break;
    EXPECT_TRUE(separators::RecordHoldsTogether(record, objects)) << "record 0x" << std::hex << record->rdFunction;
    at += record->rdSize * 2;
  }
}

}  // namespace
