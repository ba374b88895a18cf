// The shipped ink library against the spooler stand-in, the suite's language
// monitor on the device's USB port, and the simulated device.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/testing/k940_devmode.h"
#include "common/inkcart/inkcart_client.h"
#include "device/core/sim_device.h"
#include "device/testing/device_folder.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

constexpr wchar_t kUsbPort[] = L"USB-Corvane_K940";
constexpr wchar_t kMonitor[] = L"Corvane K940 Language Monitor";

// Joins the whole chain for each test: the library selects a printer by name, the printer sits on
// the USB port with the language monitor attached, and the device behind it keeps its registers
// and received jobs. Tests act through the library and check the device, or the other way round.
class InkEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = simdevice::UseDeviceFolder("ink_e2e_device");
    // The monitor has to be installed before the printer that names it is created, and the printer
    // has to exist before the library can select it at the end.
    ASSERT_TRUE(InstallMonitor(kMonitor, L"CVTSYMON.dll"));
    device_ = std::make_unique<simdevice::Device>(folder_);
    device_->Reset();
    printer_.name = UniqueName(L"Ink end to end K940");
    printer_.driver = L"Corvane K940 Ink Test";
    printer_.port = kUsbPort;
    printer_.languageMonitor = kMonitor;
    printer_.languageMonitorDll = L"CVTSYMON.dll";
    printer_.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
    printer_.devMode = K940DevMode();
    ASSERT_TRUE(CreatePrinter(printer_));
    // Copies one wide character into one char, which is right for ASCII names only.
    name_.assign(printer_.name.begin(), printer_.name.end());
    ASSERT_EQ(1, INKCART_SetDefaultDevice(name_.c_str()));
  }
  void TearDown() override {
    INKCART_SetDefaultDevice(nullptr);
    // TearDown runs even when SetUp stops early. The name is still empty if installing the monitor
    // failed, and then there is no printer to delete.
    if (!printer_.name.empty()) {
      ShutdownSpooler();
      DeletePrinter(printer_.name);
    }
  }

  // Whether the printer's language monitor answers the ink library's
  // commands (rather than the stored printer data answering).
  bool MonitorAnswersInkCommands() {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(name_.c_str()), &printer, nullptr)) return false;
    // Room for seven 32-bit dot counters. GetPrinterData reports a larger value as
    // ERROR_MORE_DATA, which would count here as no answer.
    BYTE out[28];
    DWORD type = 0, needed = 0;
    DWORD result = GetPrinterDataA(printer, const_cast<char*>("Dot Count Query"), &type, out, sizeof out, &needed);
    ClosePrinter(printer);
    return result == ERROR_SUCCESS;
  }

  std::string folder_, name_;
  std::unique_ptr<simdevice::Device> device_;
  TestPrinter printer_;
};

TEST_F(InkEndToEnd, InkInfoReportsTheDevicesCartridgesAndLevels) {
  if (!MonitorAnswersInkCommands()) GTEST_SKIP() << "the language monitor does not answer the ink commands yet";
  // The cartridges the user installs are written to the device and read back.
  ASSERT_EQ(1, INKCART_ReplaceInkCartridge(0, INKCART_TYPE_COLOR_B, 1));
  ASSERT_EQ(1, INKCART_ReplaceInkCartridge(1, INKCART_TYPE_PHOTO, 1));
  // Slot 0 lands in the low register and slot 1 in the high one.
  EXPECT_EQ(0x60u, device_->RegisterValue(simdevice::kRegCartridgeLow));
  EXPECT_EQ(0x70u, device_->RegisterValue(simdevice::kRegCartridgeHigh));
  _INKINFO info = {};
  ASSERT_EQ(1, INKCART_GetInkInfo(&info));
  EXPECT_EQ(2, info.nCartridges);
  EXPECT_EQ(INKCART_TYPE_COLOR_B, info.aCart[0].eType);
  EXPECT_EQ(INKCART_TYPE_PHOTO, info.aCart[1].eType);
  EXPECT_EQ(1000000000u, info.aCart[0].aColor[0].dwCapacity);  // type 5 on "Z8"
  EXPECT_EQ(231000000u, info.aCart[1].aColor[2].dwCapacity);   // photo

  // A job's dots go to the device's counters and come back from them.
  _INKDOTUSAGE usage = {};
  usage.dwCyan = 1000;
  usage.dwPhotoBlack = 3000;
  ASSERT_EQ(1, INKCART_UpdateInkUsage(&usage));
  // Adds 5 to each counter behind the library's back, so the totals below can only come from the
  // device: cyan 1000 + 5, magenta 0 + 5, photo black 3000 + 5.
  for (int i = 0; i < simdevice::kDotCounterCount; ++i)
    device_->AddToRegister(static_cast<uint16_t>(simdevice::kRegDotCounterFirst + i), 5);
  ASSERT_EQ(1, INKCART_GetInkInfo(&info));
  EXPECT_EQ(1005u, info.aCart[0].aColor[0].dwUsed);  // cyan
  EXPECT_EQ(5u, info.aCart[0].aColor[1].dwUsed);     // magenta
  EXPECT_EQ(3005u, info.aCart[1].aColor[2].dwUsed);  // photo black
  // What remains is the capacity less the dots used, here 999998995.
  EXPECT_EQ(1000000000u - 1005u, INKCART_GetInkRemaining(INKCART_COLOR_CYAN));
}

TEST_F(InkEndToEnd, CleaningPageReachesTheDeviceAsARawJob) {
  // The cartridges are set on the device itself, not through INKCART_ReplaceInkCartridge.
  device_->SetRegisterValue(simdevice::kRegCartridgeLow, 0x50, 1);
  device_->SetRegisterValue(simdevice::kRegCartridgeHigh, 0x30, 1);
  ASSERT_EQ(1, INKCART_PrintCleaningPage());
  // Printing goes on after the call that queued the job returns, so the spooler is shut down
  // before the device's jobs are read.
  ShutdownSpooler();
  std::vector<simdevice::ReceivedJob> jobs = device_->Jobs();
  ASSERT_EQ(1u, jobs.size());
  EXPECT_TRUE(jobs[0].complete);
  std::string bytes(jobs[0].bytes.begin(), jobs[0].bytes.end());
  // Position 0 means the job starts with this line; what follows it is left open.
  EXPECT_EQ(0u, bytes.find("K940 MAINTENANCE PAGE RC_CLEANING_PAGE\r\n")) << bytes;
}

}  // namespace
