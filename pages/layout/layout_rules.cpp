// Layout rules and the edit pages' conversions.
#include "pages/layout/layout_rules.h"

#include <cstdlib>

namespace {

// Settles conflicts between the fields of a layout arrangement and converts overlap and font sizes
// for the edit pages. ApplyLayoutRules works in two passes: the duplex setting first cancels a
// layout type it cannot go with, then the remaining type resets the fields that do not belong to
// it. So a caller must set dwDuplex to suit a new booklet or poster before the call.
constexpr DWORD kNormal = 0, kBooklet = 1, kBookletPaper = 2, kPoster = 3, kBanner = 4;
constexpr DWORD kDefaultBundle = 8;

bool IsBooklet(DWORD type) { return type == kBooklet || type == kBookletPaper; }

void PlainArrangement(DMArrangement& a) {
  a.dwPagesPerSheet = 1;
  a.dwBorderStyle = 0;
  a.dwPageGap = 1;
}

void NoPoster(DMArrangement& a) {
  a.dwPosterMode = 0;
  a.dwPosterOverlap = 0;
}

// Adds half a step and truncates toward zero, so it rounds correctly only for values that are not
// negative.
double NearestMultiple(double value, double step) {
  return step * static_cast<double>(static_cast<long long>(value / step + 0.5));
}

}  // namespace

void ApplyLayoutRules(DMArrangement& a) {
  switch (a.dwDuplex) {
    case DMDUP_SIMPLEX:
      if (IsBooklet(a.dwLayoutType)) {
        a.dwLayoutType = kNormal;
        a.dwBookletPaper = 0;
        a.dwSheetsPerBundle = kDefaultBundle;
        PlainArrangement(a);
        a.dwOrderFlags = 0;
        a.dwBannerPaper = 0;
      }
      a.dwDuplexInstructions = 0;
      break;
    case DMDUP_VERTICAL:
      if (IsBooklet(a.dwLayoutType) || a.dwLayoutType == kPoster) {
        a.dwLayoutType = kNormal;
        a.dwBookletPaper = 0;
        a.dwSheetsPerBundle = kDefaultBundle;
        NoPoster(a);
        PlainArrangement(a);
        a.dwOrderFlags = 0;
        a.dwBannerPaper = 0;
      }
      break;
    case DMDUP_HORIZONTAL:
      if (a.dwLayoutType == kPoster) {
        a.dwLayoutType = kNormal;
        NoPoster(a);
        PlainArrangement(a);
        a.dwOrderFlags = 0;
        a.dwBannerPaper = 0;
      }
      break;
    default:
      break;
  }
  // Reads the type again, since the first switch may have turned it into kNormal.
  switch (a.dwLayoutType) {
    case kNormal:
      a.dwSheetsPerBundle = kDefaultBundle;
      a.dwBookletPaper = 0;
      NoPoster(a);
      a.dwBannerPaper = 0;
      break;
    case kBooklet:
    case kBookletPaper:
      PlainArrangement(a);
      NoPoster(a);
      a.dwDuplex = DMDUP_HORIZONTAL;
      a.dwBannerPaper = 0;
      break;
    case kPoster:
      a.dwSheetsPerBundle = kDefaultBundle;
      PlainArrangement(a);
      a.dwBookletPaper = 0;
      a.dwOrderFlags = 0;
      a.dwDuplex = DMDUP_SIMPLEX;
      a.dwDuplexInstructions = 0;
      a.dwBannerPaper = 0;
      break;
    case kBanner:
      PlainArrangement(a);
      a.dwBookletPaper = 0;
      a.dwOrderFlags = 0;
      a.dwSheetsPerBundle = kDefaultBundle;
      // The first switch has no banner case, so a banner wins over two-sided printing, where a
      // poster would be dropped.
      a.dwDuplex = DMDUP_SIMPLEX;
      a.dwDuplexInstructions = 0;
      NoPoster(a);
      break;
    default:
      break;
  }
}

double OverlapForDisplay(DWORD stored, bool metric) {
  if (metric) return NearestMultiple(stored * 0.1, 0.1);
  return NearestMultiple(stored * 0.1 * 12.0 * 3.280839895013123 * 0.001, 0.05);
}

// Truncates, unlike the display side: 100 stored shows as 0.40 inch, which comes back as 101.6 and
// is kept as 101.
DWORD OverlapFromDisplay(double shown, bool metric) {
  double tenths = metric ? shown * 10.0 : shown * 0.08333333333333333 * 0.3048 * 1000.0 * 10.0;
  // Kept to a signed 16-bit value, as the field always held.
  return static_cast<DWORD>(static_cast<short>(static_cast<long>(tenths)));
}

bool UserUnitsMetric() {
  char measure[4] = {};
  // A failed query means inches.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, sizeof measure) <= 0) return false;
  return measure[0] == '0' && measure[1] == '\0';
}

void LimitFontSize(LOGFONTA& font, int pixelsPerInch) {
  if (pixelsPerInch <= 0) return;
  const long scaled = std::labs(font.lfHeight) * 72L;
  long points = scaled / pixelsPerInch;
  if (scaled % pixelsPerInch >= (pixelsPerInch + 1) / 2) ++points;  // halves go up
  // At 600 pixels per inch a height of -10205 rounds to 1225 points and becomes -10200, while
  // -10204 rounds to 1224 and stays.
  if (points > kMaxFontPoints) font.lfHeight = -MulDiv(kMaxFontPoints, pixelsPerInch, 72);
}
