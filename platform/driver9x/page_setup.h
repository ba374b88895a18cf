// The printer driver's page from a device mode: paper size, orientation,
// resolution, colour depth and its own unprintable margins.
#pragma once

#include <windows.h>

namespace driver9x {

struct PageSetup {
  int dpiX = 300, dpiY = 300;
  int physicalWidth = 0, physicalHeight = 0;  // pixels, as oriented
  int offsetX = 0, offsetY = 0;                // unprintable left and top
  int width = 0, height = 0;                   // printable area (the surface)
  int bitsPerPixel = 24;                       // 1, 8 or 24
  bool landscape = false;
};

// devMode may be null (A4 portrait, 300 dpi, 24 bits). marginX/Y in
// thousandths of an inch.
PageSetup SetupFromDevMode(const DEVMODEA* devMode, UINT marginX, UINT marginY);

// Paper size in tenths of a millimetre (portrait) by paper code; false for a
// code the table does not know.
bool PaperSize(int code, SIZE* tenthsMm);

}  // namespace driver9x
