// The Windows 9x print road in one process, run as Windows 98: the spooler
// stand-in despools the driver's own spool file through the suite's print
// processor CVVJPP (on CVHVPLIB, with the 9x printer driver stand-in
// banding the pages), whose bands go through the imaging library stand-in;
// the print data goes through the language monitor CVTSYMON and its USB
// port to the simulated K940, which prints each page as a picture into its
// folder. Used by the 9x demonstration and its test; never shipped.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/spool_format.h"
#include "device/core/sim_device.h"

namespace printroad9x {

// The printer driver's unprintable margins on every side, thousandths of an
// inch: the road sets them on the driver, and spool files written for it
// declare their pages' printable area inside them.
inline constexpr UINT kDriverMargin = 125;

// A page as the driver spools it: the paper (width and height in pixels at
// dpi, as oriented) and the printable area inside the driver's margins,
// where the processor lays out the sheet (and a footer must fall to print).
PAGE_INFO DriverPageInfo(int width, int height, int dpi);

struct Result {
  DWORD jobId = 0;            // the spooler's
  BOOL printResult = FALSE;   // the print processor's answer for the job
  DWORD lastError = 0;        // and its error
  size_t bytesToDevice = 0;   // print data the device received
  int deviceJob = 0;          // the device's number of the job (0: none)
  bool deviceJobComplete = false;
  double seconds = 0;         // from the job's submission to its end
  int logicalPages = 0;       // the document's pages, as the processor counted them
  int sheetSides = 0;         // pages the device printed
  int bandsPerSide = 0;       // bands of a sheet side, as the processor told last
  // The job's status as the print processor library tells it to others
  // (TSYGetPrintProcessorJobStatus), read while the job printed: "page n of
  // m, sheet side s of t", each different answer once.
  std::vector<std::string> status;
};

class Road {
 public:
  ~Road();
  // Sets up the device in deviceFolder, the language monitor, the imaging
  // libraries in the system folder, the print processor and a printer on the
  // USB port, and reads the cartridges once (the processor's check before a
  // job reads them from the ink library's cache).
  // freshDevice false keeps the device's state and earlier jobs (a
  // demonstration printing after another into the same folder).
  bool Open(const std::string& deviceFolder, std::string* error, bool freshDevice = true);
  // Spools the driver's own spool file as one job and waits for its end.
  bool Print(const std::vector<BYTE>& spoolFile, const wchar_t* document, Result* result, std::string* error);
  void Close();

  simdevice::Device& Device() { return *device_; }
  const std::string& PrinterName() const { return printerNameA_; }

 private:
  std::unique_ptr<simdevice::Device> device_;
  std::wstring printerName_;
  std::string printerNameA_;
};

}  // namespace printroad9x
