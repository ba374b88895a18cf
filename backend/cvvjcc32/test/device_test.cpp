// The shipped back end with the shipped ink library: a job printed to the
// simulated device through the spooler stand-in and CVTSYMON on the USB port.
#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/cvvjcc32/test/install_file.h"
#include "backend/cvvjcc32/test/driver_calls.h"
#include "common/devmode.h"
#include "common/inkcart/inkcart_client.h"
#include "device/core/sim_device.h"
#include "device/printstream/device_hook.h"
#include "device/printstream/print_stream_decoder.h"
#include "device/testing/device_folder.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

constexpr wchar_t kUsbPort[] = L"USB-Corvane_K940";
constexpr wchar_t kMonitor[] = L"Corvane K940 Language Monitor";
constexpr DWORD kWidth = 64, kHeight = 40;
constexpr DWORD kStride = kWidth * 3;

EXTDEVMODEW K940DevMode() {
  EXTDEVMODEW dm = {};
  dm.dmPublic.dmSize = kExtDevModeWPublicSize;
  dm.dmPublic.dmDriverExtra = kExtDevModeWDriverExtra;
  dm.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPublic.dmPaperSize = DMPAPER_A4;
  dm.dmPublic.dmColor = DMCOLOR_COLOR;
  dm.dmPublic.dmMediaType = 1;
  dm.dmEngineId[0] = 'Z';
  dm.dmEngineId[1] = '8';
  BYTE* g = dm.dmGraphicsBlock.dgGdiInfo;
  DWORD values[] = {kWidth, kHeight, 24};
  memcpy(g + 16, values, sizeof values);
  return dm;
}

// Row r: full cyan in its left half, light magenta, black and light cyan
// stripes across the rest; every fifth row white.
std::vector<BYTE> PageRows() {
  std::vector<BYTE> bits(kStride * kHeight, 0xFF);
  for (DWORD r = 0; r < kHeight; ++r) {
    if (r % 5 == 4) continue;  // white rows
    for (DWORD x = 0; x < kWidth; ++x) {
      DWORD rgb = x < kWidth / 2 ? 0x00FFFF : (x % 3 == 0 ? 0xFFA0FF : (x % 3 == 1 ? 0x000000 : 0xA0FFFF));
      BYTE* p = &bits[r * kStride + x * 3];
      p[0] = BYTE(rgb);
      p[1] = BYTE(rgb >> 8);
      p[2] = BYTE(rgb >> 16);
    }
  }
  return bits;
}

class BackEndOnTheDevice : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = simdevice::UseDeviceFolder("backend_device");
    ASSERT_TRUE(InstallMonitor(kMonitor, L"CVTSYMON.dll"));
    if (!PortListed(kUsbPort)) GTEST_SKIP() << "the language monitor does not serve the USB port";
    char drivers[MAX_PATH];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), MAX_PATH, &needed));
    std::string imaging = std::string(drivers) + "\\3\\";
    CreateDirectoryA(imaging.c_str(), nullptr);
    char self[MAX_PATH];
    std::string bin(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    bin = bin.substr(0, bin.find_last_of('\\') + 1);
    for (const char* name : {"qzvjicur.dll", "qzvjclr.dll"})
      ASSERT_TRUE(InstallFileIfDifferent(bin + name, imaging + name)) << name;

    device_ = std::make_unique<simdevice::Device>(folder_);
    device_->Reset();
    devMode_ = K940DevMode();
    printer_.name = UniqueName(L"Back end on the device with a printer name of more than 31 characters");
    printer_.driver = L"Corvane K940 Back End Device Test";
    printer_.port = kUsbPort;
    printer_.languageMonitor = kMonitor;
    printer_.languageMonitorDll = L"CVTSYMON.dll";
    printer_.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
    const BYTE* dm = reinterpret_cast<const BYTE*>(&devMode_);
    printer_.devMode.assign(dm, dm + sizeof devMode_);
    ASSERT_TRUE(CreatePrinter(printer_));
    name_.assign(printer_.name.begin(), printer_.name.end());
  }
  void TearDown() override {
    if (!printer_.name.empty()) {
      ShutdownSpooler();
      DeletePrinter(printer_.name);
    }
    device_.reset();
    RemoveFolderWithFiles(folder_);  // the device's state, log, jobs and pages
  }

  // One page printed the way the graphics driver drives the back end.
  void PrintOnePage(const std::vector<BYTE>& rows) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer_.name.c_str()), &printer, nullptr));
    DOC_INFO_1W doc = {const_cast<LPWSTR>(L"Back end device job"), nullptr, const_cast<LPWSTR>(L"RAW")};
    ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
    HMODULE module = LoadLibraryA("CVVJcc32.dll");
    ASSERT_NE(module, nullptr);
    void* table[6] = {};
    BackEndContext* context = nullptr;
    ASSERT_TRUE(Proc<LoadDll>(module, "_LoadDLL@24")(reinterpret_cast<HANDLE>(1), printer, module, kBackEndNames, table,
                                                      &context));
    ASSERT_TRUE(reinterpret_cast<NewSettingsFn>(table[4])(context, &devMode_));
    ASSERT_TRUE(reinterpret_cast<OneArg>(table[0])(context));
    ASSERT_TRUE(reinterpret_cast<OneArg>(table[1])(context));
    DWORD consumed = 0;
    ASSERT_TRUE(reinterpret_cast<ProcessBandFn>(table[5])(context, rows.data(), DWORD(rows.size()), &consumed));
    ASSERT_TRUE(reinterpret_cast<OneArg>(table[2])(context));
    ASSERT_TRUE(reinterpret_cast<OneArg>(table[3])(context));
    DestroyBackEndContext(context);
    ASSERT_TRUE(EndDocPrinter(printer));
    ClosePrinter(printer);
    FreeLibrary(module);
    ShutdownSpooler();
  }

  std::string folder_, name_;
  std::unique_ptr<simdevice::Device> device_;
  EXTDEVMODEW devMode_ = {};
  TestPrinter printer_;
};

TEST_F(BackEndOnTheDevice, TheDevicePrintsThePageAsTheRowsSent) {
  std::vector<BYTE> rows = PageRows();
  PrintOnePage(rows);
  std::vector<simdevice::ReceivedJob> jobs = device_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  printstream::DecodedJob job;
  std::string error;
  ASSERT_TRUE(printstream::DecodeOneJob(jobs[0].bytes.data(), jobs[0].bytes.size(), &job, &error)) << error;
  EXPECT_TRUE(job.ended);
  ASSERT_EQ(job.pages.size(), 1u);
  const printstream::DecodedPage& page = job.pages[0];
  for (DWORD y = 0; y < kHeight; ++y) {
    if (y % 5 == 4) {
      EXPECT_TRUE(y >= page.rows.size() || page.rows[y].empty()) << y;
      continue;
    }
    for (DWORD x = 0; x < kWidth; ++x) {
      BYTE px[3];
      page.Pixel(x, y, px);
      ASSERT_EQ(0, memcmp(px, &rows[y * kStride + x * 3], 3)) << "row " << y << " column " << x;
    }
  }
  // The device tallied the dots it printed: those the imaging library counted.
  EXPECT_EQ(0, memcmp(page.dots, page.reportedDots, sizeof page.dots));
  uint32_t colours[7];
  printstream::PageDotsByColour(page, colours);
  EXPECT_GT(colours[0], 0u);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(device_->RegisterValue(uint16_t(printstream::kRegPrintedDotsFirst + i)), colours[i]) << i;
  std::string image = folder_ + "\\job-0001-page-1.bmp";
  EXPECT_NE(GetFileAttributesA(image.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BackEndOnTheDevice, TheJobTakesTheInstalledCartridgesAndReportsItsDots) {
  // The user installs a colour cartridge on the left and a photo cartridge on
  // the right; the alignment the job should carry is what the ink library reads.
  ASSERT_EQ(1, INKCART_SetDefaultDevice(name_.c_str()));
  ASSERT_EQ(1, INKCART_ReplaceInkCartridge(0, INKCART_TYPE_COLOR_B, 1));
  ASSERT_EQ(1, INKCART_ReplaceInkCartridge(1, INKCART_TYPE_PHOTO, 1));
  _ALIGNINFO align = {};
  ASSERT_EQ(1, INKCART_GetAlignmentInfo(&align));
  INKCART_SetDefaultDevice(nullptr);

  PrintOnePage(PageRows());

  std::vector<simdevice::ReceivedJob> jobs = device_->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  printstream::DecodedJob job;
  std::string error;
  ASSERT_TRUE(printstream::DecodeOneJob(jobs[0].bytes.data(), jobs[0].bytes.size(), &job, &error)) << error;
  EXPECT_EQ(job.header.settings.ink_set, 3u);
  const BYTE* a = reinterpret_cast<const BYTE*>(&align);
  const BYTE photoOrder[6] = {a[4], a[5], a[9], a[8], a[9], a[8]};
  EXPECT_EQ(0, memcmp(job.header.alignment, photoOrder, 6));
  ASSERT_EQ(job.pages.size(), 1u);
  uint32_t colours[7];
  printstream::PageDotsByColour(job.pages[0], colours);
  EXPECT_GT(colours[4], 0u);  // photo cyan
  EXPECT_GT(colours[5], 0u);  // photo magenta
  EXPECT_GT(colours[6], 0u);  // photo black
  EXPECT_EQ(colours[3], 0u);  // no black ink in this set
  // The job's dots went to the ink library. They arrive while the device is
  // still printing the job, so at first only the stored counts hold them.
  auto usedDots = [](const _INKINFO& ink, uint32_t used[7]) {
    const uint32_t u[7] = {ink.aCart[0].aColor[0].dwUsed, ink.aCart[0].aColor[1].dwUsed,
                           ink.aCart[0].aColor[2].dwUsed, 0,
                           ink.aCart[1].aColor[0].dwUsed, ink.aCart[1].aColor[1].dwUsed,
                           ink.aCart[1].aColor[2].dwUsed};
    memcpy(used, u, sizeof u);
  };
  uint32_t used[7];
  ASSERT_EQ(1, INKCART_SetDefaultDevice(name_.c_str()));
  _INKINFO ink = {};
  ASSERT_EQ(1, INKCART_GetCachedInkInfo(&ink));
  usedDots(ink, used);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(used[i], colours[i]) << "stored " << i;
  // A query of the device keeps them and gives them to the device's counters,
  // once: asking again changes nothing, and the printed-dot tally is apart.
  // The device keeps black first: 0x0400 black, then cyan, magenta, yellow,
  // photo cyan, photo magenta, photo black.
  const int counterOf[7] = {1, 2, 3, 0, 4, 5, 6};
  for (int query = 0; query < 2; ++query) {
    ink = {};
    ASSERT_EQ(1, INKCART_GetInkInfo(&ink));
    usedDots(ink, used);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(used[i], colours[i]) << "query " << query << " colour " << i;
      EXPECT_EQ(device_->RegisterValue(uint16_t(simdevice::kRegDotCounterFirst + counterOf[i])), colours[i])
          << "query " << query << " counter of colour " << i;
      EXPECT_EQ(device_->RegisterValue(uint16_t(printstream::kRegPrintedDotsFirst + i)), colours[i]) << i;
    }
  }
  INKCART_SetDefaultDevice(nullptr);
}

}  // namespace
