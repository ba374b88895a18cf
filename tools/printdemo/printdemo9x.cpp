// The Windows 9x demonstration: runs as Windows 98 and prints the sample
// document, spooled in the 9x driver's own format, through the whole 9x
// print road to the simulated K940, two pages a sheet, and tells what
// happened. Run after printdemo into the same folder, it keeps that
// demonstration's pages and adds its own.
//   printdemo9x.exe <output folder> [dpi, 50 to 600; 300 when left out]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/testing/run_as_version.h"
#include "tools/printdemo/ink_levels.h"
#include "tools/printdemo/print_road9x.h"
#include "tools/printdemo/sample_spool9x.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: printdemo9x <output folder> [dpi]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int dpi = argc > 2 ? std::atoi(argv[2]) : 300;
  if (dpi < 50 || dpi > 600) {
    std::fprintf(stderr, "printdemo9x: the resolution must be 50 to 600 dpi\n");
    return 2;
  }
  if (!RunAsWindowsVersion("win98")) {
    std::fprintf(stderr, "printdemo9x: the program could not be run as Windows 98\n");
    return 1;
  }
  std::printf("Windows 98: printing the sample document (%d A4 pages at %d dpi, two a sheet)\n",
              printroad9x::kSamplePages, dpi);
  printroad9x::Road road;
  std::string error;
  if (!road.Open(folder, &error, false)) {
    std::fprintf(stderr, "printdemo9x: %s\n", error.c_str());
    return 1;
  }
  printroad9x::Result result;
  if (!road.Print(printroad9x::SampleSpoolFile(dpi, road.PrinterName()), L"K940 sample document", &result, &error)) {
    std::fprintf(stderr, "printdemo9x: %s\n", error.c_str());
    return 1;
  }
  std::printf("Done. The device printed:\n");
  for (int side = 1; side <= result.sheetSides; ++side) {
    char name[64];
    std::snprintf(name, sizeof name, "job-%04d-page-%d.bmp", result.deviceJob, side);
    const bool there = GetFileAttributesA((folder + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    std::printf("  %s%s\n", name, there ? "" : " (missing!)");
  }
  std::printf("Summary (Windows 9x):\n");
  std::printf("  logical pages:   %d\n", result.logicalPages);
  std::printf("  sheet sides:     %d\n", result.sheetSides);
  std::printf("  bands:           %d a sheet side\n", result.bandsPerSide);
  std::printf("  bytes to device: %zu\n", result.bytesToDevice);
  std::printf("  time taken:      %.1f s\n", result.seconds);
  for (const std::string& line : result.status) std::printf("  job status:      %s\n", line.c_str());
  printroad::PrintInkLevels(road.PrinterName());
  road.Close();
  return 0;
}
