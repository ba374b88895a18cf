// CRectTracker: a rectangle with the style of its frame and handles, the
// record that a window keeps for a rectangle the user may move or size.
#pragma once

#include "platform/classlib/gdi.h"

class CLASSLIB_API CRectTracker {
 public:
  enum StyleFlags : UINT {
    solidLine = 1,
    dottedLine = 2,
    hatchedBorder = 4,
    resizeInside = 8,
    resizeOutside = 16,
    hatchInside = 32,
  };

  CRectTracker() = default;
  CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
  virtual ~CRectTracker();

  CRect m_rect;
  UINT m_nStyle = 0;
  int m_nHandleSize = 4;
};
