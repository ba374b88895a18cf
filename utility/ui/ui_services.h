// The program's one device-services object, shared by the application and
// its windows; it lives until the program ends (its destructor stops the
// event poller).
#pragma once

#include "utility/services/mfp_services.h"

namespace utility {
MFPServices& TheServices();
}
