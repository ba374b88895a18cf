// Pixel arithmetic of the automatic adjustment: the sharpening and
// saturation strip filter, the hue sector of the HSL to RGB conversion, and
// the automatic gamma estimate from histograms.
#pragma once

#include <windows.h>

struct StripDescription {
  LONG width;          // pixels
  LONG lines;
  LONG bitsPerPixel;   // 8 or 24
  LONG bytesPerPixel;  // 1 or 3
  LONG bytesPerLine;
  LONG redFirst;       // 0: the third byte of a pixel is red; else the first
  LONG strength;       // 100 is neutral
};

struct StripSwitches {
  LONG sharpen;
  LONG saturate;
};

// Error results.
inline constexpr int kStripBadDepth = 2;
inline constexpr int kStripNoMemory = 3;
inline constexpr int kStripNoLock = 4;

int ApplySharpenAndHue(BYTE* strip, const StripDescription& description, const StripSwitches& switches, int* error);
int HueSector(int m1, int m2, int hue);
// histograms: `channels` (1 or 3) arrays of 256 counts.
double EstimateAutoGamma(const DWORD* const* histograms, int channels);
