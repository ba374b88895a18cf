/*
 * Times print jobs and prints the figures twice, as readable text and as RESULT lines. One stage
 * set prints a whole page through the road, then derives piece counts and link budgets from what
 * was counted, and last feeds captured bands to the back end alone. The other sends raw bytes
 * straight to the printer and splits their cost into a part per piece and a part per job. Counters
 * are called before and after each timed job, so the figures taken belong to that job. A failure
 * ends the stage set with a reason on stderr, and lines already printed stand.
 */
#include "tools/printbench/road_stages.h"

#include <winspool.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/spooler/call_counts.h"
#include "tools/printbench/bench_figures.h"
#include "tools/printbench/driver_stages.h"

namespace {

// Raw data straight to the printer: the spooler, the language monitor and
// the USB port monitor cut it into 256-byte pieces for the channel library.
// The times of a raw job's steps: the document's start, its first write and
// its end (the job's fixed pauses, whatever its size).
struct RawTimes {
  double start = 0, firstWrite = 0, end = 0;
};

// Sends one RAW document of the given size and clocks its steps. False when the printer does not
// open, or when the start, a write or the end fails; times is left untouched only in the first
// case. The name is widened character by character, which suits plain ASCII names.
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
  // Whole 64 KB blocks and then the rest: 4 MB takes 64 writes, 256 bytes a single short one. A
  // short write counts as a failure and stops the loop.
  for (size_t done = 0; ok && done < bytes;) {
    const DWORD n = static_cast<DWORD>(std::min(block.size(), bytes - done));
    DWORD written = 0;
    step = std::chrono::steady_clock::now();
    ok = WritePrinter(h, block.data(), n, &written) && written == n;
    if (done == 0) spent.firstWrite = Seconds(step);
    done += n;
  }
  step = std::chrono::steady_clock::now();
  // EndDocPrinter stands before ok, so the document is ended even after a failed write, and the
  // earlier failure still decides the result.
  ok = EndDocPrinter(h) && ok;
  spent.end = Seconds(step);
  ClosePrinter(h);
  if (times) *times = spent;
  return ok;
}

}  // namespace

// Needs at least one page, since the first page's device mode gives both the bitmap size and the
// back end's settings.
bool RoadStages(printroad::Road& road, const std::vector<printroad::Page>& page, const CapturedBands& bands,
                const std::string& printer, const BenchSettings& settings) {
  const auto* gdi = reinterpret_cast<const GDIINFO*>(page[0].devmode.dmGraphicsBlock.dgGdiInfo);
  // The page as one uncompressed bitmap, each row rounded up to 32 bits: 1275 pixels of 24 bits
  // are 30600 bits, so 957 words or 3828 bytes a row, times the number of rows.
  const size_t bandBytes = ((gdi->ulHorzRes * gdi->cBitsPixel + 31) / 32) * 4 * gdi->ulVertRes;
  std::string error;
  printroad::Result result;
  CountedTraffic traffic = {};
  // The spooler stand-in's own count of WritePrinter and GetPrinter calls.
  const auto spoolerCalls = reinterpret_cast<SpoolerCallCountsProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winspool.drv"), kSpoolerCallCountsEntry)));
  SpoolerCallCounts calls = {};
  Stage whole;
  // Each run that prints writes over traffic and calls, so the lines below tell of the last one,
  // while the time comes from all the runs measured.
  const bool ok = Measure(settings.runs, bandBytes, [&] {
    if (settings.readCounts) settings.readCounts(nullptr, TRUE);
    if (spoolerCalls) spoolerCalls(nullptr, TRUE);
    if (!road.Print(page, L"Corvane K940 benchmark page", &result, &error)) return false;
    if (settings.readCounts) settings.readCounts(&traffic, FALSE);
    if (spoolerCalls) spoolerCalls(&calls, FALSE);
    return true;
  }, &whole);
  if (!ok) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return false;
  }
  // A page can print well through another copy of the channel library; without this check its zero
  // counts would be reported as results.
  if (settings.readCounts && (traffic.dataBlocks == 0 || traffic.jobsEnded == 0)) {
    std::fprintf(stderr, "printbench: the counting channel library saw no print job (another qzvjmdm.dll took it)\n");
    return false;
  }

  const bool counting = settings.counting;
  const size_t printBytes = counting ? static_cast<size_t>(traffic.printBytes) : result.bytesToDevice;
  const std::string key = std::string("road_") + (counting ? "count" : "sim");
  Report(key.c_str(), counting ? "whole road, counting device" : "whole road, simulated device", bandBytes, whole,
         settings.runs, printer);
  if (spoolerCalls) {
    std::printf("  %-34s %ld WritePrinter in %.3f s, %ld GetPrinter in %.3f s\n", "spooler calls of the last page",
                calls.writePrinterCalls, calls.writePrinterSeconds, calls.getPrinterCalls, calls.getPrinterSeconds);
    std::printf("%swrite_printer_calls=%ld write_printer_seconds=%.6f get_printer_calls=%ld get_printer_seconds=%.6f\n",
                ResultHead("spooler_calls", printer).c_str(), calls.writePrinterCalls, calls.writePrinterSeconds,
                calls.getPrinterCalls, calls.getPrinterSeconds);
  } else {
    std::printf("  spooler calls: not counted (the spooler in this process is not the suite's stand-in)\n");
  }

  // Without the counting device the pieces are worked out, the last one perhaps partly filled:
  // 1000 bytes make (1000 + 255) / 256 = 4.
  const size_t pieces = counting ? traffic.dataBlocks : (printBytes + 255) / 256;
  std::printf("  counts: %d bands, %zu band bytes, %zu print bytes, %zu pieces", result.bands, bandBytes, printBytes,
              pieces);
  if (counting)
    std::printf(", %lu channel writes, %llu bytes on the wire", static_cast<unsigned long>(traffic.writes),
                static_cast<unsigned long long>(traffic.wireBytes));
  std::printf("\n");
  std::printf("%sbands=%d band_bytes=%zu print_bytes=%zu pieces=%zu", ResultHead("counts", printer).c_str(),
              result.bands, bandBytes, printBytes, pieces);
  if (counting)
    std::printf(" channel_writes=%lu wire_bytes=%llu", static_cast<unsigned long>(traffic.writes),
                static_cast<unsigned long long>(traffic.wireBytes));
  std::printf("\n");

  // The link: what the wire alone needs for the page, and the time a piece
  // may take at each speed beside what a piece costs on the whole road.
  const double wire = counting ? static_cast<double>(traffic.wireBytes) : static_cast<double>(printBytes);
  // Bytes a second. A piece of 256 bytes may thus take 213.3 us at the first speed and 6.4 us at
  // the second.
  const double usb11 = 1.2e6, usb20 = 40e6;
  // Microseconds a piece, or 0 when there were no pieces to divide by: 2 s over 10000 pieces give
  // 200 us, just within the slower link's budget.
  const double measured = pieces ? whole.seconds / pieces * 1e6 : 0;
  std::printf("  link: page %.1f s at USB 1.1, %.2f s at USB 2.0; budget %.1f us / %.1f us a piece, road %.1f us a piece\n",
              wire / usb11, wire / usb20, 256 / usb11 * 1e6, 256 / usb20 * 1e6, measured);
  std::printf("%susb11_seconds=%.3f usb20_seconds=%.3f usb11_us_per_piece=%.1f usb20_us_per_piece=%.1f "
              "road_us_per_piece=%.2f\n",
              ResultHead("link", printer).c_str(), wire / usb11, wire / usb20, 256 / usb11 * 1e6, 256 / usb20 * 1e6,
              measured);

  // The back end and its imaging interface on the captured bands, on the
  // road's printer, with the imaging library that does nothing.
  size_t capturedBytes = 0;
  for (DWORD size : bands.sizes) capturedBytes += size;
  BackEndStage backEnd;
  Stage fed;
  // Opening comes first and outside the timed part; if it fails, nothing is measured. The process
  // id in the folder's name keeps benchmarks running at the same time apart.
  if (!backEnd.Open(settings.bin, settings.temp + "printbench_drivers_" + std::to_string(GetCurrentProcessId()),
                    road.PrinterName(), &error) ||
      !Measure(settings.runs, capturedBytes,
               [&] { return backEnd.Page(page[0].devmode, bands.bytes.data(), bands.sizes, &error); }, &fed)) {
    std::fprintf(stderr, "printbench: %s\n", error.c_str());
    return false;
  }
  Report("backend_imaging", "back end + imaging, null library", capturedBytes, fed, settings.runs, printer);
  return true;
}

// Needs settings.readCounts, which is called here without a null check.
bool MonitorStages(const std::string& printerName, const BenchSettings& settings) {
  // The language monitor and the USB port alone: raw data of two sizes, the
  // difference fitted to a cost per 256-byte piece (the job's fixed cost,
  // first write and end, falls out of the difference).
  const size_t small = 256 * 1024, large = 4 * 1024 * 1024;
  Stage s1, s2;
  CountedTraffic t1 = {}, t2 = {};
  auto raw = [&](size_t bytes, CountedTraffic* counted) {
    // bytes and counted are captured by value because they are parameters of the outer lambda and
    // are gone when the returned one runs.
    return [&, bytes, counted] {
      settings.readCounts(nullptr, TRUE);
      if (!WriteRaw(printerName, bytes)) return false;
      settings.readCounts(counted, FALSE);
      return true;
    };
  };
  // The larger job must have made more pieces, or the division below would have a zero or negative
  // divisor.
  if (!Measure(settings.runs, small, raw(small, &t1), &s1) || !Measure(settings.runs, large, raw(large, &t2), &s2) ||
      t2.dataBlocks <= t1.dataBlocks) {
    std::fprintf(stderr, "printbench: raw data to the printer failed\n");
    return false;
  }
  // With 1024 pieces in 0.5 s and 16384 in 3.572 s, 3.072 s over 15360 pieces is 200 us each,
  // which leaves 0.5 - 0.2048 = 0.2952 s fixed.
  const double perPiece = (s2.seconds - s1.seconds) / (t2.dataBlocks - t1.dataBlocks);
  const double fixed = s1.seconds - perPiece * t1.dataBlocks;
  Report("monitor_port", "language monitor + USB port, 4 MB", large, s2, settings.runs);
  std::printf("  %-34s %9.2f us a piece, %.3f s fixed a job\n", "  fitted from 256 KB and 4 MB", perPiece * 1e6, fixed);
  std::printf("RESULT stage=monitor_port_piece us_per_piece=%.3f fixed_seconds=%.6f pieces_small=%lu pieces_large=%lu\n",
              perPiece * 1e6, fixed, static_cast<unsigned long>(t1.dataBlocks),
              static_cast<unsigned long>(t2.dataBlocks));

  // The job's fixed pauses: a raw job of one piece, step by step.
  std::vector<double> starts, firsts, ends;
  // 256 bytes go out in a single write, so firstWrite covers all the data. The median of each step
  // is taken on its own, so one slow run does not shift the figures much.
  for (int i = 0; i < settings.runs; ++i) {
    RawTimes times;
    if (!WriteRaw(printerName, 256, &times)) {
      std::fprintf(stderr, "printbench: a raw job of one piece failed\n");
      return false;
    }
    starts.push_back(times.start);
    firsts.push_back(times.firstWrite);
    ends.push_back(times.end);
  }
  std::printf("  %-34s %9.3f s start, %.3f s first write, %.3f s end\n", "job of one piece", Median(starts),
              Median(firsts), Median(ends));
  std::printf("RESULT stage=job_fixed runs=%d start_seconds=%.6f first_write_seconds=%.6f end_seconds=%.6f\n",
              settings.runs, Median(starts), Median(firsts), Median(ends));
  return true;
}
