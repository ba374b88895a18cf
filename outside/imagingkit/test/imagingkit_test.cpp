// The imaging kit stand-in through its ordinal imports: files written and
// read back at each depth the settings utility saves, the crop and the
// content search its page trimming relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/imagingkit/imagingkit_api.h"

namespace {

// GetTempPathA ends the folder with a backslash, so the name can be appended directly.
std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + "k940-imagingkit-" + name;
}

// A 24-bit test picture: a colour that is a function of (x, y).
BYTE Red(int x, int) { return static_cast<BYTE>(x * 16); }
BYTE Green(int, int y) { return static_cast<BYTE>(y * 16); }
// Red follows x, green follows y and blue both, so mirrored rows, shifted columns or swapped
// channels change the bytes. The values wrap at 256: red is 0 again at x = 16.
BYTE Blue(int x, int y) { return static_cast<BYTE>((x + y) * 8); }

// The palette must stay directly behind the header: the tests pass only &header, and
// ImgKitBitmapFromDib looks for the colour table biSize bytes after it.
struct Picture {
  BITMAPINFOHEADER header = {};
  RGBQUAD palette[256] = {};
  std::string bits;
};

// 24 bits colour, 8 bits grey ramp or 1 bit black/white; `white` top rows.
Picture MakePicture(int width, int height, int depth, int whiteRows = 0) {
  Picture p;
  p.header.biSize = sizeof p.header;
  p.header.biWidth = width;
  p.header.biHeight = height;
  p.header.biPlanes = 1;
  p.header.biBitCount = static_cast<WORD>(depth);
  int stride = ((width * depth + 31) / 32) * 4;
  // Zeroing also clears the padding at the end of each row, which lets the tests compare whole
  // buffers.
  p.bits.assign(static_cast<size_t>(stride) * height, '\0');
  for (int i = 0; i < 256; ++i) p.palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  // The ramp above would make entry 1 almost black, so for 1 bit it is replaced by white.
  if (depth == 1) p.palette[1] = RGBQUAD{255, 255, 255, 0};
  for (int y = 0; y < height; ++y) {
    // Stores the picture bottom-up: the top row, y = 0, goes last.
    BYTE* row = reinterpret_cast<BYTE*>(&p.bits[static_cast<size_t>(height - 1 - y) * stride]);
    bool white = y < whiteRows;
    for (int x = 0; x < width; ++x) {
      if (depth == 24) {
        row[3 * x] = white ? 255 : Blue(x, y), row[3 * x + 1] = white ? 255 : Green(x, y);
        row[3 * x + 2] = white ? 255 : Red(x, y);
      } else if (depth == 8) {
        row[x] = white ? 255 : static_cast<BYTE>((x * 20 + y * 3) & 0xFF);
      } else if (white || (x + y) % 3 == 0) {
        // A set bit is white, with the leftmost pixel in the top bit. Below the white rows one
        // pixel in three is white, so dark pixels remain in each row.
        row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
    }
  }
  return p;
}

// Pairs Init with Free, so a test that leaves early through an ASSERT still releases its bitmap.
// The constructor uses EXPECT because ASSERT returns from the function, which a constructor does
// not permit.
class KitBitmap {
 public:
  explicit KitBitmap(int depth = 24) { EXPECT_EQ(ImgKitBitmapInit(&bitmap_, sizeof bitmap_, depth), kImgKitSuccess); }
  ~KitBitmap() { ImgKitBitmapFree(&bitmap_); }
  IMGKITBITMAP* get() { return &bitmap_; }
  // The packed bitmap the kit hands back, as header and rows.
  Picture Dib() {
    Picture p;
    HGLOBAL dib = ImgKitBitmapToDib(&bitmap_);
    // An empty record yields a Picture with a zeroed header, which the size checks in the tests
    // would catch.
    if (!dib) return p;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    p.header = *header;
    int colours = header->biBitCount <= 8 ? 1 << header->biBitCount : 0;
    std::memcpy(p.palette, header + 1, colours * sizeof(RGBQUAD));
    // The layout is worked out here independently of the kit's own Stride and ColourCount, so an
    // error there is not mirrored in the check.
    int stride = ((header->biWidth * header->biBitCount + 31) / 32) * 4;
    p.bits.assign(reinterpret_cast<char*>(header + 1) + colours * sizeof(RGBQUAD),
                  static_cast<size_t>(stride) * header->biHeight);
    GlobalUnlock(dib);
    // The kit hands over ownership, so the memory is freed here once its contents are copied.
    GlobalFree(dib);
    return p;
  }

 private:
  IMGKITBITMAP bitmap_ = {};
};

TEST(ImagingKit, FilesRoundTripAtEveryDepthTheUtilitySaves) {
  std::string log = TempPath("kit.log");
  DeleteFileA(log.c_str());
  // The kit looks the variable up at each logged call, so setting it here is enough to start the
  // log.
  SetEnvironmentVariableA("K940_IMAGINGKIT_LOG", log.c_str());
  struct Case {
    const char* name;
    int format;
    int depth;
    int quality;
    bool exact;  // lossless: every pixel comes back
  } cases[] = {
      {"page24.bmp", kImgKitFormatBmp, 24, 0, true},  {"page8.bmp", kImgKitFormatBmp, 8, 0, true},
      {"page1.bmp", kImgKitFormatBmp, 1, 0, true},    {"page24.tif", kImgKitFormatTiff, 24, 0, true},
      {"page8.tif", kImgKitFormatTiff, 8, 0, true},   {"page1.tif", kImgKitFormatTiff, 1, 0, true},
      {"page24.jpg", kImgKitFormatJpeg, 24, 127, false}, {"page8.jpg", kImgKitFormatJpeg, 8, 127, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A width of 37 leaves padding at each depth: 111 bytes in a row of 112 at 24 bits, 37 in 40
    // at 8 bits and 5 in 8 at 1 bit.
    Picture in = MakePicture(37, 21, c.depth);
    KitBitmap bitmap(c.depth);
    ASSERT_EQ(ImgKitBitmapFromDib(bitmap.get(), &in.header, in.bits.data()), kImgKitSuccess);
    IMGKITSAVEOPTIONS options;
    ASSERT_EQ(ImgKitDefaultSaveOptions(&options, sizeof options), kImgKitSuccess);
    EXPECT_EQ(options.PageNumber, 1);
    std::string path = TempPath(c.name);
    ASSERT_EQ(ImgKitSaveFile(path.c_str(), bitmap.get(), c.format, c.depth, c.quality, &options), kImgKitSuccess);

    // Starts at the default 24 bits, so the 8 and 1-bit cases show that loading sets the depth.
    KitBitmap loaded;
    ASSERT_EQ(ImgKitLoadFile(path.c_str(), loaded.get(), 0, kImgKitOrderBgr), kImgKitSuccess);
    EXPECT_EQ(loaded.get()->BitsPerPixel, c.depth) << "loaded as stored";
    Picture out = loaded.Dib();
    ASSERT_EQ(out.header.biWidth, 37);
    ASSERT_EQ(out.header.biHeight, 21);
    if (c.exact) {
      EXPECT_EQ(out.bits, in.bits);
    } else {
      // Lossy, but near: the mean difference stays small.
      long total = 0;
      // The casts matter because char may be signed, which would distort differences across 127.
      // The sum runs over all bytes, padding included; at 24 bits that is 112 x 21 = 2352.
      for (size_t i = 0; i < in.bits.size(); ++i) total += std::abs(BYTE(in.bits[i]) - BYTE(out.bits[i]));
      EXPECT_LT(total / static_cast<long>(in.bits.size()), 12);
    }
    DeleteFileA(path.c_str());
  }
  std::ifstream lines(log);
  std::string text((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
  // Ties the test to the exact wording of the log line; the final 1 is the result code for
  // success.
  EXPECT_NE(text.find("page24.jpg format 10 bits 24 quality 127 page 1 -> 1"), std::string::npos) << text;
  // Removing the variable stops logging, so later tests do not recreate the file deleted below.
  SetEnvironmentVariableA("K940_IMAGINGKIT_LOG", nullptr);
  DeleteFileA(log.c_str());
}

TEST(ImagingKit, RefusedSavesAndLoadsLeaveNoFile) {
  Picture in = MakePicture(8, 4, 24);
  KitBitmap bitmap;
  ASSERT_EQ(ImgKitBitmapFromDib(bitmap.get(), &in.header, in.bits.data()), kImgKitSuccess);
  std::string path = TempPath("refused.jpg");
  // Both saves fail on their arguments, this one for its depth and the next for an unknown format,
  // before a file is created.
  EXPECT_NE(ImgKitSaveFile(path.c_str(), bitmap.get(), kImgKitFormatJpeg, 1, 127, nullptr), kImgKitSuccess)
      << "JPEG has no 1-bit form";
  EXPECT_NE(ImgKitSaveFile(path.c_str(), bitmap.get(), 99, 24, 0, nullptr), kImgKitSuccess);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // The decoder fails before Load touches the record, so the 8-pixel width from above must still
  // be there.
  EXPECT_NE(ImgKitLoadFile(TempPath("missing.tif").c_str(), bitmap.get(), 0, kImgKitOrderBgr), kImgKitSuccess);
  EXPECT_EQ(bitmap.get()->Width, 8) << "a failed load keeps the bitmap";
}

TEST(ImagingKit, CropKeepsTheRectangleAndContentFindsTheFirstDarkRow) {
  for (int depth : {1, 8, 24}) {
    SCOPED_TRACE(depth);
    // The top 6 of 20 rows are white. Threshold 100 sets the limit at 155, so white at 255 is
    // skipped and the first dark pixel is in row 6.
    Picture in = MakePicture(29, 20, depth, 6);
    KitBitmap bitmap(depth);
    ASSERT_EQ(ImgKitBitmapFromDib(bitmap.get(), &in.header, in.bits.data()), kImgKitSuccess);
    RECT content = {};
    ASSERT_EQ(ImgKitContentRect(bitmap.get(), &content, 100), kImgKitSuccess);
    EXPECT_EQ(content.top, 6) << "the white rows are not content";
    EXPECT_EQ(content.bottom, 20);

    // Starting at column 3 puts the 1-bit crop in the middle of a byte, which forces the
    // pixel-by-pixel path in CropDib.
    ASSERT_EQ(ImgKitBitmapCrop(bitmap.get(), 3, content.top, 20, 20 - content.top), kImgKitSuccess);
    EXPECT_EQ(bitmap.get()->Width, 20);
    EXPECT_EQ(bitmap.get()->Height, 14);
    Picture whole = MakePicture(29, 20, depth, 6);
    Picture cut = bitmap.Dib();
    int inStride = ((29 * depth + 31) / 32) * 4, outStride = ((20 * depth + 31) / 32) * 4;
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 20; ++x) {
        // Returns the raw stored value, index or packed colour, from a bottom-up buffer; the
        // height is needed to find the row.
        auto pixel = [&](const Picture& p, int stride, int px, int py, int h) {
          const BYTE* row = reinterpret_cast<const BYTE*>(&p.bits[static_cast<size_t>(h - 1 - py) * stride]);
          if (depth == 24) return row[3 * px] | row[3 * px + 1] << 8 | row[3 * px + 2] << 16;
          if (depth == 8) return int(row[px]);
          return (row[px / 8] >> (7 - px % 8)) & 1;
        };
        // Pixel (0, 0) of the crop must equal (3, 6) of the full picture, the corner the crop
        // began at.
        ASSERT_EQ(pixel(cut, outStride, x, y, 14), pixel(whole, inStride, x + 3, y + 6, 20)) << x << "," << y;
      }
    }
    // The bitmap is now 20 wide, so columns 10 to 30 do not fit; the refusal must leave its width
    // unchanged.
    EXPECT_NE(ImgKitBitmapCrop(bitmap.get(), 10, 0, 20, 5), kImgKitSuccess) << "outside the bitmap";
    EXPECT_EQ(bitmap.get()->Width, 20);
  }
  Picture blank = MakePicture(5, 5, 8, 5);
  KitBitmap bitmap(8);
  ASSERT_EQ(ImgKitBitmapFromDib(bitmap.get(), &blank.header, blank.bits.data()), kImgKitSuccess);
  // Starts with values other than 0, so the zeros checked below must have been written by the
  // call.
  RECT content = {1, 1, 1, 1};
  ASSERT_EQ(ImgKitContentRect(bitmap.get(), &content, 100), kImgKitSuccess);
  EXPECT_EQ(content.top, 0);
  EXPECT_EQ(content.bottom, 0) << "a blank page has no content";
}

}  // namespace
