/*
 * Times a benchmark stage and sets it against a plain memory copy of the same size, which makes
 * results from different machines easier to compare. Measure() fills a Stage with two medians, and
 * Report() turns it into throughput and a ratio.
 */
#include "tools/printbench/bench_figures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy to sort, so the caller's order is kept. An even count averages the middle
// two: {3, 1, 2, 10} gives 2.5. The list must not be empty, so Measure() needs at least one run.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// memcpy of bytes, into memory touched beforehand.
double CopySeconds(size_t bytes) {
  std::vector<char> from(bytes, 1), to(bytes, 0);
  const auto start = std::chrono::steady_clock::now();
  std::memcpy(to.data(), from.data(), bytes);
  const double seconds = Seconds(start);
  // The volatile read uses the result, so the compiler can't drop the copy. It needs bytes to be
  // at least 1.
  volatile char sink = to[bytes / 2];
  (void)sink;
  // Never returns zero, because Report() divides by it.
  return seconds > 0 ? seconds : 1e-9;
}

}  // namespace

bool Measure(int runs, size_t bytes, const std::function<bool()>& run, Stage* stage) {
  std::vector<double> times, copies;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // A failed run leaves *stage as it was.
    if (!run()) return false;
    times.push_back(Seconds(start));
    copies.push_back(CopySeconds(bytes));
  }
  stage->seconds = Median(times);
  stage->copySeconds = Median(copies);
  return true;
}

std::string ResultHead(const char* key, const std::string& printer) {
  return std::string("RESULT stage=") + key + (printer.empty() ? "" : " printer=" + printer) + " ";
}

void Report(const char* key, const char* label, size_t bytes, const Stage& stage, int runs, const std::string& printer) {
  // 10485760 bytes in 2 s are 10 MB at 5 MB/s; with a 0.004 s copy the ratio is 500.
  const double mb = bytes / 1048576.0;
  const double mbs = mb / (stage.seconds > 0 ? stage.seconds : 1e-9);
  const double ratio = stage.seconds / stage.copySeconds;
  std::printf("  %-34s %9.3f s %10.2f MB/s  %8.0f x memcpy\n", label, stage.seconds, mbs, ratio);
  std::printf("%sruns=%d seconds=%.6f bytes=%zu mbps=%.3f memcpy_seconds=%.6f ratio=%.1f\n",
              ResultHead(key, printer).c_str(), runs, stage.seconds, bytes, mbs, stage.copySeconds, ratio);
}
