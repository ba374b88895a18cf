// The status page's installation data as a damaged disk or a careless
// installer may leave it: seeded runs over CVStatus.ini (every status key's
// sentence and picture name read into buffers of exactly their size, with a
// page behind them that may not be touched) and over the status pictures of
// each form the page ships (1, 4, 8 and 24 bits, bottom-up and top-down):
// each damaged picture is loaded or refused, read pixel by pixel inside and
// around it, and drawn opaque or transparent into a memory picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/guard_touches.h"
#include "common/testing/mutation.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "pages/status/status_picture.h"
#include "pages/status/status_texts.h"

using namespace status_texts;

namespace {

constexpr uint32_t kSeed = 0xC07557A1;

std::string TempPath(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
}

DEVSTATUS Words(DWORD software, DWORD hardware, DWORD warn, DWORD softwareWarn) {
  DEVSTATUS status = {};
  status.dwSoftware = software;
  status.dwHardware = hardware;
  status.dwWarn = warn;
  status.dwSoftwareWarn = softwareWarn;
  return status;
}

// Catches: a sentence or picture name that runs past its 256 bytes or comes
// back without its end, whatever the damaged file holds (lines without '=',
// values of thousands of characters, sections broken or run together).
TEST(StatusFilesMutation, TextsStayWithinTheirBuffers) {
  const std::string sound = ReadText(ProgramFolder() + "status\\CVStatus.ini");
  ASSERT_FALSE(sound.empty());
  StatusLocations locations;
  const std::string path = TempPath("k940-status") + ".ini";
  lstrcpynA(locations.configFile, path.c_str(), MAX_PATH);
  // Changes that pick keys of every section, the empty key and none at all.
  const DEVSTATUS none = Words(0, 0, 0, 0);
  const DEVSTATUS changes[] = {Words(0x1, 0, 0, 0),      Words(0x2, 0, 0, 0),       Words(0x80000, 0, 0, 0),
                               Words(0, 0x80, 0, 0),     Words(0, 0x88, 0, 0),      Words(0, 0x8, 0, 0),
                               Words(0, 0, 0x1000000, 0), Words(0, 0, 0, 0x80),     Words(0x10000000, 0, 0, 0)};
  MutationRun run(sound, kSeed);
  GuardTouches touches;
  GuardedCopy buffer;
  const MutationBytes blank(kStatusTextChars, 0xCC);
  const size_t count = MutationCaseCount(300, 20);
  for (size_t index : run.Indexes(count)) {
    const MutationCase c = run.Case(index);
    const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
    for (const DEVSTATUS& now : changes) {
      for (auto read : {&ReadStatusText, &ReadStatusPicture}) {
        buffer.Assign(blank.data(), blank.size());
        touches.Reset();
        touches.WatchPageAfter(buffer.data(), buffer.size());
        read(locations, none, now, reinterpret_cast<char*>(buffer.data()));
        touches.Stop();
        ASSERT_EQ(0, touches.Writes()) << where;
        ASSERT_LT(strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size()), buffer.size()) << where;
      }
    }
  }
  DeleteFileA(path.c_str());
}

// A bitmap file's header fields, the colour table and the first row.
MutationLayout BitmapLayout(const MutationBytes& file) {
  MutationLayout layout;
  const struct {
    size_t offset, width;
  } numbers[] = {{0, 2}, {2, 4}, {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4}, {34, 4}, {46, 4}, {50, 4}};
  for (const auto& n : numbers) {
    layout.numbers.push_back({n.offset, n.width, false});
    layout.boundaries.push_back(n.offset);
  }
  DWORD bits = 0;
  std::memcpy(&bits, file.data() + 10, 4);
  layout.boundaries.push_back(54);
  layout.boundaries.push_back(bits);
  return layout;
}

// A memory picture to draw into.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas() {
    BITMAPINFO info = {{sizeof(BITMAPINFOHEADER), 48, -48, 1, 24, BI_RGB}};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Catches: a picture loaded although its header, colour table or rows do not
// lie inside what was read, one refused although it is whole, a pixel read
// or a drawing that fails on a damaged picture.
TEST(StatusFilesMutation, PicturesAreLoadedWholeOrRefused) {
  const std::string path = TempPath("k940-status-picture") + ".bmp";
  Canvas canvas;
  ASSERT_NE(nullptr, canvas.bitmap);
  for (const char* name : {"busy.bmp", "cover.bmp", "error.bmp", "inkempty.bmp"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(ProgramFolder() + "status\\" + name);
    ASSERT_FALSE(text.empty());
    const MutationBytes sound(text.begin(), text.end());
    MutationRun run(sound, BitmapLayout(sound), kSeed + sound.size());
    const size_t count = MutationCaseCount(250, 15);
    size_t loaded = 0;
    for (size_t index : run.Indexes(count)) {
      const MutationCase c = run.Case(index);
      const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
      ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
      HGLOBAL picture = LoadStatusPicture(path.c_str());
      if (c.bytes == sound) {
        ASSERT_NE(nullptr, picture) << where;
      }
      if (!picture) continue;
      ++loaded;
      const SIZE_T size = GlobalSize(picture);
      ASSERT_TRUE(IsUsablePicture(static_cast<const BYTE*>(picture), size)) << where;
      BITMAPINFOHEADER header;
      std::memcpy(&header, picture, sizeof header);
      const int width = header.biWidth < 40 ? header.biWidth : 40;
      const LONG rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
      const int height = rows < 40 ? static_cast<int>(rows) : 40;
      for (int y = -1; y <= height; ++y) {
        for (int x = -1; x <= width; ++x) {
          const COLORREF colour = GetDibPixel(picture, x, y);
          if (x < 0 || y < 0 || x >= header.biWidth || y >= rows) {
            ASSERT_EQ(RGB(255, 255, 255), colour) << where;
          }
        }
      }
      DrawStatusPicture(canvas.dc, picture, RECT{4, 4, 36, 36});
      DrawStatusPicture(canvas.dc, picture, RECT{0, 0, 48, 20});
      GlobalFree(picture);
    }
    EXPECT_GT(loaded, count / 10) << "the damage leaves too few pictures whole to say anything";
  }
  DeleteFileA(path.c_str());
}

}  // namespace
