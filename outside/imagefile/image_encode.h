// An image held whole in memory and its encoders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/scanlib/nfile32_api.h"

struct HeldImage {
  DWORD width = 0, height = 0;
  WORD kind = 0, bits = 0;
  DWORD xDpi = 0, yDpi = 0;
  DWORD format = 0, jpegOption = 0, rotation = 0;
  std::vector<RGBQUAD> colours;  // the image's own table, or the one its kind implies
  DWORD rowBytes = 0;            // top-down rows, no padding
  std::vector<BYTE> pixels;      // RGB order for 24 bits
};

// The encoded file's bytes; false when the image cannot be encoded.
bool EncodeBmp(const HeldImage& image, std::vector<BYTE>* out);
bool EncodeWithWic(const HeldImage& image, std::vector<BYTE>* out);
