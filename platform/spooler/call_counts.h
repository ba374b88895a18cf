// How often, and for how long, this process called the spooler functions a
// benchmark watches (WritePrinter, GetPrinter A/W). Read through the stand-in's
// own export SpoolerStandInCallCounts; not a spooler function.
#pragma once

#include <windows.h>

struct SpoolerCallCounts {
  LONG writePrinterCalls;
  LONG getPrinterCalls;
  double writePrinterSeconds;
  double getPrinterSeconds;
};

// Copies the counts (when out is not null), then clears them when reset.
typedef void(WINAPI* SpoolerCallCountsProc)(SpoolerCallCounts* out, BOOL reset);
inline constexpr char kSpoolerCallCountsEntry[] = "SpoolerStandInCallCounts";

namespace spooler {

enum class CountedCall { WritePrinter, GetPrinter };

// Counts one call and adds the time from its making to its end.
class CallTimer {
 public:
  explicit CallTimer(CountedCall call);
  ~CallTimer();
  CallTimer(const CallTimer&) = delete;
  CallTimer& operator=(const CallTimer&) = delete;

 private:
  CountedCall call_;
  LARGE_INTEGER start_;
};

}  // namespace spooler
