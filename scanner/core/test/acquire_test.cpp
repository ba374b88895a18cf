// Scans of the simulated scanner through an opened source: the device scan
// window as built and as the scanner received it, the image information by
// scan mode, strips read against the test chart, and the native, file and
// saved-job transfers.
#include <gtest/gtest.h>

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "device/scanner/scanner.h"
#include "device/scanner/test_chart.h"
#include "scanner/core/attributes.h"
#include "scanner/core/capabilities.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_jobs.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/source_session.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

namespace {

using scannertest::TempFolder;
using simdevice::Scanner;
namespace chart = simdevice::chart;

const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-scanner-acquire", simdevice::kDeviceDirVariable);
}

constexpr LONG k100Dpi = 2142;

class AcquireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
    ASSERT_EQ(scannertest::PrepareSourceFolder(windows_), "");
    SetLocModule(GetModuleHandleA(nullptr));
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
      boxes_.push_back(caption + ": " + text);
      return IDOK;
    });
    SetClock(&clock_);
    ResetAttributeStore();
    ResetWindowLink();
    g_session = SessionState{};
    g_scan = ScanDecisions{};
    g_scan.acquisitionMode = kAcquireSingle;
    ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
    g_session.DSState = STATE4;
    SetJob(2081, RECT{0, 0, 1200, 600});
  }
  void TearDown() override {
    if (g_deviceLibrary.module != nullptr) CloseSource();
    FreeCapabilities();
    SetMessageBoxHandler({});
    SetClock(nullptr);
    SetWindowsDirectoryOverride("");
    SetCurrentDirectoryOverride("");
    scanner_.Reset();
  }

  static void SetJob(LONG mode, RECT frame) {
    ScanJob* job = CurrentJob();
    job->settings.UScMd = mode;
    job->settings.resUnit = kResUnitDpi;
    job->settings.URes[0] = k100Dpi;
    job->settings.UScaleId = kScale100;
    job->frame = frame;
  }
  simdevice::ScanLogEntry LastCall(const std::string& call) {
    simdevice::ScanLogEntry last;
    for (const auto& e : scanner_.ReadScanLog()) {
      if (e.call == call) last = e;
    }
    return last;
  }
  // Every strip of the current job through a buffer of `lines` lines; the
  // rows top-down.
  TW_UINT16 ReadAll(LONG lines, std::vector<BYTE>* image, TW_IMAGEINFO* info, int* strips = nullptr) {
    EXPECT_EQ(GetImageInfo(info), TWRC_SUCCESS);
    const LONG rowBytes = (info->ImageWidth * info->BitsPerPixel + 7) / 8;
    std::vector<BYTE> buffer(static_cast<size_t>(std::max(g_progress.deviceBytesPerLine, rowBytes)) * lines);
    image->assign(static_cast<size_t>(rowBytes) * info->ImageLength, 0);
    TW_UINT16 rc;
    int n = 0;
    do {
      TW_IMAGEMEMXFER xfer{};
      xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
      rc = ReadScanData(&xfer);
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
      ++n;
      EXPECT_EQ(xfer.BytesPerRow, static_cast<TW_UINT32>(rowBytes));
      for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
        std::memcpy(image->data() + (xfer.YOffset + r) * rowBytes, buffer.data() + r * xfer.BytesPerRow, rowBytes);
      }
    } while (rc == TWRC_SUCCESS);
    if (strips) *strips = n;
    return rc;
  }
  static chart::Rgb ChartAt(LONG x, LONG y) {
    return chart::At(chart::SamplePosition(0, x, 1200, 100), chart::SamplePosition(0, y, 1200, 100), 0);
  }

  Scanner scanner_{DeviceFolder()};
  TempFolder windows_;
  ManualClock clock_;
  std::vector<std::string> boxes_;
};

// ---- the device scan window

TEST_F(AcquireTest, ScanWindowAsBuiltAndAsTheScannerReceivedIt) {
  HGLOBAL lut = nullptr;
  // Line art: no table, the brightness as the threshold level.
  SetJob(2084, RECT{0, 0, 1200, 600});
  CurrentJob()->settings.UBrt = 30;
  BuildScanWindow(&g_scanWindow, &g_store.info, &g_store.session, CurrentJob(), &lut);
  EXPECT_EQ(lut, nullptr);
  EXPECT_EQ(static_cast<int16_t>(BlockWord(g_scanWindow.window, dll32::window::kThreshold)), UI_BrightnessToLevel(30));
  DWORD handle = static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE));
  ASSERT_EQ(DeviceCommand(handle, NDCMD_SET_WINDOW, &g_scanWindow.directory, nullptr, &g_scannerStatus), 0u);
  EXPECT_NE(LastCall("33").line.find("lut=none"), std::string::npos) << LastCall("33").line;

  // Colour with invert on a reflective original: neutral levels in the
  // window, the levels go into the tables.
  SetJob(2081, RECT{0, 0, 1200, 600});
  CurrentJob()->settings.UInv = 1;
  CurrentJob()->settings.UH.v[1] = 200;
  BuildScanWindow(&g_scanWindow, &g_store.info, &g_store.session, CurrentJob(), &lut);
  EXPECT_TRUE(g_scan.identityLevels);
  ASSERT_NE(lut, nullptr);
  ASSERT_EQ(DeviceCommand(handle, NDCMD_SET_WINDOW, &g_scanWindow.directory, nullptr, &g_scannerStatus), 0u);
  ReleaseDeviceLut(&g_scanWindow, &lut);
  const std::string line = LastCall("33").line;
  EXPECT_NE(line.find("levels=255/0,255/0,255/0,255/0"), std::string::npos) << line;
  EXPECT_NE(line.find("lut=3/0/"), std::string::npos) << line;
  EXPECT_NE(line.find("window=0,0,1200,600"), std::string::npos) << line;

  // Device units of a 600-unit device; a frame at the right edge ends inside.
  g_store.info.caps.baseResolution = 600;
  DeviceWindow dw;
  CurrentJob()->frame = RECT{1200, 1200, 3600, 3600};
  GetJobDeviceWindow(&dw, CurrentJob());
  EXPECT_EQ(std::vector<int>({dw.left, dw.top, dw.right, dw.bottom}), std::vector<int>({600, 600, 1800, 1800}));
  g_store.info.caps.baseResolution = 1200;
  const LONG maxWidth = GetAttrInt(ATTR_MAX_WIDTH);
  CurrentJob()->frame = RECT{0, 0, maxWidth, 1200};
  GetJobDeviceWindow(&dw, CurrentJob());
  EXPECT_EQ(dw.right, maxWidth - 1);
}

// ---- image information

TEST_F(AcquireTest, ImageInformationFollowsTheScanMode) {
  struct Case {
    LONG mode;
    TW_INT16 pixelType, bitsPerPixel, samples;
    TW_INT32 width;  // line art: the device's whole bytes (13 for 100 pixels)
  } const cases[] = {
      {2081, TWPT_RGB, 24, 3, 100},  {2083, TWPT_GRAY, 8, 1, 100}, {2084, TWPT_BW, 1, 1, 104},
      {2087, TWPT_PALETTE, 8, 1, 100}, {2082, TWPT_CMYK, 32, 4, 100}, {2096, TWPT_RGB, 12, 3, 100},
      {2095, TWPT_GRAY, 4, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetJob(c.mode, RECT{0, 0, 1200, 600});
    TW_IMAGEINFO info{};
    ASSERT_EQ(GetImageInfo(&info), TWRC_SUCCESS) << g_session.ConditionCode;
    EXPECT_EQ(info.PixelType, c.pixelType);
    EXPECT_EQ(info.BitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.SamplesPerPixel, c.samples);
    EXPECT_EQ(info.XResolution.Whole, 100);
    EXPECT_EQ(info.ImageWidth, c.width);
    EXPECT_NEAR(info.ImageLength, 50, 1);
    EXPECT_EQ(info.Planar, 0);
  }
}

// ---- the scan data reader

TEST_F(AcquireTest, StripsCarryTheChart) {
  SetJob(2081, RECT{0, 0, 9600, 1199});  // the eight patches
  std::vector<BYTE> image;
  TW_IMAGEINFO info{};
  int strips = 0;
  ASSERT_EQ(ReadAll(7, &image, &info, &strips), TWRC_XFERDONE);
  EXPECT_EQ(strips, (info.ImageLength + 6) / 7);
  const LONG rowBytes = info.ImageWidth * 3;
  int checked = 0;
  for (LONG y = 0; y < info.ImageLength; y += 3) {
    for (LONG x = 0; x < info.ImageWidth; x += 5) {
      chart::Rgb want = ChartAt(x, y);
      const BYTE* p = &image[y * rowBytes + 3 * x];
      ASSERT_EQ((chart::Rgb{p[0], p[1], p[2]}), want) << x << "," << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(LastCall("50").Field("end"), "0");  // a finished single scan

  // Grey and line art of the white and black patches.
  SetJob(2083, RECT{0, 0, 9600, 1199});
  ASSERT_EQ(ReadAll(9, &image, &info), TWRC_XFERDONE);
  EXPECT_EQ(image[50], 255);                 // white
  EXPECT_EQ(image[info.ImageWidth - 50], 0);  // black
  SetJob(2084, RECT{0, 0, 9600, 1199});
  ASSERT_EQ(ReadAll(9, &image, &info), TWRC_XFERDONE);
  EXPECT_EQ(image[6] & 0x80, 0x80);  // pixel 48: white
  EXPECT_EQ(image[90] & 0x80, 0);    // pixel 720: black
}

// CMYK from the complement (K the smallest), 3-3-2 palette indexes, and a
// half turn delivered bottom-up.
TEST_F(AcquireTest, CmykPaletteAndTurnedStrips) {
  std::vector<BYTE> image;
  TW_IMAGEINFO info{};
  SetJob(2082, RECT{0, 0, 9600, 1199});
  ASSERT_EQ(ReadAll(8, &image, &info), TWRC_XFERDONE);
  for (int patch = 0; patch < 8; ++patch) {
    const chart::Rgb c = chart::kPatches[patch];
    const int k = std::min({255 - c.r, 255 - c.g, 255 - c.b});
    const BYTE* p = &image[(50 * info.ImageWidth + patch * 100 + 50) * 4];
    EXPECT_EQ(std::vector<int>({p[0], p[1], p[2], p[3]}),
              std::vector<int>({255 - c.r - k, 255 - c.g - k, 255 - c.b - k, k}))
        << patch;
  }

  SetJob(2087, RECT{0, 0, 9600, 1199});
  ASSERT_EQ(ReadAll(8, &image, &info), TWRC_XFERDONE);
  const int indexes[8] = {0xFF, 0xFC, 0x1F, 0x1C, 0xE3, 0xE0, 0x03, 0x00};
  for (int patch = 0; patch < 8; ++patch) EXPECT_EQ(image[50 * info.ImageWidth + patch * 100 + 50], indexes[patch]) << patch;

  g_store.rotationStep = 3;
  SetJob(2081, RECT{0, 0, 2400, 1199});
  ASSERT_EQ(GetAttrInt(ATTR_ORIENTATION), 2);
  ASSERT_EQ(GetImageInfo(&info), TWRC_SUCCESS);
  const LONG w = info.ImageWidth, h = info.ImageLength, rowBytes = g_progress.outputBytesPerLine;
  image.assign(static_cast<size_t>(rowBytes) * h, 0);
  std::vector<BYTE> strip(static_cast<size_t>(rowBytes) * 30);
  TW_UINT16 rc;
  bool first = true;
  do {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(strip.size()), strip.data()};
    rc = ReadScanData(&xfer);
    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
    if (first) {
      EXPECT_EQ(xfer.YOffset, static_cast<TW_UINT32>(h - 30));  // the bottom comes first
    }
    first = false;
    std::memcpy(image.data() + xfer.YOffset * rowBytes, strip.data(), static_cast<size_t>(xfer.Rows) * rowBytes);
  } while (rc == TWRC_SUCCESS);
  g_store.rotationStep = 0;
  for (LONG y = 0; y < h; y += 7) {
    for (LONG x = 0; x < w; x += 9) {
      const BYTE* p = &image[(y * w + x) * 3];
      ASSERT_EQ((chart::Rgb{p[0], p[1], p[2]}), ChartAt(w - 1 - x, h - 1 - y)) << x << "," << y;
    }
  }
}

TEST_F(AcquireTest, BufferShorterThanALineIsRefused) {
  TW_IMAGEINFO info{};
  ASSERT_EQ(GetImageInfo(&info), TWRC_SUCCESS);
  BYTE small[10];
  TW_IMAGEMEMXFER xfer{};
  xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, sizeof small, small};
  EXPECT_EQ(ReadScanData(&xfer), TWRC_FAILURE);
  EXPECT_EQ(g_session.ConditionCode, TWCC_BADVALUE);
  EXPECT_EQ(LastCall("50").Field("end"), "255");  // the device scan is ended
  EXPECT_EQ(ReadScanData(&xfer), TWRC_CANCEL);     // and stays ended
}

// ---- transfers

TEST_F(AcquireTest, NativeAndFileTransfersBuildTheBitmap) {
  SetJob(2084, RECT{0, 0, 1200, 600});
  HGLOBAL dib = nullptr;
  ASSERT_EQ(NativeTransfer(&dib), TWRC_XFERDONE);
  ASSERT_NE(dib, nullptr);
  const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(h->biBitCount, 1);
  EXPECT_EQ(h->biClrUsed, 2u);
  const auto* table = reinterpret_cast<const RGBQUAD*>(h + 1);
  EXPECT_EQ(table[0].rgbRed + table[0].rgbGreen, 0);
  EXPECT_EQ(table[1].rgbBlue, 255);
  const LONG rowBytes = ((h->biWidth + 7) / 8 + 3) & ~3;
  EXPECT_EQ(GlobalSize(dib), 40u + 8 + static_cast<SIZE_T>(rowBytes) * h->biHeight);
  GlobalUnlock(dib);
  GlobalFree(dib);

  // 12-bit colour cannot travel in a bitmap: refused before the scan.
  SetJob(2096, RECT{0, 0, 1200, 600});
  scanner_.ClearScanLog();
  EXPECT_EQ(NativeTransfer(&dib), TWRC_FAILURE);
  EXPECT_EQ(g_session.ConditionCode, TWCC_BADDEST);
  EXPECT_EQ(LastCall("49").call, "");

  SetJob(2081, RECT{0, 0, 1200, 600});
  const std::string path = windows_.File("transfer.bmp");
  ASSERT_EQ(FileTransfer(path.c_str()), TWRC_XFERDONE);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 54u);
  DWORD sizeField = 0;
  std::memcpy(&sizeField, bytes.data() + 2, 4);
  EXPECT_EQ(sizeField, bytes.size());
}

TEST_F(AcquireTest, SavedJobsGoThroughTheImageFileLibrary) {
  SetJob(2083, RECT{0, 0, 1200, 600});
  CurrentJob()->fileFormat = 1;  // TIF
  const std::string path = windows_.File("SCAN1.TIF");
  ASSERT_EQ(SaveJobImage(path.c_str()), 1) << (boxes_.empty() ? "" : boxes_[0]);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  std::wstring wide(path.begin(), path.end());
  UINT width = 0, height = 0;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
  EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  EXPECT_NEAR(width, 100, 1);
  EXPECT_NEAR(height, 50, 1);
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  CoUninitialize();

  // Without the library nothing is written and the user is told.
  ASSERT_TRUE(DeleteFileA(windows_.File("NFILE32.DLL").c_str()));
  const std::string second = windows_.File("SCAN2.TIF");
  boxes_.clear();
  EXPECT_EQ(SaveJobImage(second.c_str()), 0);
  EXPECT_EQ(GetFileAttributesA(second.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Error: Can not find the DLL for image file format process");
}

int g_readyNotices = 0;
TW_UINT16 WINAPI CountNotices(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 message, TW_MEMREF) {
  if (message == MSG_XFERREADY) ++g_readyNotices;
  return TWRC_SUCCESS;
}

// A job with its own file is scanned and saved by the loop and takes the
// next free name; a job without one is announced to the application.
TEST_F(AcquireTest, JobLoopSavesOrAnnouncesEachJob) {
  SetJob(2083, RECT{0, 0, 1200, 600});
  ScanJob* job = CurrentJob();
  job->toFile = 1;
  job->fileFormat = 1;
  std::strcpy(job->folder, (windows_.path() + "\\").c_str());
  std::strcpy(job->fileName, "SCAN0.TIF");
  g_readyNotices = 0;
  SetSourceManagerEntry(CountNotices);
  RunScanJobs(TRUE);
  EXPECT_NE(GetFileAttributesA(windows_.File("SCAN0.TIF").c_str()), INVALID_FILE_ATTRIBUTES) << boxes_.size();
  EXPECT_STRNE(job->fileName, "SCAN0.TIF");
  EXPECT_EQ(GetFileAttributesA(windows_.File(job->fileName).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(job->status, 2);
  EXPECT_EQ(g_readyNotices, 0);
  EXPECT_FALSE(ScanJobsPending());

  job->toFile = 0;
  RunScanJobs(TRUE);
  EXPECT_EQ(g_readyNotices, 1);
  EXPECT_EQ(g_session.DSState, STATE6);
  RunScanJobs(FALSE);  // the end of the transfer: no job left
  EXPECT_EQ(g_readyNotices, 1);
  SetSourceManagerEntry(nullptr);
}

TEST(MapHighResolutionTest, Table) {
  const std::pair<LONG, LONG> cases[] = {{400, 400}, {1200, 600}, {1600, 800}, {2500, 500}, {2100, 600},
                                         {1400, 700}, {3300, 600}, {2200, 550}, {2600, 650}, {1000, 500}, {450, 225}};
  for (auto [in, out] : cases) EXPECT_EQ(MapHighResolution(in), out) << in;
}

}  // namespace
