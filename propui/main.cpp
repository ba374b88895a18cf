// CVTSYUI.EXE: the printer properties program (see properties_app.h).
#include "propui/properties_app.h"

CPrinterPropertiesApp thePropertiesApp;
