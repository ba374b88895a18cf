// CDibPainter: a bitmap resource with its palette in a memory device context
// compatible with a paint device context, for one paint; the caller copies
// it onto the target (the copy page's mask and picture).
#pragma once

#include <windows.h>

class CDibPainter {
 public:
  CDibPainter() = default;
  ~CDibPainter();
  CDibPainter(const CDibPainter&) = delete;
  CDibPainter& operator=(const CDibPainter&) = delete;

  // Loads bitmap `id` with its palette and prepares the memory context; false
  // when the resource is missing or the context cannot be made.
  bool Load(HDC target, UINT id);

  int m_width = 0;
  int m_height = 0;
  HDC m_memoryDC = nullptr;
  HPALETTE palette() const { return m_palette; }

 private:
  HDC m_target = nullptr;
  HBITMAP m_bitmap = nullptr;
  HPALETTE m_palette = nullptr;
  HPALETTE m_oldTargetPalette = nullptr;
  HPALETTE m_oldMemoryPalette = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
};
