// Scans of the simulated scanner through an opened source: the device scan
// window as built and as the scanner received it, the image information by
// scan mode, strips read against the test chart, and the native, file and
// saved-job transfers.
#include "scanner/core/test/acquire_fixture.h"

#include "scanner/core/resource_ids.h"
#include "scanner/core/status_dialog.h"

namespace {

using namespace acquiretest;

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
    TW_IMAGEMEMXFER xfer = MemoryTransfer(strip);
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

// An empty feeder: the first strip finds no sheet and the scan is
// cancelled, not failed; the device scan is ended and the job aborted.
TEST_F(AcquireTest, EmptyFeederCancelsTheScan) {
  CurrentJob()->settings.UOrg = kOriginalFeeder;
  TW_IMAGEINFO info{};
  ASSERT_EQ(GetImageInfo(&info), TWRC_SUCCESS);
  std::vector<BYTE> buffer(static_cast<size_t>(g_progress.deviceBytesPerLine) * 8);
  TW_IMAGEMEMXFER xfer = MemoryTransfer(buffer);
  EXPECT_EQ(ReadScanData(&xfer), TWRC_CANCEL);
  EXPECT_EQ(CurrentJob()->status, 4);
  EXPECT_EQ(LastCall("50").Field("end"), "255");
  EXPECT_EQ(ReadScanData(&xfer), TWRC_CANCEL);
}

// The Abort button of the status dialog, pressed between two strips, stops
// the scan at the next one.
TEST_F(AcquireTest, AbortOfTheStatusDialogCancelsAtTheNextStrip) {
  TW_IMAGEINFO info{};
  ASSERT_EQ(GetImageInfo(&info), TWRC_SUCCESS);
  std::vector<BYTE> buffer(static_cast<size_t>(g_progress.deviceBytesPerLine) * 8);
  TW_IMAGEMEMXFER xfer = MemoryTransfer(buffer);
  ASSERT_EQ(ReadScanData(&xfer), TWRC_SUCCESS);
  HWND dialog = ScanStatusWindow();
  ASSERT_NE(dialog, nullptr);
  SendMessageA(GetDlgItem(dialog, IDC_STATUS_ABORT), BM_CLICK, 0, 0);
  EXPECT_EQ(ReadScanData(&xfer), TWRC_CANCEL);
  EXPECT_EQ(CurrentJob()->status, 4);
  EXPECT_EQ(LastCall("50").Field("end"), "255");
  EXPECT_EQ(ScanStatusWindow(), nullptr) << "the dialog is closed";
}

// A preview stopped with Abort: before an inch nothing is kept; after two
// inches the scanned lines stay, and the preview rectangle ends with them.
LONG g_abortAtLine = 0, g_abortedAfter = 0;
void AbortOnceReached(int, BOOL) {
  const LONG delivered = g_progress.linesPerPass - g_progress.linesRemaining;
  if (g_abortedAfter == 0 && delivered >= g_abortAtLine && ScanStatusWindow()) {
    g_abortedAfter = delivered;
    SendMessageA(GetDlgItem(ScanStatusWindow(), IDC_STATUS_ABORT), BM_CLICK, 0, 0);
  }
}

TEST_F(AcquireTest, CancelledPreviewKeepsOnlyAWholeInchOrMore) {
  const RECT area{0, 0, 10199, 4799};  // 4 inches of the glass
  WindowLink link{};
  link.UI_InvalidatePreview = AbortOnceReached;
  SetWindowLink(link);
  for (const LONG inchesAtAbort : {0L, 2L}) {
    SCOPED_TRACE(inchesAtAbort);
    SetAttribute(ATTR_PREVIEW_AREA, &area);
    g_abortedAfter = 0;
    g_abortAtLine = inchesAtAbort == 0 ? 37 : 150;  // half an inch, two inches at 75 dpi
    const int result = Prescan();
    const LONG dpi = GetAttrInt(ATTR_PREVIEW_DPI);
    ASSERT_EQ(dpi, 75);
    ASSERT_GE(g_abortedAfter, g_abortAtLine);
    HGLOBAL dib = nullptr;
    GetAttribute(ATTR_PREVIEW_DIB, &dib);
    if (inchesAtAbort == 0) {
      ASSERT_LT(g_abortedAfter, dpi) << "strips too long for this case";
      EXPECT_EQ(result, 0);
      EXPECT_EQ(dib, nullptr);
      continue;
    }
    EXPECT_EQ(result, 1);
    ASSERT_NE(dib, nullptr);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(h->biHeight, g_abortedAfter);
    const LONG rowBytes = (h->biWidth * 3 + 3) / 4 * 4;
    EXPECT_EQ(h->biSizeImage, static_cast<DWORD>(rowBytes * g_abortedAfter));
    // Bottom-up rows: the last holds the top of the glass (white, then black
    // at the eighth patch), the first the last line scanned.
    const BYTE* bits = reinterpret_cast<const BYTE*>(h + 1);
    const BYTE* top = bits + static_cast<size_t>(g_abortedAfter - 1) * rowBytes;
    EXPECT_EQ(std::vector<int>({top[150], top[151], top[152]}), std::vector<int>({255, 255, 255}));
    EXPECT_EQ(std::vector<int>({top[3 * 560], top[3 * 560 + 1], top[3 * 560 + 2]}), std::vector<int>({0, 0, 0}));
    const chart::Rgb last = chart::At(chart::SamplePosition(0, 50, 1200, dpi),
                                      chart::SamplePosition(0, g_abortedAfter - 1, 1200, dpi), 0);
    EXPECT_EQ(std::vector<int>({bits[152], bits[151], bits[150]}), std::vector<int>({last.r, last.g, last.b}));
    GlobalUnlock(dib);
    RECT rect{};
    GetAttribute(ATTR_PREVIEW_RECT, &rect);
    EXPECT_EQ(rect.bottom, rect.top + g_abortedAfter * 1200 / dpi + 1);
  }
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

  // Palette images carry the 3-3-2 table their indexes are made for: the
  // magenta patch is index 0xE3, full red and blue.
  SetJob(2087, RECT{0, 0, 9600, 1199});
  ASSERT_EQ(NativeTransfer(&dib), TWRC_XFERDONE);
  ASSERT_NE(dib, nullptr);
  h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(h->biClrUsed, 256u);
  const RGBQUAD magenta = reinterpret_cast<const RGBQUAD*>(h + 1)[0xE3];
  EXPECT_EQ(std::vector<int>({magenta.rgbRed, magenta.rgbGreen, magenta.rgbBlue}), std::vector<int>({255, 0, 255}));
  const BYTE* bits = reinterpret_cast<const BYTE*>(h + 1) + 1024;
  EXPECT_EQ(bits[static_cast<size_t>(h->biHeight / 2) * ((h->biWidth + 3) & ~3) + 450], 0xE3);
  GlobalUnlock(dib);
  GlobalFree(dib);

  // 12-bit colour, 16 greys and samples of 16 bits (48-bit colour, 16-bit
  // grey) cannot travel in a bitmap: refused before the scan.
  g_session.HostAppCode = 1;  // the application that takes more bits
  const std::pair<LONG, bool> refused[] = {{2096, false}, {2095, false}, {2081, true}, {2083, true}};
  for (const auto& [mode, moreBits] : refused) {
    SetJob(mode, RECT{0, 0, 1200, 600});
    CurrentJob()->settings.UMBit = moreBits;
    ASSERT_EQ(GetAttrInt(ATTR_MORE_BITS), moreBits ? 1 : 0) << mode;
    scanner_.ClearScanLog();
    g_session.ConditionCode = 0;
    EXPECT_EQ(NativeTransfer(&dib), TWRC_FAILURE) << mode;
    EXPECT_EQ(g_session.ConditionCode, TWCC_BADDEST) << mode;
    EXPECT_EQ(LastCall("49").call, "") << mode;
  }
  CurrentJob()->settings.UMBit = 0;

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
  EXPECT_STREQ(job->fileName, "SCAN1.TIF");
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

// A custom size in pixels: the resolutions are raised from the computed
// ones until the device gives at least that many pixels and lines, and not a
// dpi more; the job keeps its scale.
TEST_F(AcquireTest, CustomPixelSizeIsSearchedOnTheDevice) {
  ScanJob* job = SetPixelSizeJob(RECT{0, 0, 2400, 1200}, 305, 157);  // 2 x 1 inches at 100 dpi
  const auto device = [&](LONG x, LONG y) {
    DeviceWindow window;
    job->settings.UScaleId = kScale100;
    GetJobDeviceWindow(&window, job);
    job->settings.UScaleId = kScaleCustom;
    window.xResolution = static_cast<WORD>(x);
    window.yResolution = static_cast<WORD>(y);
    DeviceImageSize size{};
    ScannerStatus status = {dll32::kStatusSize, 0, {}};
    EXPECT_EQ(DeviceCommand(static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE)), NDCMD_GET_IMAGE_SIZE, &window, &size,
                            &status), 0u);
    return std::make_pair(DevicePixelsOfBytes(static_cast<LONG>(size.bytesPerLine), window.pixelCode,
                                              window.bitsPerSample), static_cast<LONG>(size.lines));
  };
  LONG cx = 0, cy = 0, x = 0, y = 0;
  UI_GetOutputSize(job, &cx, &cy, FALSE);
  UI_GetOutputSize(job, &x, &y, TRUE);
  EXPECT_EQ(job->settings.UScaleId, kScaleCustom);
  ASSERT_GE(x, cx);
  ASSERT_GE(y, cy);
  EXPECT_GT(x + y, cx + cy) << "the computed resolutions fall short on this device";
  // The size asked for, as the job holds it after a locked aspect was settled.
  const LONG width = static_cast<LONG>(job->settings.UXScale + 0.5f);
  const LONG height = static_cast<LONG>(job->settings.UYScale + 0.5f);
  const auto [pixels, lines] = device(x, y);
  EXPECT_GE(pixels, width);
  EXPECT_GE(lines, height);
  if (x > cx) {
    EXPECT_LT(device(x - 1, y).first, width);
  }
  if (y > cy) {
    EXPECT_LT(device(x, y - 1).second, height);
  }

  SetOutputPixelSearch(nullptr);
  UI_GetOutputSize(job, &x, &y, TRUE);
  SetOutputPixelSearch(&SearchOutputPixels);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(cx, cy)) << "without the search the computed values stand";
}

// A three-pass colour scan written to the job's raw file: the header from
// the scan window, then the lines as red, green, blue triplets, the chart
// pixel for pixel (the last strip group is shorter than the others); a file
// that cannot be made leaves a box and no scan.
TEST_F(AcquireTest, ThreePassScanToTempFileStoresTriplets) {
  ASSERT_NO_FATAL_FAILURE(UseThreePassScanner());
  SetJob(2081, RECT{0, 0, 9600, 1199});  // the eight patches, 800 x 100 at 100 dpi
  g_scan.acquisitionMode = kAcquireJobToFile;
  const std::string path = windows_.File("nalotmp.xxx");
  ASSERT_EQ(ScanToTempFile(path.c_str(), CurrentJob()), 1) << (boxes_.empty() ? "" : boxes_[0]);

  std::ifstream in(path, std::ios::binary);
  std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), sizeof(RawScanHeader) + 800u * 3 * 100);
  RawScanHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_EQ(std::string(header.magic, 4), "NALO");
  EXPECT_EQ(header.pixelCode, 6u) << "a three-pass scan is stored as one-pass colour";
  EXPECT_EQ(header.bitsPerSample, 8u);
  EXPECT_EQ(header.baseResolution, 1200u);
  EXPECT_EQ(std::vector<DWORD>({header.left, header.top, header.bytesPerLine, header.lines}),
            std::vector<DWORD>({0, 0, 2400, 100}));
  EXPECT_EQ(header.xResolution, 100u);
  EXPECT_EQ(header.yResolution, 100u);
  EXPECT_EQ(WrongPixels(std::vector<BYTE>(file.begin() + sizeof header, file.end()), 800, 100, 0, 0, 1), 0);
  int starts = 0;
  for (const auto& e : scanner_.ReadScanLog()) starts += e.call == "49" ? 1 : 0;
  EXPECT_EQ(starts, 3) << "one device scan a pass";

  EXPECT_EQ(ScanToTempFile(windows_.File("no-such-folder\\nalotmp.xxx").c_str(), CurrentJob()), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("cannot be created"), std::string::npos) << boxes_[0];
}

// A three-pass job that needs its raw file (it will be turned): written
// into the file first (three device passes over the glass), then announced
// and read back from the file by the device in one pass; the file goes
// when the loop goes on.
TEST_F(AcquireTest, ThreePassJobIsReadBackFromItsRawFile) {
  ASSERT_NO_FATAL_FAILURE(UseThreePassScanner());
  SetJob(2081, RECT{0, 0, 2399, 1199});
  CurrentJob()->settings.URotFlip = 2;
  ASSERT_TRUE(UI_NeedsTempFileScan());
  g_readyNotices = 0;
  SetSourceManagerEntry(CountNotices);
  const std::string rawFile = windows_.File("nalotmp.xxx");

  RunScanJobs(TRUE);
  ASSERT_EQ(g_readyNotices, 1) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_EQ(g_scan.acquisitionMode, kAcquireFromJobFile);
  EXPECT_NE(GetFileAttributesA(rawFile.c_str()), INVALID_FILE_ATTRIBUTES);
  std::vector<BYTE> image;
  TW_IMAGEINFO info{};
  ASSERT_EQ(ReadAll(9, &image, &info), TWRC_XFERDONE);
  ASSERT_EQ(info.ImageWidth, 200);
  ASSERT_EQ(info.BitsPerPixel, 24);
  EXPECT_EQ(WrongPixels(image, info.ImageWidth, info.ImageLength, 0, 0, 3), 0);
  RunScanJobs(FALSE);
  EXPECT_EQ(GetFileAttributesA(rawFile.c_str()), INVALID_FILE_ATTRIBUTES);
  SetSourceManagerEntry(nullptr);
  EXPECT_EQ(WindowSources(), (std::vector<std::string>{"0", "0", "0", "1+file"}));
}

// A batch of two frames that the device scans as one union: one device scan
// of the glass into the batch file, then each job cut from that file by the
// device and delivered as a scan of the job alone delivers it (its own tones
// once, within rounding); the file goes at the end of the loop.
TEST_F(AcquireTest, UnionBatchIsScannedOnceAndCutIntoItsJobs) {
  SetJob(2081, RECT{0, 0, 2399, 1199});  // the white and yellow patches
  ScanJob* first = CurrentJob();
  ScanJob* second = NewJob(FALSE);
  ASSERT_NE(second, nullptr);
  second->settings = first->settings;
  second->frame = RECT{3600, 600, 5999, 1799};  // green and magenta over the wedge
  SetAttrInt(ATTR_FRAME_MODE, 2123);
  ASSERT_TRUE(UI_IsMultiFrameBatch());
  ASSERT_TRUE(UI_DeviceFlag8Clear()) << "this device scans a batch's union at once";
  // Each frame scanned alone first.
  std::vector<BYTE> alone[2];
  for (int i = 0; i < 2; ++i) {
    g_store.session.currentJob = i == 0 ? first : second;
    TW_IMAGEINFO info{};
    ASSERT_EQ(ReadAll(9, &alone[i], &info), TWRC_XFERDONE);
  }
  g_store.session.currentJob = first;
  scanner_.ClearScanLog();
  g_readyNotices = 0;
  SetSourceManagerEntry(CountNotices);
  const std::string batchFile = windows_.File("nalobtch.xxx");

  RunScanJobs(TRUE);
  ASSERT_EQ(g_readyNotices, 1) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_EQ(g_scan.acquisitionMode, kAcquireFromUnionFile);
  EXPECT_NE(GetFileAttributesA(batchFile.c_str()), INVALID_FILE_ATTRIBUTES);
  const struct {
    ScanJob* job;
    LONG left, top, width, height;
    const std::vector<BYTE>& alone;
  } jobs[] = {{first, 0, 0, 200, 100, alone[0]}, {second, 3600, 600, 200, 100, alone[1]}};
  for (const auto& j : jobs) {
    SCOPED_TRACE(j.left);
    EXPECT_EQ(CurrentJob(), j.job);
    std::vector<BYTE> image;
    TW_IMAGEINFO info{};
    ASSERT_EQ(ReadAll(9, &image, &info), TWRC_XFERDONE);
    ASSERT_EQ(info.ImageWidth, j.width);
    ASSERT_EQ(info.ImageLength, j.height);
    ASSERT_EQ(image.size(), j.alone.size());
    size_t differing = 0, at = 0;
    for (size_t i = 0; i < image.size(); ++i) {
      if (std::abs(image[i] - j.alone[i]) > 1 && differing++ == 0) at = i;
    }
    EXPECT_EQ(differing, 0u) << "first at byte " << at << ": " << int(image[at]) << ", alone " << int(j.alone[at]);
    RunScanJobs(FALSE);
  }
  EXPECT_EQ(g_readyNotices, 2);
  EXPECT_FALSE(ScanJobsPending());
  EXPECT_EQ(GetFileAttributesA(batchFile.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted at the end";
  SetSourceManagerEntry(nullptr);
  // The device: the union once from the glass, then the two jobs from the file.
  EXPECT_EQ(WindowSources(), (std::vector<std::string>{"0", "1+file", "1+file"}));
}

TEST(MapHighResolutionTest, Table) {
  const std::pair<LONG, LONG> cases[] = {{400, 400}, {1200, 600}, {1600, 800}, {2500, 500}, {2100, 600},
                                         {1400, 700}, {3300, 600}, {2200, 550}, {2600, 650}, {1000, 500}, {450, 225}};
  for (auto [in, out] : cases) EXPECT_EQ(MapHighResolution(in), out) << in;
}

}  // namespace
