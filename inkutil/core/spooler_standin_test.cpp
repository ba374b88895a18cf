// The ink state through the suite's spooler stand-in (the system's spooler
// as the library sees it), on a capture port whose language monitor knows
// none of the ink commands.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/devmode.h"
#include "inkutil/core/ink_printer_state.h"
#include "inkutil/core/monitor_interface.h"
#include "platform/spooler/testing/spooler_testing.h"

namespace {

using namespace spooler_testing;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The NT form of the private device mode with an engine id.
std::vector<BYTE> DevModeW(const char engine[2]) {
  std::vector<BYTE> bytes(kExtDevModeWSize);
  auto* dm = reinterpret_cast<EXTDEVMODEW*>(bytes.data());
  std::memcpy(dm->dmPublic.dmDeviceName, L"Corvane K940", sizeof(L"Corvane K940"));
  dm->dmPublic.dmSpecVersion = 0x401;
  dm->dmPublic.dmSize = kExtDevModeWPublicSize;
  dm->dmPublic.dmDriverExtra = kExtDevModeWDriverExtra;
  std::memcpy(dm->dmEngineId, engine, 2);
  return bytes;
}

class InkStateThroughSpooler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InstallCaptureMonitor()); }

  // A printer of its own on a capture port; returns the capture file.
  std::wstring Create(const std::wstring& name, const char engine[2], DWORD attributes) {
    const std::wstring port = UniqueName(L"INKSTATE") + std::to_wstring(created_.size()) + L":";
    std::wstring file = AddCapturePort(port);
    TestPrinter p;
    p.name = name;
    p.driver = L"Corvane K940";
    p.port = port;
    p.languageMonitor = kCaptureMonitor;
    p.languageMonitorDll = kCaptureMonitorDll;
    p.attributes = attributes;
    p.devMode = DevModeW(engine);
    EXPECT_TRUE(CreatePrinter(p));
    created_.push_back(name);
    return file;
  }
  void TearDown() override {
    ShutdownSpooler();
    for (const auto& name : created_) DeletePrinter(name);
  }

  std::vector<std::wstring> created_;
};

TEST_F(InkStateThroughSpooler, ReadsThePrinterAndKeepsItsValuesAsPrinterData) {
  const std::wstring name = UniqueName(L"Ink state");
  Create(name, "Q9", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  auto state = std::make_unique<InkPrinterState>(Narrow(name).c_str());
  EXPECT_STREQ(state->DriverName(), "Corvane K940");
  EXPECT_EQ(state->EngineIndex(), 3);  // found six bytes before the end of the ANSI form
  EXPECT_FALSE(state->IsShared());
  EXPECT_FALSE(state->HasStoredCartridgeIds());

  EXPECT_TRUE(state->SetValue(kPropAlignFirst, 12));
  EXPECT_TRUE(state->SetValue(kPropSlot0Type, INKCART_TYPE_COLOR_B));
  auto again = std::make_unique<InkPrinterState>(Narrow(name).c_str());
  DWORD value = 0;
  ASSERT_TRUE(again->GetValue(kPropAlignFirst, &value));
  EXPECT_EQ(value, 12u);
  EXPECT_EQ(again->GetSlotType(0), INKCART_TYPE_COLOR_B);

  // The monitor knows no cartridge command: the change query fails as a
  // plain failure with the spooler's code, and the stored types hold.
  EXPECT_FALSE(again->QueryCartridgeChange());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(again->SetValue(kPropSlot1Type, INKCART_TYPE_PHOTO));
  EXPECT_TRUE(again->SyncHostInkCarts());
  EXPECT_EQ(again->GetSlotType(1), INKCART_TYPE_PHOTO);
}

TEST_F(InkStateThroughSpooler, CarrierMoveIsARawJobOnThePort) {
  const std::wstring name = UniqueName(L"Ink carrier");
  const std::wstring file = Create(name, "Z8", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  InkPrinterState state(Narrow(name).c_str());
  HANDLE printer = state.GetPrinterHandle();
  ASSERT_NE(printer, nullptr);
  {
    CDMonitorInterface monitor(printer);
    ASSERT_TRUE(monitor.InstallInkCartridge());
  }
  state.ClosePrinterHandle();
  ShutdownSpooler();
  EXPECT_EQ(ReadFileBytes(file), std::string("\x1B\x2A\x05\x00", 4));
}

TEST_F(InkStateThroughSpooler, CutNamesResolveAmongTheLocalPrinters) {
  const std::wstring unique = UniqueName(L"Corvane K940 ink state resolution test printer");
  const std::wstring twinA = UniqueName(L"Corvane K940 ink state twin printers on port A");
  const std::wstring twinB = UniqueName(L"Corvane K940 ink state twin printers on port B");
  Create(unique, "Z8", 0);
  Create(twinA, "Z8", 0);
  Create(twinB, "Z8", 0);
  InkPrinterState state(Narrow(unique).substr(0, 31).c_str());
  EXPECT_STREQ(state.PrinterName(), Narrow(unique).c_str());
  EXPECT_STREQ(state.DriverName(), "Corvane K940");
  InkPrinterState ambiguous(Narrow(twinA).substr(0, 31).c_str());
  EXPECT_STREQ(ambiguous.DriverName(), "");
}

}  // namespace
