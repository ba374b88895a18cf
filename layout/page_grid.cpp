// The N-up page grid and the poster grid of the layout renderer.
#include "layout/page_grid.h"

#include "layout/size_helpers.h"

namespace layout {
namespace {

// Works out where images land on a sheet, in two independent classes that share the size helpers.
// CPageGrid finds its row count by trial in SetUp, and GetFittedRect then derives each cell from
// it. CPosterGrid turns the poster mode into tiles a side and a percentage, and GetTileRect shifts
// the enlarged page according to the tile. In both, SetUp has to come before the rectangles are
// asked for.
constexpr DWORD kLayoutBooklet = 1;
constexpr DWORD kLayoutBookletPaper = 2;
constexpr DWORD kOrderAcrossFirst = 0x1;

UINT ImagesOnASheet(const tag_DMLayout* layout) {
  if (!layout) return 1;
  const DMArrangement& a = layout->Arrangement;
  if (a.dwLayoutType == kLayoutBooklet || a.dwLayoutType == kLayoutBookletPaper) return 2;
  switch (a.dwPagesPerSheet) {
    case 2: case 4: case 6: case 9: return a.dwPagesPerSheet;
    default: return 1;
  }
}

}  // namespace

BOOL CPageGrid::SetUp(const RECT& grid, const RECT* pages, UINT count, const tag_DMLayout* layout) {
  // Clearing first makes GetFittedRect return empty rectangles after a failed call; the other
  // fields keep their earlier values, so callers must check the result.
  m_pages.clear();
  if (count == 0 || !pages) return FALSE;
  m_grid = grid;
  m_pages.assign(pages, pages + count);
  m_images = ImagesOnASheet(layout);
  m_orderFlags = layout ? layout->Arrangement.dwOrderFlags : 0;

  // The number of rows that gives the placed pages the most area; a tie
  // keeps fewer rows.
  const SIZE size = GetRectSize(grid);
  const UINT placed = m_images < count ? m_images : count;
  UINT bestRows = 1;
  LONG bestScore = 0;
  for (UINT rows = 1; rows <= m_images; ++rows) {
    // Rounds up so that every image has a cell: 6 images in 4 rows take 2 columns, leaving two
    // cells unused.
    const UINT columns = (m_images + rows - 1) / rows;
    const SIZE cell{size.cx / static_cast<LONG>(columns), size.cy / static_cast<LONG>(rows)};
    LONG score = 0;
    for (UINT i = 0; i < placed; ++i) {
      const SIZE fit = FitSize(GetRectSize(m_pages[i]), cell);
      score += fit.cx * fit.cy;
    }
    if (score > bestScore) {
      bestScore = score;
      bestRows = rows;
    }
  }
  m_rows = bestRows;
  m_columns = (m_images + m_rows - 1) / m_rows;
  return TRUE;
}

RECT CPageGrid::GetFittedRect(UINT image) const {
  if (image >= m_pages.size()) return RECT{0, 0, 0, 0};
  UINT column, row;
  if (m_orderFlags & kOrderAcrossFirst) {
    column = image % m_columns;
    row = image / m_columns;
  } else {
    // With 6 images in 2 rows and 3 columns, image 4 goes to column 2, row 0 here, but to column
    // 1, row 1 when filling across first.
    column = image / m_rows;
    row = image % m_rows;
  }
  const SIZE size = GetRectSize(m_grid);
  const LONG cellW = size.cx / static_cast<LONG>(m_columns);
  const LONG cellH = size.cy / static_cast<LONG>(m_rows);
  const LONG cellLeft = m_grid.left + cellW * static_cast<LONG>(column);
  const LONG cellTop = m_grid.top + cellH * static_cast<LONG>(row);
  const SIZE fit = FitSize(GetRectSize(m_pages[image]), SIZE{cellW, cellH});
  RECT r;
  // A 2000-wide fit in a 2400-wide cell starts 1200 - 1000 = 200 in from the cell's left.
  r.left = cellLeft + cellW / 2 - fit.cx / 2;
  r.top = cellTop + cellH / 2 - fit.cy / 2;
  r.right = r.left + fit.cx;
  r.bottom = r.top + fit.cy;
  return r;
}

void CPosterGrid::SetUp(const RECT& grid, int dpiX, int dpiY, const tag_DMLayout& layout) {
  m_grid = grid;
  const DMArrangement& a = layout.Arrangement;
  // These values stay for an unknown mode: at 0 percent GetTileRect returns a rectangle of no
  // size, which PlaceImage skips.
  UINT tiles = 1, percent = 0;
  switch (a.dwPosterMode) {
    case 2: tiles = 2; percent = 200; break;
    case 3: tiles = 3; percent = 300; break;
    case 4: tiles = 4; percent = 400; break;
    case 5:
      percent = a.dwPosterPercent;
      // Rounds up, so 201 percent needs 3 tiles a side and 200 only 2.
      tiles = (percent + 99) / 100;
      break;
  }
  // Below one tile a side (an enlargement of 0 percent) the poster is treated
  // like an unknown mode: one tile with nothing on it. Zero tiles would leave
  // the caller dividing by a tile count of 0.
  if (tiles < 1) {
    tiles = 1;
    percent = 0;
  }
  m_tilesDown = m_tilesAcross = tiles;
  m_tileCount = static_cast<ULONGLONG>(tiles) * tiles;  // never wraps to 0
  m_percent = percent;
  m_overlapX = static_cast<UINT>(TenthsOfMmToInches(a.dwPosterOverlap) * dpiX);
  m_overlapY = static_cast<UINT>(TenthsOfMmToInches(a.dwPosterOverlap) * dpiY);
}

RECT CPosterGrid::GetTileRect(UINT tile) const {
  const SIZE size = GetRectSize(m_grid);
  const UINT w = static_cast<UINT>(size.cx), h = static_cast<UINT>(size.cy);
  const UINT n = m_tilesAcross;
  const UINT column = tile % n, row = tile / n;
  const UINT tw = w * m_percent / 100 - m_overlapX * (n - 1);
  const UINT th = h * m_percent / 100 - m_overlapY * (n - 1);
  RECT r;
  // With w 4800, 200 percent and an overlap of 236, tw is 9364; tile 0 starts at 118 and tile 1 at
  // 118 - 4564 = -4446. The casts come before the outer subtraction because the result can be
  // negative.
  r.left = static_cast<LONG>((w * n - tw) / 2) - static_cast<LONG>(w - m_overlapX) * static_cast<LONG>(column);
  r.top = static_cast<LONG>((h * n - th) / 2) - static_cast<LONG>(h - m_overlapY) * static_cast<LONG>(row);
  r.right = r.left + static_cast<LONG>(tw);
  r.bottom = r.top + static_cast<LONG>(th);
  return r;
}

}  // namespace layout
