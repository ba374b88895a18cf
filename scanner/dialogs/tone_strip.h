// The level strip under a histogram: the level under a point and the grey
// (or red, green, blue) gradient of 65 bands, painted alike by the Histogram
// dialog and the Level Adjustment and Tonal Map pages.
#pragma once

#include <windows.h>

namespace tone_strip {

// trunc((x - left) x 256 / width + 0.5).
inline int LevelAt(const RECT& strip, int x) {
  int width = strip.right - strip.left;
  if (width <= 0) return 0;
  return static_cast<int>((x - strip.left) * 256.0 / width + 0.5);
}

// Bands for k = 0, 4, ..., 256 at level min(k, 255), each (width - 2) / 64
// wide (accumulated as a float); channel 0 grey, 1 red, 2 green, 3 blue.
inline void DrawGradient(HDC dc, const RECT& strip, int channel) {
  float step = (strip.right - strip.left - 2) / 64.0f;
  float edge = static_cast<float>(strip.left);
  int previous = strip.left;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  for (int k = 0; k <= 256; k += 4) {
    int v = k > 255 ? 255 : k;
    COLORREF colour = channel == 1 ? RGB(v, 0, 0) : channel == 2 ? RGB(0, v, 0) : channel == 3 ? RGB(0, 0, v) : RGB(v, v, v);
    edge += step;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    int right = static_cast<int>(edge) + 1;
    if (right > strip.right) right = strip.right;
    // Without an outline a rectangle leaves its right and bottom edges out.
    Rectangle(dc, previous - 1 < strip.left ? strip.left : previous - 1, strip.top, right + 1, strip.bottom + 1);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    previous = right;
  }
  SelectObject(dc, oldPen);
}

}  // namespace tone_strip
