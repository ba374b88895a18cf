// Size arithmetic of the layout renderer. FitSize works in extended
// precision so results match what earlier releases printed to the pixel.
#include "layout/size_helpers.h"

#include <cstdlib>

namespace layout {

SIZE GetRectSize(LONG left, LONG top, LONG right, LONG bottom) {
  return SIZE{std::labs(right - left), std::labs(bottom - top)};
}

SIZE FitSize(SIZE source, SIZE target) {
  if (source.cx == 0 || source.cy == 0) return source;
  const long double w =
      static_cast<long double>(target.cy) / static_cast<long double>(source.cy) * source.cx;
  const LONG width = static_cast<LONG>(w);  // truncation toward zero
  if (width <= target.cx) return SIZE{width, target.cy};
  const long double h =
      static_cast<long double>(target.cx) / static_cast<long double>(source.cx) * source.cy;
  return SIZE{target.cx, static_cast<LONG>(h)};
}

double TenthsOfMmToInches(double tenths) {
  constexpr double kFeetPerMetre = 3.280839895013123;
  return tenths * 0.1 * 12.0 * kFeetPerMetre * 0.001;
}

}  // namespace layout
