// The ink state on the simulated device: through the spooler stand-in, the
// language monitor CVTSYMON and its USB port, as a printer of the suite
// reaches the device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/cvvjcc32/test/install_file.h"
#include "common/devmode.h"
#include "common/testing/k940_devmode.h"
#include "device/core/sim_device.h"
#include "device/testing/device_folder.h"
#include "inkutil/core/ink_printer_state.h"
#include "inkutil/core/monitor_interface.h"
#include "platform/spooler/testing/spooler_testing.h"

namespace {

using namespace spooler_testing;

constexpr wchar_t kUsbPort[] = L"USB-Corvane_K940";
constexpr wchar_t kMonitor[] = L"Corvane K940 Language Monitor";

// The device's dot counter registers by _INKDOTUSAGE order (cyan ... photo
// black): the device keeps black first.
constexpr uint16_t kDotRegisters[7] = {0x0401, 0x0402, 0x0403, 0x0400, 0x0404, 0x0405, 0x0406};

class InkStateOnTheDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = simdevice::UseDeviceFolder("inkutil_device");
    device_ = std::make_unique<simdevice::Device>(folder_);
    device_->Reset();
    ASSERT_TRUE(InstallMonitor(kMonitor, L"CVTSYMON.dll"));

    printer_.name = UniqueName(L"Ink state on the device");
    printer_.driver = L"Corvane K940 Ink Device Test";
    printer_.port = kUsbPort;
    printer_.languageMonitor = kMonitor;
    printer_.languageMonitorDll = L"CVTSYMON.dll";
    printer_.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
    printer_.devMode = K940DevMode();
    ASSERT_TRUE(CreatePrinter(printer_));
    name_.assign(printer_.name.begin(), printer_.name.end());
  }
  void TearDown() override {
    ShutdownSpooler();
    if (!printer_.name.empty()) DeletePrinter(printer_.name);
    device_.reset();
    RemoveFolderWithFiles(folder_);  // the device's state, log and jobs
  }

  std::string folder_, name_;
  std::unique_ptr<simdevice::Device> device_;
  TestPrinter printer_;
};

TEST_F(InkStateOnTheDevice, QueriesReturnWhatTheDeviceHolds) {
  device_->SetRegisterValue(simdevice::kRegCartridgeLow, 0x60, 1);
  device_->SetRegisterValue(simdevice::kRegCartridgeHigh, 0x70, 1);
  for (int i = 0; i < 7; ++i) device_->SetRegisterValue(kDotRegisters[i], 1000 * (i + 1), 4);

  InkPrinterState state(name_.c_str());
  ASSERT_STREQ(state.DriverName(), "Corvane K940 Ink Device Test");
  EXPECT_EQ(state.EngineIndex(), 8);
  {
    CDMonitorInterface monitor(state.GetPrinterHandle());
    INKCART_TYPE types[2] = {INKCART_TYPE_NONE, INKCART_TYPE_NONE};
    ASSERT_TRUE(monitor.GetInkCarts(types)) << GetLastError();
    EXPECT_EQ(types[0], INKCART_TYPE_COLOR_B);
    EXPECT_EQ(types[1], INKCART_TYPE_PHOTO);
  }
  state.ClosePrinterHandle();

  // The USB port answers the change query with success and no bytes: no
  // change, and the slot types stay the stored ones (none stored: defaults).
  EXPECT_FALSE(state.QueryCartridgeChange());
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(state.SyncHostInkCarts());
  EXPECT_EQ(state.GetSlotType(0), INKCART_TYPE_COLOR);
  EXPECT_EQ(state.GetSlotType(1), INKCART_TYPE_BLACK);

  // The device's dot counters become the stored counts.
  ASSERT_TRUE(state.SyncHostDotCounts()) << GetLastError();
  for (int i = 0; i < 7; ++i) {
    DWORD value = 0;
    ASSERT_TRUE(state.GetValue(kPropCyanDots + i, &value));
    EXPECT_EQ(value, DWORD(1000 * (i + 1))) << i;
  }
}

TEST_F(InkStateOnTheDevice, UpdatesChangeTheDeviceRegisters) {
  for (int i = 0; i < 7; ++i) device_->SetRegisterValue(kDotRegisters[i], 500 + i, 4);
  InkPrinterState state(name_.c_str());
  ASSERT_STREQ(state.DriverName(), "Corvane K940 Ink Device Test");

  // A new colour cartridge in slot 0: its id goes to the device and the
  // device's cyan, magenta and yellow counters start again.
  ASSERT_TRUE(state.InstallInkCart(0, INKCART_TYPE_COLOR_B, TRUE));
  EXPECT_EQ(device_->RegisterValue(simdevice::kRegCartridgeLow), 0x60u);
  EXPECT_EQ(device_->RegisterValue(simdevice::kRegCartridgeHigh), 0x30u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device_->RegisterValue(kDotRegisters[i]), 0u) << i;
  for (int i = 3; i < 7; ++i) EXPECT_EQ(device_->RegisterValue(kDotRegisters[i]), DWORD(500 + i)) << i;

  // Alignment values go to the device's registers in the device's order.
  _SDInkCartAlignmentSetting settings[6];
  int count = 6;
  ASSERT_TRUE(state.GetAlignmentSettingsTable(settings, &count));
  ASSERT_EQ(count, 6);  // black and colour on this engine
  settings[0].bValue = 21;  // horizontal
  settings[4].bValue = 9;   // normal black bidi
  ASSERT_TRUE(state.StoreAlignmentSettings(settings, count));
  EXPECT_EQ(device_->RegisterValue(simdevice::kAlignmentRegisters[0]), 21u);
  EXPECT_EQ(device_->RegisterValue(simdevice::kAlignmentRegisters[4]), 9u);  // byte 6 goes to 0x0304
}

}  // namespace
