// DeviceCapabilities and DocumentEvent: handed to the printer driver's
// user-interface library. The ANSI form of DeviceCapabilities converts the
// device mode and the answers made of names.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "platform/spooler/driverui_host.h"
#include "platform/spooler/packing.h"
#include "platform/spooler/store.h"

using namespace spooler;

namespace {

// The answers made of names, and the characters of each name.
constexpr struct {
  WORD index;
  int chars;
} kNameAnswers[] = {{DC_PAPERNAMES, 64}, {DC_MEDIAREADY, 64}, {DC_BINNAMES, 24}};

int NameWidth(WORD index) {
  for (const auto& a : kNameAnswers)
    if (a.index == index) return a.chars;
  return 0;
}

int DeviceCapabilitiesCommon(const std::wstring& device, WORD index, void* output, DEVMODEW* devMode) {
  HANDLE printer = nullptr;
  if (device.empty() || !OpenPrinterW(const_cast<LPWSTR>(device.c_str()), &printer, nullptr))
    return SetLastError(ERROR_INVALID_PRINTER_NAME), -1;
  std::wstring name = PrinterNameOf(printer);
  const DriverUi* ui = DriverUiOfPrinter(name);
  int answer;
  if (!ui || !ui->deviceCapabilities) {
    SetLastError(ERROR_NOT_SUPPORTED);
    answer = -1;
  } else {
    // A network name reaches the driver as given: it answers for a printer
    // on another machine.
    std::wstring asGiven = device.size() > 1 && device[0] == L'\\' && device[1] == L'\\' ? device : name;
    answer = static_cast<int>(ui->deviceCapabilities(printer, asGiven.data(), index, output, devMode));
  }
  ClosePrinter(printer);
  return answer;
}

}  // namespace

extern "C" {

// Exported as DeviceCapabilitiesW and DeviceCapabilitiesA (winspool.def):
// the system header declares those names as imports.
int WINAPI ServeDeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD index, LPWSTR output, const DEVMODEW* devMode) {
  return DeviceCapabilitiesCommon(device ? device : L"", index, output, const_cast<DEVMODEW*>(devMode));
}

int WINAPI ServeDeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD index, LPSTR output, const DEVMODEA* devMode) {
  std::wstring name = Widen(device);
  std::vector<BYTE> devModeW;
  if (devMode) {
    devModeW = DevModeAtoW(devMode);
    if (devModeW.empty()) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  }
  auto* dmW = devModeW.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devModeW.data());
  int width = NameWidth(index);
  if (!width || !output) return DeviceCapabilitiesCommon(name, index, output, dmW);
  int count = DeviceCapabilitiesCommon(name, index, nullptr, dmW);
  if (count <= 0) return count;
  std::vector<wchar_t> names(static_cast<size_t>(count) * width, L'\0');
  int got = DeviceCapabilitiesCommon(name, index, names.data(), dmW);
  if (got <= 0) return got;
  if (got > count) got = count;  // never more than the room asked for
  for (int i = 0; i < got; ++i) {
    char* slot = output + static_cast<size_t>(i) * width;
    memset(slot, 0, width);
    const wchar_t* text = names.data() + static_cast<size_t>(i) * width;
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(wcsnlen(text, width)), slot, width - 1, nullptr, nullptr);
  }
  return got;
}

int WINAPI DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  const DriverUi* ui = DriverUiOfPrinter(PrinterNameOf(printer));
  if (!ui || !ui->documentEvent) return DOCUMENTEVENT_UNSUPPORTED;
  return ui->documentEvent(printer, dc, event, inSize, in, outSize, out);
}

}  // extern "C"
