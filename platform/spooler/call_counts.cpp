/*
 * Adds up, for the whole process, how many counted calls were made and the seconds they took. A
 * CallTimer reads the performance counter when built and adds the difference when destroyed, under
 * the same lock SpoolerStandInCallCounts takes.
 */
#include "platform/spooler/call_counts.h"

#include <mutex>

namespace {

std::mutex g_lock;
SpoolerCallCounts g_counts = {};

double TickSeconds() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart ? 1.0 / static_cast<double>(frequency.QuadPart) : 0.0;
}

}  // namespace

namespace spooler {

CallTimer::CallTimer(CountedCall call) : call_(call) { QueryPerformanceCounter(&start_); }

CallTimer::~CallTimer() {
  const DWORD error = GetLastError();  // the counted call's, for its caller
  LARGE_INTEGER end;
  QueryPerformanceCounter(&end);
  // The counter's frequency is fixed while the system runs, so it is asked for once.
  static const double tick = TickSeconds();
  const double seconds = static_cast<double>(end.QuadPart - start_.QuadPart) * tick;
  {
    std::lock_guard lock(g_lock);
    if (call_ == CountedCall::WritePrinter) {
      ++g_counts.writePrinterCalls;
      g_counts.writePrinterSeconds += seconds;
    } else {
      ++g_counts.getPrinterCalls;
      g_counts.getPrinterSeconds += seconds;
    }
  }
  SetLastError(error);
}

}  // namespace spooler

extern "C" void WINAPI SpoolerStandInCallCounts(SpoolerCallCounts* out, BOOL reset) {
  // One lock covers copy and clear, so no call is lost between them.
  std::lock_guard lock(g_lock);
  if (out) *out = g_counts;
  if (reset) g_counts = {};
}
