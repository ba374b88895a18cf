// The sheet's watermark: the layout's text, turned by its angle, screened to
// every other pixel and drawn in the watermark colour over the middle of the
// sheet after the page images. The mask is made once a sheet and blitted
// once a band.
#pragma once

#include <windows.h>

namespace layout {

// Turns (x, y) by angle degrees, counter-clockwise on a page whose y grows
// downwards (the way text escapement turns).
void RotateVector(POINT& point, short angle);

class CDWatermarkRenderer {
 public:
  CDWatermarkRenderer() = default;
  virtual ~CDWatermarkRenderer();
  CDWatermarkRenderer(const CDWatermarkRenderer&) = delete;
  CDWatermarkRenderer& operator=(const CDWatermarkRenderer&) = delete;

  // Prepares the mask; false when the text gives no mask (the renderer then
  // draws nothing).
  BOOL SetUp(HDC dc, const char* text, const LOGFONTA& font, COLORREF colour, short angle,
             const RECT& page);
  void Draw() const;

  SIZE MaskSize() const { return SIZE{m_width, m_height}; }

 private:
  void DropMask();

  HDC m_dc = nullptr;
  COLORREF m_colour = 0;
  RECT m_page = {};
  HBITMAP m_mask = nullptr;
  DWORD* m_bits = nullptr;
  LONG m_width = 0;
  LONG m_height = 0;
  LONG m_wordsPerRow = 0;
  HDC m_maskDc = nullptr;
  HGDIOBJ m_oldMaskBitmap = nullptr;
};

}  // namespace layout
