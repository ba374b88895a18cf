// What the alert window needs of the device services and of the
// application, as two small interfaces: the program binds them to its
// MFPServices and CSettingsApp, tests to recorders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "utility/services/event_poller.h"
#include "utility/services/settings_block.h"

namespace utility {

class AlertServices {
 public:
  virtual ~AlertServices() = default;
  virtual DWORD ReadEvent(MFPEVENT& event) = 0;
  virtual DWORD DoCopy(const COPYSETTINGS& request, int copies) = 0;
  virtual DWORD DoScanTo(int entry, int fileType, int mode, int contrast, int quality) = 0;
  // `pages` holds the most pages to scan and comes back with the number scanned.
  virtual DWORD ScanPages(int fileType, int mode, int contrast, int quality, int& pages,
                          std::vector<std::string>& files) = 0;
  virtual DWORD DoFaxSend(DWORD number, int kind, BYTE byte8, BYTE byte9, int contrast,
                          const std::vector<std::string>& files) = 0;
  virtual DWORD SetDeviceClock() = 0;
  virtual bool TestConnection() = 0;
  virtual void Refresh(bool force) = 0;
  virtual DWORD SuspendEvents(bool suspend) = 0;
  virtual void ShowPrinterProperties() = 0;
  virtual int GetOSKind() = 0;
};

class AlertApp {
 public:
  virtual ~AlertApp() = default;
  virtual void ShowSettings() = 0;
  virtual void PostQuit() = 0;
  virtual void BringToFront() = 0;
  // Nonzero: check again at the next tick.
  virtual BOOL CheckFirmwarePrompt() = 0;
};

// The program's services behind the interface.
class ServicesAdapter : public AlertServices {
 public:
  DWORD ReadEvent(MFPEVENT& event) override;
  DWORD DoCopy(const COPYSETTINGS& request, int copies) override;
  DWORD DoScanTo(int entry, int fileType, int mode, int contrast, int quality) override;
  DWORD ScanPages(int fileType, int mode, int contrast, int quality, int& pages,
                  std::vector<std::string>& files) override;
  DWORD DoFaxSend(DWORD number, int kind, BYTE byte8, BYTE byte9, int contrast,
                  const std::vector<std::string>& files) override;
  DWORD SetDeviceClock() override;
  bool TestConnection() override;
  void Refresh(bool force) override;
  DWORD SuspendEvents(bool suspend) override;
  void ShowPrinterProperties() override;
  int GetOSKind() override;
};

}  // namespace utility
