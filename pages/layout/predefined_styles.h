// The predefined styles the suite installs in CVLayout.dat.
#pragma once

#include <vector>

#include "pages/layout/layout_style.h"

std::vector<LayoutStyle> PredefinedLayoutStyles();
