// The predefined styles the suite installs in CVLayout.dat.
#pragma once

#include <string>
#include <vector>

#include "pages/layout/layout_style.h"

std::vector<LayoutStyle> PredefinedLayoutStyles();
// Writes the installed style file: the predefined styles, nothing of the user's.
BOOL WriteInstalledStyleFile(const std::string& path, LayoutStyleEnvironment& environment = SystemLayoutStyleEnvironment());
