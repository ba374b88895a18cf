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
#include "tools/printdemo/sample_document.h"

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
  for (int page = 1; page <= result.pages; ++page) {
    char name[64];
    std::snprintf(name, sizeof name, "job-%04d-page-%d.bmp", result.deviceJob, page);
    std::string path = folder + "\\" + name;
    bool there = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    std::printf("  %s%s\n", name, there ? "" : " (missing!)");
  }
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
  road.Close();
  return 0;
}
