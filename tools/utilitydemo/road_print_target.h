// PC copies printed through the whole print road (tools/printdemo) to the
// simulated device, which writes each page as a picture: the settings
// utility's copy draws onto a page as it would onto a printer's context, and
// the pages become one document of A4 pages at the road's resolution.
// Never shipped.
#pragma once

#include <string>
#include <vector>

#include "tools/printdemo/print_road.h"
#include "utility/services/print_target.h"

class RoadPrintTarget final : public utility::PrintTarget {
 public:
  // `road` is open; its pages are made at `dpi`.
  RoadPrintTarget(printroad::Road& road, int dpi) : road_(road), dpi_(dpi) {}
  ~RoadPrintTarget() override { End(); }
  RoadPrintTarget(const RoadPrintTarget&) = delete;
  RoadPrintTarget& operator=(const RoadPrintTarget&) = delete;

  // The page answers in the device mode's dots (its print quality), as a
  // printer's context would.
  bool Begin(const std::string& printer, const DEVMODEA& mode) override;
  int DeviceCaps(int index) override;
  bool StartDocument(const std::string& name) override;
  bool StartPage() override;
  bool DrawImage(const RECT& target, const RECT& source, const BITMAPINFO* info, const void* bits) override;
  bool EndPage() override { return !pages_.empty(); }
  // Prints the document's pages through the road.
  bool EndDocument() override;
  void End() override;

  // The device's number of the printed job (0 before), the pages it had,
  // and why printing failed.
  int deviceJob() const { return result_.deviceJob; }
  int pages() const { return result_.pages; }
  const std::string& error() const { return error_; }

 private:
  printroad::Road& road_;
  int dpi_;
  int dots_ = 600;  // of the device mode
  std::wstring title_;
  std::vector<printroad::Page> pages_;
  std::vector<SURFOBJ*> bitmaps_;
  printroad::Result result_;
  std::string error_;
};
