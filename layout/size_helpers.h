// Size arithmetic every part of the layout renderer shares: the size of a
// rectangle and the largest size of one aspect ratio that fits another.
#pragma once

#include <windows.h>

namespace layout {

// (|right - left|, |bottom - top|).
SIZE GetRectSize(LONG left, LONG top, LONG right, LONG bottom);
inline SIZE GetRectSize(const RECT& r) { return GetRectSize(r.left, r.top, r.right, r.bottom); }

// The largest size with source's aspect ratio that fits target. A source
// without width or height comes back unchanged.
SIZE FitSize(SIZE source, SIZE target);

// Tenths of a millimetre to inches, the way stored sizes have always been
// converted (through metres and feet).
double TenthsOfMmToInches(double tenths);

}  // namespace layout
