/*
 * Compares and settles a printer's ink accounts, held in two places: a pending value the spooler
 * stores with the printer, and the simulated device's registers. Reading the ink through the
 * library is what sends pending usage to the device, so the flush and the level listing make the
 * same call. The counter comparison sees registers alone, so usage still pending shows up there as
 * a difference.
 */
#include "tools/printdemo/ink_levels.h"

#include <winspool.h>

#include <algorithm>
#include <cstdio>

#include "common/inkcart/inkcart_client.h"
#include "device/printstream/device_hook.h"
#include "inkutil/core/ink_printer_state.h"

namespace printroad {

namespace {

const char* ColourName(INKCART_COLOR c) {
  switch (c) {
    case INKCART_COLOR_BLACK: return "black";
    case INKCART_COLOR_CYAN: return "cyan";
    case INKCART_COLOR_MAGENTA: return "magenta";
    case INKCART_COLOR_YELLOW: return "yellow";
    case INKCART_COLOR_PHOTO_CYAN: return "photo cyan";
    case INKCART_COLOR_PHOTO_MAGENTA: return "photo magenta";
    case INKCART_COLOR_PHOTO_BLACK: return "photo black";
    default: return "?";
  }
}

// A printer that cannot be opened or has no such value counts as having nothing pending, so
// WritePendingInkUsage then reports success without a read.
bool UsagePending(const std::string& printer) {
  std::string name = printer;
  HANDLE handle = nullptr;
  if (!OpenPrinterA(name.data(), &handle, nullptr)) return false;
  DWORD type = 0, value = 0, needed = 0;
  const bool pending = GetPrinterDataA(handle, const_cast<LPSTR>(kDotCountPending), &type, reinterpret_cast<BYTE*>(&value),
                                       sizeof value, &needed) == ERROR_SUCCESS &&
                       value != 0;
  ClosePrinter(handle);
  return pending;
}

}  // namespace

std::string DotCountersAgainstPrintedDots(simdevice::Device& device) {
  // The tally's colours in the dot-count block's order, and the device's
  // slot of each: black first, then cyan, magenta, yellow, then the photo inks.
  static const struct {
    const char* name;
    int slot;
  } kColours[7] = {{"cyan", 1},       {"magenta", 2},       {"yellow", 3},     {"black", 0},
                   {"photo cyan", 4}, {"photo magenta", 5}, {"photo black", 6}};
  std::string differences;
  for (int c = 0; c < 7; ++c) {
    // The two register blocks differ in order: black, at c = 3, is reported at offset 0 but
    // printed at offset 3.
    const uint32_t reported = device.RegisterValue(static_cast<uint16_t>(simdevice::kRegDotCounterFirst + kColours[c].slot));
    const uint32_t printed = device.RegisterValue(static_cast<uint16_t>(printstream::kRegPrintedDotsFirst + c));
    if (reported == printed) continue;
    if (!differences.empty()) differences += ", ";
    differences += std::string(kColours[c].name) + " " + std::to_string(reported) + " reported, " +
                   std::to_string(printed) + " printed";
  }
  return differences;
}

bool WritePendingInkUsage(const std::string& printer) {
  if (!UsagePending(printer)) return true;
  _INKINFO info = {};
  INKCART_SetDefaultDevice(printer.c_str());
  // Called for its side effect; the levels and the result are dropped, since the stored value,
  // asked again below, decides.
  INKCART_GetInkInfo(&info);
  return !UsagePending(printer);
}

void PrintInkLevels(const std::string& printer) {
  _INKINFO info = {};
  INKCART_SetDefaultDevice(printer.c_str());
  if (!INKCART_GetInkInfo(&info)) {
    std::printf("  ink levels:      not readable (INKCART_GetInkInfo failed)\n");
    return;
  }
  std::printf("  ink levels:\n");
  for (int s = 0; s < info.nCartridges && s < kInkSlotCount; ++s) {
    const _INKCARTINFO& cart = info.aCart[s];
    for (int c = 0; c < cart.nColors && c < 3; ++c) {
      const _INKCOLORINFO& ink = cart.aColor[c];
      // Usage is capped at the capacity because the unsigned difference would wrap: 1200 used of
      // 1000 gives 0 %, 250 gives 75 %. Zero capacity shows 0 % instead of dividing by it.
      double left = ink.dwCapacity ? 100.0 * (ink.dwCapacity - std::min(ink.dwUsed, ink.dwCapacity)) / ink.dwCapacity : 0;
      std::printf("    %-13s %6.2f%% left (%lu dots used)\n", ColourName(ink.eColor), left, static_cast<unsigned long>(ink.dwUsed));
    }
  }
}

}  // namespace printroad
