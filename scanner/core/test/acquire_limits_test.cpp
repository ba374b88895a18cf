// The scan data reader and the transfers at the edges of their sizes: an
// image too big for 32-bit byte counts, device lines longer than a strip
// buffer, and custom sizes the device cannot deliver.
#include "scanner/core/test/acquire_fixture.h"

namespace {

using namespace acquiretest;

constexpr LONG k2400Dpi = 2154;

// The whole glass at 2400 dpi in colour of 16-bit samples is 3.4 GB: the
// image information fails and the device never starts.
TEST_F(AcquireTest, ImageTooBigFor32BitByteCountsIsRefused) {
  g_session.HostAppCode = 1;  // the application that takes more bits
  SetJob(2081, RECT{0, 0, 10199, 14039});
  CurrentJob()->settings.URes[0] = k2400Dpi;
  CurrentJob()->settings.UMBit = 1;
  scanner_.ClearScanLog();
  TW_IMAGEINFO info{};
  EXPECT_EQ(GetImageInfo(&info), TWRC_FAILURE);
  EXPECT_EQ(g_session.ConditionCode, TWCC_OPERATIONERROR);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];  // not refused for its resolution
  EXPECT_NE(LastCall("5").line.find("xres=2400"), std::string::npos) << LastCall("5").line;
  std::vector<BYTE> buffer(200000);
  TW_IMAGEMEMXFER xfer = MemoryTransfer(buffer);
  EXPECT_EQ(ReadScanData(&xfer), TWRC_FAILURE);
  EXPECT_EQ(LastCall("49").call, "") << "the device was started";
}

// A colour line across the glass at 2400 dpi (61200 bytes) is longer than
// the transfers' 60000-byte strips: each strip still takes a whole line, so
// the native transfer and a saved job turned a quarter (rows of four
// pixels) are read in full.
TEST_F(AcquireTest, DeviceLinesLongerThanAStripAreRead) {
  const RECT frame{0, 0, 10199, 1};  // 20400 x 4 pixels
  SetJob(2081, frame);
  CurrentJob()->settings.URes[0] = k2400Dpi;
  for (LONG& gamma : CurrentJob()->settings.UG.v) gamma = 100;
  HGLOBAL dib = nullptr;
  ASSERT_EQ(NativeTransfer(&dib), TWRC_XFERDONE) << g_session.ConditionCode;
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(g_progress.deviceBytesPerLine, 61200);
  const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  ASSERT_EQ(h->biWidth, 20400);
  ASSERT_EQ(h->biHeight, 4);
  const BYTE* top = reinterpret_cast<const BYTE*>(h + 1) + 3 * 61200;  // bottom-up rows
  for (LONG x : {0L, 10000L, 20399L}) {
    const chart::Rgb want = chart::At(chart::SamplePosition(0, x, 1200, 2400), chart::SamplePosition(0, 0, 1200, 2400), 0);
    const BYTE* p = top + 3 * x;
    EXPECT_EQ((chart::Rgb{p[2], p[1], p[0]}), want) << x;
  }
  GlobalUnlock(dib);
  GlobalFree(dib);

  g_store.rotationStep = 1;
  ASSERT_EQ(GetAttrInt(ATTR_ORIENTATION), 1);
  CurrentJob()->fileFormat = 1;  // TIF
  const std::string path = windows_.File("TURNED.TIF");
  EXPECT_EQ(SaveJobImage(path.c_str()), 1) << (boxes_.empty() ? "" : boxes_[0]);
  g_store.rotationStep = 0;
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(boxes_.empty());
}

// A custom size in pixels is announced only as far as the device sends it:
// without the resolution search the computed resolutions fall a little
// short of 305 x 157 pixels on 2 x 1 inches. The reader then delivers the
// announced image to its end.
TEST_F(AcquireTest, AnnouncedSizeNeverExceedsWhatTheDeviceSends) {
  SetPixelSizeJob(RECT{0, 0, 2400, 1200}, 305, 157);
  SetOutputPixelSearch(nullptr);
  TW_IMAGEINFO info{};
  EXPECT_EQ(GetImageInfo(&info), TWRC_SUCCESS);
  const simdevice::ScanLogEntry size = LastCall("5");
  const LONG pixels = std::stol(size.Field("bytes")) / 3, lines = std::stol(size.Field("lines"));
  EXPECT_TRUE(pixels < 305 || lines < 157) << size.line;
  EXPECT_EQ(info.ImageWidth, std::min(pixels, 305L));
  EXPECT_EQ(info.ImageLength, std::min(lines, 157L));
  std::vector<BYTE> image;
  EXPECT_EQ(ReadAll(40, &image, &info), TWRC_XFERDONE);
  SetOutputPixelSearch(&SearchOutputPixels);
}

}  // namespace
