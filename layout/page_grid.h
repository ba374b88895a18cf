// Where the images of a sheet go: CPageGrid puts 1, 2, 4, 6 or 9 logical
// pages on a sheet in the arrangement that gives them the most area;
// CPosterGrid cuts one enlarged page into overlapping tiles, one a sheet.
#pragma once

#include <windows.h>

#include <vector>

#include "common/devmode.h"

namespace layout {

class CPageGrid {
 public:
  CPageGrid() = default;
  virtual ~CPageGrid() = default;

  // False (and no grid) without page rectangles. The layout may be null
  // (one image a sheet).
  BOOL SetUp(const RECT& grid, const RECT* pages, UINT count, const tag_DMLayout* layout);
  // The rectangle image i is drawn into, fitted and centred in its cell; the
  // empty rectangle for an image without a page rectangle.
  RECT GetFittedRect(UINT image) const;

  UINT ImagesPerSheet() const { return m_images; }
  UINT Rows() const { return m_rows; }
  UINT Columns() const { return m_columns; }

 private:
  RECT m_grid = {};
  std::vector<RECT> m_pages;
  UINT m_images = 1;
  UINT m_rows = 1;
  UINT m_columns = 1;
  DWORD m_orderFlags = 0;
};

class CPosterGrid {
 public:
  CPosterGrid() = default;
  virtual ~CPosterGrid() = default;

  void SetUp(const RECT& grid, int dpiX, int dpiY, const tag_DMLayout& layout);
  // Tile t (the caller passes the sheet number mod TileCount()), relative to
  // the DC's origin.
  RECT GetTileRect(UINT tile) const;

  UINT TilesPerSide() const { return m_tilesDown; }
  ULONGLONG TileCount() const { return m_tileCount; }
  UINT Percent() const { return m_percent; }
  SIZE Overlap() const { return SIZE{static_cast<LONG>(m_overlapX), static_cast<LONG>(m_overlapY)}; }

 private:
  RECT m_grid = {};
  UINT m_tilesDown = 1;
  UINT m_tilesAcross = 1;
  ULONGLONG m_tileCount = 1;
  UINT m_percent = 0;
  UINT m_overlapX = 0;
  UINT m_overlapY = 0;
};

}  // namespace layout
