// The one device-services object of the program.
#include "utility/ui/ui_services.h"

namespace utility {

MFPServices& TheServices() {
  static MFPServices services;
  return services;
}

}  // namespace utility
