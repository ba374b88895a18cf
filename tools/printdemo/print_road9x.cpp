#include "tools/printdemo/print_road9x.h"

#include <winspool.h>

#include <chrono>
#include <cstdio>

#include "backend/cvvjcc32/test/install_file.h"
#include "common/inkcart/inkcart_client.h"
#include "common/job_status.h"
#include "device/printstream/print_stream_decoder.h"
#include "platform/driver9x/driver9x_testing.h"
#include "platform/driver9x/spool_writer.h"
#include "platform/spooler/testing/processor_testing.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "printproc/table_entries.h"
#include "tools/printdemo/demo_files.h"

namespace printroad9x {

namespace {

constexpr wchar_t kUsbPort[] = L"USB-Corvane_K940";
constexpr wchar_t kMonitor[] = L"Corvane K940 Language Monitor";
constexpr wchar_t kDriverName[] = L"Corvane K940 9x Print Road";
constexpr wchar_t kProcessor[] = L"Corvane K940 Print Processor";
// The device key of the road's printer: its cartridges are kept apart
// from those of other programs' printers.
constexpr WORD kDeviceKey = 0x9409;
// The longest a job of the demonstration may take on a slow machine.
constexpr DWORD kJobDeadlineMs = 30 * 60 * 1000;

// Gives the printer the 9x driver's device mode, through the ANSI call a
// 9x program uses. The ink library keeps a printer's cartridges under the
// driver's name and the device mode's device key.
bool SetDevMode9x(const std::string& printer, const EXTDEVMODE& devmode) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &h, &access)) return false;
  DWORD needed = 0;
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  bool ok = GetPrinterA(h, 2, buffer.data(), needed, &needed) != FALSE;
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    info->pDevMode = reinterpret_cast<DEVMODEA*>(const_cast<EXTDEVMODE*>(&devmode));
    ok = SetPrinterA(h, 2, buffer.data(), 0) != FALSE;
  }
  ClosePrinter(h);
  return ok;
}

// Asks the print processor library for the printer's job status, as the
// status window does; keeps each different answer. The spooler loads the
// library only with the print processor, for the job.
void SampleJobStatus(const std::string& printer, Result* result) {
  static const auto read = reinterpret_cast<TSYGetPrintProcessorJobStatusFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("CVHVPLIB.dll"), "TSYGetPrintProcessorJobStatus")));
  TSYJobStatus status = {};
  // A job not counted yet has no pages to tell.
  if (!read || !read(printer.c_str(), &status, sizeof status) || !status.dwJobId || !status.dwNumLogicalPages) return;
  char line[96];
  std::snprintf(line, sizeof line, "page %lu of %lu, sheet side %lu of %lu",
                static_cast<unsigned long>(status.dwCurPage + 1), static_cast<unsigned long>(status.dwNumLogicalPages),
                static_cast<unsigned long>(status.dwCurPhysPage + 1),
                static_cast<unsigned long>(status.dwTotalPhysicalPages));
  std::vector<std::string>& lines = result->status;
  if (lines.empty() || lines.back() != line) lines.push_back(line);
  result->logicalPages = static_cast<int>(status.dwNumLogicalPages);
  if (status.dwNumBands) result->bandsPerSide = static_cast<int>(status.dwNumBands);
}

}  // namespace

PAGE_INFO DriverPageInfo(int width, int height, int dpi) {
  PAGE_INFO info = {};
  const int margin = static_cast<int>(kDriverMargin) * dpi / 1000;
  info.physicalWidth = static_cast<short>(width);
  info.physicalHeight = static_cast<short>(height);
  info.printableLeft = info.printableTop = static_cast<short>(margin);
  info.printableWidth = static_cast<short>(width - 2 * margin);
  info.printableHeight = static_cast<short>(height - 2 * margin);
  info.xDpi = info.yDpi = static_cast<short>(dpi);
  return info;
}

Road::~Road() { Close(); }

bool Road::Open(const std::string& deviceFolder, std::string* error, bool freshDevice) {
  using namespace spooler_testing;
  CreateDirectoryA(deviceFolder.c_str(), nullptr);
  SetEnvironmentVariableA(simdevice::kDeviceDirVariable, deviceFolder.c_str());
  device_ = std::make_unique<simdevice::Device>(deviceFolder);
  if (freshDevice) {
    device_->Reset();
    printroad::RemovePagePictures(deviceFolder);
  }

  if (!InstallMonitor(kMonitor, L"CVTSYMON.dll")) return *error = "the language monitor CVTSYMON.dll does not install", false;
  if (!PortListed(kUsbPort)) return *error = "the language monitor does not serve the USB port", false;

  // The imaging libraries where the 9x back end looks for them: the system folder.
  char system[MAX_PATH];
  const UINT n = GetSystemDirectoryA(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return *error = "no system folder", false;
  const std::string bin = printroad::ProgramFolder();
  for (const char* name : {"qzvjicur.dll", "qzvjclr.dll"})
    if (!InstallFileIfDifferent(bin + name, std::string(system) + "\\" + name))
      return *error = std::string("cannot install ") + name + " into the system folder", false;
  if (!InstallPrintProcessor(kProcessor, L"CVVJPP.dll")) return *error = "the print processor CVVJPP.dll does not install", false;

  Driver9xSetMargins(kDriverMargin, kDriverMargin);
  TestPrinter printer;
  printer.name = UniqueName(L"Corvane K940 9x road");
  printer.driver = kDriverName;
  printer.port = kUsbPort;
  printer.languageMonitor = kMonitor;
  printer.languageMonitorDll = L"CVTSYMON.dll";
  printer.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  printer.printProcessor = kProcessor;
  // No status window beside the job: the demonstration reads the status itself.
  printer.data.push_back(PrinterValue::Dword(L"StatusWhilePrinting", 0));
  if (!CreatePrinter(printer)) return *error = "the spooler does not create the printer", false;
  printerName_ = printer.name;
  printerNameA_.assign(printerName_.begin(), printerName_.end());
  EXTDEVMODE devmode = DefaultDevMode9x();
  lstrcpynA(devmode.dmPublic.dmDeviceName, printerNameA_.c_str(), CCHDEVICENAME);
  devmode.dmDeviceKey = kDeviceKey;
  if (!SetDevMode9x(printerNameA_, devmode)) return *error = "the printer does not take the 9x device mode", false;

  // The cartridges, read once and kept as the printer's, as the control
  // pages do when the user confirms them: the processor's check before the
  // job then finds them without starting the control pages. A device
  // without a usable pair gets a colour and a photo cartridge put in.
  _INKINFO info = {};
  if (!INKCART_SetDefaultDevice(printerNameA_.c_str()) || !INKCART_GetInkInfo(&info))
    return *error = "the ink library cannot read the cartridges", false;
  bool kept = INKCART_IsCartConfigValidForPrinting(info) != 0;
  for (int slot = 0; kept && slot < info.nCartridges && slot < kInkSlotCount; ++slot)
    kept = INKCART_ReplaceInkCartridge(slot, info.aCart[slot].eType, 0) != 0;
  if (!kept && !(INKCART_ReplaceInkCartridge(0, INKCART_TYPE_COLOR_B, 1) &&
                 INKCART_ReplaceInkCartridge(1, INKCART_TYPE_PHOTO, 1)))
    return *error = "the ink library cannot keep the cartridges", false;
  if (!INKCART_GetCachedInkInfo(&info)) return *error = "the ink library keeps no cartridges for the printer", false;
  return true;
}

bool Road::Print(const std::vector<BYTE>& spoolFile, const wchar_t* document, Result* result, std::string* error) {
  *result = {};
  const auto start = std::chrono::steady_clock::now();
  const int jobsBefore = device_->JobCount();
  {
    printroad::PeriodicSampler poller(250, [this, result] { SampleJobStatus(printerNameA_, result); });
    spooler_testing::SpoolingJob job(printerName_, document, L"RAW");
    if (!job.id) return *error = "the spooler refuses the job", false;
    if (!job.Write(spoolFile) || !job.End()) return *error = "the spool file does not reach the spooler", false;
    result->jobId = job.id;
    if (!spooler_testing::WaitForJobEnd(printerName_, job.id, kJobDeadlineMs, &result->printResult, &result->lastError))
      return *error = "the job did not end", false;
  }
  // The monitor lets go of the device's channels when the printer closes.
  spooler_testing::ShutdownSpooler();
  result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result->printResult)
    return *error = "the print processor failed the job (error " + std::to_string(result->lastError) + ")", false;

  std::vector<simdevice::ReceivedJob> jobs = device_->Jobs();
  if (static_cast<int>(jobs.size()) <= jobsBefore) return *error = "the device received no job", false;
  const simdevice::ReceivedJob& received = jobs.back();
  result->deviceJob = received.number;
  result->deviceJobComplete = received.complete;
  result->bytesToDevice = received.bytes.size();
  if (!received.complete) return *error = "the device's job was cut short", false;
  printstream::DecodedJob job;
  std::string reason;
  if (!printstream::DecodeOneJob(received.bytes.data(), received.bytes.size(), &job, &reason))
    return *error = "the device's job does not decode: " + reason, false;
  result->sheetSides = static_cast<int>(job.pages.size());
  return true;
}

void Road::Close() {
  if (!printerName_.empty()) {
    INKCART_SetDefaultDevice(nullptr);
    spooler_testing::ShutdownSpooler();
    spooler_testing::DeletePrinter(printerName_);
  }
  printerName_.clear();
  printerNameA_.clear();
  device_.reset();
}

}  // namespace printroad9x
