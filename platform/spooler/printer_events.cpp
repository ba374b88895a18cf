/*
 * Tells the user-interface library of a printer's driver that the printer was added or is about to
 * be deleted, then has the device change broadcast. On adding, the default device mode is stored
 * before the initialise event, so the driver's entry can already find it. The store lock covers
 * only that registry write and is not held here while driver code runs.
 */
#include "platform/spooler/printer_events.h"

#include <windows.h>
#include <winddiui.h>

#include <cstddef>
#include <vector>

#include "platform/spooler/driverui_host.h"
#include "platform/spooler/packing.h"
#include "platform/spooler/store.h"

namespace spooler {

namespace {

// The driver's default device mode (CDM_DRIVER_DEFAULT), asked for its size
// first; empty when the driver gives none.
std::vector<BYTE> DriverDefaultDevMode(const DriverUi& ui, const std::wstring& printer) {
  if (!ui.convertDevMode) return {};
  std::wstring name = printer;
  LONG size = 0;
  ui.convertDevMode(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  // The lower bound puts dmSize and dmDriverExtra inside the buffer, as both are read below; it
  // also stops a negative size from becoming a huge allocation.
  if (size < static_cast<LONG>(offsetof(DEVMODEW, dmFormName)) || size > 0x10000) return {};
  std::vector<BYTE> buffer(size);
  if (!ui.convertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), &size,
                         CDM_DRIVER_DEFAULT))
    return {};
  // The record's own sizes must fit in what the driver wrote.
  const auto* written = reinterpret_cast<const DEVMODEW*>(buffer.data());
  if (static_cast<size_t>(written->dmSize) + written->dmDriverExtra > buffer.size()) return {};
  return CopyDevModeW(written);
}

}  // namespace

void AfterPrinterAdded(const std::wstring& printer, bool hasDevMode) {
  PrinterRecord record;
  if (!ReadPrinter(printer, &record)) return;
  const DriverUi* ui = DriverUiOfDriver(record.driver);
  if (!ui) return;
  if (!hasDevMode) {
    auto devMode = DriverDefaultDevMode(*ui, printer);
    if (!devMode.empty()) {
      StoreLock lock;
      Key key;
      if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer), KEY_ALL_ACCESS) == ERROR_SUCCESS)
        key.SetBinary(L"Default DevMode", devMode.data(), static_cast<DWORD>(devMode.size()));
    }
  }
  if (ui->printerEvent) {
    // The entry takes a writable string, so it gets a copy.
    std::wstring name = printer;
    ui->printerEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  }
  BroadcastDevicesChanged();
}

// Must run while the printer still exists, because the driver is found through the printer's name.
bool BeforePrinterDeleted(const std::wstring& printer) {
  const DriverUi* ui = DriverUiOfPrinter(printer);
  if (!ui) return false;
  if (ui->printerEvent) {
    std::wstring name = printer;
    ui->printerEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0);
  }
  return true;
}

void AfterPrinterDeleted(bool broadcast) {
  if (broadcast) BroadcastDevicesChanged();
}

}  // namespace spooler
