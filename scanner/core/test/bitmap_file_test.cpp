// The preview kept as a BMP file: round trips with and without the file
// header, the preview checks, a core header widened, and files refused.
#include "scanner/core/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scanner/core/test/store_test_support.h"

namespace {

constexpr LONG k300Dpi = 11811;  // pels per metre

struct Info {
  DWORD size = 40;
  LONG width = 4, height = 2;
  WORD planes = 1, bits = 8;
  DWORD compression = 0, sizeImage = 0;
  LONG xPels = k300Dpi, yPels = k300Dpi;
  DWORD clrUsed = 0;
};

// A DIB file: optional "BM" header, the info header, `colours` entries, bits.
std::vector<BYTE> DibBytes(const Info& in, bool fileHeader, DWORD colours, DWORD bitsSize) {
  BITMAPINFOHEADER h{in.size, in.width, in.height, in.planes, in.bits, in.compression, in.sizeImage,
                     in.xPels, in.yPels, in.clrUsed, 0};
  std::vector<BYTE> out;
  DWORD offset = 14 + 40 + 4 * colours;
  if (fileHeader) {
    BYTE head[14] = {'B', 'M'};
    DWORD total = offset + bitsSize;
    std::memcpy(head + 2, &total, 4);
    std::memcpy(head + 10, &offset, 4);
    out.insert(out.end(), head, head + 14);
  }
  auto* hb = reinterpret_cast<const BYTE*>(&h);
  out.insert(out.end(), hb, hb + sizeof h);
  for (DWORD i = 0; i < colours; ++i) out.insert(out.end(), {BYTE(i), BYTE(i), BYTE(i), 0});
  for (DWORD i = 0; i < bitsSize; ++i) out.push_back(BYTE(i * 7 + 1));
  return out;
}

class BitmapFileTest : public StoreTest {
 protected:
  std::string Write(const std::vector<BYTE>& bytes, const char* name = "preview.bmp") {
    std::string path = folder_.path() + "\\" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  HANDLE Open(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  static std::vector<BYTE> Bytes(HGLOBAL dib) {
    auto* p = static_cast<const BYTE*>(GlobalLock(dib));
    std::vector<BYTE> out(p, p + GlobalSize(dib));
    GlobalUnlock(dib);
    return out;
  }
  void SetOrigin(LONG left, LONG top) {
    RECT r{left, top, left, top};
    SetAttribute(ATTR_PREVIEW_RECT, &r);
  }
};

// With and without the file header the same packed DIB comes back, the
// preview resolution and rectangle are set, and writing gives the file back.
TEST_F(BitmapFileTest, ReadsBothFormsAndWritesTheSameFile) {
  std::vector<BYTE> withHeader = DibBytes(Info{}, true, 256, 8);
  std::vector<BYTE> packed(withHeader.begin() + 14, withHeader.end());
  packed[20] = 8;  // the size of the bits is filled in
  packed[32] = 0;  // 256 colours, so biClrUsed becomes 256
  packed[33] = 1;
  for (bool header : {true, false}) {
    SCOPED_TRACE(header);
    SetOrigin(1200, 600);
    SetAttrInt(ATTR_PREVIEW_DPI, 0);
    HGLOBAL dib = ReadDibFile(Write(DibBytes(Info{}, header, 256, 8)).c_str());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(Bytes(dib), packed);
    EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_DPI), 300);
    RECT r{};
    GetAttribute(ATTR_PREVIEW_RECT, &r);
    EXPECT_EQ(r.right, 1200 + 16);  // 4 pixels at 300 dpi
    EXPECT_EQ(r.bottom, 600 + 8);

    std::string copy = folder_.path() + "\\copy.bmp";
    ASSERT_EQ(WriteDibFile(copy.c_str(), dib), 1);
    std::ifstream in(copy, std::ios::binary);
    std::vector<BYTE> written((std::istreambuf_iterator<char>(in)), {});
    std::vector<BYTE> expected = withHeader;
    std::copy(packed.begin(), packed.end(), expected.begin() + 14);
    EXPECT_EQ(written, expected);
    FreePreviewDib(&dib);
    EXPECT_EQ(dib, nullptr);
  }
  EXPECT_EQ(WriteDibFile((folder_.path() + "\\none.bmp").c_str(), nullptr), 0);
}

// A core header with 8 bits becomes an info header with 256 four-byte
// colours; the bits follow the three-byte table in the file.
TEST_F(BitmapFileTest, CoreHeaderIsWidened) {
  std::vector<BYTE> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
  DWORD offset = 14 + 12 + 3 * 256;
  file.insert(file.end(), reinterpret_cast<BYTE*>(&offset), reinterpret_cast<BYTE*>(&offset) + 4);
  BITMAPCOREHEADER core{12, 3, 2, 1, 8};
  file.insert(file.end(), reinterpret_cast<BYTE*>(&core), reinterpret_cast<BYTE*>(&core) + 12);
  for (int i = 0; i < 256; ++i) file.insert(file.end(), {BYTE(i), BYTE(255 - i), 9});
  for (int i = 0; i < 8; ++i) file.push_back(BYTE(0xA0 + i));
  HANDLE f = Open(Write(file, "core.bmp"));
  HGLOBAL dib = ReadDibFromFile(f);  // closes the file
  ASSERT_NE(dib, nullptr);
  std::vector<BYTE> b = Bytes(dib);
  ASSERT_EQ(b.size(), 40u + 4 * 256 + 8);
  BITMAPINFOHEADER h;
  std::memcpy(&h, b.data(), 40);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biClrUsed, 256u);
  EXPECT_EQ(h.biSizeImage, 8u);
  EXPECT_EQ(DibColorCount(&core, TRUE), 256u);
  EXPECT_EQ(DibPaletteBytes(&core), 3u);
  EXPECT_EQ(DibPaletteBytes(&h), 4u);
  const BYTE* entry = b.data() + 40 + 4 * 200;
  EXPECT_EQ(std::vector<BYTE>(entry, entry + 4), (std::vector<BYTE>{200, 55, 9, 0}));
  EXPECT_EQ(b[40 + 4 * 256], 0xA0);
  GlobalFree(dib);
}

// Files that cannot be the preview, or cannot be a DIB at all, are refused
// before anything is allocated from their header.
TEST_F(BitmapFileTest, RefusesUnusableFiles) {
  SetAttrInt(ATTR_PREVIEW_DPI, 77);
  struct Case {
    const char* what;
    Info info;
    LONG originLeft = 0;
    bool soundDib = false;  // refused only as the preview
  };
  Info big;
  big.width = 65535;
  big.height = 65535;
  big.bits = 24;
  LONG maxWidth = GetAttrInt(ATTR_MAX_WIDTH);
  Info wide;
  wide.width = maxWidth / 4 + 1;  // at 300 dpi, a pixel past the scan area
  wide.bits = 24;
  Info fits = wide;
  fits.width = maxWidth / 4;
  auto with = [](auto change) { Info i; change(i); return i; };
  const Case cases[] = {
      {"resolutions differ", with([](Info& i) { i.yPels = 11812; }), 0, true},
      {"no resolution", with([](Info& i) { i.xPels = i.yPels = 0; })},
      {"resolution below 1 dpi", with([](Info& i) { i.xPels = i.yPels = 19; })},
      {"past the scan area", wide, 0, true},
      {"past the scan area from the origin", fits, 1, true},
      {"header size 20", with([](Info& i) { i.size = 20; })},
      {"width 0", with([](Info& i) { i.width = 0; })},
      {"top-down rows", with([](Info& i) { i.height = -2; })},
      {"height 65536", with([](Info& i) { i.height = 65536; })},
      {"two planes", with([](Info& i) { i.planes = 2; })},
      {"16 bits", with([](Info& i) { i.bits = 16; })},
      {"compressed", with([](Info& i) { i.compression = BI_RLE8; })},
      {"257 colours at 8 bits", with([](Info& i) { i.clrUsed = 257; })},
      {"bits larger than memory", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOrigin(c.originLeft, 0);
    std::string path = Write(DibBytes(c.info, true, c.info.bits <= 8 ? 256 : 0, 8));
    EXPECT_EQ(ReadDibFile(path.c_str()), nullptr);
    EXPECT_EQ(GetAttrInt(ATTR_PREVIEW_DPI), 77);
    HANDLE f = Open(path);
    HGLOBAL dib = ReadDibFromFile(f);
    if (c.soundDib) {
      EXPECT_NE(dib, nullptr);  // a sound DIB, only not a usable preview
      GlobalFree(dib);
      SetAttrInt(ATTR_PREVIEW_DPI, 77);
    } else {
      EXPECT_EQ(dib, nullptr);
      CloseHandle(f);
    }
  }
  EXPECT_EQ(ReadDibFile((folder_.path() + "\\missing.bmp").c_str()), nullptr);
  HANDLE shortFile = Open(Write({'B', 'M', 1}, "short.bmp"));
  EXPECT_EQ(ReadDibFromFile(shortFile), nullptr);
  CloseHandle(shortFile);
}

// The preview palette goes with the preview.
TEST_F(BitmapFileTest, FreeingThePreviewDeletesItsPalette) {
  LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
  HPALETTE palette = CreatePalette(&lp);
  SetAttribute(ATTR_PREVIEW_PALETTE, &palette);
  HGLOBAL none = nullptr;
  FreePreviewDib(&none);
  HPALETTE left = reinterpret_cast<HPALETTE>(1);
  GetAttribute(ATTR_PREVIEW_PALETTE, &left);
  EXPECT_EQ(left, nullptr);
  EXPECT_EQ(GetObjectType(palette), 0u);
}

}  // namespace
