// A program for the device-mode tests that need another program name or
// Windows version. Arguments: the build's bin folder, then "quality" (merge
// 1200 x 1200 dpi into a default record; exit code MAKELONG(dmPrintQuality,
// dmYResolution)) or "sizes" (a default record; MAKELONG(dmSize,
// dmDriverExtra)).
#include <windows.h>

#include <cstring>
#include <string>

#include "driverui/devmode_ops.h"

int main(int argc, char** argv) {
  if (argc < 3) return -1;
  HMODULE strings = LoadLibraryA((std::string(argv[1]) + "\\CVtsystr.dll").c_str());
  driverui::ModelData model(GetModuleHandleW(nullptr), strings);
  EXTDEVMODEW dm;
  driverui::InitExtDevmodeW(model, &dm);
  if (!strcmp(argv[2], "sizes")) return MAKELONG(dm.dmPublic.dmSize, dm.dmPublic.dmDriverExtra);
  DEVMODEW caller{};
  caller.dmSize = sizeof caller;
  caller.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
  caller.dmPrintQuality = 1200;
  caller.dmYResolution = 1200;
  driverui::MergeIntoExtDevmodeW(model, &dm, &caller);
  return MAKELONG(static_cast<WORD>(dm.dmPublic.dmPrintQuality), static_cast<WORD>(dm.dmPublic.dmYResolution));
}
