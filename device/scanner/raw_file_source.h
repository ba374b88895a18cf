// The simulated scanner's second source of lines: a raw scan file the data
// source wrote earlier (a job or the union of a batch), handed over with
// the window. The window's samples are taken from the file's image where
// they lie on the glass, as the library crops and resamples them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/scanlib/raw_scan_file.h"
#include "device/scanner/test_chart.h"

namespace simdevice {

class RawFileImage {
 public:
  // Reads the header and the lines through the handle (from the file's
  // start; the position is left at the end). False when it is not a raw
  // scan file this library can read (8-bit grey or colour, or line art).
  bool Load(HANDLE file);
  // The colour at (x, y) in 1/1200 inch of the glass: the nearest line and
  // pixel of the file's image (its edges beyond it).
  chart::Rgb At(int x, int y) const;

 private:
  RawScanHeader header_{};
  std::vector<uint8_t> data_;
};

}  // namespace simdevice
