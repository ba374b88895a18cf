// An image list built from bitmap resources (found through the class
// library's resource search) and searched by resource identifier.
#pragma once

#include <vector>

#include "platform/classlib/classlib.h"

class CIdImageList : public CImageList {
 public:
  CIdImageList() = default;
  ~CIdImageList();

  // Replaces any earlier content: the list takes the size of the first
  // bitmap (32-bit colour with a mask) and each bitmap with the mask colour.
  // FALSE when no identifiers were given or the list cannot be made.
  BOOL Build(const UINT* ids, int count, COLORREF mask);
  // The index of the image of that identifier; -1 when it is not in the list.
  int IndexOfId(UINT id) const;
  void Draw(CDC* pDC, int index, int x, int y);

 private:
  void Clear();
  int m_nImages = 0;
  std::vector<HBITMAP> m_bitmaps;  // owned
  std::vector<UINT> m_ids;         // in image order
};
