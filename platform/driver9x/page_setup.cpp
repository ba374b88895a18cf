// Paper table and device-mode reading of the printer driver stand-in.
#include "platform/driver9x/page_setup.h"

#include <utility>

#include "common/devmode.h"

namespace driver9x {
namespace {

// Turns a device mode into page geometry in pixels. The paper comes from the table by code, else
// from the explicit width and length, else A4; orientation, depth and resolution are then applied,
// and margins are taken off both sides.
struct Paper {
  int code;
  SIZE tenthsMm;
};

constexpr SIZE kLetter{2159, 2794};
constexpr SIZE kLegal{2159, 3556};
constexpr SIZE kA4{2100, 2970};

// The suite's booklet papers (320..322) and banner papers (336..338) print
// on the sheet they are cut from.
const Paper kPapers[] = {
    {DMPAPER_LETTER, kLetter},  {DMPAPER_LEGAL, kLegal},       {DMPAPER_A4, kA4},
    {DMPAPER_A5, {1480, 2100}}, {DMPAPER_B5, {1820, 2570}},    {DMPAPER_ENV_10, {1048, 2413}},
    {DMPAPER_ENV_DL, {1100, 2200}}, {DMPAPER_JAPANESE_POSTCARD, {1000, 1480}},
    {DMPAPER_A6, {1050, 1480}},
    {320, kLetter}, {321, kA4}, {322, kLegal},
    {336, kLetter}, {337, kA4}, {338, kLetter},
};

constexpr WORD kPrivateSize = 148;
constexpr WORD kPrivateExtra = 470;

// Rounds down: 2100 tenths of a millimetre at 300 dpi give 630000 / 254 = 2480 pixels.
int TenthsToPixels(LONG tenths, int dpi) { return static_cast<int>(static_cast<LONGLONG>(tenths) * dpi / 254); }

}  // namespace

// Leaves *tenthsMm alone for an unknown code; SetupFromDevMode relies on that to keep its A4
// default.
bool PaperSize(int code, SIZE* tenthsMm) {
  for (const Paper& p : kPapers)
    if (p.code == code) {
      *tenthsMm = p.tenthsMm;
      return true;
    }
  return false;
}

PageSetup SetupFromDevMode(const DEVMODEA* devMode, UINT marginX, UINT marginY) {
  PageSetup s;
  SIZE paper = kA4;
  if (devMode) {
    const auto* pub = reinterpret_cast<const PublicDevModeA*>(devMode);
    if (!PaperSize(pub->dmPaperSize, &paper)) {
      if (pub->dmPaperWidth > 0 && pub->dmPaperLength > 0)
        paper = SIZE{pub->dmPaperWidth, pub->dmPaperLength};
    }
    s.landscape = pub->dmOrientation == DMORIENT_LANDSCAPE;
    if (pub->dmBitsPerPel == 1 || pub->dmBitsPerPel == 8 || pub->dmBitsPerPel == 24)
      s.bitsPerPixel = static_cast<int>(pub->dmBitsPerPel);
    // The private fields are read only if both sizes match the expected layout; otherwise the cast
    // could read past the caller's structure.
    if (pub->dmSize == kPrivateSize && pub->dmDriverExtra >= kPrivateExtra) {
      const auto* ext = reinterpret_cast<const EXTDEVMODE*>(devMode);
      if (ext->dmXDpi) s.dpiX = ext->dmXDpi;
      if (ext->dmYDpi) s.dpiY = ext->dmYDpi;
    }
  }
  // Swapped before the conversion, so that each side is scaled with the resolution of the axis it
  // ends up on.
  if (s.landscape) std::swap(paper.cx, paper.cy);
  s.physicalWidth = TenthsToPixels(paper.cx, s.dpiX);
  s.physicalHeight = TenthsToPixels(paper.cy, s.dpiY);
  // Margins are in thousandths of an inch: 125 at 300 dpi gives 37 pixels, and a 2480-pixel sheet
  // keeps 2406 printable.
  s.offsetX = static_cast<int>(static_cast<LONGLONG>(marginX) * s.dpiX / 1000);
  s.offsetY = static_cast<int>(static_cast<LONGLONG>(marginY) * s.dpiY / 1000);
  s.width = s.physicalWidth - 2 * s.offsetX;
  s.height = s.physicalHeight - 2 * s.offsetY;
  // Margins larger than the paper would give zero or less, and no bitmap can be made from that.
  if (s.width < 1) s.width = 1;
  if (s.height < 1) s.height = 1;
  return s;
}

}  // namespace driver9x
