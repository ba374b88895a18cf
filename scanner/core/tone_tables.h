// Tone tables: the job's levels, gamma, curves, output range, brightness,
// inversion and colour matching composed into four lookup tables (master,
// red, green, blue) of 256 16-bit entries holding 0..255; the tables
// applied to scan lines; the orientation transforms of scan strips; and the
// pixel-format conversions with error diffusion.
#pragma once

#include <windows.h>

// Tone flags.
inline constexpr DWORD kToneLevels = 0x1;
inline constexpr DWORD kToneInvert = 0x4;
inline constexpr DWORD kToneCurves = 0x80;
inline constexpr DWORD kToneColourModes = 0x300;
inline constexpr DWORD kToneOutputRange = 0x400;
inline constexpr DWORD kToneColourMatch = 0x800;
inline constexpr DWORD kToneBrightness = 0x40000;

DWORD GetToneFlags(BOOL brightness);
int BuildToneTables(int n, DWORD flags, BOOL identityLevels);
int BuildPreviewToneTables(BOOL throughScanTables);
int ApplyToneToLines(BYTE* data, int bytesPerLine, int lines, int pixelCode, BYTE channel, BOOL reversed);

// Whether colour matching tables can be composed (the colour-matching code
// installs them in ATTR_EXTRA_TABLES and says so); off by default.
void SetColourMatchingAvailable(BOOL available);
// The acquisition mode of the scan being read (5 and 6 read a temporary
// file, whose lines carry the scan tables even for negatives).
void SetToneAcquisitionMode(int mode);
// The film-base levels of a negative (highlight, shadow, gamma x 100 per
// channel); neutral unless the acquisition code sets others.
void SetFilmBaseLevels(const LONG highlight[4], const LONG shadow[4], const LONG gamma[4]);

void InvertBytes(BYTE* data, int bytesPerLine, int lines);
int MirrorLines(BYTE* data, int bytesPerLine, int lines, int pixelCode);
int FlipLines(BYTE* data, int bytesPerLine, int lines, int pixelCode);
int RotateHalf(BYTE* data, int bytesPerLine, int lines, int pixelCode);
int RotateLines(BYTE* data, int bytesPerLine, int lines, int pixelCode);
int RotateLinesReverse(BYTE* data, int bytesPerLine, int lines, int pixelCode);
int RotateAndMirror(BYTE* data, int bytesPerLine, int lines, int pixelCode);
int RotateAndFlip(BYTE* data, int bytesPerLine, int lines, int pixelCode);
// The transform of an orientation code 1-7 (0 and others: none).
int TransformStrip(int orientation, BYTE* data, int bytesPerLine, int lines, int pixelCode);

// Conversions. Error buffers: one array of 32-bit errors a channel, the
// line's pixels plus one entry at each end, zero at the start of an image.
void ConvertRgbToPalette332(BYTE* out, int pixels, int lines, const BYTE* in, LONG* errors[3]);
void PackRgb444(BYTE* out, int pixels, int lines, const BYTE* in);
void Convert48To24(BYTE* out, int pixels, int lines, const WORD* in, LONG* errors[3]);
void ConvertGray16To8(BYTE* out, int pixels, int lines, const WORD* in, LONG* errors);
void PackGray4(BYTE* out, int pixels, int lines, const BYTE* in);
// The colour of entry i of the 3-3-2 palette.
void Palette332Entry(int i, BYTE* red, BYTE* green, BYTE* blue);
