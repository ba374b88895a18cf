// The scan test driver's TWAIN application against FakeSource.ds through
// the source manager stand-in: every transfer gives the source's image.
#include "tools/twainscan/twain_app.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/twain/testing/fake_image.h"
#include "platform/twain/testing/source_files.h"

namespace {

std::string Installed() { return twaintest::SourceRoot() + "\\k940scan"; }

// The fake source is installed once for the whole suite. The folder is made before the source goes
// in, and at the end the file is deleted first, since only an empty folder can be removed.
class TwainAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CreateDirectoryA(Installed().c_str(), nullptr);
    twaintest::InstallFakeSource("k940scan\\FakeScan.ds");
  }
  static void TearDownTestSuite() {
    DeleteFileA((Installed() + "\\FakeScan.ds").c_str());
    RemoveDirectoryA(Installed().c_str());
  }
};

TEST_F(TwainAppTest, EveryTransferGivesTheSourceImage) {
  for (Transfer t : {Transfer::kNative, Transfer::kMemory, Transfer::kMemoryHandle}) {
    ScanRequest request;
    request.family = "Fake Source";
    request.transfer = t;
    request.readyTimeoutMs = 5000;
    int images = 0;
    // A new application for each transfer: its destructor closes the source and the manager before
    // the next pass opens them again.
    TwainApp app;
    bool ok = app.Scan(request, [&](ScannedImage& image) {
      // Counted before the assertions, because a failed ASSERT leaves only this callback and the
      // scan goes on.
      ++images;
      ASSERT_EQ(image.Width(), fakeimage::kWidth);
      ASSERT_EQ(image.Height(), fakeimage::kHeight);
      EXPECT_EQ(image.Bits(), 24);
      for (int y = 0; y < fakeimage::kHeight; ++y) {
        for (int x = 0; x < fakeimage::kWidth; ++x) {
          RGBQUAD p = image.Pixel(x, y);
          ASSERT_EQ(p.rgbRed, fakeimage::Red(x, y)) << x << "," << y;
          ASSERT_EQ(p.rgbGreen, fakeimage::Green(x, y));
          ASSERT_EQ(p.rgbBlue, fakeimage::Blue(x, y));
        }
      }
    });
    EXPECT_TRUE(ok) << app.error();
    EXPECT_EQ(images, 1) << static_cast<int>(t);
  }
}

TEST(ScannedImageFiles, BmpRoundTripAndCrc) {
  TW_IMAGEINFO info = {};
  info.ImageWidth = 3;
  info.ImageLength = 2;
  info.BitsPerPixel = 8;
  info.PixelType = TWPT_GRAY;
  // Two rows of three pixels, each with one padding byte, matching the spacing of 4 passed below.
  // Pixel (2, 1) is therefore rows[4 + 2] = 60.
  std::vector<BYTE> rows = {10, 20, 30, 0, 40, 50, 60, 0};
  ScannedImage image;
  ASSERT_TRUE(ImageFromRows(info, rows, 4, nullptr, &image));
  EXPECT_EQ(image.Pixel(1, 0).rgbRed, 20);
  EXPECT_EQ(image.Pixel(2, 1).rgbGreen, 60);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + "twainscan-roundtrip.bmp";
  ASSERT_TRUE(WriteBmp(image, path));
  ScannedImage back;
  ASSERT_TRUE(ImageFromBmpFile(path, &back));
  DeleteFileA(path.c_str());
  // Only the DIB bytes are compared: the pixel type and resolution members are not filled in by
  // reading a BMP.
  EXPECT_EQ(back.dib, image.dib);
  const BYTE check[] = "123456789";
  // This is the published check value of CRC-32 for these nine digits; the length 9 leaves out the
  // string's closing zero.
  EXPECT_EQ(Crc32(check, 9), 0xCBF43926u);
}

}  // namespace
