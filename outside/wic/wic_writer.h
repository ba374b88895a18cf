// One image frame encoded through WIC (the system's imaging codecs) into a
// file's bytes in memory, for the stand-ins that write JPEG and TIFF files.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <vector>

struct WicFrame {
  GUID container = {};             // GUID_ContainerFormatJpeg, GUID_ContainerFormatTiff, ...
  WICPixelFormatGUID format = {};  // the rows' pixel format; the encoder must take it unchanged
  UINT width = 0, height = 0;
  const BYTE* rows = nullptr;      // top-down, `stride` bytes apart
  UINT stride = 0;
  bool setResolution = false;      // SetResolution(xDpi, yDpi) when set
  double xDpi = 0, yDpi = 0;
  float quality = -1;              // the encoder's "ImageQuality" (0..1) when not negative
  std::vector<WICColor> palette;   // given to the frame when not empty
};

// The encoded file; false (and `out` untouched) when WIC cannot encode the
// frame as it is, a changed pixel format included.
bool WicEncode(const WicFrame& frame, std::vector<BYTE>* out);
