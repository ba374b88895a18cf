// Status pictures: the forms read pixel by pixel, damaged files refused, and
// the transparent drawing that keeps the destination at key pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pages/status/status_picture.h"

using namespace status_texts;

namespace {

// The tests build bitmap files in memory, pass them through LoadStatusPicture and check the result
// with GetDibPixel or by drawing it into a 32-bit DIB section. A Picture describes the image as
// callbacks with y counted from the top, FileOf turns it into file bytes, and Load writes those to
// a temporary file and hands back the loaded block. Each block that loads is freed with GlobalFree
// by its test. Set index for 1, 4 and 8 bits and colour for 24, since FileOf calls one or the
// other without checking that it is set.
struct Picture {
  int bits = 24;
  int width = 4;
  int height = 3;  // negative: top-down
  std::vector<COLORREF> palette;
  std::function<int(int x, int y)> index;        // for 1, 4 and 8 bits
  std::function<COLORREF(int x, int y)> colour;  // for 24 bits
};

// A bitmap file of the picture, y counted from the top.
std::vector<BYTE> FileOf(const Picture& p) {
  int rows = p.height < 0 ? -p.height : p.height;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes with one of padding.
  int rowBytes = ((p.width * p.bits + 31) / 32) * 4;
  std::vector<BYTE> bits(static_cast<size_t>(rowBytes) * rows);
  for (int y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first: with 3 rows, y = 0 goes to stored row 2. A
    // negative height keeps the order from the top.
    int row = p.height > 0 ? rows - 1 - y : y;
    BYTE* line = bits.data() + row * rowBytes;
    for (int x = 0; x < p.width; ++x) {
      if (p.bits == 24) {
        COLORREF c = p.colour(x, y);
        line[x * 3] = GetBValue(c), line[x * 3 + 1] = GetGValue(c), line[x * 3 + 2] = GetRValue(c);
      } else {
        int bit = x * p.bits;
        // The leftmost pixel takes the highest bits. With 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; with 1 bit, x = 10 lands in byte 1 shifted by 5. The OR relies on the buffer starting
        // as zeros.
        line[bit / 8] |= static_cast<BYTE>(p.index(x, y) << (8 - p.bits - bit % 8));
      }
    }
  }
  BITMAPINFOHEADER info = {sizeof info, p.width, p.height, 1, static_cast<WORD>(p.bits), BI_RGB};
  // The exact count matters because the table is written at just this length: three colours put
  // the pixels at 14 + 40 + 12 = 66, not behind a full table of 256.
  info.biClrUsed = static_cast<DWORD>(p.palette.size());
  std::vector<BYTE> table;
  for (COLORREF c : p.palette) table.insert(table.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  BITMAPFILEHEADER file = {0x4D42};
  file.bfOffBits = sizeof file + sizeof info + static_cast<DWORD>(table.size());
  file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
  std::vector<BYTE> out(file.bfSize);
  std::memcpy(out.data(), &file, sizeof file);
  std::memcpy(out.data() + sizeof file, &info, sizeof info);
  // A 24-bit picture has no table, and data() of an empty vector may be null, which memcpy must
  // not be given.
  if (!table.empty()) std::memcpy(out.data() + sizeof file + sizeof info, table.data(), table.size());
  std::memcpy(out.data() + file.bfOffBits, bits.data(), bits.size());
  return out;
}

class TempFile {
 public:
  explicit TempFile(const std::vector<BYTE>& bytes) {
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The 0 makes Windows pick an unused name and create the file, so the open below only
    // overwrites it.
    GetTempFileNameA(folder, "BMP", 0, name);
    path_ = name;
    // Binary mode keeps bytes of value 10 in the pixels from being written as two.
    FILE* f = std::fopen(name, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempFile() { DeleteFileA(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// The temporary file is deleted on return, after the picture has been loaded, so the block has to
// stand on its own. The caller owns it.
HGLOBAL Load(const std::vector<BYTE>& bytes) {
  TempFile file(bytes);
  return LoadStatusPicture(file.path());
}

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
                   kGreen = RGB(0, 255, 0);

}  // namespace

// Catches: bits of a row taken from the wrong end or the wrong half byte,
// bottom-up and top-down rows swapped, the palette read from a wrong offset.
TEST(StatusPicture, PixelsOfEachForm) {
  // The rows begin 0 1 2, then 2 0 1, then 1 2 0, so neighbours differ in both directions and a
  // shifted or flipped read shows up.
  auto pattern = [](int x, int y) { return (x + 2 * y) % 3; };
  std::vector<COLORREF> palette = {kRed, kBlue, kGreen};
  // The widths leave each row short of a 4-byte boundary, so a reader that ignores the padding
  // fails from the second stored row on.
  struct Case {
    int bits, width, height;
  } cases[] = {{8, 5, 3}, {8, 5, -3}, {4, 7, 4}, {1, 11, 2}, {24, 5, 3}, {24, 5, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, height " + std::to_string(c.height));
    Picture p;
    p.bits = c.bits;
    p.width = c.width;
    p.height = c.height;
    if (c.bits == 1) {
      p.palette = {kRed, kBlue};
      p.index = [](int x, int y) { return (x + y) % 2; };
    } else {
      p.palette = palette;
      p.index = pattern;
    }
    p.colour = [&](int x, int y) { return palette[pattern(x, y)]; };
    // The colour callback reads the outer palette, so clearing this one only removes the table
    // from the 24-bit file.
    if (c.bits == 24) p.palette.clear();
    HGLOBAL picture = Load(FileOf(p));
    ASSERT_NE(nullptr, picture);
    int rows = c.height < 0 ? -c.height : c.height;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x) {
        COLORREF wanted = c.bits == 1 ? p.palette[(x + y) % 2] : palette[pattern(x, y)];
        ASSERT_EQ(wanted, GetDibPixel(picture, x, y)) << x << "," << y;
      }
    // One step past the right or bottom edge must read as white, a colour none of these pictures
    // contains.
    EXPECT_EQ(kWhite, GetDibPixel(picture, c.width, 0));
    EXPECT_EQ(kWhite, GetDibPixel(picture, 0, rows));
    GlobalFree(picture);
  }
}

// Catches: reads past the picture through a header that claims more than
// the block holds (sizes, bit count, colours used, compression).
TEST(StatusPicture, DamagedFilesRefused) {
  Picture good;
  good.colour = [](int, int) { return kRed; };
  // 24 bits, 4 by 3 pixels: 12 bytes a row, 36 bytes of pixels from offset 54, 90 bytes in all.
  // Each case damages its own copy of this.
  const std::vector<BYTE> base = FileOf(good);
  constexpr size_t kInfo = sizeof(BITMAPFILEHEADER);
  auto dword = [](std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); };
  auto word = [](std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(b.data() + at, &v, 2); };
  // Offsets count from the info header: width 4, height 8, bit count 14, compression 16, colours
  // used 32. The width 0x40000000 times 24 bits has 32 zero low bits, so a 32-bit row size would
  // come out as 0 and seem to fit. The file cut short also gets its size field corrected, so only
  // the missing pixel bytes can give it away.
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
      {"not a bitmap file", [&](std::vector<BYTE>& b) { b[0] = 'X'; }},
      {"file shorter than its header says", [&](std::vector<BYTE>& b) { dword(b, 2, static_cast<DWORD>(b.size()) + 100); }},
      {"header size 12", [&](std::vector<BYTE>& b) { dword(b, kInfo, 12); }},
      {"header larger than the block", [&](std::vector<BYTE>& b) { dword(b, kInfo, 4000); }},
      {"width 0", [&](std::vector<BYTE>& b) { dword(b, kInfo + 4, 0); }},
      {"negative width", [&](std::vector<BYTE>& b) { dword(b, kInfo + 4, static_cast<DWORD>(-4)); }},
      {"height 0", [&](std::vector<BYTE>& b) { dword(b, kInfo + 8, 0); }},
      {"more rows than the block holds", [&](std::vector<BYTE>& b) { dword(b, kInfo + 8, 300); }},
      {"wider than the block holds", [&](std::vector<BYTE>& b) { dword(b, kInfo + 4, 0x40000000); }},
      {"3 bits", [&](std::vector<BYTE>& b) { word(b, kInfo + 14, 3); }},
      {"run-length compression", [&](std::vector<BYTE>& b) { dword(b, kInfo + 16, BI_RLE8); }},
      {"colour table past the block", [&](std::vector<BYTE>& b) { dword(b, kInfo + 32, 0x10000000); }},
      {"cut short", [&](std::vector<BYTE>& b) { b.resize(b.size() - 5); dword(b, 2, static_cast<DWORD>(b.size())); }},
  };
  // The undamaged file must load first, or the refusals below would prove nothing.
  HGLOBAL fine = Load(base);
  ASSERT_NE(nullptr, fine);
  GlobalFree(fine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = base;
    c.damage(bytes);
    EXPECT_EQ(nullptr, Load(bytes));
  }
  EXPECT_EQ(nullptr, LoadStatusPicture("C:\\no such folder\\no such picture.bmp"));
}

// Catches: key pixels painted over the destination, the picture drawn
// transparent although its corner is another green, lost picture pixels.
TEST(StatusPicture, TransparentDrawingKeepsTheDestination) {
  constexpr int kSize = 8, kScale = 2;
  struct Case {
    int bits;
    COLORREF corner;
    bool transparent;
  } cases[] = {{24, kTransparentKey, true}, {8, kTransparentKey, true}, {24, kGreen, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, corner " + std::to_string(c.corner));
    // A square of red in the middle, the corner colour everywhere else.
    auto inside = [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6; };
    Picture p;
    p.bits = c.bits;
    p.width = kSize;
    p.height = kSize;
    p.colour = [&](int x, int y) { return inside(x, y) ? kRed : c.corner; };
    if (c.bits == 8) {
      p.palette = {c.corner, kRed};
      p.index = [&](int x, int y) { return inside(x, y) ? 1 : 0; };
    }
    HGLOBAL picture = Load(FileOf(p));
    ASSERT_NE(nullptr, picture);

    // The negative height puts the top row first in memory, which lets the test address a pixel as
    // y * 32 + x.
    BITMAPINFO info = {{sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB}};
    void* pixels = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    ASSERT_NE(nullptr, target);
    HGDIOBJ old = SelectObject(dc, target);
    auto* argb = static_cast<DWORD*>(pixels);
    for (int i = 0; i < 32 * 32; ++i) argb[i] = 0x000000FF;  // blue
    // Each picture pixel covers 2 by 2 target pixels, from 4 up to but not including 20.
    RECT rect = {4, 4, 4 + kSize * kScale, 4 + kSize * kScale};
    DrawStatusPicture(dc, picture, rect);
    // GDI may batch its drawing; the section's memory may be read directly only after a flush.
    GdiFlush();
    auto at = [&](int x, int y) { return argb[y * 32 + x] & 0xFFFFFF; };
    const DWORD red = 0xFF0000, blue = 0x0000FF;
    // A COLORREF keeps red in the low byte, the DIB section keeps blue there, so the channels are
    // swapped before comparing.
    const DWORD cornerPixel = (GetRValue(c.corner) << 16) | (GetGValue(c.corner) << 8) | GetBValue(c.corner);
    // Target pixel 12 comes from picture pixel (12 - 4) / 2 = 4, inside the red square of 2 to 5.
    EXPECT_EQ(red, at(4 + 4 * kScale, 4 + 4 * kScale));                   // picture kept
    EXPECT_EQ(c.transparent ? blue : cornerPixel, at(4, 4));              // the key: destination
    // 19 is the last pixel the picture covers and 20, checked below, the first beyond it, so a
    // size wrong by one fails.
    EXPECT_EQ(c.transparent ? blue : cornerPixel, at(4 + 15, 4 + 15));
    EXPECT_EQ(blue, at(0, 0));                                            // outside untouched
    EXPECT_EQ(blue, at(4 + kSize * kScale, 10));
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    GlobalFree(picture);
  }
}
