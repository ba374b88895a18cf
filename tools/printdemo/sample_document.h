// The sample document of the demonstration: an A4 portrait page with text,
// lines, shapes and a photograph-like colour picture, and an A4 landscape
// page.
#pragma once

#include <vector>

#include "tools/printdemo/print_road.h"

namespace printroad {

// Settings an application takes from the printing preferences for every
// page: landscape lays the first page out across (its content scaled to the
// page's height), monochrome asks the driver for black ink alone.
struct PageSettings {
  bool landscape = false;
  bool monochrome = false;
};

class SampleDocument {
 public:
  // Drawn at dpi dots an inch (300 or 600 on a PC, 100 on the test machine).
  explicit SampleDocument(ULONG dpi, const PageSettings& settings = {});
  ~SampleDocument();
  SampleDocument(const SampleDocument&) = delete;
  SampleDocument& operator=(const SampleDocument&) = delete;

  // The pages printed with the driver's own device modes (the first page's
  // and the second's), made for the dots per inch the document was drawn at.
  void UseDevModes(const EXTDEVMODEW& first, const EXTDEVMODEW& second);

  // Only the portrait page (the benchmark's page).
  std::vector<Page> FirstPage() const { return {pages_[0]}; }
  const std::vector<Page>& Pages() const { return pages_; }

 private:
  FONTOBJ* Font(int height, int weight, bool italic, const wchar_t* face);
  SURFOBJ* Photograph(LONG cx, LONG cy);

  std::vector<Page> pages_;
  std::vector<void*> objects_;
  std::vector<std::wstring*> texts_;
};

}  // namespace printroad
