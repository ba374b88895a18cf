// The program's device services behind the alert window's interface.
#include "utility/app/alert_links.h"

#include "utility/ui/ui_services.h"

namespace utility {

DWORD ServicesAdapter::ReadEvent(MFPEVENT& event) { return TheServices().ReadEvent(event); }

// The event's Collate byte asks for the pages in reverse order.
DWORD ServicesAdapter::DoCopy(const COPYSETTINGS& request, int copies) {
  COPYREQUEST copy;
  copy.Copies = copies;
  copy.Mode = request.Mode;
  copy.Contrast = request.Contrast;
  copy.Reverse = request.Collate;
  copy.Scale = request.Scale;
  return TheServices().DoCopy(copy);
}

// The last two arguments stay null, so the caller learns the result code and nothing else.
DWORD ServicesAdapter::DoScanTo(int entry, int fileType, int mode, int contrast, int quality) {
  return TheServices().DoScanTo(entry, fileType, mode, contrast, quality, nullptr, nullptr);
}

// The service takes pointers where the interface has references; both point at the caller's own
// variables, so what it writes there is what the caller reads afterwards.
DWORD ServicesAdapter::ScanPages(int fileType, int mode, int contrast, int quality, int& pages,
                                 std::vector<std::string>& files) {
  return TheServices().ScanPages(fileType, mode, contrast, quality, &pages, &files);
}

// A number of 0x010C reaches the service as 12, because 0x010C & 0xFF is 0x0C. The contrast is
// narrowed to a byte too, so only values from 0 to 255 arrive unchanged.
DWORD ServicesAdapter::DoFaxSend(DWORD number, int kind, BYTE byte8, BYTE byte9, int contrast,
                                 const std::vector<std::string>& files) {
  // Only the low byte of the number is the speed-dial number.
  bool sent = TheServices().DoFaxSend(static_cast<int>(number & 0xFF), kind, byte8, byte9,
                                      static_cast<BYTE>(contrast), files);
  // The service answers with a bool but the interface returns an error code: true becomes 0, and
  // false becomes ERROR_NOT_FOUND whatever the cause was.
  return sent ? 0 : ERROR_NOT_FOUND;
}

DWORD ServicesAdapter::SetDeviceClock() { return TheServices().SetDeviceClock(); }
bool ServicesAdapter::TestConnection() { return TheServices().TestConnection(); }
void ServicesAdapter::Refresh(bool force) { TheServices().Refresh(force); }
DWORD ServicesAdapter::SuspendEvents(bool suspend) { return TheServices().SuspendEvents(suspend); }
void ServicesAdapter::ShowPrinterProperties() { TheServices().ShowPrinterProperties(nullptr, ""); }
int ServicesAdapter::GetOSKind() { return MFPServices::GetOSKind(); }

}  // namespace utility
