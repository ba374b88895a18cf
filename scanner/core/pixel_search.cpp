/*
 * Finds, one dpi at a time, the resolutions at which the device delivers a wanted number of pixels
 * and lines. SearchOutputPixels builds the device window once, then changes only its resolutions
 * and asks for the image size on each pass. DevicePixelsOfBytes turns the answer's bytes a line
 * into pixels.
 */
#include "scanner/core/pixel_search.h"

#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_window.h"

LONG DevicePixelsOfBytes(LONG bytes, int pixelCode, int bitsPerSample) {
  if (pixelCode == 0) return bytes * 8;
  // Three samples a pixel, each two bytes above 8 bits: 600 bytes are 200 pixels at 8 bits, 100 at
  // 10.
  if (pixelCode == 1 || pixelCode == 6) return bitsPerSample > 8 ? bytes / 6 : bytes / 3;
  return bitsPerSample > 8 ? bytes / 2 : bytes;
}

void SearchOutputPixels(ScanJob* job, LONG* x, LONG* y) {
  if (job == nullptr) return;
  const LONG wantWidth = static_cast<LONG>(job->settings.UXScale + 0.5f);
  const LONG wantLines = static_cast<LONG>(job->settings.UYScale + 0.5f);
  const LONG maxDpi = GetAttrInt(ATTR_MAX_DPI);
  const DWORD handle = static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE));
  // At 100 % the window below does not come back here for its resolutions.
  const LONG scale = job->settings.UScaleId;
  job->settings.UScaleId = kScale100;
  DeviceWindow window;
  GetJobDeviceWindow(&window, job);
  while (*x < maxDpi && *y < maxDpi) {
    window.xResolution = static_cast<WORD>(*x);
    window.yResolution = static_cast<WORD>(*y);
    DeviceImageSize size{};
    ScannerStatus status = {dll32::kStatusSize, 0, {}};
    if (DeviceCommand(handle, NDCMD_GET_IMAGE_SIZE, &window, &size, &status) != 0) break;
    const bool narrow = DevicePixelsOfBytes(static_cast<LONG>(size.bytesPerLine), window.pixelCode,
                                            window.bitsPerSample) < wantWidth;
    const bool fewLines = static_cast<LONG>(size.lines) < wantLines;
    if (!narrow && !fewLines) break;
    if (narrow) ++*x;
    if (fewLines) ++*y;
  }
  // Every way out of the loop passes here, so a failed query restores the scale too.
  job->settings.UScaleId = scale;
}
