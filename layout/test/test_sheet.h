// A 24-bit top-down DIB section in a memory DC, and a layout processor whose
// pages are solid colours, for pixel checks of what the renderer drew.
#pragma once

#include <windows.h>

#include <vector>

#include "layout/layout_processor.h"

namespace layout_test {

class Sheet {
 public:
  Sheet(int width, int height);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  HDC dc() const { return m_dc; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  void Fill(COLORREF colour, RECT r);
  void Fill(COLORREF colour) { Fill(colour, RECT{0, 0, m_width, m_height}); }
  COLORREF Pixel(int x, int y) const;
  // Bounding box of the pixels of exactly this colour (empty when none).
  RECT Find(COLORREF colour) const;
  // Bounding box of the pixels that differ from colour, within area.
  RECT FindOther(COLORREF colour, RECT area) const;
  std::vector<BYTE> Bytes() const;

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  BYTE* m_bits = nullptr;
  int m_width, m_height, m_stride;
};

// Image i fills its page rectangle with colours[i]; images beyond the list
// draw nothing.
class SolidPages : public CLayoutProcessor {
 public:
  explicit SolidPages(std::vector<COLORREF> colours = {}) : m_colours(std::move(colours)) {}
  BOOL RenderPage(UINT image, HDC dc) override;
  std::vector<UINT> rendered;

  using CLayoutProcessor::BuildHeaderFooterString;
  using CLayoutProcessor::GetDPI;
  using CLayoutProcessor::ScaleFontToDPI;

 private:
  std::vector<COLORREF> m_colours;
};

// A layout with one image a sheet, no gap, no header, footer or watermark.
tag_DMLayout PlainLayout();
// Sheet parameters for one sheet of a job: the whole sheet is drawn.
CLayoutPrintParams SheetParams(const Sheet& sheet, std::vector<RECT> pages, const tag_DMLayout& layout,
                               UINT current = 0, UINT total = 1);
void SetText(char (&field)[32], const char* text);
DMFont Font(const char* face, short height72);

}  // namespace layout_test
