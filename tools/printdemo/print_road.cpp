#include "tools/printdemo/print_road.h"

#include <winspool.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "backend/cvvjcc32/test/install_file.h"
#include "common/clock.h"
#include "common/devstatus.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "tools/printdemo/demo_files.h"
#include "tools/printdemo/driver_printer.h"
#include "tools/printdemo/ink_levels.h"

namespace printroad {

namespace {

constexpr wchar_t kUsbPort[] = L"USB-Corvane_K940";
constexpr wchar_t kMonitor[] = L"Corvane K940 Language Monitor";
constexpr wchar_t kDriverName[] = L"Corvane K940 Print Road";

bool SameGeometry(const EXTDEVMODEW& a, const EXTDEVMODEW& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Asks the device status library about the printer once a second, as a
// status window does, while printing; keeps each new answer about a job.
void SampleDeviceStatus(const std::string& printer, std::vector<std::string>* lines) {
  DEVSTATUS status;
  if (!DEVSTATUS_GetStatusInfo(&status, printer.c_str()) || !status.dwJobId) return;
  char line[64];
  std::snprintf(line, sizeof line, "page %lu of %lu, %lu %%", static_cast<unsigned long>(status.dwPrintingPageNumber),
                static_cast<unsigned long>(status.dwTotalPages),
                static_cast<unsigned long>(status.nPercentageCompleted));
  if (lines->empty() || lines->back() != line) lines->push_back(line);
}

}  // namespace

void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do DeleteFileA((folder + "\\" + found.cFileName).c_str());
    while (FindNextFileA(find, &found));
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}

HostPageItem Call(const std::function<void()>* step) {
  HostPageItem item = {};
  item.kind = kHostCall;
  item.call = [](void* context) { (*static_cast<const std::function<void()>*>(context))(); };
  item.context = const_cast<std::function<void()>*>(step);
  return item;
}

HostPageItem Fill(LONG left, LONG top, LONG right, LONG bottom, COLORREF color) {
  HostPageItem item = {};
  item.kind = kHostFill;
  item.rect = {left, top, right, bottom};
  item.color = color;
  return item;
}

EXTDEVMODEW DevMode(ULONG width, ULONG height, ULONG dpi, ULONG bpp, bool landscape) {
  EXTDEVMODEW dm = {};
  dm.dmPublic.dmSize = kExtDevModeWPublicSize;
  dm.dmPublic.dmDriverExtra = kExtDevModeWDriverExtra;
  dm.dmPublic.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm.dmPublic.dmPaperSize = DMPAPER_A4;
  dm.dmPublic.dmColor = bpp == 1 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  dm.dmPublic.dmMediaType = 1;
  dm.dmPublic.dmPrintQuality = static_cast<short>(dpi);
  dm.dmPublic.dmYResolution = static_cast<short>(dpi);
  dm.dmEngineId[0] = 'Z';
  dm.dmEngineId[1] = '8';
  dm.dmGraphicsBlock.dgSize = sizeof(DevGraphicsBlock);
  dm.dmGraphicsBlock.dgFlags = kGraphicsBackEndBanding;
  auto* gdi = reinterpret_cast<GDIINFO*>(dm.dmGraphicsBlock.dgGdiInfo);
  gdi->ulVersion = 0x5000;
  gdi->ulTechnology = DT_RASPRINTER;
  gdi->ulHorzRes = landscape ? height : width;
  gdi->ulVertRes = landscape ? width : height;
  gdi->cBitsPixel = bpp;
  gdi->cPlanes = 1;
  gdi->ulNumColors = bpp == 24 ? 16777216 : bpp == 8 ? 256 : 2;
  gdi->ulLogPixelsX = gdi->ulLogPixelsY = dpi;
  dm.dmColorBlock.dcSize = sizeof(DevColorBlock);
  return dm;
}

Road::Road() = default;
Road::~Road() { Close(); }

bool Road::PrepareDevice(const std::string& deviceFolder, std::string* error, bool checkDevice, bool keepDevice) {
  using namespace spooler_testing;
  checkDevice_ = checkDevice;
  CreateDirectoryA(deviceFolder.c_str(), nullptr);
  SetEnvironmentVariableA(simdevice::kDeviceDirVariable, deviceFolder.c_str());
  device_ = std::make_unique<simdevice::Device>(deviceFolder);
  if (!keepDevice) {
    device_->Reset();
    RemovePagePictures(deviceFolder);
  }

  if (!InstallMonitor(kMonitor, L"CVTSYMON.dll")) return *error = "the language monitor CVTSYMON.dll does not install", false;
  if (!spooler_testing::PortListed(kUsbPort)) return *error = "the language monitor does not serve the USB port", false;

  // The imaging libraries where the back end looks for them.
  const std::string imaging = DriverFolder();
  if (imaging.empty()) return *error = "no printer driver folder", false;
  const std::string bin = ProgramFolder();
  // Other programs of the prefix may have them loaded or be installing them
  // meanwhile: an equal file is kept, a new one replaces the old by a rename.
  for (const char* name : {"qzvjicur.dll", "qzvjclr.dll"})
    if (!InstallFileIfDifferent(bin + name, imaging + name)) return *error = std::string("cannot install ") + name, false;
  return true;
}

bool Road::Open(const std::string& deviceFolder, DWORD bandSize, std::string* error, bool checkDevice,
                bool keepDevice) {
  using namespace spooler_testing;
  if (!PrepareDevice(deviceFolder, error, checkDevice, keepDevice)) return false;
  const std::string bin = ProgramFolder();

  // The printer: the back end is found beside the graphics driver's folder.
  TestPrinter printer;
  printer.name = UniqueName(L"Corvane K940 print road");
  printer.driver = kDriverName;
  printer.port = kUsbPort;
  printer.languageMonitor = kMonitor;
  printer.languageMonitorDll = L"CVTSYMON.dll";
  printer.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  printer.data.push_back(PrinterValue::String(L"BandDataProcessor", L"..\\CVVJcc32.dll"));
  if (bandSize) printer.data.push_back(PrinterValue::Dword(L"BandSize", bandSize));
  EXTDEVMODEW dm = DevMode(2480, 3508, 300, 24, false);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&dm);
  printer.devMode.assign(bytes, bytes + sizeof dm);
  if (!CreatePrinter(printer)) return *error = "the spooler does not create the printer", false;
  printerName_ = printer.name;
  printerNameA_.assign(printerName_.begin(), printerName_.end());

  driver_ = HostLoadDriver((std::wstring(bin.begin(), bin.end()) + L"grxtest\\TsyGrxNT.dll").c_str(), 0x30000);
  if (!driver_) return *error = "the graphics driver does not load", false;
  return true;
}

bool Road::Print(const std::vector<Page>& pages, const wchar_t* title, Result* result, std::string* error,
                 const std::function<void(int)>& beforePage) {
  *result = {};
  if (pages.empty()) return *error = "no pages to print", false;
  const auto start = std::chrono::steady_clock::now();
  const int jobsBefore = device_->JobCount();
  // The printer's device context, as an application makes it: the driver's
  // user-interface library hears of each step.
  HDC dc = HostCreatePrinterDC(driver_, printerName_.c_str(), reinterpret_cast<const DEVMODEW*>(&pages[0].devmode));
  if (!dc) return *error = "no device context for the printer (the driver or its user-interface library refuses)", false;
  const DWORD job = HostDCStartDoc(dc, title);
  bool ok = job != 0;
  if (!ok) *error = "the document does not start (the spooler, the driver or its user-interface library refuses)";
  // The application's pages reach the spool file ahead of their rendering,
  // as an application spools faster than the driver renders: the spooler
  // counts them all before the first is printed, and each page printed.
  const HANDLE spooled = HostDCPrinter(dc);
  for (size_t i = 0; ok && i < pages.size(); ++i) StartPagePrinter(spooled);

  // Stopped before the document ends, while the spooler still has the job,
  // after asking once more: the lines are complete after it, and a short
  // job is seen too.
  auto sample = [this, result] { SampleDeviceStatus(printerNameA_, &result->status); };
  auto poller = ok ? std::make_unique<PeriodicSampler>(1000, sample) : nullptr;
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    const Page& page = pages[i];
    if (i > 0 && !SameGeometry(page.devmode, pages[i - 1].devmode) &&
        !HostDCReset(dc, reinterpret_cast<const DEVMODEW*>(&page.devmode))) {
      *error = "the driver refuses the reset to the next page's settings";
      ok = false;
      break;
    }
    if (beforePage) beforePage(static_cast<int>(i + 1));
    if (!HostPrintPage(HostDCDevice(dc), page.items.data(), static_cast<ULONG>(page.items.size()))) {
      *error = "page " + std::to_string(i + 1) + " failed in the driver or the back end";
      ok = false;
      break;
    }
    EndPagePrinter(spooled);
    DWORD bands = 0;
    HostDCEscape(dc, 0x44000002, 0, nullptr, sizeof bands, &bands);
    result->bands += bands ? static_cast<int>(bands) : 1;
    result->pages += 1;
  }
  if (poller) {
    poller.reset();
    sample();
  }
  if (job && !HostDCEndDoc(dc, !ok) && ok) {
    *error = "the driver does not end the document";
    ok = false;
  }
  HostDeleteDC(dc);
  // The monitor lets go of the device's channels when the printer closes.
  spooler_testing::ShutdownSpooler();
  result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) return false;
  if (!checkDevice_) return true;

  std::vector<simdevice::ReceivedJob> jobs = device_->Jobs();
  if (static_cast<int>(jobs.size()) <= jobsBefore) return *error = "the device received no job", false;
  const simdevice::ReceivedJob& received = jobs.back();
  result->deviceJob = received.number;
  result->bytesToDevice = received.bytes.size();
  if (!received.complete) return *error = "the device's job was cut short", false;
  return true;
}

bool Road::OpenOnDriversPrinter(const std::string& deviceFolder, std::string* error, bool keepDevice,
                                bool checkDevice) {
  if (!PrepareDevice(deviceFolder, error, checkDevice, keepDevice)) return false;
  driverPrinter_ = std::make_unique<DriverPrinterSetUp>("uitest\\TsyUiNT.dll", true);
  if (!driverPrinter_->ok()) return *error = driverPrinter_->error(), false;
  printerName_ = driverPrinter_->name();
  printerNameA_.assign(printerName_.begin(), printerName_.end());
  if (!driverPrinter_->PrintAtOnce()) return *error = "the driver's printer cannot be set to print at once", false;
  if (!driverPrinter_->ReadInkOnce()) return *error = "the cartridges cannot be read through the driver's printer", false;
  // The driver's initialisation names the back end by its bare name, which
  // the graphics driver looks for in its own folder.
  const std::string bin = ProgramFolder();
  if (!InstallFileIfDifferent(bin + "CVVJcc32.dll", bin + "grxtest\\CVVJcc32.dll"))
    return *error = "cannot put the back end beside the graphics driver", false;
  driver_ = HostLoadDriver((std::wstring(bin.begin(), bin.end()) + L"grxtest\\TsyGrxNT.dll").c_str(), 0x30000);
  if (!driver_) return *error = "the graphics driver does not load", false;
  return true;
}

namespace {

bool CopyRecord(const std::vector<BYTE>& bytes, EXTDEVMODEW* dm) {
  if (bytes.size() < sizeof *dm) return false;
  memcpy(dm, bytes.data(), sizeof *dm);
  return true;
}

}  // namespace

bool Road::DriverDevMode(short paper, short quality, short orientation, EXTDEVMODEW* dm) const {
  return driverPrinter_ && CopyRecord(driverPrinter_->DevMode(paper, quality, orientation), dm);
}

bool Road::DriverDevMode(const EXTDEVMODEW& chosen, EXTDEVMODEW* dm) const {
  return driverPrinter_ && CopyRecord(driverPrinter_->Merged(reinterpret_cast<const DEVMODEW*>(&chosen)), dm);
}

bool Road::PageGeometry(const EXTDEVMODEW& dm, GDIINFO* gdi) const {
  if (!driver_) return false;
  HDC dc = HostCreatePrinterDC(driver_, printerName_.c_str(), reinterpret_cast<const DEVMODEW*>(&dm));
  if (!dc) return false;
  const GDIINFO* found = HostGdiInfo(HostDCDevice(dc));
  if (found) *gdi = *found;
  HostDeleteDC(dc);
  return found != nullptr;
}

void Road::Close() {
  if (driver_) HostUnloadDriver(driver_);
  driver_ = nullptr;
  if (!printerName_.empty()) {
    // The last job's dots the device refused while it printed go to it
    // before the printer goes, as they would at the printer's next read.
    WritePendingInkUsage(printerNameA_);
    spooler_testing::ShutdownSpooler();
    if (driverPrinter_) driverPrinter_.reset();  // takes its printer away
    else spooler_testing::DeletePrinter(printerName_);
  }
  driverPrinter_.reset();
  printerName_.clear();
  device_.reset();
}

}  // namespace printroad
