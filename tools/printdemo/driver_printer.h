// The driver's user-interface library TsyUiNT at work on a printer of its
// own (a driver record whose configuration file is the tests' build of
// TsyUiNT, added on a USB port as the setup adds it): what its printer
// initialisation set up, and what it tells of the printer's papers and
// resolutions through the spooler. Never shipped.
#pragma once

#include <string>

namespace printroad {

struct DriverPrinter {
  // "port USB-Corvane_K940, BandSize 16777216, back end CVVJcc32.dll".
  std::string setUp;
  // "23 papers; resolutions 600x600 (default), 300x600, ...": the number of
  // papers and the resolutions in the driver's order, the default device
  // mode's marked.
  std::string capabilities;
};

// False with the reason when the printer cannot be made or the driver does
// not answer.
bool ReadDriverPrinter(DriverPrinter* found, std::string* error);

}  // namespace printroad
