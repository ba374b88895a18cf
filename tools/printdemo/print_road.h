// The whole NT print road in one process: the graphics engine stand-in plays
// the NT graphics driver TsyGrxNT in back-end mode, which hands its bands to
// CVVJcc32 and the imaging library stand-in; the print data goes through the
// spooler stand-in, the language monitor CVTSYMON and its USB port monitor,
// and the device-channel stand-in to the simulated K940, which prints each
// page as a picture into its folder. Used by the demonstration, its test and
// the benchmark; never shipped.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "device/core/sim_device.h"
#include "platform/engine/engine_host.h"

namespace printroad {

class DriverPrinterSetUp;

struct Page {
  EXTDEVMODEW devmode;
  std::vector<HostPageItem> items;
};

struct Result {
  int pages = 0;
  int bands = 0;              // bands handed to the back end (a page in one piece counts 1)
  size_t bytesToDevice = 0;   // print data the device received
  double seconds = 0;         // from the document's start to the device's last page
  int deviceJob = 0;          // the device's number of the job
  // What the device status library told, once a second while printing:
  // "page n of m, p %", each different answer once.
  std::vector<std::string> status;
};

// Deletes a device folder with the files in it.
void RemoveFolder(const std::string& folder);

// A filled rectangle of a page.
HostPageItem Fill(LONG left, LONG top, LONG right, LONG bottom, COLORREF color);
// An item that draws nothing: the step runs when its turn comes while the
// page is drawn (once a band), as an application's own work between its
// drawing calls. The step must outlive the printing.
HostPageItem Call(const std::function<void()>* step);

// A device mode for an A4 page (or any size) in back-end mode.
EXTDEVMODEW DevMode(ULONG width, ULONG height, ULONG dpi, ULONG bpp, bool landscape);

class Road {
 public:
  Road();
  ~Road();
  // Sets up the device in deviceFolder, the language monitor, the imaging
  // libraries and a printer on the USB port; bandSize 0 keeps the default.
  // checkDevice false: the channel library in use is not the simulated
  // device's (the benchmark's counting one), so Print does not look for the
  // job in the device's folder and leaves bytesToDevice 0. keepDevice: the
  // device goes on as it is, with the pages printed before (its next job
  // gets the next number); else it starts from its factory state.
  bool Open(const std::string& deviceFolder, DWORD bandSize, std::string* error, bool checkDevice = true,
            bool keepDevice = false);
  // As Open, but the pages go to the driver's own printer (a printer of
  // TsyUiNT's record, set up by the driver, see DriverPrinterSetUp), which
  // prints at once, so the driver chooses back-end banding; its cartridges
  // are read once here, so each document starts without asking the user.
  // The pages' device modes then come from the driver (DriverDevMode).
  // checkDevice as for Open.
  bool OpenOnDriversPrinter(const std::string& deviceFolder, std::string* error, bool keepDevice = false,
                            bool checkDevice = true);
  // The driver's device mode for a paper, a quality and an orientation on
  // the driver's printer, or the given record merged into the printer's by
  // the driver (DocumentProperties); false when the road is not on the
  // driver's printer or the driver refuses.
  bool DriverDevMode(short paper, short quality, short orientation, EXTDEVMODEW* dm) const;
  bool DriverDevMode(const EXTDEVMODEW& chosen, EXTDEVMODEW* dm) const;
  // The page as the graphics driver lays it out for a device mode (its
  // device context's GDIINFO: size in dots, dots per inch).
  bool PageGeometry(const EXTDEVMODEW& dm, GDIINFO* gdi) const;
  // Prints the pages as one document; a page whose device mode differs from
  // the previous one's is reached by a reset of the device. beforePage, when
  // given, is called with each page's number (1 first) once the document has
  // started and before the page is drawn.
  bool Print(const std::vector<Page>& pages, const wchar_t* title, Result* result, std::string* error,
             const std::function<void(int)>& beforePage = {});
  // Writes the ink usage the printer still owes the device, closes the
  // printer and takes it away again.
  void Close();

  simdevice::Device& Device() { return *device_; }
  const std::string& PrinterName() const { return printerNameA_; }

 private:
  bool PrepareDevice(const std::string& deviceFolder, std::string* error, bool checkDevice, bool keepDevice);

  std::unique_ptr<simdevice::Device> device_;
  std::wstring printerName_;
  std::string printerNameA_;
  HostDriver* driver_ = nullptr;
  bool checkDevice_ = true;
  std::unique_ptr<DriverPrinterSetUp> driverPrinter_;
};

}  // namespace printroad
