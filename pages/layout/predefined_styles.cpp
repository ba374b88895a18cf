// The installed style file's predefined styles: four watermarks, three
// page-per-sheet layouts, a poster, a booklet and two-sided printing.
#include "pages/layout/predefined_styles.h"

#include <cstring>

namespace {

// Builds the ten predefined styles and writes them to a style file. Each starts as the default
// LayoutStyle, and the helpers change only what sets it apart. Names, watermark texts and footers
// must match the English entries in layout_style.cpp exactly, because LocalizePredefined finds
// translations by comparing the whole text.
constexpr char kPageOfPages[] = "Page <PAGE#> of <#PAGES>";
constexpr char kPageNumber[] = "Page <PAGE#>";
constexpr COLORREF kWatermarkGrey = RGB(192, 192, 192);
constexpr COLORREF kUrgentRed = RGB(255, 0, 0);

LayoutStyle Style(const char* name) {
  LayoutStyle style;
  std::memset(style.szStyleName, 0, sizeof style.szStyleName);
  // Copies at most 31 characters, so the last byte stays zero and ends the name.
  std::strncpy(style.szStyleName, name, sizeof style.szStyleName - 1);
  return style;
}

LayoutStyle Watermarked(const char* name, COLORREF color) {
  LayoutStyle style = Style(name);
  std::strncpy(style.Watermark.szText, name, sizeof style.Watermark.szText - 1);
  style.Watermark.crColor = color;
  return style;
}

LayoutStyle PagesPerSheet(const char* name, DWORD pages) {
  LayoutStyle style = Style(name);
  style.Arrangement.dwPagesPerSheet = pages;
  style.Arrangement.dwBorderStyle = 1;
  std::strncpy(style.Footer.szText, kPageOfPages, sizeof style.Footer.szText - 1);
  return style;
}

}  // namespace

std::vector<LayoutStyle> PredefinedLayoutStyles() {
  std::vector<LayoutStyle> styles = {
      Watermarked("Draft", kWatermarkGrey),   Watermarked("Confidential", kWatermarkGrey),
      Watermarked("For Review", kWatermarkGrey), Watermarked("Urgent", kUrgentRed),
      PagesPerSheet("2 per Sheet", 2),        PagesPerSheet("4 per Sheet", 4),
      PagesPerSheet("9 per Sheet", 9)};

  // Stays one-sided from the default style, which the layout rules require of a poster.
  LayoutStyle poster = Style("2x2 Poster");
  poster.Arrangement.dwLayoutType = 3;
  poster.Arrangement.dwPosterMode = 2;
  styles.push_back(poster);

  LayoutStyle booklet = Style("Booklet");
  booklet.Arrangement.dwLayoutType = 1;
  std::strncpy(booklet.Footer.szText, kPageNumber, sizeof booklet.Footer.szText - 1);
  styles.push_back(booklet);

  LayoutStyle duplex = Style("Duplex");
  // The only style here that is not one-sided, so Load leaves it out for a printer without duplex.
  duplex.Arrangement.dwDuplex = DMDUP_VERTICAL;
  std::strncpy(duplex.Footer.szText, kPageNumber, sizeof duplex.Footer.szText - 1);
  styles.push_back(duplex);
  return styles;
}

BOOL WriteInstalledStyleFile(const std::string& path, LayoutStyleEnvironment& environment) {
  LayoutStyleList list(environment);  // holds the built-in style, which is not written
  for (const LayoutStyle& style : PredefinedLayoutStyles()) list.m_styles.push_back(style);
  // Ten styles without the built-in one. Left at 0, Save would count them all as user styles, and
  // they would not be translated after loading.
  list.m_nPredefined = static_cast<int>(list.m_styles.size()) - 1;
  return list.Save(path);
}
