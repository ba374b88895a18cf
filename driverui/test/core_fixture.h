// The model of the core tests: the tables linked into the test program, the
// names from the stand-in string library beside it.
#pragma once

#include <windows.h>

#include "common/devmode.h"
#include "driverui/devmode_ops.h"
#include "driverui/model_data.h"

namespace driverui_testing {

const driverui::ModelData& Model();
HMODULE Strings();

// A default record of the model.
EXTDEVMODEW DefaultRecord();

}  // namespace driverui_testing
