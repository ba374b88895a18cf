// Separator pages through the spooler stand-in and the road test processor
// (k940roadpp.dll writes "[", "S", "B" or "-" a band, "E", "]" into the
// printer data): which separator a printer's separator file
// asks for, metafile files mapped over the page, files that do not hold
// together, and which jobs get one. Then what a separator draws, recorded
// by a metafile DC of the system: the job's values for the placeholders,
// damaged text records left out, the text separator's lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "platform/driver9x/spool_writer.h"
#include "platform/spooler/testing/processor_testing.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "printproc/separator_drawing.h"
#include "printproc/test/road_setup.h"

using namespace spooler_testing;

namespace {

std::string TempFile(const std::string& name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + std::to_string(GetCurrentProcessId());
}

bool WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

// A metafile filling the rectangle with black; its bits.
std::vector<BYTE> MetafileBits(const RECT& filled) {
  HDC dc = CreateMetaFileA(nullptr);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, filled.left, filled.top, filled.right, filled.bottom);
  HMETAFILE metafile = CloseMetaFile(dc);
  std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
  GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
  DeleteMetaFile(metafile);
  return bits;
}

void Put16(std::vector<BYTE>& out, int value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void Put32(std::vector<BYTE>& out, DWORD value) {
  Put16(out, static_cast<int>(value & 0xFFFF));
  Put16(out, static_cast<int>(value >> 16));
}

std::vector<BYTE> Placeable(const RECT& bounds, const std::vector<BYTE>& bits) {
  std::vector<BYTE> out;
  Put32(out, 0x9AC6CDD7);
  Put16(out, 0);
  for (LONG v : {bounds.left, bounds.top, bounds.right, bounds.bottom}) Put16(out, static_cast<int>(v));
  Put16(out, 1440);
  Put32(out, 0);
  Put16(out, 0);  // checksum, not looked at
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

std::vector<BYTE> ClipboardFile(int mapMode, int xExt, int yExt, const std::vector<BYTE>& bits) {
  std::vector<BYTE> out;
  Put16(out, 50000);
  Put16(out, 1);
  Put16(out, 3);  // CF_METAFILEPICT
  Put32(out, static_cast<DWORD>(bits.size() + 8));
  Put32(out, 4 + 89);
  out.resize(4 + 89, 0);
  for (int v : {mapMode, xExt, yExt, 0}) Put16(out, v);
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

class Separators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(InstallCaptureMonitor());
    ASSERT_TRUE(InstallRoadProcessor());
    // The system's standard separator, when this system has none.
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string banner = std::string(system) + "\\spbanner.wmf";
    if (GetFileAttributesA(banner.c_str()) == INVALID_FILE_ATTRIBUTES) {
      ASSERT_TRUE(WriteBytes(banner, MetafileBits(RECT{0, 0, 100, 100})));
    }
  }
  void TearDown() override {
    m_printers.RemoveAll();
    for (const auto& f : m_files) DeleteFileA(f.c_str());
  }

  std::string File(const std::string& name, const std::vector<BYTE>& bytes) {
    const std::string path = TempFile(name);
    EXPECT_TRUE(WriteBytes(path, bytes));
    m_files.push_back(path);
    return path;
  }

  // The printer data of one job on a printer with this separator file.
  std::string PrintWith(const std::string& separator, const std::vector<BYTE>& job, const wchar_t* datatype = L"RAW") {
    const CapturePrinter p = m_printers.Make({L"Sep " + std::to_wstring(++m_count), L"SP" + std::to_wstring(m_count),
                                              kRoadProcessor, PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST,
                                              std::wstring(separator.begin(), separator.end()),
                                              {{L"StatusWhilePrinting", 0}}});
    DWORD id;
    {
      SpoolingJob j(p.name, L"Separated", datatype);
      EXPECT_NE(j.id, 0u);
      id = j.id;
      EXPECT_TRUE(j.Write(job));
      EXPECT_TRUE(j.End());
    }
    BOOL result = FALSE;
    DWORD error = 0;
    EXPECT_TRUE(WaitForJobEnd(p.name, id, Patient(30000), &result, &error));
    EXPECT_TRUE(result) << error;
    ShutdownSpooler();
    return ReadFileBytes(p.capture);
  }

  CapturePrinters m_printers;
  std::vector<std::string> m_files;
  int m_count = 0;
};

std::vector<BYTE> Cut(const std::vector<BYTE>& bytes, size_t size) {
  return std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

// The separator is a document of its own before the job's: "[S" bands "E]".
std::string SeparatorOf(const std::string& data) {
  const size_t end = data.find("][");
  return end == std::string::npos ? "" : data.substr(0, end + 1);
}

TEST_F(Separators, TheFileNameChoosesTheSeparator) {
  const std::vector<BYTE> job = OwnSpoolFile(1);
  const std::string lowerHalf =
      File("lower.wmf", Placeable(RECT{0, 0, 2000, 1000}, MetafileBits(RECT{0, 500, 2000, 1000})));
  struct Case {
    std::string file;
    bool separator;
  } const cases[] = {
      {"TEXT.SEP", true},    // the spooler's name of the text separator, in another case
      {"Banner.Sep", true},  // its name of the standard metafile
      {lowerHalf, true},
      {File("clip.clp", ClipboardFile(MM_ANISOTROPIC, 0, 0, MetafileBits(RECT{0, 0, 50, 50}))), true},
      {"", false},
      {TempFile("no such separator"), false},
      // A metafile header claiming more than the file holds; a clipboard entry beyond the file.
      {File("short.wmf", Placeable(RECT{0, 0, 10, 10}, Cut(MetafileBits(RECT{0, 0, 5, 5}), 30))), false},
      {File("bad.clp", Cut(ClipboardFile(MM_ANISOTROPIC, 0, 0, {}), 60)), false},
  };
  for (const Case& c : cases) {
    const std::string data = PrintWith(c.file, job);
    const std::string separator = SeparatorOf(data);
    // The job's own sheet follows in every case.
    EXPECT_EQ(std::count(data.begin() + static_cast<std::ptrdiff_t>(separator.size()), data.end(), 'S'), 1)
        << c.file << ": " << data;
    if (!c.separator) {
      EXPECT_EQ(separator, "") << c.file << ": " << data;
      continue;
    }
    ASSERT_GE(separator.size(), 5u) << c.file << ": " << data;
    EXPECT_EQ(separator.substr(0, 2), "[S") << c.file;
    EXPECT_EQ(separator.substr(separator.size() - 2), "E]") << c.file;
    EXPECT_NE(separator.find('B'), std::string::npos) << c.file << ": " << separator;
  }
  // The placeable file's box (0, 0, 2000, 1000) is stretched over the page:
  // its lower half is inked, its top is not.
  const std::string half = SeparatorOf(PrintWith(lowerHalf, job));
  ASSERT_GE(half.size(), 6u) << half;
  EXPECT_EQ(half[2], '-') << half;
  EXPECT_EQ(half[half.size() - 3], 'B') << half;
}

// A job with an output file of its own, and an EMF job, get no separator.
TEST_F(Separators, JobsWithoutOne) {
  std::vector<BYTE> emf;
  for (DWORD v : {1u, 8u}) Put32(emf, v);  // one empty record
  EXPECT_EQ(PrintWith("text.sep", emf, L"EMF"), "");

  const std::string output = TempFile("separated.prn");
  m_files.push_back(output);
  EXPECT_EQ(PrintWith("text.sep", OwnSpoolFile(1, output)), "");
  const std::string written = ReadFileBytes(std::wstring(output.begin(), output.end()));
  EXPECT_EQ(std::count(written.begin(), written.end(), 'S'), 1) << written;
}

// ---------------------------------------------------------------- what a separator draws

// A metafile written record by record, so text records come in the forms
// the separator reads (the system's metafile DC writes only one of them)
// and damaged ones can be made.
class MetafileWriter {
 public:
  void Record(WORD function, const std::vector<BYTE>& params) {
    const DWORD words = 3 + static_cast<DWORD>((params.size() + 1) / 2);
    Put32(m_records, words);
    Put16(m_records, function);
    m_records.insert(m_records.end(), params.begin(), params.end());
    if (params.size() % 2) m_records.push_back(0);
    if (words > m_largest) m_largest = words;
  }
  void TextOut(int x, int y, const std::string& text) {
    std::vector<BYTE> p;
    Put16(p, static_cast<int>(text.size()));
    Text(p, text);
    Put16(p, y);
    Put16(p, x);
    Record(0x0521, p);
  }
  void ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text) {
    std::vector<BYTE> p;
    for (int v : {y, x, static_cast<int>(text.size()), static_cast<int>(options)}) Put16(p, v);
    if (rect)
      for (LONG v : {rect->left, rect->top, rect->right, rect->bottom}) Put16(p, static_cast<int>(v));
    Text(p, text);
    Record(0x0A32, p);
  }
  // Header, records, end-of-file record.
  std::vector<BYTE> Finish() const {
    std::vector<BYTE> out;
    const DWORD words = 9 + static_cast<DWORD>(m_records.size() / 2) + 3;
    for (int v : {1, 9, 0x300}) Put16(out, v);
    Put32(out, words);
    Put16(out, 0);
    Put32(out, m_largest);
    Put16(out, 0);
    out.insert(out.end(), m_records.begin(), m_records.end());
    Put32(out, 3);
    Put16(out, 0);
    return out;
  }

 private:
  static void Text(std::vector<BYTE>& p, const std::string& text) {
    p.insert(p.end(), text.begin(), text.end());
    if (text.size() % 2) p.push_back(0);
  }
  std::vector<BYTE> m_records;
  DWORD m_largest = 3;
};

struct Drawn {
  std::string text;
  LONG x, y;
  bool operator==(const Drawn& o) const { return text == o.text && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "\"" << d.text << "\" at " << d.x << "," << d.y;
}

int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM context) {
  if (record->iType != EMR_EXTTEXTOUTA && record->iType != EMR_EXTTEXTOUTW) return 1;
  const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
  const BYTE* base = reinterpret_cast<const BYTE*>(record);
  std::string text;
  if (record->iType == EMR_EXTTEXTOUTA) {
    text.assign(reinterpret_cast<const char*>(base + t->emrtext.offString), t->emrtext.nChars);
  } else {
    const auto* wide = reinterpret_cast<const wchar_t*>(base + t->emrtext.offString);
    text.resize(t->emrtext.nChars * 2 + 1);
    text.resize(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(t->emrtext.nChars),
                                                        text.data(), static_cast<int>(text.size()), nullptr, nullptr)));
  }
  reinterpret_cast<std::vector<Drawn>*>(context)->push_back(
      {text, t->emrtext.ptlReference.x, t->emrtext.ptlReference.y});
  return 1;
}

// The text a drawing puts on a device context, as the system's enhanced
// metafile DC records it.
template <class Draw>
std::vector<Drawn> TextDrawn(Draw draw) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(dc, nullptr);
  draw(dc);
  HENHMETAFILE recorded = CloseEnhMetaFile(dc);
  std::vector<Drawn> drawn;
  EnumEnhMetaFile(nullptr, recorded, CollectText, &drawn, nullptr);
  DeleteEnhMetaFile(recorded);
  return drawn;
}

const separators::JobText kJob = {"Quarterly report", "A. User", "Monday, 4 May 2026 09:41:00"};

class SeparatorDrawing : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& f : m_files) DeleteFileA(f.c_str());
  }
  // The metafile as a plain file and as a placeable one (its box over the page).
  std::vector<std::string> Files(const std::string& name, const std::vector<BYTE>& metafile) {
    const std::string plain = TempFile(name + ".wmf"), placeable = TempFile(name + ".apm");
    EXPECT_TRUE(WriteBytes(plain, metafile));
    EXPECT_TRUE(WriteBytes(placeable, Placeable(RECT{0, 0, 2000, 1000}, metafile)));
    m_files.insert(m_files.end(), {plain, placeable});
    return {plain, placeable};
  }
  std::vector<Drawn> Draw(const std::string& file) {
    separators::Separator separator;
    separator.Load(file);
    EXPECT_NE(separator.metafile, nullptr) << file;
    if (!separator.metafile) return {};
    return TextDrawn([&](HDC dc) { EXPECT_TRUE(separators::DrawMetafileSeparator(dc, separator, kJob)); });
  }
  std::vector<std::string> m_files;
};

// Catches: a placeholder not replaced (or replaced in the wrong record form,
// with the wrong value or at the wrong place), a text that only contains a
// placeholder replaced too.
TEST_F(SeparatorDrawing, PlaceholdersBecomeTheJobsValues) {
  MetafileWriter w;
  w.TextOut(100, 200, "%1%");
  w.ExtTextOut(300, 400, 0, nullptr, "%2%");
  const RECT box = {490, 590, 900, 700};
  w.ExtTextOut(500, 600, ETO_OPAQUE, &box, "%3%");
  w.ExtTextOut(150, 250, ETO_CLIPPED, &box, "%1%");
  w.TextOut(700, 800, "Title: %1%");
  const std::vector<Drawn> expected = {{kJob.document, 100, 200}, {kJob.user, 300, 400}, {kJob.submitted, 500, 600},
                                       {kJob.document, 150, 250}, {"Title: %1%", 700, 800}};
  for (const std::string& file : Files("placeholders", w.Finish())) EXPECT_EQ(Draw(file), expected) << file;
}

// Catches: a text record whose count or position lies outside it read past
// its end (or handed to the system's player, which does), and a file whose
// records run past its end or have no size taken at all.
TEST_F(SeparatorDrawing, DamagedRecordsAreRefused) {
  MetafileWriter w;
  w.Record(0x0521, {200, 0, '%', '1'});              // a text of 200 bytes in a 4-byte record
  w.Record(0x0521, {3, 0, '%', '1', '%', 0});         // the position missing
  w.Record(0x0A32, {10, 0, 20, 0, 3, 0, ETO_CLIPPED, 0, 0, 0});  // the rectangle and text missing
  w.Record(0x0A32, {10, 0, 20, 0, 90, 0, 0, 0, '%', '2', '%', 0});  // 90 characters in 4
  w.TextOut(10, 20, "%2%");
  for (const std::string& file : Files("damaged", w.Finish()))
    EXPECT_EQ(Draw(file), (std::vector<Drawn>{{kJob.user, 10, 20}})) << file;

  std::vector<BYTE> broken[2] = {w.Finish(), w.Finish()};
  broken[0][18] = 0x40;  // the first record runs 64 words past the file's end
  broken[1][18] = 0;     // the first record has no size
  for (int i = 0; i < 2; ++i)
    for (const std::string& file : Files("broken" + std::to_string(i), broken[i])) {
      separators::Separator separator;
      separator.Load(file);
      EXPECT_EQ(separator.metafile, nullptr) << file;
    }
}

// Catches: the text separator's lines out of order, without the job's
// values, at the wrong place, or longer than 79 characters.
TEST_F(SeparatorDrawing, TextSeparatorLines) {
  separators::JobText job = kJob;
  std::vector<Drawn> drawn;
  int x = 0, y0 = 0, h = 0;
  auto draw = [&](HDC dc) {
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));  // the recorder tells no text height of its own
    x = GetDeviceCaps(dc, LOGPIXELSX);
    y0 = GetDeviceCaps(dc, LOGPIXELSY);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    h = metrics.tmHeight;
    EXPECT_TRUE(separators::DrawTextSeparator(dc, job));
  };
  drawn = TextDrawn(draw);
  ASSERT_GT(h, 0);
  const std::vector<Drawn> expected = {{"Separator page", x, y0 + h},
                                       {std::string(48, '-'), x, y0 + 2 * h},
                                       {"Document: " + job.document, x, y0 + 3 * h},
                                       {"User: " + job.user, x, y0 + 4 * h},
                                       {"Submitted: " + job.submitted, x, y0 + 5 * h}};
  EXPECT_EQ(drawn, expected);

  job.document = std::string(100, 'd');
  drawn = TextDrawn(draw);
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[2].text, "Document: " + std::string(69, 'd'));
}

}  // namespace
