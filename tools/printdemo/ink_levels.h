// The demonstrations' ink-level lines: the cartridges' colours as the ink
// library reads them from the printer's device.
#pragma once

#include <string>

namespace printroad {

// Prints "  ink levels:" and a line a colour, or why they are not readable.
void PrintInkLevels(const std::string& printer);

}  // namespace printroad
