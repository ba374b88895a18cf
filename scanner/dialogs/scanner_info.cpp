// The Scanner Information dialog: filled from the scanner's description
// and the attribute store, centred on the screen, closed by its OK button.
#include "scanner/dialogs/scanner_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scanner_info.h"

namespace {

constexpr char kTemplate[] = "IDD_SCANNER_INFO";
constexpr int kTextCaption = 22240;      // DlgScannerInfo
constexpr int kTextInch = 20061;         // DlgTextInch
constexpr int kTextDpi = 20261;          // PopResolutionDpi
constexpr int kTextBlackWhite = 22061;   // DlgTextBW
constexpr int kTextGray = 22045;         // DlgTextGray
constexpr int kTextOnePass = 21013;      // Msg1Pass
constexpr int kTextThreePass = 21012;    // Msg3Pass
constexpr int kButtonOk = 22000;
// Device units an inch when the scanner gives no base resolution.
constexpr double kDefaultBase = 1200.0;

}  // namespace

void Dlg_FillScannerInfo(HWND dialog, const ScannerInfo* info) {
  // The driver version: the text at the start of block 5's own bytes.
  char version[sizeof info->block5.bytes + 1] = {};
  // The array is one byte longer than the block and starts zeroed, so the text is terminated even
  // if the block is full.
  memcpy(version, info->block5.bytes, sizeof info->block5.bytes);
  SetDlgItemTextA(dialog, kInfoDriverVersion, version);

  // The divisor that turns device units into inches; zero is replaced so that the division holds.
  // A width of 10200 with the base 1200 reads 8.50.
  const double base = info->caps.baseResolution != 0 ? info->caps.baseResolution : kDefaultBase;
  char text[256];
  snprintf(text, sizeof text, "%.2f x %.2f %s ", GetAttrInt(ATTR_MAX_WIDTH) / base,
           GetAttrInt(ATTR_MAX_HEIGHT) / base, LocText(kTextInch).c_str());
  SetDlgItemTextA(dialog, kInfoMaxArea, text);
  snprintf(text, sizeof text, "%d %s", static_cast<int>(GetAttrInt(ATTR_MAX_DPI)), LocText(kTextDpi).c_str());
  SetDlgItemTextA(dialog, kInfoMaxResolution, text);

  WORD modes = 0;
  memcpy(&modes, &info->caps.colorFlags, sizeof modes);
  std::string lines;
  if (modes & 0x01) lines += LocText(kTextBlackWhite) + "\n";
  if (modes & 0x02) lines += LocText(kTextGray) + "\n";
  // One pass takes precedence over three passes, so a single line describes colour: flags 0x0F
  // list black and white, gray and one pass, while 0x07 ends with three passes. With neither bit
  // set, no colour line appears.
  if (modes & 0x08) {
    lines += LocText(kTextOnePass) + "\n";
  } else if (modes & 0x04) {
    lines += LocText(kTextThreePass) + "\n";
  }
  SetDlgItemTextA(dialog, kInfoScanModes, lines.c_str());
}

INT_PTR CALLBACK Dlg_ScannerInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetLocWindowText(dialog, kTextCaption);
      RECT r;
      GetWindowRect(dialog, &r);
      // The full-screen metrics leave out the caption and the taskbar, so the dialog is centred in
      // the usable area. The two zero sizes are ignored because of SWP_NOSIZE.
      SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXFULLSCREEN) - (r.right - r.left)) / 2,
                   (GetSystemMetrics(SM_CYFULLSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      // The read-outs are filled once, at opening; later changes in the store do not reach an open
      // dialog.
      Dlg_FillScannerInfo(dialog, &g_store.info);
      return TRUE;
    }
    case WM_COMMAND:
      // OK is sent on as WM_CLOSE, so both ways of closing end in the same EndDialog call.
      if (LOWORD(wParam) == kButtonOk) SendMessageA(dialog, WM_CLOSE, 0, 0);
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      // The returned brush paints the background, and transparent mode keeps the text from drawing
      // its own colour box on it.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    default: return FALSE;
  }
}

// The main window is disabled as owner while the dialog is open. The dialog's own result is
// dropped.
int Dlg_ScannerInfo() {
  HWND owner = nullptr;
  GetAttribute(ATTR_MAIN_WND, &owner);
  LocDialogBox(LocModule(), kTemplate, owner, Dlg_ScannerInfoProc);
  return 1;
}
