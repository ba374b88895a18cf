// PC copy: the device asks the PC to scan its stack and print it on the
// suite's printer, scaled, in the asked number of copies and page order.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <memory>

#include "utility/services/imaging_ops.h"
#include "utility/services/mfp_services.h"
#include "utility/services/print_target.h"
#include "utility/services/registry_store.h"
#include "utility/services/trace.h"

namespace utility {

namespace {

constexpr DWORD kCopyFields = 0x2D00;  // copies, print quality, y resolution, ...
constexpr short kCopyYResolution = 600;
constexpr int kCopyJpegQuality = 2;
constexpr UINT kIdsPrintJob = 409;

// Printer dots per scanned pixel for the scan mode.
double SizeFactor(int mode, int quality) {
  switch (mode) {
    case 0:
    case 4:
      return quality / 150.0;
    case 3:
      return quality / 75.0;
    case 1:
    case 2:
    case 5:
      return quality / 300.0;
    default:
      return quality;
  }
}

// The open printer and its device modes, released on every way out.
struct Printer {
  HANDLE handle = nullptr;
  std::unique_ptr<BYTE[]> untouched, working;
  ~Printer() {
    if (handle) ClosePrinter(handle);
  }
};

// One page: target size scale x image x factor; a direction larger than the
// printable area keeps the image's centred part that fits.
void Place(int image, double scale, double factor, int printable, LONG* target, LONG* sourceStart, LONG* sourceSize) {
  double wanted = scale * image * factor;
  *sourceStart = 0;
  *sourceSize = image;
  *target = static_cast<LONG>(wanted);
  if (wanted > printable) {
    *target = printable;
    *sourceSize = static_cast<LONG>(printable / (scale * factor));
    *sourceStart = (image - *sourceSize) / 2;
  }
}

}  // namespace

DWORD MFPServices::PrintImages(const std::vector<std::string>& files, int copies, int mode, double scale,
                               bool reverse) {
  std::string name = GetPrinterName();
  Printer printer;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &printer.handle, nullptr)) {
    printer.handle = nullptr;
    Trace("Copy: printer \"%s\" did not open", name.c_str());
    return 0;
  }
  LONG size = DocumentPropertiesA(nullptr, printer.handle, const_cast<char*>(name.c_str()), nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEA))) return 0;
  printer.untouched.reset(new (std::nothrow) BYTE[size]);
  printer.working.reset(new (std::nothrow) BYTE[size]);
  if (!printer.untouched || !printer.working) return 0;
  auto* untouched = reinterpret_cast<DEVMODEA*>(printer.untouched.get());
  auto* working = reinterpret_cast<DEVMODEA*>(printer.working.get());
  char* printerName = const_cast<char*>(name.c_str());
  if (DocumentPropertiesA(nullptr, printer.handle, printerName, untouched, nullptr, DM_OUT_BUFFER) != IDOK ||
      DocumentPropertiesA(nullptr, printer.handle, printerName, working, nullptr, DM_OUT_BUFFER) != IDOK) {
    return 0;
  }
  short quality = mode == 0 || mode == 3 ? 300 : 600;
  working->dmCopies = static_cast<short>(copies);
  working->dmFields = kCopyFields;
  working->dmYResolution = kCopyYResolution;
  working->dmPrintQuality = quality;
  untouched->dmFields = kCopyFields;
  if (DocumentPropertiesA(nullptr, printer.handle, printerName, working, working, DM_IN_BUFFER | DM_OUT_BUFFER) !=
      IDOK) {
    return 0;
  }
  PrintTarget& target = CurrentPrintTarget();
  if (!target.Begin(name, *working)) return 0;
  double factor = SizeFactor(mode, quality);
  int printableWidth = target.DeviceCaps(PHYSICALWIDTH) - 2 * target.DeviceCaps(PHYSICALOFFSETX);
  int printableHeight = target.DeviceCaps(PHYSICALHEIGHT) - 2 * target.DeviceCaps(PHYSICALOFFSETY);

  // Any printer step that fails ends the document there; what was started
  // is ended.
  bool started = target.StartDocument(ResourceText(kIdsPrintJob, "Corvane K940 Print Job"));
  bool ok = started;
  std::vector<std::string> order = files;
  if (reverse) std::reverse(order.begin(), order.end());
  for (const std::string& file : order) {
    if (!ok) break;
    KitBitmap bitmap;
    if (!LoadImageFile(file, bitmap)) continue;  // a file that does not load is skipped
    HGLOBAL page = KitBitmapToPage(bitmap);
    auto* info = page ? static_cast<BITMAPINFO*>(GlobalLock(page)) : nullptr;
    if (!info) {
      if (page) GlobalFree(page);
      continue;
    }
    int bits = info->bmiHeader.biBitCount;
    int colours = bits <= 8 ? (info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : 1 << bits) : 0;
    const BYTE* rows = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize + colours * sizeof(RGBQUAD);
    RECT to = {1, 1, 1, 1}, from = {};
    LONG width = 0, height = 0;
    Place(info->bmiHeader.biWidth, scale, factor, printableWidth, &width, &from.left, &from.right);
    Place(info->bmiHeader.biHeight, scale, factor, printableHeight, &height, &from.top, &from.bottom);
    from.right += from.left;
    from.bottom += from.top;
    to.right = 1 + width;
    to.bottom = 1 + height;
    ok = target.StartPage();
    if (ok) {
      ok = target.DrawImage(to, from, info, rows);
      ok = target.EndPage() && ok;
    }
    GlobalUnlock(page);
    GlobalFree(page);
  }
  if (!ok) Trace("Copy: a printer step failed; printing ends there");
  if (started) target.EndDocument();
  target.End();
  return 0;
}

DWORD MFPServices::DoCopy(const COPYREQUEST& request) {
  int copies = request.Copies < 1 ? 1 : request.Copies;
  // A scale below 1 % would divide by nothing when a page is cut: 100 %.
  double scale = (request.Scale < 1 ? 100 : request.Scale) * 0.01;
  std::vector<std::string> files;
  int pages = 0;
  DWORD result = DoScanTo(kScanToUserFolder, kFileJpg, request.Mode, request.Contrast, kCopyJpegQuality, &pages, &files);
  if (result == 0) PrintImages(files, copies, request.Mode, scale, request.Reverse != 0);
  for (const std::string& file : files) DeleteFileA(file.c_str());
  return result;
}

}  // namespace utility
