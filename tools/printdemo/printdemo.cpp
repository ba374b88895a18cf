// The demonstration: prints the sample document of two A4 pages through the
// whole NT print road to the simulated K940 and tells what happened.
//   printdemo.exe <output folder> [dpi, 72 to 600; 300 when left out]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/printdemo/driver_printer.h"
#include "tools/printdemo/ink_levels.h"
#include "tools/printdemo/print_road.h"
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

struct PreferencesOutcome {
  std::string line;    // "OK (landscape, draft, monochrome)" or "FAILED (why)"
  std::string status;  // what the status window showed during page 1, and how it ended
};

// The printing preferences as an application opens them, then the sample
// document printed with what the user chose there, the status-only
// properties program watching the printer beside the job.
PreferencesOutcome PrintWithPreferences(printroad::Road& road, const std::string& folder, int dpi) {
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

  // Draft renders at half the resolution, as the model's draft does.
  const int draftDpi = dpi / 2;
  printroad::PageSettings settings;
  settings.landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
  settings.monochrome = dm.dmColor == DMCOLOR_MONOCHROME;
  std::printf("Printing the sample document with them (%s, %d dpi)\n", chosen.c_str(), draftDpi);
  printroad::SampleDocument document(static_cast<ULONG>(draftDpi), settings);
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
  std::printf("Printing the sample document (two A4 pages at %d dpi, 24-bit colour)\n", dpi);
  printroad::Road road;
  std::string error;
  if (!road.Open(folder, 0, &error)) {
    std::fprintf(stderr, "printdemo: %s\n", error.c_str());
    return 1;
  }
  printroad::SampleDocument document(dpi);
  printroad::Result result;
  if (!road.Print(document.Pages(), L"Corvane K940 sample document", &result, &error)) {
    std::fprintf(stderr, "printdemo: %s\n", error.c_str());
    return 1;
  }
  std::printf("Done. The device printed:\n");
  ListPages(folder, result);
  const PreferencesOutcome preferences = PrintWithPreferences(road, folder, dpi);
  printroad::DriverPrinter driverPrinter;
  if (!printroad::ReadDriverPrinter(&driverPrinter, &error))
    driverPrinter.setUp = driverPrinter.capabilities = "not known (" + error + ")";
  std::printf("Summary:\n");
  std::printf("  printer set up by the driver: %s\n", driverPrinter.setUp.c_str());
  std::printf("  capabilities:    %s\n", driverPrinter.capabilities.c_str());
  std::printf("  pages:           %d\n", result.pages);
  std::printf("  bands:           %d\n", result.bands);
  std::printf("  bytes to device: %zu\n", result.bytesToDevice);
  std::printf("  time taken:      %.1f s\n", result.seconds);
  for (const std::string& line : result.status) std::printf("  status:          %s\n", line.c_str());
  printroad::PrintInkLevels(road.PrinterName());
  std::printf("printing preferences: %s\n", preferences.line.c_str());
  if (!preferences.status.empty()) std::printf("status window: %s\n", preferences.status.c_str());
  road.Close();
  return 0;
}
