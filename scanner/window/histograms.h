// Histograms of the preview image inside a frame: four cumulative
// 256-level histograms (luminance, red, green, blue) in movable blocks of
// 256 32-bit counts, their statistics, clip points, automatic gamma and
// lineart threshold, percentages, and drawing.
#pragma once

#include <windows.h>

struct HistogramStatistics {
  float mean[4];
  LONG median[4];
  float deviation[4];
};

// Counts the image's pixels inside `frame` (1/1200 inch; the whole image
// when `whole`); colour histograms only for 24-bit images when `colour`.
// 0 without an image, or (with message 21021) for a frame without area.
int Tone_BuildHistograms(const HGLOBAL set[4], BOOL colour, HGLOBAL image, BOOL whole, const RECT* frame);
const HistogramStatistics& Tone_Statistics();

int Tone_ClipPoints(HGLOBAL histogram, int n, LONG* highlight, LONG* shadow);
int Tone_ClipPoints3(const HGLOBAL set[4], int n, LONG* highlight, LONG* shadow);
int Tone_AutoGamma(HGLOBAL histogram, int n, LONG highlight, LONG shadow, LONG* gamma);
int Tone_OtsuThreshold(HGLOBAL histogram);
int Tone_AutoThreshold(HGLOBAL histogram, LONG* brightness);
// Share of the Enhancement dialog's frame pixels at or below `level`.
float Tone_HistPercent(int level, int channel);
void Tone_DrawHistograms(HDC dc, int left, int top, int right, int bottom, const HGLOBAL set[4], int first, int flag);
