// The printer's properties as the settings utility shows them: the
// driver's document properties with the "Control" page group asked for,
// stored as the user's default device mode on OK.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <memory>

#include "utility/services/app_hooks.h"
#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"

namespace utility {

namespace {

constexpr UINT kIdsPropertiesTitle = 535;
constexpr WORD kDriverExtraOfOurForm = 470;      // the driver's 618-byte device mode
constexpr size_t kPageGroupRequestOffset = 34;   // in the private part
constexpr WORD kControlPageGroup = 4;

}  // namespace

void MFPServices::ShowPrinterProperties(HWND owner, const std::string& printerName) {
  if (!owner) owner = Hooks().MainWindow();
  std::string name = printerName.empty() ? GetPrinterName() : printerName;
  char* text = const_cast<char*>(name.c_str());
  HANDLE printer = nullptr;
  if (!OpenPrinterA(text, &printer, nullptr)) return;
  LONG size = DocumentPropertiesA(owner, printer, text, nullptr, nullptr, 0);
  std::unique_ptr<BYTE[]> buffer(size >= static_cast<LONG>(sizeof(DEVMODEA)) ? new (std::nothrow) BYTE[size] : nullptr);
  if (!buffer) {
    ClosePrinter(printer);
    return;
  }
  if (propertiesShown_) {
    // The dialog is up already (its loop let the user ask again): bring it
    // forward instead of a second one.
    HWND shown = FindWindowA(nullptr, ResourceText(kIdsPropertiesTitle, "Corvane K940 Properties").c_str());
    if (shown) {
      SetForegroundWindow(shown);
      BringWindowToTop(shown);
      SetFocus(shown);
    }
    ClosePrinter(printer);
    return;
  }
  propertiesShown_ = 1;
  auto* mode = reinterpret_cast<DEVMODEA*>(buffer.get());
  if (DocumentPropertiesA(owner, printer, text, mode, nullptr, DM_OUT_BUFFER) == IDOK) {
    if (mode->dmDriverExtra == kDriverExtraOfOurForm &&
        static_cast<LONG>(mode->dmSize + kPageGroupRequestOffset + sizeof(WORD)) <= size) {
      WORD request = kControlPageGroup;
      std::memcpy(buffer.get() + mode->dmSize + kPageGroupRequestOffset, &request, sizeof request);
    }
    if (DocumentPropertiesA(owner, printer, text, mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT) == IDOK) {
      int kind = GetOSKind();
      if (kind == 6 || kind == 7) {
        PRINTER_INFO_9A user = {mode};
        SetPrinterA(printer, 9, reinterpret_cast<BYTE*>(&user), 0);
      } else {
        DocumentPropertiesA(owner, printer, text, mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER | DM_UPDATE);
      }
    }
  }
  propertiesShown_ = 0;
  ClosePrinter(printer);
}

}  // namespace utility
