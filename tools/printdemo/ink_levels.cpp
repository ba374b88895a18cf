#include "tools/printdemo/ink_levels.h"

#include <algorithm>
#include <cstdio>

#include "common/inkcart/inkcart_client.h"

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

}  // namespace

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
      double left = ink.dwCapacity ? 100.0 * (ink.dwCapacity - std::min(ink.dwUsed, ink.dwCapacity)) / ink.dwCapacity : 0;
      std::printf("    %-13s %6.2f%% left (%lu dots used)\n", ColourName(ink.eColor), left, static_cast<unsigned long>(ink.dwUsed));
    }
  }
}

}  // namespace printroad
