// The print benchmark (not a test): one A4 page in 24-bit colour through the
// graphics driver, the back end, the imaging library stand-in, the language
// monitor and a channel library, stage by stage. Each stage is the median of
// N runs, set beside memcpy of the same bytes timed in the same run, and is
// printed once for people and once as a "RESULT key=value ..." line for
// scripts. See README.md for the options and what each line means.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/devchannel/qzvjmdm_api.h"
#include "platform/spooler/call_counts.h"
#include "tools/printbench/count_device.h"
#include "tools/printbench/driver_stages.h"
#include "tools/printbench/imaging_stage.h"
#include "tools/printdemo/print_road.h"
#include "tools/printdemo/sample_document.h"

namespace {

struct Options {
  int runs = 3;
  int dpi = 600;
  bool counting = true;
  std::string folder;  // the simulated device's folder; empty: a fresh one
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
    } else if (const char* v = value("--folder=")) {
      options->folder = v;
    } else {
      return false;
    }
  }
  return true;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// memcpy of bytes, into memory touched beforehand.
double CopySeconds(size_t bytes) {
  std::vector<char> from(bytes, 1), to(bytes, 0);
  const auto start = std::chrono::steady_clock::now();
  std::memcpy(to.data(), from.data(), bytes);
  const double seconds = Seconds(start);
  volatile char sink = to[bytes / 2];
  (void)sink;
  return seconds > 0 ? seconds : 1e-9;
}

// One stage: the median of its runs' times and of the runs' memcpy of the
// same bytes; a run returns false when it failed.
struct Stage {
  double seconds = 0;
  double copySeconds = 0;
};

bool Measure(int runs, size_t bytes, const std::function<bool()>& run, Stage* stage) {
  std::vector<double> times, copies;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) return false;
    times.push_back(Seconds(start));
    copies.push_back(CopySeconds(bytes));
  }
  stage->seconds = Median(times);
  stage->copySeconds = Median(copies);
  return true;
}

void Report(const char* key, const char* label, size_t bytes, const Stage& stage, int runs) {
  const double mb = bytes / 1048576.0;
  const double mbs = mb / (stage.seconds > 0 ? stage.seconds : 1e-9);
  const double ratio = stage.seconds / stage.copySeconds;
  std::printf("  %-34s %9.3f s %10.2f MB/s  %8.0f x memcpy\n", label, stage.seconds, mbs, ratio);
  std::printf("RESULT stage=%s runs=%d seconds=%.6f bytes=%zu mbps=%.3f memcpy_seconds=%.6f ratio=%.1f\n", key, runs,
              stage.seconds, bytes, mbs, stage.copySeconds, ratio);
}

// Raw data straight to the printer: the spooler, the language monitor and
// the USB port monitor cut it into 256-byte pieces for the channel library.
// The times of a raw job's steps: the document's start, its first write and
// its end (the job's fixed pauses, whatever its size).
struct RawTimes {
  double start = 0, firstWrite = 0, end = 0;
};

bool WriteRaw(const std::string& printer, size_t bytes, RawTimes* times = nullptr) {
  std::wstring name(printer.begin(), printer.end());
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return false;
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"printbench raw"), nullptr, const_cast<LPWSTR>(L"RAW")};
  RawTimes spent;
  auto step = std::chrono::steady_clock::now();
  bool ok = StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc)) != 0;
  spent.start = Seconds(step);
  std::vector<char> block(65536, 0x55);
  for (size_t done = 0; ok && done < bytes;) {
    const DWORD n = static_cast<DWORD>(std::min(block.size(), bytes - done));
    DWORD written = 0;
    step = std::chrono::steady_clock::now();
    ok = WritePrinter(h, block.data(), n, &written) && written == n;
    if (done == 0) spent.firstWrite = Seconds(step);
    done += n;
  }
  step = std::chrono::steady_clock::now();
  ok = EndDocPrinter(h) && ok;
  spent.end = Seconds(step);
  ClosePrinter(h);
  if (times) *times = spent;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: printbench.exe [--device=count|sim] [--runs=N] [--dpi=150|300|600] [--folder=device folder]\n");
    return 2;
  }
  char self[MAX_PATH];
  std::string bin(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  bin.erase(bin.find_last_of('\\') + 1);

  // The counting library is loaded first: the language monitor's load of
  // "qzvjmdm.dll" by name then finds it in the process.
  ReadCountsProc readCounts = nullptr;
  if (options.counting) {
    const std::string file = bin + kCountingLibraryFolder + "\\" + kChannelLibraryFile;
    HMODULE library = LoadLibraryA(file.c_str());
    if (library) readCounts = reinterpret_cast<ReadCountsProc>(reinterpret_cast<void*>(GetProcAddress(library, "ReadCounts")));
    if (!readCounts) {
      std::fprintf(stderr, "printbench: the counting channel library %s does not load\n", file.c_str());
      return 1;
    }
  }

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const bool ownFolder = options.folder.empty();
  const std::string folder =
      ownFolder ? std::string(temp) + "printbench_" + std::to_string(GetCurrentProcessId()) : options.folder;

  std::printf("Preparing one A4 page at %d dpi, 24-bit colour...\n", options.dpi);
  printroad::SampleDocument document(options.dpi);
  const std::vector<printroad::Page> page = document.FirstPage();
  const auto* gdi = reinterpret_cast<const GDIINFO*>(page[0].devmode.dmGraphicsBlock.dgGdiInfo);
  const size_t rowBytes = ((gdi->ulHorzRes * gdi->cBitsPixel + 31) / 32) * 4;
  const size_t bandBytes = rowBytes * gdi->ulVertRes;

  const char* device = options.counting ? "count" : "sim";
  std::printf("Page %lux%lu pixels at %d dpi, device %s, median of %d runs\n", gdi->ulHorzRes, gdi->ulVertRes,
              options.dpi, device, options.runs);
  std::string error;

  // The driver with no back end: the sample page, then a page without
  // drawing upright and turned; and the page's bands captured for the back
  // end. Before the road: the driver keeps the first back end it loads.
  DriverStage driver;
  if (!driver.Open(bin, &error)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  Stage drawn, upright, turned;
  const std::vector<HostPageItem> blank;
  const EXTDEVMODEW portrait = printroad::DevMode(gdi->ulHorzRes, gdi->ulVertRes, options.dpi, 24, false);
  const EXTDEVMODEW landscape = printroad::DevMode(gdi->ulHorzRes, gdi->ulVertRes, options.dpi, 24, true);
  if (!Measure(options.runs, bandBytes, [&] { return driver.Page(page[0].devmode, page[0].items, &error); }, &drawn) ||
      !Measure(options.runs, bandBytes, [&] { return driver.Page(portrait, blank, &error); }, &upright) ||
      !Measure(options.runs, bandBytes, [&] { return driver.Page(landscape, blank, &error); }, &turned) ||
      !driver.Capture(page[0].devmode, page[0].items, &error)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  driver.Close();
  Report("engine_driver", "engine + driver, no back end", bandBytes, drawn, options.runs);
  Report("driver_portrait", "driver alone, blank portrait page", bandBytes, upright, options.runs);
  Report("driver_landscape", "driver alone, blank landscape page", bandBytes, turned, options.runs);
  const double turn = turned.seconds / (upright.seconds > 0 ? upright.seconds : 1e-9);
  std::printf("  %-34s %9.2f x the portrait page\n", "  landscape turn", turn);
  std::printf("RESULT stage=driver_turn landscape_over_portrait=%.3f\n", turn);
  size_t capturedBytes = 0;
  for (DWORD size : driver.BandSizes()) capturedBytes += size;

  printroad::Road road;
  if (!road.Open(folder, 0, &error, !options.counting)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  printroad::Result result;
  CountedTraffic traffic = {};
  // The spooler stand-in's own count of WritePrinter and GetPrinter calls.
  const auto spoolerCalls = reinterpret_cast<SpoolerCallCountsProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winspool.drv"), kSpoolerCallCountsEntry)));
  SpoolerCallCounts calls = {};
  Stage whole;
  const bool roadOk = Measure(options.runs, bandBytes, [&] {
    if (readCounts) readCounts(nullptr, TRUE);
    if (spoolerCalls) spoolerCalls(nullptr, TRUE);
    if (!road.Print(page, L"Corvane K940 benchmark page", &result, &error)) return false;
    if (readCounts) readCounts(&traffic, FALSE);
    if (spoolerCalls) spoolerCalls(&calls, FALSE);
    return true;
  }, &whole);
  if (!roadOk) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    status = 1;
  } else if (readCounts && (traffic.dataBlocks == 0 || traffic.jobsEnded == 0)) {
    std::fprintf(stderr, "printbench: the counting channel library saw no print job (another qzvjmdm.dll took it)\n");
    status = 1;
  }

  if (status == 0) {
    const size_t printBytes = options.counting ? static_cast<size_t>(traffic.printBytes) : result.bytesToDevice;
    const std::string key = std::string("road_") + device;
    Report(key.c_str(), options.counting ? "whole road, counting device" : "whole road, simulated device", bandBytes,
           whole, options.runs);
    if (spoolerCalls) {
      std::printf("  %-34s %ld WritePrinter in %.3f s, %ld GetPrinter in %.3f s\n", "spooler calls of the last page",
                  calls.writePrinterCalls, calls.writePrinterSeconds, calls.getPrinterCalls, calls.getPrinterSeconds);
      std::printf("RESULT stage=spooler_calls write_printer_calls=%ld write_printer_seconds=%.6f get_printer_calls=%ld "
                  "get_printer_seconds=%.6f\n",
                  calls.writePrinterCalls, calls.writePrinterSeconds, calls.getPrinterCalls, calls.getPrinterSeconds);
    } else {
      std::printf("  spooler calls: not counted (the spooler in this process is not the suite's stand-in)\n");
    }

    // The language monitor and the USB port alone: raw data of two sizes, the
    // difference fitted to a cost per 256-byte piece (the job's fixed cost,
    // first write and end, falls out of the difference).
    if (options.counting) {
      const size_t small = 256 * 1024, large = 4 * 1024 * 1024;
      Stage s1, s2;
      CountedTraffic t1 = {}, t2 = {};
      auto raw = [&](size_t bytes, CountedTraffic* counted) {
        return [&, bytes, counted] {
          readCounts(nullptr, TRUE);
          if (!WriteRaw(road.PrinterName(), bytes)) return false;
          readCounts(counted, FALSE);
          return true;
        };
      };
      if (Measure(options.runs, small, raw(small, &t1), &s1) && Measure(options.runs, large, raw(large, &t2), &s2) &&
          t2.dataBlocks > t1.dataBlocks) {
        const double perPiece = (s2.seconds - s1.seconds) / (t2.dataBlocks - t1.dataBlocks);
        const double fixed = s1.seconds - perPiece * t1.dataBlocks;
        Report("monitor_port", "language monitor + USB port, 4 MB", large, s2, options.runs);
        std::printf("  %-34s %9.2f us a piece, %.3f s fixed a job\n", "  fitted from 256 KB and 4 MB", perPiece * 1e6,
                    fixed);
        std::printf("RESULT stage=monitor_port_piece us_per_piece=%.3f fixed_seconds=%.6f pieces_small=%lu pieces_large=%lu\n",
                    perPiece * 1e6, fixed, static_cast<unsigned long>(t1.dataBlocks),
                    static_cast<unsigned long>(t2.dataBlocks));
      } else {
        std::fprintf(stderr, "printbench: raw data to the printer failed\n");
        status = 1;
      }

      // The job's fixed pauses: a raw job of one piece, step by step.
      std::vector<double> starts, firsts, ends;
      for (int i = 0; i < options.runs; ++i) {
        RawTimes times;
        if (!WriteRaw(road.PrinterName(), 256, &times)) {
          std::fprintf(stderr, "printbench: a raw job of one piece failed\n");
          status = 1;
          break;
        }
        starts.push_back(times.start);
        firsts.push_back(times.firstWrite);
        ends.push_back(times.end);
      }
      if (!starts.empty() && status == 0) {
        std::printf("  %-34s %9.3f s start, %.3f s first write, %.3f s end\n", "job of one piece", Median(starts),
                    Median(firsts), Median(ends));
        std::printf("RESULT stage=job_fixed runs=%d start_seconds=%.6f first_write_seconds=%.6f end_seconds=%.6f\n",
                    options.runs, Median(starts), Median(firsts), Median(ends));
      }
    }

    const size_t pieces = options.counting ? traffic.dataBlocks : (printBytes + 255) / 256;
    std::printf("  counts: %d bands, %zu band bytes, %zu print bytes, %zu pieces", result.bands, bandBytes, printBytes,
                pieces);
    if (options.counting)
      std::printf(", %lu channel writes, %llu bytes on the wire", static_cast<unsigned long>(traffic.writes),
                  static_cast<unsigned long long>(traffic.wireBytes));
    std::printf("\n");
    std::printf("RESULT stage=counts bands=%d band_bytes=%zu print_bytes=%zu pieces=%zu", result.bands, bandBytes,
                printBytes, pieces);
    if (options.counting)
      std::printf(" channel_writes=%lu wire_bytes=%llu", static_cast<unsigned long>(traffic.writes),
                  static_cast<unsigned long long>(traffic.wireBytes));
    std::printf("\n");

    // The link: what the wire alone needs for the page, and the time a piece
    // may take at each speed beside what a piece costs on the whole road.
    const double wire = options.counting ? static_cast<double>(traffic.wireBytes) : static_cast<double>(printBytes);
    const double usb11 = 1.2e6, usb20 = 40e6;
    const double measured = pieces ? whole.seconds / pieces * 1e6 : 0;
    std::printf("  link: page %.1f s at USB 1.1, %.2f s at USB 2.0; budget %.1f us / %.1f us a piece, road %.1f us a piece\n",
                wire / usb11, wire / usb20, 256 / usb11 * 1e6, 256 / usb20 * 1e6, measured);
    std::printf("RESULT stage=link usb11_seconds=%.3f usb20_seconds=%.3f usb11_us_per_piece=%.1f usb20_us_per_piece=%.1f "
                "road_us_per_piece=%.2f\n",
                wire / usb11, wire / usb20, 256 / usb11 * 1e6, 256 / usb20 * 1e6, measured);
  }
  // The back end and its imaging interface on the captured bands, on the
  // road's printer, with the imaging library that does nothing.
  if (status == 0) {
    BackEndStage backEnd;
    Stage fed;
    if (!backEnd.Open(bin, std::string(temp) + "printbench_drivers_" + std::to_string(GetCurrentProcessId()),
                      road.PrinterName(), &error) ||
        !Measure(options.runs, capturedBytes,
                 [&] { return backEnd.Page(page[0].devmode, driver.Captured(), driver.BandSizes(), &error); }, &fed)) {
      std::fprintf(stderr, "printbench: %s\n", error.c_str());
      status = 1;
    } else {
      Report("backend_imaging", "back end + imaging, null library", capturedBytes, fed, options.runs);
    }
  }
  road.Close();
  if (ownFolder) printroad::RemoveFolder(folder);

  // The imaging library stand-in alone, on a page of the same size.
  ImagingStage imaging;
  Stage alone;
  if (!imaging.Load(bin, gdi->ulHorzRes, gdi->ulVertRes, &error) ||
      !Measure(options.runs, imaging.ImageBytes(), [&] { return imaging.Page(options.dpi == 600 ? 600 : 300, &error); },
               &alone)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return 1;
  }
  Report("imaging", "imaging library stand-in alone", imaging.ImageBytes(), alone, options.runs);
  std::printf("RESULT stage=imaging_output print_bytes=%zu\n", imaging.PrintBytes());
  return status;
}
