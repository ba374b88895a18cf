// A small picture of a layout style on the current paper. It runs the real
// layout renderer into one memory bitmap a thumbnail (one, or a poster's
// tiles) with a sample picture for each logical page, and painting only
// scales those bitmaps into the owner's frame, adding the duplex marker and
// a booklet's fold line. The pictures and the job name come from the
// current resource source (the layout plug-in's library while its page is
// active).
#pragma once

#include <windows.h>

#include <vector>

#include "layout/layout_processor.h"
#include "pages/layout/layout_style.h"

class CDC;

class CLayoutPreview : public CLayoutProcessor {
 public:
  CLayoutPreview() = default;
  CLayoutPreview(const CLayoutPreview&) = delete;
  CLayoutPreview& operator=(const CLayoutPreview&) = delete;
  ~CLayoutPreview() override;

  // Rebuilds the thumbnails for the style; the owner sets the frame and the
  // paper size first.
  void Update(const LayoutStyle& style);
  // Draws the thumbnails, the duplex marker and the fold line.
  void Paint(CDC* pDC);
  void Paint(HDC dc);
  BOOL RenderPage(UINT image, HDC dc) override;

  // For an owner window: the frame is the window rectangle of its control
  // frameId; rebuilds for the style and the paper and invalidates the area.
  void UpdateInFrame(HWND owner, int frameId, int paperWidth, int paperLength, const LayoutStyle& style);
  // The owner's WM_PAINT.
  void PaintOwner(HWND owner);

  std::vector<HBITMAP> m_pBitmaps;  // one a thumbnail; NULL where none was made
  SIZE m_sizeThumb = {0, 0};
  SIZE m_sizePaper = {0, 0};  // tenths of a millimetre, turned when the layout turns the sheet
  std::vector<HDC> m_pDCs;    // memory DCs with the bitmaps selected
  int m_nPaperWidth = 0;      // set by the owner (tenths of a millimetre)
  int m_nPaperLength = 0;
  RECT m_rcFrame = {0, 0, 0, 0};  // set by the owner, in its client coordinates
  int m_nThumbnails = 1;
  int m_nPrevThumbnails = 0;
  int m_nDuplex = 1;
  int m_nPagesPerSheet = 0;
  BOOL m_bBooklet = FALSE;
  int m_nOrderFlags = 0;
  int m_nBorder = 0;
  int m_nBannerPaper = 0;

 private:
  void Release();
  void MakeThumbnail(int index, const LayoutStyle& style);
  void PaintMarker(HDC dc, POINT origin);
};
