// Whether a scanned image shows the simulated scanner's chart, pixel for
// pixel, as seen through the frame the source reported.
#pragma once

#include <string>

#include "common/twain/twain_types.h"
#include "tools/twainscan/scanned_image.h"

// "match", or the first pixel that differs. RGB and grey images are
// compared as they are, line art as the chart's grey cut at the default
// brightness (128: lighter is white); palettes are not compared.
// `page` 0 is the glass, 1, 2, ... the feeder's sheets.
std::string CheckChart(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page);

// The same for a scan made with tones of the application's (highlight,
// shadow, gamma): the image may show the chart through one tone curve a
// channel. Every chart value of a channel must come out as one value
// wherever it lies, a higher value never darker, black and white kept.
// "match", or where the image breaks that.
std::string CheckChartThroughTones(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page);
