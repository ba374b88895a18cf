// The driver on the spooler stand-in: printer data and WritePrinter are the
// spooler's own, and the record stream lands in the job of a capture port.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include "graphics/display_list.h"
#include "graphics/tests/stream_parser.h"
#include "graphics/tests/test_support.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

// Builds the chain from its far end: the monitor, a port that writes to a file, a printer on that
// port, an open handle, then the driver. TearDown unloads the driver before closing the printer
// handle, and its null checks cover a SetUp that stopped halfway.
class SpooledJob : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallCaptureMonitor());
    port_ = UniqueName(L"GRXCAPTURE") + L":";
    file_ = AddCapturePort(port_);
    ASSERT_FALSE(file_.empty());
    TestPrinter p;
    p.name = name_ = UniqueName(L"Graphics driver");
    p.driver = L"K940 Test Driver";
    p.port = port_;
    // The printer's own data replaces the fake printers of the other tests: a budget of 1000000
    // bytes per band and no back end.
    p.data = {PrinterValue::Dword(L"BandSize", 1000000), PrinterValue::Dword(L"NoBackEnd", 1)};
    ASSERT_TRUE(CreatePrinter(p));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name_.c_str()), &printer_, nullptr));
    // The driver as the engine loads it, with the spooler's own functions.
    driver_ = HostLoadDriver(TestDriverPath().c_str(), 0x30000);
    ASSERT_NE(driver_, nullptr);
  }
  void TearDown() override {
    if (driver_) HostUnloadDriver(driver_);
    if (printer_) ClosePrinter(printer_);
    ShutdownSpooler();
    DeletePrinter(name_);
  }
  std::wstring port_, file_, name_;
  HANDLE printer_ = nullptr;
  HostDriver* driver_ = nullptr;
};

TEST_F(SpooledJob, RecordStreamReachesThePort) {
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"record"), nullptr, const_cast<LPWSTR>(L"RAW")};
  // The spooler's job number is handed on to the driver at HostStartDoc and must turn up again in
  // the head of the stream.
  DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(job, 0u);
  EXTDEVMODEW dm = MakeDevMode(1200, 1600, 8, 256, false);
  HostDevice* device = EnableTestDevice(driver_, dm, printer_);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(HostEnableSurface(device));
  ASSERT_TRUE(HostStartDoc(device, L"record", job));
  HostPageItem items[] = {{kHostFill, {0, 0, 600, 200}, RGB(128, 128, 128)}, {kHostInvert, {10, 10, 20, 20}}};
  ASSERT_TRUE(HostPrintPage(device, items, 2));
  ASSERT_TRUE(HostEndDoc(device, 0));
  HostDisableDevice(device);
  ASSERT_TRUE(EndDocPrinter(printer_));
  // The file is read only after the document has ended and the spooler has shut down, so that the
  // whole job is in it.
  ShutdownSpooler();

  std::string bytes = ReadFileBytes(file_);
  ParsedStream s = ParseStream(std::vector<BYTE>(bytes.begin(), bytes.end()));
  ASSERT_EQ(CheckStream(s), "");
  EXPECT_EQ(s.jobId, job);
  ASSERT_EQ(s.trailers.size(), 1u);
  EXPECT_EQ(s.trailers[0].pages(), 1u);
  // Two items were drawn but one paint record is expected, so the invert must not be recorded as a
  // paint. The fill's grey of 128 is index 0x80 of the 256-colour device, hence 0x808080.
  auto paint = s.OfType(DLR_PAINT);
  ASSERT_EQ(paint.size(), 1u);
  EXPECT_EQ(paint[0]->Dword(12), 0x808080u) << "grey index as a grey colour";
}

// A row takes 2400 * 3 = 7200 bytes, so the 1000000 bytes set in SetUp hold 138 whole rows. Any
// other height means the value did not come through the spooler.
TEST_F(SpooledJob, BandSizeComesFromThePrinterData) {
  EXTDEVMODEW dm = MakeDevMode(2400, 3300, 24, 16777216, true);
  HostDevice* device = EnableTestDevice(driver_, dm, printer_);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(HostEnableSurface(device));
  EXPECT_TRUE(HostSurfaceBanded(device));
  EXPECT_EQ(HostSurface(device)->sizlBitmap.cy, 138);
  HostDisableDevice(device);
}

}  // namespace
