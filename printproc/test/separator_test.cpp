// Separator pages through the spooler stand-in and the road test processor
// (k940roadpp.dll writes "[", "S", "B" or "-" a band, "E", "]" into the
// printer data): which separator a printer's separator file
// asks for, metafile files mapped over the page, files that do not hold
// together, and which jobs get one.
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

}  // namespace
