// The output resolutions that give a custom size in pixels: the device is
// asked how many pixels and lines the job's window gives at a pair of
// resolutions, and the resolutions are raised until it gives at least the
// size asked for.
#pragma once

#include <windows.h>

struct ScanJob;

// Raises *x (while the device's pixels a line fall short of the job's
// custom width) and *y (while its lines fall short of the custom height) by
// one dpi at a time, until both are reached or either resolution reaches
// ATTR_MAX_DPI. The job's scale is 100 % while the device is asked. A
// failed device answer leaves the values where they are.
void SearchOutputPixels(ScanJob* job, LONG* x, LONG* y);

// Pixels a line from the device's bytes a line for a pixel code and bits a
// sample.
LONG DevicePixelsOfBytes(LONG bytes, int pixelCode, int bitsPerSample);
