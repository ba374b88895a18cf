// The demonstration: prints the sample document of two A4 pages through the
// whole NT print road to the simulated K940, on the printer the driver set
// up, and tells what happened.
//   printdemo.exe <output folder> [dpi, 72 to 600; 300 when left out]
// The pages take the driver's device modes and are drawn at the dots per
// inch the graphics driver renders them at: in the driver's normal quality
// when that renders at no more than dpi, else in its draft quality (300
// dots per inch, also when dpi asks for less: the test machine's 100).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "tools/printdemo/driver_printer.h"
#include "tools/printdemo/ink_levels.h"
#include "tools/printdemo/print_road.h"
#include "tools/printdemo/print_server.h"
#include "tools/printdemo/printing_preferences.h"
#include "tools/printdemo/sample_document.h"

namespace {

void ListPages(const std::string& folder, const printroad::Result& result) {
  for (int page = 1; page <= result.pages; ++page) {
    char name[64];
    std::snprintf(name, sizeof name, "job-%04d-page-%d.bmp", result.deviceJob, page);
    std::string path = folder + "\\" + name;
    bool there = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    std::printf("  %s%s\n", name, there ? "" : " (missing!)");
  }
}

// The dots per inch the graphics driver renders a device mode at (the
// document is drawn at them); one value for both directions.
bool RenderedDpi(const printroad::Road& road, const EXTDEVMODEW& dm, ULONG* dpi, std::string* error) {
  GDIINFO gdi = {};
  if (!road.PageGeometry(dm, &gdi)) return *error = "no device context for the driver's device mode", false;
  if (gdi.ulLogPixelsX != gdi.ulLogPixelsY || gdi.ulLogPixelsX < 72)
    return *error = "the graphics driver renders at " + std::to_string(gdi.ulLogPixelsX) + "x" +
                    std::to_string(gdi.ulLogPixelsY) + " dpi",
           false;
  *dpi = gdi.ulLogPixelsX;
  return true;
}

// The document's device modes from the driver, for A4 upright and turned,
// and the dots per inch they are drawn at: the driver's normal quality when
// its pages render at no more than dpi, else its draft. dpi 0 when the
// driver makes neither (error says why).
struct DocumentModes {
  EXTDEVMODEW portrait = {}, landscape = {};
  ULONG dpi = 0;
  const char* quality = "";
};

DocumentModes ChooseModes(const printroad::Road& road, int dpi, std::string* error) {
  const struct {
    short quality;
    const char* name;
  } kQualities[] = {{DMRES_LOW, "normal quality"}, {DMRES_DRAFT, "draft"}};
  DocumentModes modes;
  for (const auto& q : kQualities) {
    DocumentModes made;
    if (!road.DriverDevMode(DMPAPER_A4, q.quality, DMORIENT_PORTRAIT, &made.portrait) ||
        !road.DriverDevMode(DMPAPER_A4, q.quality, DMORIENT_LANDSCAPE, &made.landscape)) {
      *error = std::string("the driver does not make the document's device modes in ") + q.name;
      continue;
    }
    if (!RenderedDpi(road, made.portrait, &made.dpi, error)) continue;
    made.quality = q.name;
    modes = made;
    if (made.dpi <= static_cast<ULONG>(dpi)) break;
  }
  return modes;
}

struct PreferencesOutcome {
  std::string line;    // "OK (landscape, draft, monochrome)" or "FAILED (why)"
  std::string status;  // what the status window showed during page 1, and how it ended
};

// The printing preferences as an application opens them, then the sample
// document printed with what the user chose there, the status-only
// properties program watching the printer beside the job.
PreferencesOutcome PrintWithPreferences(printroad::Road& road, const std::string& folder) {
  PreferencesOutcome outcome;
  std::printf("Opening the printing preferences (the properties program with its paper, quality and layout pages)\n");
  printroad::PreferencesRun run;
  std::string error;
  if (!printroad::ChoosePrintingPreferences(folder, &run, &error)) {
    outcome.line = "FAILED (" + error + ")";
    return outcome;
  }
  const auto& dm = *reinterpret_cast<const DEVMODEW*>(run.devmode.data());
  const std::string chosen = printroad::DescribeChoices(dm);
  if (!printroad::HoldsTheChoices(dm)) {
    outcome.line = "FAILED (the driver handed back " + chosen + ")";
    return outcome;
  }
  for (const std::string& picture : run.pictures) std::printf("  %s\n", picture.c_str());

  // The record the preferences handed back is the one printed, on both
  // pages (the road's printer takes it through the same driver).
  EXTDEVMODEW returned = {}, merged = {};
  memcpy(&returned, run.devmode.data(), std::min(run.devmode.size(), sizeof returned));
  ULONG drawDpi = 0;
  if (!road.DriverDevMode(returned, &merged) || !RenderedDpi(road, merged, &drawDpi, &error)) {
    outcome.line = "FAILED (the road's printer: " + (error.empty() ? std::string("the driver refuses the record") : error) + ")";
    return outcome;
  }
  printroad::PageSettings settings;
  settings.landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
  settings.monochrome = dm.dmColor == DMCOLOR_MONOCHROME;
  std::printf("Printing the sample document with them (%s, %lu dpi)\n", chosen.c_str(),
              static_cast<unsigned long>(drawDpi));
  printroad::SampleDocument document(drawDpi, settings);
  document.UseDevModes(merged, merged);
  printroad::StatusWindowProgram status(road.PrinterName());
  // What the window shows before the job, then a picture once it shows another line.
  const std::string before = status.WaitForText("", 10000);
  std::string seen;
  bool captured = false;
  auto duringPage = [&](int page) {
    if (page != 1 || !status.Window(1000)) return;
    status.WaitForText(before, 5000);
    captured = status.Capture(folder + "\\status-window.bmp", &seen);
  };
  printroad::Result result;
  const bool printed = road.Print(document.Pages(), L"Corvane K940 sample document (preferences)", &result, &error,
                                  duringPage);
  const bool closed = status.Close(10000);
  if (!printed) {
    outcome.line = "FAILED (printing: " + error + ")";
    return outcome;
  }
  ListPages(folder, result);
  outcome.line = "OK (" + chosen + ")";
  outcome.status = (captured ? "\"" + seen + "\" during page 1 (status-window.bmp)" : std::string("not captured")) +
                   (closed ? "; ended by the close event" : "; did NOT end by the close event");
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: printdemo <output folder> [dpi]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int dpi = argc > 2 ? std::atoi(argv[2]) : 300;
  if (dpi < 72 || dpi > 600) {
    std::fprintf(stderr, "printdemo: the resolution must be 72 to 600 dpi\n");
    return 2;
  }
  printroad::Road road;
  std::string error;
  // The driver's printer, with the document's device modes from the driver
  // (A4, the second page turned), drawn at the dots per inch the graphics
  // driver renders them at.
  if (!road.OpenOnDriversPrinter(folder, &error)) {
    std::fprintf(stderr, "printdemo: the driver's printer: %s\n", error.c_str());
    return 1;
  }
  const DocumentModes modes = ChooseModes(road, dpi, &error);
  if (modes.dpi == 0) {
    std::fprintf(stderr, "printdemo: the driver's printer: %s\n", error.c_str());
    return 1;
  }
  std::printf("Printing the sample document on the driver's printer \"%s\" (two A4 pages in %s at %lu dpi, 24-bit "
              "colour)\n",
              road.PrinterName().c_str(), modes.quality, static_cast<unsigned long>(modes.dpi));
  printroad::SampleDocument document(modes.dpi);
  document.UseDevModes(modes.portrait, modes.landscape);
  printroad::Result result;
  if (!road.Print(document.Pages(), L"Corvane K940 sample document", &result, &error)) {
    std::fprintf(stderr, "printdemo: %s\n", error.c_str());
    return 1;
  }
  std::printf("Done. The device printed:\n");
  ListPages(folder, result);
  const PreferencesOutcome preferences = PrintWithPreferences(road, folder);
  printroad::DriverPrinter driverPrinter;
  if (!printroad::ReadDriverPrinter(&driverPrinter, &error))
    driverPrinter.setUp = driverPrinter.capabilities = "not known (" + error + ")";
  // The driver's printer shared from this machine as "K940", and a client
  // printer on that share whose ink comes through the ink server.
  std::printf("Sharing a printer of the driver as \"K940\" and reading its ink through the print server\n");
  printroad::PrintServerRun server;
  std::string serverError;
  printroad::InkThroughPrintServer(L"K940", &server, &serverError);
  std::printf("Summary:\n");
  std::printf("  printer set up by the driver: %s\n", driverPrinter.setUp.c_str());
  std::printf("  capabilities:    %s\n", driverPrinter.capabilities.c_str());
  std::printf("  paper:           A4, %s (%dx%d dpi), drawn at %lu dpi\n", modes.quality,
              modes.portrait.dmPublic.dmPrintQuality, modes.portrait.dmPublic.dmYResolution,
              static_cast<unsigned long>(modes.dpi));
  std::printf("  pages:           %d\n", result.pages);
  std::printf("  bands:           %d\n", result.bands);
  std::printf("  bytes to device: %zu\n", result.bytesToDevice);
  std::printf("  time taken:      %.1f s\n", result.seconds);
  for (const std::string& line : result.status) std::printf("  status:          %s\n", line.c_str());
  printroad::PrintInkLevels(road.PrinterName());
  std::printf("printing preferences: %s\n", preferences.line.c_str());
  if (!preferences.status.empty()) std::printf("status window: %s\n", preferences.status.c_str());
  std::printf("ink through the print server: %s\n", printroad::PrintServerLine(server, serverError).c_str());
  std::printf("print server: %s\n", printroad::PrintServerEndLine(server).c_str());
  road.Close();
  return 0;
}
