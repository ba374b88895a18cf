// Opening, drawing and closing a sheet side, the sheet's resolution, and
// the orientation choice for N-up sheets.
#include "layout/layout_processor.h"

#include <new>

#include "layout/layout_fields.h"
#include "layout/page_grid.h"
#include "layout/size_helpers.h"
#include "layout/watermark.h"

using layout::CDWatermarkRenderer;
using layout::CPageGrid;
using layout::CPosterGrid;

namespace {

// Draws a sheet side in three stages that share an owned copy of the parameters, the watermark
// renderer and the resolution. BeginPhysicalPage copies the parameters, derives the resolution and
// prepares the watermark; Render lays out the area that header and footer leave free and sends
// each cell through PlaceImage to the subclass's RenderPage; EndPhysicalPage frees both objects.
// ShouldRotatePage needs no open sheet: it tries the page grid on the sheet both ways round.
constexpr UINT kExpandedTextBytes = 520;
constexpr DWORD kLayoutBooklet = 1;
constexpr DWORD kLayoutPoster = 3;

// The gap taken off every image cell, in inches, by the record's gap value.
float GapInches(DWORD gap) {
  switch (gap) {
    case 0: return 0.0f;
    case 2: return 0.125f;
    case 4: return 0.5f;
    default: return 0.25f;
  }
}

// Turned-over rectangles count as empty too. GetRectSize would give them a positive size, so
// PlaceImage has to ask this first.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

CLayoutProcessor::CLayoutProcessor()
    : m_sizeDPI{0, 0}, m_pPrintParams(nullptr), m_pWatermark(nullptr), m_LocalTime{} {
  GetLocalTime(&m_LocalTime);
}

// Both pointers start null because each processor deletes its own in EndPhysicalPage; a shared one
// would be freed twice.
CLayoutProcessor::CLayoutProcessor(const CLayoutProcessor& other)
    : m_sizeDPI(other.m_sizeDPI),
      m_pPrintParams(nullptr),
      m_pWatermark(nullptr),
      m_LocalTime(other.m_LocalTime) {}

CLayoutProcessor& CLayoutProcessor::operator=(const CLayoutProcessor& other) {
  // Without this test, assigning a processor to itself would close its open sheet.
  if (&other != this) {
    EndPhysicalPage();
    m_sizeDPI = other.m_sizeDPI;
    m_LocalTime = other.m_LocalTime;
  }
  return *this;
}

CLayoutProcessor::~CLayoutProcessor() { EndPhysicalPage(); }

BOOL CLayoutProcessor::BeginPhysicalPage(CLayoutPrintParams& params) {
  if (m_pPrintParams || m_pWatermark || !params.ValidateData()) return FALSE;
  m_pPrintParams = new (std::nothrow) CLayoutPrintParams(params);
  if (!m_pPrintParams) return FALSE;
  // The resolution has to be known before the watermark font is scaled below and before Render
  // turns the gap into pixels.
  SetDPI(*m_pPrintParams);

  const tag_DMLayout* layout = m_pPrintParams->GetLayout();
  const std::string text = layout::FieldText(layout->Watermark.szText);
  if (!text.empty()) {
    LOGFONTA font = layout::WidenFont(layout->Watermark.lfFont);
    ScaleFontToDPI(font, m_sizeDPI);
    m_pWatermark = new (std::nothrow) CDWatermarkRenderer;
    if (m_pWatermark) {
      char expanded[kExpandedTextBytes];
      BuildHeaderFooterString(text.c_str(), expanded, sizeof(expanded), m_pPrintParams->GetJobName(),
                              m_pPrintParams->GetCurrentPhysicalPage(),
                              m_pPrintParams->GetTotalPhysicalPages());
      // A watermark without a mask draws nothing; the sheet still prints.
      m_pWatermark->SetUp(m_pPrintParams->GetDC(), expanded, font, layout->Watermark.crColor,
                          static_cast<short>(layout->Watermark.wAngle),
                          m_pPrintParams->GetPhysicalPageRect());
    }
  }
  return TRUE;
}

BOOL CLayoutProcessor::Render() {
  // Checked again because copying the rectangles can run out of memory and leave none, and the
  // code below reads pages[0].
  if (!m_pPrintParams || !m_pPrintParams->ValidateData()) return FALSE;
  CLayoutPrintParams& params = *m_pPrintParams;
  HDC dc = params.GetDC();
  tag_DMLayout* layout = params.GetLayout();
  const DMArrangement& arrangement = layout->Arrangement;

  const float gapInches = GapInches(arrangement.dwPageGap);
  const SIZE gap = ConvertInchesToPixels(gapInches, gapInches);

  // A local copy, so the room taken by header and footer is worked out afresh for each band and
  // does not add up.
  RECT freeRect = params.GetPhysicalPageRect();
  ProcessHeadersAndFooters(dc, layout, &freeRect, params.GetCurrentPhysicalPage(),
                           params.GetTotalPhysicalPages(), params.GetJobName());

  RECT* pages = params.GetPageRects();
  if (arrangement.dwLayoutType == kLayoutPoster) {
    CPosterGrid poster;
    poster.SetUp(freeRect, m_sizeDPI.cx, m_sizeDPI.cy, *layout);
    // Page 5 of a 2 x 2 poster gives tile 5 % 4 = 1. TileCount is at least 1.
    const UINT tile = static_cast<UINT>(params.GetCurrentPhysicalPage() % poster.TileCount());
    RECT cell = poster.GetTileRect(tile);
    InflateRect(&cell, -gap.cx, -gap.cy);
    PlaceImage(0, dc, cell, pages[0], arrangement.dwBorderStyle);
  } else {
    CPageGrid grid;
    if (grid.SetUp(freeRect, pages, params.GetNumPageRects(), layout)) {
      const UINT count = params.GetNumPageRects();
      // A short last sheet, say 3 pages on a 4-up grid, draws 3 images; going on to 4 would read
      // past the end of pages.
      const UINT images = grid.ImagesPerSheet() < count ? grid.ImagesPerSheet() : count;
      for (UINT i = 0; i < images; ++i) {
        RECT cell = grid.GetFittedRect(i);
        if (arrangement.dwLayoutType == kLayoutBooklet) {
          // The booklet's gap runs between its two images, halved at the
          // edges across from it.
          if (grid.Columns() > 1) {
            // With a gap of 150 pixels, image 0 loses 150 on its right and image 1 loses 150 on
            // its left, while top and bottom lose 75 each.
            if (i == 0) cell.right -= gap.cx; else cell.left += gap.cx;
            cell.top += gap.cy / 2;
            cell.bottom -= gap.cy / 2;
          } else if (grid.Rows() > 1) {
            if (i == 0) cell.bottom -= gap.cy; else cell.top += gap.cy;
            cell.left += gap.cx / 2;
            cell.right -= gap.cx / 2;
          }
        } else {
          InflateRect(&cell, -gap.cx, -gap.cy);
        }
        PlaceImage(i, dc, cell, pages[i], arrangement.dwBorderStyle);
      }
    }
  }

  if (m_pWatermark) m_pWatermark->Draw();
  return TRUE;
}

void CLayoutProcessor::PlaceImage(UINT image, HDC dc, RECT cell, const RECT& pageRect,
                                  DWORD borderStyle) {
  // An empty cell (a poster of no tiles, a gap wider than the cell) shows
  // nothing: a viewport of no size would leave the old mapping in place.
  const SIZE pageSize = layout::GetRectSize(pageRect);
  if (IsEmpty(cell) || pageSize.cx == 0 || pageSize.cy == 0) return;
  const SIZE cellSize = layout::GetRectSize(cell);

  SIZE oldWindowExt, oldViewportExt;
  POINT oldViewportOrg;
  // The extents can only be changed in a scalable mapping mode, so the mode comes first. A
  // 4800-wide page in a 2400-wide cell is then drawn in its own coordinates and lands at half
  // size.
  const int oldMode = SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, pageSize.cx, pageSize.cy, &oldWindowExt);
  SetViewportExtEx(dc, cellSize.cx, cellSize.cy, &oldViewportExt);
  SetViewportOrgEx(dc, cell.left, cell.top, &oldViewportOrg);

  RenderPage(image, dc);  // a page that fails to draw still gets its border
  RenderPageBorders(dc, borderStyle, pageRect);

  // The extents go back while the mode is still anisotropic; after a return to a fixed mode such
  // as MM_TEXT these calls would be ignored.
  SetViewportOrgEx(dc, oldViewportOrg.x, oldViewportOrg.y, nullptr);
  SetViewportExtEx(dc, oldViewportExt.cx, oldViewportExt.cy, nullptr);
  SetWindowExtEx(dc, oldWindowExt.cx, oldWindowExt.cy, nullptr);
  SetMapMode(dc, oldMode);
}

// Nulling the pointers lets this run twice and lets BeginPhysicalPage accept the next sheet.
void CLayoutProcessor::EndPhysicalPage() {
  delete m_pPrintParams;
  m_pPrintParams = nullptr;
  delete m_pWatermark;
  m_pWatermark = nullptr;
}

BOOL CLayoutProcessor::ShouldRotatePage(tag_DMLayout* layout, RECT physicalPage, RECT* pageRects,
                                        UINT count) {
  if (!layout) return FALSE;
  const SIZE sheet = layout::GetRectSize(physicalPage);
  auto firstImageArea = [&](const RECT& grid) -> LONGLONG {
    CPageGrid g;
    if (!g.SetUp(grid, pageRects, count, layout)) return 0;
    const SIZE s = layout::GetRectSize(g.GetFittedRect(0));
    return static_cast<LONGLONG>(s.cx) * s.cy;
  };
  const LONGLONG asIs = firstImageArea(physicalPage);
  const LONGLONG turned = firstImageArea(RECT{0, 0, sheet.cy, sheet.cx});
  // On a 2-up sheet of 4800 x 6600, pages of that same size get 2400 x 3300 each; on the turned
  // sheet they get 3300 x 4537, so the answer is TRUE. Without pages both areas are 0 and the
  // answer is FALSE.
  return asIs < turned;
}

SIZE CLayoutProcessor::MaximizeSize(SIZE source, SIZE target) { return layout::FitSize(source, target); }

void CLayoutProcessor::SetDPI(SIZE dpi) { m_sizeDPI = dpi; }

void CLayoutProcessor::SetDPI(CLayoutPrintParams& params) {
  const SIZE paper = params.GetPageDimensions();
  // Paper of no size cannot give a resolution (it would divide by 0): the
  // DC's own is taken instead.
  if (params.IsPageDimensionsValid() && paper.cx > 0 && paper.cy > 0) {
    const SIZE drawn = layout::GetRectSize(params.GetPhysicalPageRect());
    // 4800 pixels drawn on paper 2159 tenths of a millimetre wide (8.5 inches) give 564, the
    // fraction being cut off.
    m_sizeDPI.cx = static_cast<LONG>(drawn.cx / layout::TenthsOfMmToInches(paper.cx));
    m_sizeDPI.cy = static_cast<LONG>(drawn.cy / layout::TenthsOfMmToInches(paper.cy));
  } else {
    m_sizeDPI.cx = GetDeviceCaps(params.GetDC(), LOGPIXELSX);
    m_sizeDPI.cy = GetDeviceCaps(params.GetDC(), LOGPIXELSY);
  }
}

SIZE CLayoutProcessor::GetDPI() { return m_sizeDPI; }
CLayoutPrintParams* CLayoutProcessor::GetPrintParams() { return m_pPrintParams; }
layout::CDWatermarkRenderer* CLayoutProcessor::GetWatermarkRenderer() { return m_pWatermark; }

SIZE CLayoutProcessor::GetPageDimensions(CLayoutPrintParams& params) {
  if (params.IsPageDimensionsValid()) return params.GetPageDimensions();
  return SIZE{GetDeviceCaps(params.GetDC(), HORZSIZE), GetDeviceCaps(params.GetDC(), VERTSIZE)};
}

SIZE CLayoutProcessor::ConvertInchesToPixels(float x, float y) {
  return SIZE{static_cast<LONG>(m_sizeDPI.cx * x), static_cast<LONG>(m_sizeDPI.cy * y)};
}

void CLayoutProcessor::ScaleFontToDPI(LOGFONTA& font, SIZE dpi) {
  // Multiplying before dividing keeps precision: at 600 dpi a height of -12 becomes -100, where
  // taking 600 / 72 first would give -96.
  font.lfWidth = dpi.cx * font.lfWidth / 72;
  font.lfHeight = dpi.cy * font.lfHeight / 72;
}
