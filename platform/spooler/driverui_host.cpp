/*
 * Finds the configuration library of a printer's driver and loads it into the process. A printer
 * handle leads to the printer's name, the name to its record, the record to the driver and the
 * driver to its configuration file, whose entries are bound by name into a DriverUi. Loaded
 * libraries are shared through g_loaded under g_lock, and the pointers handed out stay valid
 * because nothing takes an entry out of that map.
 */
#include "platform/spooler/driverui_host.h"

#include <winspool.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/spooler/driver_records.h"
#include "platform/spooler/store.h"

namespace spooler {

namespace {

constexpr UINT kBroadcastTimeoutMs = 1000;

std::mutex g_lock;
// By configuration file path (upper-cased): one load a process.
std::map<std::wstring, std::unique_ptr<DriverUi>> g_loaded;

// A name the library does not export leaves a null pointer, so callers test an entry before they
// use it.
template <class Fn>
void Bind(HMODULE module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

const DriverUi* DriverUiOfDriver(const std::wstring& driver) {
  DriverRecord record;
  if (!ReadDriver(driver, &record) || record.configFile.empty()) return nullptr;
  std::wstring key = record.configFile;
  // File names ignore case, so two spellings of one path must meet in the same entry.
  CharUpperW(key.data());
  // Held across the load as well, so two threads asking for the same library cannot both load and
  // bind it.
  std::lock_guard lock(g_lock);
  auto found = g_loaded.find(key);
  if (found != g_loaded.end()) return found->second.get();
  HMODULE module = LoadLibraryW(record.configFile.c_str());
  if (!module) return nullptr;  // tried again on the next call: the file may come later
  auto ui = std::make_unique<DriverUi>();
  ui->module = module;
  Bind(module, "DrvDocumentPropertySheets", &ui->documentPropertySheets);
  Bind(module, "DrvDevicePropertySheets", &ui->devicePropertySheets);
  Bind(module, "DrvDeviceCapabilities", &ui->deviceCapabilities);
  Bind(module, "DrvConvertDevMode", &ui->convertDevMode);
  Bind(module, "DrvDocumentEvent", &ui->documentEvent);
  Bind(module, "DrvPrinterEvent", &ui->printerEvent);
  Bind(module, "DevQueryPrintEx", &ui->devQueryPrintEx);
  return (g_loaded[key] = std::move(ui)).get();
}

const DriverUi* DriverUiOfPrinter(const std::wstring& printer) {
  PrinterRecord record;
  if (!ReadPrinter(printer, &record)) return nullptr;
  return DriverUiOfDriver(record.driver);
}

std::wstring PrinterNameOf(HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and is expected to fail; it only brings back the size. If that
  // stays zero, the handle is taken as bad.
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return {};
  auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
  return info->pPrinterName ? info->pPrinterName : L"";
}

void BroadcastDevicesChanged() {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"devices"), SMTO_ABORTIFHUNG,
                      kBroadcastTimeoutMs, &answer);
}

}  // namespace spooler
