// The print benchmark (not a test): one A4 page in 24-bit colour through the
// graphics driver, the back end, the imaging library stand-in, the language
// monitor and a channel library, stage by stage, on the road's own printer,
// on the printer the driver's user-interface library sets up (its device
// modes for A4 in draft, back-end banding), or on both side by side. Each
// stage is the median of N runs, set beside memcpy of the same bytes timed in
// the same run, and is printed once for people and once as a
// "RESULT key=value ..." line for scripts. See README.md for the options and
// what each line means.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/devchannel/qzvjmdm_api.h"
#include "tools/printbench/bench_figures.h"
#include "tools/printbench/count_device.h"
#include "tools/printbench/driver_stages.h"
#include "tools/printbench/imaging_stage.h"
#include "tools/printbench/road_stages.h"
#include "tools/printdemo/print_road.h"
#include "tools/printdemo/sample_document.h"

namespace {

struct Options {
  int runs = 3;
  int dpi = 600;
  bool counting = true;
  bool roadPrinter = true;    // the road's own printer, device modes of its own at dpi
  bool driverPrinter = false;  // the driver's printer, its device modes for A4 in draft
  std::string folder;          // the simulated device's folder; empty: a fresh one
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      const size_t n = std::strlen(name);
      return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
    };
    if (const char* v = value("--runs=")) {
      options->runs = std::atoi(v);
      if (options->runs < 1 || options->runs > 1000) return false;
    } else if (const char* v = value("--dpi=")) {
      options->dpi = std::atoi(v);
      if (options->dpi != 150 && options->dpi != 300 && options->dpi != 600) return false;
    } else if (const char* v = value("--device=")) {
      if (std::strcmp(v, "count") == 0) options->counting = true;
      else if (std::strcmp(v, "sim") == 0) options->counting = false;
      else return false;
    } else if (const char* v = value("--printer=")) {
      options->roadPrinter = std::strcmp(v, "road") == 0 || std::strcmp(v, "both") == 0;
      options->driverPrinter = std::strcmp(v, "driver") == 0 || std::strcmp(v, "both") == 0;
      if (!options->roadPrinter && !options->driverPrinter) return false;
    } else if (const char* v = value("--folder=")) {
      options->folder = v;
    } else {
      return false;
    }
  }
  return true;
}

const GDIINFO* PageGdi(const printroad::Page& page) {
  return reinterpret_cast<const GDIINFO*>(page.devmode.dmGraphicsBlock.dgGdiInfo);
}

size_t PageBytes(const printroad::Page& page) {
  const GDIINFO* gdi = PageGdi(page);
  return ((gdi->ulHorzRes * gdi->cBitsPixel + 31) / 32) * 4 * gdi->ulVertRes;
}

// The page the driver's printer prints: the sample page drawn at the dots
// per inch the graphics driver renders the driver's A4 draft device mode at,
// in that device mode; and the band budget the driver gave its printer.
struct DriverPage {
  std::unique_ptr<printroad::SampleDocument> document;
  Stage made;  // the document's making
  DWORD bandSize = 0;
  ULONG dpi = 0;
};

// The bytes of an A4 page at dpi in 24-bit colour.
size_t A4Bytes(ULONG dpi) {
  return PageBytes(printroad::Page{printroad::DevMode(2480 * dpi / 300, 3508 * dpi / 300, dpi, 24, false), {}});
}

// The sample document made N times (its drawing lists and its photograph),
// the last one kept.
std::unique_ptr<printroad::SampleDocument> MakeDocument(ULONG dpi, int runs, Stage* made) {
  std::unique_ptr<printroad::SampleDocument> document;
  Measure(runs, A4Bytes(dpi),
          [&] {
            document = std::make_unique<printroad::SampleDocument>(dpi);
            return true;
          },
          made);
  return document;
}

bool ReadBandSize(const std::string& printer, DWORD* size) {
  HANDLE h = nullptr;
  std::string name = printer;
  if (!OpenPrinterA(name.data(), &h, nullptr)) return false;
  DWORD type = 0, needed = 0;
  const bool ok = GetPrinterDataA(h, const_cast<LPSTR>("BandSize"), &type, reinterpret_cast<BYTE*>(size), sizeof *size,
                                  &needed) == ERROR_SUCCESS &&
                  type == REG_DWORD;
  ClosePrinter(h);
  return ok;
}

bool MakeDriverPage(const std::string& folder, const Options& options, DriverPage* made, std::string* error) {
  printroad::Road road;
  if (!road.OpenOnDriversPrinter(folder, error, false, !options.counting)) return false;
  EXTDEVMODEW portrait = {}, landscape = {};
  GDIINFO gdi = {};
  if (!road.DriverDevMode(DMPAPER_A4, DMRES_DRAFT, DMORIENT_PORTRAIT, &portrait) ||
      !road.DriverDevMode(DMPAPER_A4, DMRES_DRAFT, DMORIENT_LANDSCAPE, &landscape))
    return *error = "the driver does not make the A4 draft device modes", false;
  // The device context's creation also has the driver write its band budget.
  if (!road.PageGeometry(portrait, &gdi) || gdi.ulLogPixelsX != gdi.ulLogPixelsY)
    return *error = "the graphics driver does not lay out the driver's A4 draft page at one resolution", false;
  if (!ReadBandSize(road.PrinterName(), &made->bandSize)) return *error = "the driver's printer has no BandSize", false;
  made->dpi = gdi.ulLogPixelsX;
  made->document = MakeDocument(made->dpi, options.runs, &made->made);
  made->document->UseDevModes(portrait, landscape);
  road.Close();
  return true;
}

// The device mode in back-end mode, as the driver's user-interface library
// makes it for a printer that prints at once (the driver stages hand their
// device mode to the graphics driver without it).
EXTDEVMODEW BackEndMode(EXTDEVMODEW dm) {
  dm.dmGraphicsBlock.dgFlags |= kGraphicsBackEndBanding;
  return dm;
}

bool Capture(DriverStage& driver, const printroad::Page& page, CapturedBands* bands, std::string* error) {
  if (!driver.Capture(page.devmode, page.items, error)) return false;
  size_t total = 0;
  for (DWORD size : driver.BandSizes()) total += size;
  bands->sizes = driver.BandSizes();
  bands->bytes.assign(driver.Captured(), driver.Captured() + total);
  return true;
}

void PrintPageLine(const char* printer, const printroad::Page& page, ULONG dpi, const Options& options) {
  const GDIINFO* gdi = PageGdi(page);
  std::printf("%s: page %lux%lu pixels at %lu dpi, device %s, median of %d runs\n", printer, gdi->ulHorzRes,
              gdi->ulVertRes, dpi, options.counting ? "count" : "sim", options.runs);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: printbench.exe [--device=count|sim] [--printer=road|driver|both] [--runs=N] "
                 "[--dpi=150|300|600] [--folder=device folder]\n");
    return 2;
  }
  BenchSettings settings;
  settings.runs = options.runs;
  settings.counting = options.counting;
  char path[MAX_PATH];
  settings.bin.assign(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  settings.bin.erase(settings.bin.find_last_of('\\') + 1);
  GetTempPathA(MAX_PATH, path);
  settings.temp = path;

  // The counting library is loaded first: the language monitor's load of
  // "qzvjmdm.dll" by name then finds it in the process.
  if (options.counting) {
    const std::string file = settings.bin + kCountingLibraryFolder + "\\" + kChannelLibraryFile;
    HMODULE library = LoadLibraryA(file.c_str());
    if (library)
      settings.readCounts = reinterpret_cast<ReadCountsProc>(reinterpret_cast<void*>(GetProcAddress(library, "ReadCounts")));
    if (!settings.readCounts) {
      std::fprintf(stderr, "printbench: the counting channel library %s does not load\n", file.c_str());
      return 1;
    }
  }

  const bool ownFolder = options.folder.empty();
  const std::string folder =
      ownFolder ? settings.temp + "printbench_" + std::to_string(GetCurrentProcessId()) : options.folder;
  std::string error;

  // The pages: the road's at the resolution asked for, the driver's in its
  // A4 draft device mode (the driver's printer set up once for it).
  std::unique_ptr<printroad::SampleDocument> roadDocument;
  Stage roadMade;
  if (options.roadPrinter) {
    std::printf("Preparing one A4 page at %d dpi, 24-bit colour...\n", options.dpi);
    roadDocument = MakeDocument(static_cast<ULONG>(options.dpi), options.runs, &roadMade);
  }
  DriverPage driverPage;
  if (options.driverPrinter) {
    std::printf("Preparing one A4 page in the driver's draft device mode, 24-bit colour...\n");
    if (!MakeDriverPage(folder, options, &driverPage, &error)) {
      std::fprintf(stderr, "printbench: the driver's printer: %s\n", error.c_str());
      return 1;
    }
  }
  const std::vector<printroad::Page> roadPage = roadDocument ? roadDocument->FirstPage() : std::vector<printroad::Page>{};
  const std::vector<printroad::Page> driverPages =
      driverPage.document ? driverPage.document->FirstPage() : std::vector<printroad::Page>{};
  if (!roadPage.empty()) {
    PrintPageLine("The road's printer", roadPage[0], static_cast<ULONG>(options.dpi), options);
    Report("document", "sample document made", A4Bytes(options.dpi), roadMade, options.runs, "road");
  }
  if (!driverPages.empty()) {
    PrintPageLine("The driver's printer", driverPages[0], driverPage.dpi, options);
    Report("document", "sample document made", A4Bytes(driverPage.dpi), driverPage.made, options.runs, "driver");
    std::printf("  the driver's A4 draft device mode: %dx%d dpi, BandSize %lu\n",
                driverPages[0].devmode.dmPublic.dmPrintQuality, driverPages[0].devmode.dmPublic.dmYResolution,
                static_cast<unsigned long>(driverPage.bandSize));
    std::printf("RESULT stage=driver_page width=%lu height=%lu dpi=%lu print_quality=%d y_resolution=%d band_size=%lu\n",
                PageGdi(driverPages[0])->ulHorzRes, PageGdi(driverPages[0])->ulVertRes, driverPage.dpi,
                driverPages[0].devmode.dmPublic.dmPrintQuality, driverPages[0].devmode.dmPublic.dmYResolution,
                static_cast<unsigned long>(driverPage.bandSize));
  }

  // The driver with no back end: the sample page, then a page without
  // drawing upright and turned; and each page's bands captured for the back
  // end. Before the roads: the driver keeps the first back end it loads.
  DriverStage driver;
  CapturedBands roadBands, driverBands;
  if (!driver.Open(settings.bin, &error)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  if (!roadPage.empty()) {
    const printroad::Page& page = roadPage[0];
    const GDIINFO* gdi = PageGdi(page);
    const size_t bytes = PageBytes(page);
    Stage drawn, upright, turned;
    const std::vector<HostPageItem> blank;
    const EXTDEVMODEW portrait = printroad::DevMode(gdi->ulHorzRes, gdi->ulVertRes, options.dpi, 24, false);
    const EXTDEVMODEW landscape = printroad::DevMode(gdi->ulHorzRes, gdi->ulVertRes, options.dpi, 24, true);
    if (!Measure(options.runs, bytes, [&] { return driver.Page(page.devmode, page.items, &error); }, &drawn) ||
        !Measure(options.runs, bytes, [&] { return driver.Page(portrait, blank, &error); }, &upright) ||
        !Measure(options.runs, bytes, [&] { return driver.Page(landscape, blank, &error); }, &turned) ||
        !Capture(driver, page, &roadBands, &error)) {
      std::fprintf(stderr, "printbench: %s\n", error.c_str());
      return 1;
    }
    Report("engine_driver", "engine + driver, no back end", bytes, drawn, options.runs, "road");
    Report("driver_portrait", "driver alone, blank portrait page", bytes, upright, options.runs);
    Report("driver_landscape", "driver alone, blank landscape page", bytes, turned, options.runs);
    const double turn = turned.seconds / (upright.seconds > 0 ? upright.seconds : 1e-9);
    std::printf("  %-34s %9.2f x the portrait page\n", "  landscape turn", turn);
    std::printf("RESULT stage=driver_turn landscape_over_portrait=%.3f\n", turn);
  }
  if (!driverPages.empty()) {
    // The driver's page in its own band budget.
    const printroad::Page page{BackEndMode(driverPages[0].devmode), driverPages[0].items};
    Stage drawn;
    if (!driver.SetBandSize(driverPage.bandSize) ||
        !Measure(options.runs, PageBytes(page), [&] { return driver.Page(page.devmode, page.items, &error); },
                 &drawn) ||
        !Capture(driver, page, &driverBands, &error)) {
      std::fprintf(stderr, "printbench: the driver's page: %s\n", error.c_str());
      return 1;
    }
    Report("engine_driver", "engine + driver, driver's page", PageBytes(page), drawn, options.runs, "driver");
  }
  driver.Close();

  int status = 0;
  bool monitorDone = !options.counting;
  if (!roadPage.empty()) {
    std::printf("On the road's own printer:\n");
    printroad::Road road;
    if (!road.Open(folder, 0, &error, !options.counting)) {
      std::fprintf(stderr, "printbench: %s\n", error.c_str());
      return 1;
    }
    if (!RoadStages(road, roadPage, roadBands, "road", settings)) status = 1;
    if (status == 0 && !monitorDone) {
      if (!MonitorStages(road.PrinterName(), settings)) status = 1;
      monitorDone = true;
    }
    road.Close();
  }
  if (status == 0 && !driverPages.empty()) {
    std::printf("On the driver's printer (its A4 draft device mode, back-end banding):\n");
    printroad::Road road;
    if (!road.OpenOnDriversPrinter(folder, &error, false, !options.counting)) {
      std::fprintf(stderr, "printbench: the driver's printer: %s\n", error.c_str());
      return 1;
    }
    if (!RoadStages(road, driverPages, driverBands, "driver", settings)) status = 1;
    if (status == 0 && !monitorDone && !MonitorStages(road.PrinterName(), settings)) status = 1;
    road.Close();
  }
  if (ownFolder) printroad::RemoveFolder(folder);

  // The imaging library stand-in alone, on a page of the same size.
  const printroad::Page& sized = roadPage.empty() ? driverPages[0] : roadPage[0];
  ImagingStage imaging;
  Stage alone;
  const int resolution = roadPage.empty() || options.dpi != 600 ? 300 : 600;
  if (!imaging.Load(settings.bin, PageGdi(sized)->ulHorzRes, PageGdi(sized)->ulVertRes, &error) ||
      !Measure(options.runs, imaging.ImageBytes(), [&] { return imaging.Page(resolution, &error); }, &alone)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  Report("imaging", "imaging library stand-in alone", imaging.ImageBytes(), alone, options.runs);
  std::printf("RESULT stage=imaging_output print_bytes=%zu\n", imaging.PrintBytes());
  return status;
}
