// The benchmark (not a test): one A4 page at 600 dpi in 24-bit colour through
// the graphics driver, the back end, the imaging library stand-in, the
// language monitor and the simulated device. It reports the throughput of
// band data and, in the same run, how fast memcpy copies the same bytes once.
//   printbench.exe [device folder]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/printdemo/print_road.h"
#include "tools/printdemo/sample_document.h"

int main(int argc, char** argv) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const bool own = argc < 2;
  const std::string folder = own ? std::string(temp) + "printbench_" + std::to_string(GetCurrentProcessId()) : argv[1];
  std::printf("Preparing one A4 page at 600 dpi, 24-bit colour...\n");
  printroad::SampleDocument document(600);
  const std::vector<printroad::Page> page = document.FirstPage();
  const auto* gdi = reinterpret_cast<const GDIINFO*>(page[0].devmode.dmGraphicsBlock.dgGdiInfo);
  const size_t rowBytes = ((gdi->ulHorzRes * gdi->cBitsPixel + 31) / 32) * 4;
  const size_t bandBytes = rowBytes * gdi->ulVertRes;

  printroad::Road road;
  std::string error;
  if (!road.Open(folder, 0, &error)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  printroad::Result result;
  if (!road.Print(page, L"Corvane K940 benchmark page", &result, &error)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  road.Close();

  // The same bytes copied once with memcpy, into memory touched beforehand.
  std::vector<char> from(bandBytes, 1), to(bandBytes, 0);
  const auto start = std::chrono::steady_clock::now();
  std::memcpy(to.data(), from.data(), bandBytes);
  const double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  volatile char sink = to[bandBytes / 2];
  (void)sink;

  const double mb = bandBytes / 1048576.0;
  const double road_mbs = mb / result.seconds, copy_mbs = mb / (copySeconds > 0 ? copySeconds : 1e-9);
  std::printf("Page %lux%lu pixels, %d bands, %.1f MB of band data, %zu bytes to the device\n", gdi->ulHorzRes,
              gdi->ulVertRes, result.bands, mb, result.bytesToDevice);
  std::printf("  print road: %8.2f s  %10.2f MB/s\n", result.seconds, road_mbs);
  std::printf("  memcpy:     %8.4f s  %10.2f MB/s\n", copySeconds, copy_mbs);
  std::printf("  memcpy is %.0f times as fast as the print road\n", copy_mbs / road_mbs);
  if (own) printroad::RemoveFolder(folder);
  return 0;
}
