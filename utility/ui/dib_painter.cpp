// Loading one picture for a paint, and putting the device contexts back as
// they were afterwards.
#include "utility/ui/dib_painter.h"

#include "utility/ui/dib_resource.h"

// Load puts one bitmap resource into a memory device context, selects its palette into that
// context and the target, and keeps the objects it displaced. The destructor selects these back
// before it deletes anything, because GDI does not delete a bitmap that is still selected. The
// target context must therefore outlive the painter.
CDibPainter::~CDibPainter() {
  if (m_memoryDC) {
    if (m_oldBitmap) SelectObject(m_memoryDC, m_oldBitmap);
    if (m_oldMemoryPalette) SelectPalette(m_memoryDC, m_oldMemoryPalette, FALSE);
  }
  if (m_target && m_oldTargetPalette) SelectPalette(m_target, m_oldTargetPalette, FALSE);
  if (m_palette) DeleteObject(m_palette);
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_memoryDC) DeleteDC(m_memoryDC);
}

bool CDibPainter::Load(HDC target, UINT id) {
  if (m_bitmap || m_memoryDC) return false;  // one picture a painter
  m_target = target;
  utility::DibResource picture;
  if (!utility::LoadDibResource(id, target, true, picture)) return false;
  m_bitmap = picture.bitmap;
  m_palette = picture.palette;
  m_width = picture.width;
  m_height = picture.height;

  m_memoryDC = CreateCompatibleDC(target);
  // What was made so far stays in the members for the destructor to free.
  if (!m_memoryDC) return false;
  if (m_palette) {
    m_oldTargetPalette = SelectPalette(target, m_palette, FALSE);
    RealizePalette(target);
    m_oldMemoryPalette = SelectPalette(m_memoryDC, m_palette, FALSE);
    RealizePalette(m_memoryDC);
  }
  m_oldBitmap = SelectObject(m_memoryDC, m_bitmap);
  return true;
}
