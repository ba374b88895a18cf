// The rectangle tracker's record.
#include "platform/classlib/rect_tracker.h"

// A null source leaves m_rect as its own default constructor made it.
CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : m_nStyle(nStyle) {
  if (lpSrcRect) m_rect.CopyRect(*lpSrcRect);
}

CRectTracker::~CRectTracker() = default;
