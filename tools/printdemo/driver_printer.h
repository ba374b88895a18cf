// What the printer can do, as the driver's user-interface library TsyUiNT
// answers it through the spooler: a printer of its own on a driver record
// whose configuration file is the tests' build of TsyUiNT. Never shipped.
#pragma once

#include <string>

namespace printroad {

// "23 papers; resolutions 600x600 (default), 300x600, ...": the number of
// papers and the resolutions in the driver's order, the default device
// mode's marked. False with the reason when the driver does not answer.
bool ReadCapabilities(std::string* line, std::string* error);

}  // namespace printroad
