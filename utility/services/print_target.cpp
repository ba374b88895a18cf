// The GDI print target: see print_target.h.
#include "utility/services/print_target.h"

namespace utility {

namespace {

// Holds one device context from Begin to End; the calls between work on dc_, so they need a Begin
// that returned true. GDI's start and end calls report success as a value above zero, which
// becomes true here.
class GdiPrintTarget final : public PrintTarget {
 public:
  bool Begin(const std::string& printer, const DEVMODEA& mode) override {
    dc_ = CreateDCA(nullptr, printer.c_str(), nullptr, &mode);
    return dc_ != nullptr;
  }
  int DeviceCaps(int index) override { return GetDeviceCaps(dc_, index); }
  bool StartDocument(const std::string& name) override {
    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = name.c_str();
    return StartDocA(dc_, &info) > 0;
  }
  bool StartPage() override { return ::StartPage(dc_) > 0; }
  bool DrawImage(const RECT& target, const RECT& source, const BITMAPINFO* info, const void* bits) override {
    // Source rows count from the bottom of the bitmap.
    int sourceBottom = info->bmiHeader.biHeight - source.bottom;
    // With a 1000-row image and source rows 200 to 700, sourceBottom is 1000 - 700 = 300.
    int lines = StretchDIBits(dc_, target.left, target.top, target.right - target.left, target.bottom - target.top,
                              source.left, sourceBottom, source.right - source.left, source.bottom - source.top, bits,
                              info, DIB_RGB_COLORS, SRCCOPY);
    return lines != 0 && lines != static_cast<int>(GDI_ERROR);
  }
  bool EndPage() override { return ::EndPage(dc_) > 0; }
  bool EndDocument() override { return EndDoc(dc_) > 0; }
  void End() override {
    // Clearing dc_ lets End be called again, or after a failed Begin, without deleting twice.
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
};

GdiPrintTarget g_gdi;
// Not owned; while null, CurrentPrintTarget falls back to g_gdi.
PrintTarget* g_target = nullptr;

}  // namespace

PrintTarget& CurrentPrintTarget() { return g_target ? *g_target : g_gdi; }

void SetPrintTarget(PrintTarget* target) { g_target = target; }

}  // namespace utility
