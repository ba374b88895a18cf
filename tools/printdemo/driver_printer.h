// The driver's user-interface library TsyUiNT at work on a printer of its
// own (a driver record whose configuration file is the tests' build of
// TsyUiNT, added on a USB port as the setup adds it): what its printer
// initialisation set up, and what it tells of the printer's papers and
// resolutions through the spooler. Never shipped.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace printroad {

struct DriverPrinter {
  // "port USB-Corvane_K940, BandSize 16777216, back end CVVJcc32.dll".
  std::string setUp;
  // "23 papers; resolutions 600x600 (default), 300x600, ...": the number of
  // papers and the resolutions in the driver's order, the default device
  // mode's marked.
  std::string capabilities;
};

// How a printer of the driver is added, beyond the driver's own record.
struct DriverPrinterOptions {
  std::wstring name;                        // the start of the printer's name; empty: a set-up printer
  const char* configFile = "uitest\\TsyUiNT.dll";
  bool withLanguageMonitor = false;
  std::wstring port;                        // empty: a USB port, as the setup adds it
  std::wstring shareName;                   // shared under this name; empty: not shared
  std::wstring driver;                      // empty: a driver record of the printer's own
  std::vector<std::wstring> dependentFiles; // of a driver record of the printer's own
};

// The driver's printer, there while this lives: the settings file and string
// library installed, the uninstall entry there (written and removed again
// when missing), the default printer kept.
class DriverPrinterSetUp {
 public:
  explicit DriverPrinterSetUp(const DriverPrinterOptions& options);
  // The configuration file by its path below the program's folder: the
  // tests' build of the library by default; the library as shipped
  // ("TsyUiNT.dll", beside the properties program it starts) for the
  // printing preferences.
  // withLanguageMonitor: the driver record names the language monitor
  // CVTSYMON (installed already), as the setup installs the driver, so the
  // ink library reaches the device through it.
  explicit DriverPrinterSetUp(const char* configFile = "uitest\\TsyUiNT.dll", bool withLanguageMonitor = false);
  ~DriverPrinterSetUp();
  DriverPrinterSetUp(const DriverPrinterSetUp&) = delete;
  DriverPrinterSetUp& operator=(const DriverPrinterSetUp&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& error() const { return error_; }
  const std::wstring& name() const { return name_; }
  const std::wstring& driver() const { return driver_; }
  // "Print at once", as a user may choose: the printer's jobs are no longer
  // queued, so the driver asks the graphics driver for back-end banding.
  bool PrintAtOnce();
  // The cartridges read once from the device, as the printer's Control
  // pages read them: the slots and alignment stored with the printer, so the
  // start of a document finds cached ink information and no pending change.
  // False when the device does not answer.
  bool ReadInkOnce();
  // The driver's default device mode for the printer (DocumentProperties);
  // empty when there is none.
  std::vector<BYTE> DefaultDevMode() const;
  // The driver's device mode for a paper, a quality (a DMRES_ value or a
  // resolution) and an orientation, merged into the default one by
  // DocumentProperties; empty when the driver refuses.
  std::vector<BYTE> DevMode(short paper, short quality, short orientation) const;
  // A device mode (one the driver made, perhaps for another printer) merged
  // into the printer's default one by the driver; empty when it refuses.
  std::vector<BYTE> Merged(const DEVMODEW* chosen) const;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
  std::wstring name_, driver_;
  std::string error_;
};

// False with the reason when the printer cannot be made or the driver does
// not answer.
bool ReadDriverPrinter(DriverPrinter* found, std::string* error);

}  // namespace printroad
