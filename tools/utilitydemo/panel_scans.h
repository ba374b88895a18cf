// The demonstration's pieces around the panel's scans: the Scan To folder,
// what a saved scan shows, and the printer the settings utility asks for a
// copy's settings. Never shipped.
#pragma once

#include <string>

// Empties (or makes) the folder and points the settings' Scan To entry 1
// (the user folder) at it; false when the first run's entries are missing.
bool UseScanFolder(const std::string& folder);

// "630 x 1050, 24 bits, chart through the scan's tones: match" for a BMP
// scanned at `dpi` from the frame's top left corner of chart page `page`.
std::string DescribeScan(const std::string& path, int dpi, int page);

// The printer the utility asks for the copy's settings (its name: the
// utility's printer name) on the test driver model, whose user-interface
// library answers the document properties; the copy's pages go to the print
// road's own printer. There while this lives.
class CopySettingsPrinter {
 public:
  CopySettingsPrinter();
  ~CopySettingsPrinter();
  CopySettingsPrinter(const CopySettingsPrinter&) = delete;
  CopySettingsPrinter& operator=(const CopySettingsPrinter&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};
