// properties_probe.exe: shows the test printer's properties (the services'
// ShowPrinterProperties) and presses OK on the sheet from a thread of its
// own; the delivery tests run it as Windows XP. Exit code: the system kind
// it saw, 99 when the sheet never came.
#include <windows.h>
#include <prsht.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/testing/patience.h"
#include "utility/services/mfp_services.h"

int main() {
  using utility::MFPServices;
  std::string title = MFPServices::GetPrinterName() + " Printing Preferences";
  std::atomic<bool> pressed{false};
  std::thread ok([&] {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < Patient(20000)) {
      if (HWND sheet = FindWindowA(nullptr, title.c_str())) {
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        pressed = true;
        return;
      }
      Sleep(50);
    }
  });
  MFPServices services;
  services.ShowPrinterProperties(nullptr, "");
  ok.join();
  return pressed ? MFPServices::GetOSKind() : 99;
}
