// The demonstrations' ink-level lines: the cartridges' colours as the ink
// library reads them from the printer's device; and the ink usage a printer
// still owes the device before it goes.
#pragma once

#include <string>

#include "device/core/sim_device.h"

namespace printroad {

// Prints "  ink levels:" and a line a colour, or why they are not readable.
void PrintInkLevels(const std::string& printer);

// The dots of the printer's jobs that the device refused while it printed
// (the ink library keeps them pending with the printer, for its next read)
// are written to the device now, by reading the printer's ink as a later job
// or a status window would; a printer with nothing pending is left alone. A
// road calls it before it takes its printer away, so that no job's usage
// goes with the printer. False when they stay pending.
bool WritePendingInkUsage(const std::string& printer);

// Whether the device's dot counters (what the hosts reported, 0x0400 + the
// device's slot) equal the dots it printed (its own tally, 0x0480 + colour):
// every job's usage reached it. Empty when they do, else the colours that
// differ with both values.
std::string DotCountersAgainstPrintedDots(simdevice::Device& device);

}  // namespace printroad
