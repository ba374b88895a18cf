// Whether a scanned image shows the simulated scanner's chart, pixel for
// pixel, as seen through the frame the source reported.
#pragma once

#include <string>

#include "common/twain/twain_types.h"
#include "tools/twainscan/scanned_image.h"

// "match", or the first pixel that differs. Only RGB and grey images are
// compared (line art and palettes depend on the threshold and the table).
// `page` 0 is the glass, 1, 2, ... the feeder's sheets.
std::string CheckChart(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page);

// The same for a scan made with tones of the application's (highlight,
// shadow, gamma): the image may show the chart through one tone curve a
// channel. Every chart value of a channel must come out as one value
// wherever it lies, a higher value never darker, black and white kept.
// "match", or where the image breaks that.
std::string CheckChartThroughTones(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page);
