// The scan status dialog and its step codes, the message pump, and the 3-D
// frame painters.
#include "scanner/core/status_dialog.h"

#include <cstdio>
#include <cstring>

#include "scanner/core/loc_dialog.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/resource_ids.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/session_state.h"

BOOL ParkingSeen = FALSE;

namespace {

constexpr UINT_PTR kCursorTimer = 100;
constexpr UINT kCursorTimerMs = 500;
constexpr int kStatusTextChars = 64;
constexpr int kBarInset = 2;
constexpr COLORREF kBarBlue = RGB(0, 0, 255);
constexpr COLORREF kBarWhite = RGB(255, 255, 255);
constexpr LONG kHostEndsTransferAtParking = 7;

// Localisation keys of the status texts.
constexpr int kKeyParking = 21066;
constexpr int kKeyProcessing = 21063;
constexpr int kKeyCalibrating = 21067;
constexpr int kKeyConnecting = 21250;
constexpr int kKeyError = 21002;
constexpr int kKeyWarmUp = 21062;
constexpr int kKeyDeskewing = 21087;

// State of the one status dialog. The bar rectangle is in the dialog's client coordinates, and
// text holds either a step's message or the percentage last painted. The brush and font belong to
// the dialog and are deleted in WM_DESTROY.
struct StatusDialogState {
  HWND window = nullptr;
  int abortFlag = 0;
  int percent = 0;
  char text[kStatusTextChars] = {};
  RECT bar = {};
  HBRUSH blueBrush = nullptr;
  HFONT font = nullptr;
  WNDPROC abortButtonProc = nullptr;
  int paintCount = 0;
};

StatusDialogState g_status;

// Keys pressed while the Abort button has the focus reach the dialog too.
LRESULT CALLBACK AbortButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog treats a key press as an abort, but Windows sends keys to the control with the
  // focus, so the button passes them up before handling them itself.
  if (message == WM_KEYDOWN) SendMessageA(GetParent(button), WM_KEYDOWN, wParam, lParam);
  return CallWindowProcA(g_status.abortButtonProc, button, message, wParam, lParam);
}

void SendStatusText(int key) {
  char text[kStatusTextChars];
  LoadLocString(key, text, sizeof text);
  // SendMessage returns only after the dialog has copied the text, so a local buffer is enough. A
  // wParam of 0 marks a text, any other value a percentage.
  if (g_status.window) SendMessageA(g_status.window, WM_SCAN_STATUS, 0, reinterpret_cast<LPARAM>(text));
}

void OpenDialog() {
  // Cleared even when the dialog is already open, so an abort of an earlier scan does not stop the
  // next one.
  g_status.abortFlag = 0;
  if (g_status.window) return;
  HWND dialog = LocCreateDialog(LocModule(), kStatusDialogName, nullptr, StatusDlgProc);
  if (dialog == nullptr) return;
  // WM_INITDIALOG has already run inside the create call, so InitDialog works from its own window
  // argument and not from g_status.window.
  g_status.window = dialog;
  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetFocus(dialog);
}

void CloseDialog() {
  if (g_status.window) DestroyWindow(g_status.window);
  g_status.window = nullptr;
}

// Draws the whole centred text but lets only the part inside clip through. Called once for each
// side of the bar, it makes a letter that straddles the edge change colour exactly there. An empty
// side is skipped, and SaveDC and RestoreDC keep one clip from narrowing the next.
void DrawBarText(HDC dc, const RECT& clip, COLORREF colour) {
  if (clip.right <= clip.left) return;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetTextColor(dc, colour);
  RECT bar = g_status.bar;
  DrawTextA(dc, g_status.text, -1, &bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RestoreDC(dc, saved);
}

void PaintBar(HWND dialog) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  ++g_status.paintCount;
  const RECT& bar = g_status.bar;
  RECT blue = bar, white = bar;
  if (g_status.percent > 0) {
    snprintf(g_status.text, sizeof g_status.text, "%d %%", g_status.percent);
    // A bar from 2 to 202 at 25 percent splits at 2 + 200 * 25 / 100 = 52: blue fills 2 to 52 and
    // white the rest. Multiplying before dividing keeps the integer result from dropping to 0.
    int split = bar.left + (bar.right - bar.left) * g_status.percent / 100;
    blue.right = split;
    white.left = split;
    FillRect(dc, &blue, g_status.blueBrush);
  } else {
    // Without a percentage the blue side is empty, so the bar is all white and the stored message
    // appears in blue.
    blue.right = blue.left;
  }
  FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, g_status.font ? g_status.font : GetStockObject(DEFAULT_GUI_FONT));
  DrawBarText(dc, blue, kBarWhite);
  DrawBarText(dc, white, kBarBlue);
  // The font must leave the DC before EndPaint, as WM_DESTROY later deletes it and a font still
  // selected cannot be relied on to be deleted.
  SelectObject(dc, oldFont);
  EndPaint(dialog, &paint);
}

void CentreOnScreen(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitDialog(HWND dialog) {
  LOGFONTA font;
  GetLocFont(&font);
  g_status.font = CreateFontIndirectA(&font);
  CentreOnScreen(dialog);
  HWND barControl = GetDlgItem(dialog, IDC_STATUS_BAR);
  RECT bar = {};
  if (barControl) {
    GetWindowRect(barControl, &bar);
    // GetWindowRect answers in screen coordinates while painting uses client ones; the rectangle
    // is mapped as its two corner points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bar), 2);
  }
  InflateRect(&bar, -kBarInset, -kBarInset);
  g_status.bar = bar;
  g_status.percent = 0;
  g_status.text[0] = '\0';
  g_status.blueBrush = CreateSolidBrush(kBarBlue);
  SetTimer(dialog, kCursorTimer, kCursorTimerMs, nullptr);
  HWND abort = GetDlgItem(dialog, IDC_STATUS_ABORT);
  if (abort) {
    // The button's former procedure is kept because AbortButtonProc hands every message on to it.
    g_status.abortButtonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(abort, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AbortButtonProc)));
  }
}

void Refresh(HWND dialog) {
  // The bar is repainted in full, so no erase is asked for and it does not flicker. UpdateWindow
  // paints at once, so progress shows even while the scan keeps the message loop from running.
  InvalidateRect(dialog, &g_status.bar, FALSE);
  UpdateWindow(dialog);
}


// Draws two nested one-pixel rings, the inner one a pixel further in on each side. In each ring
// the first pen draws the left and top edges and the second the right and bottom. The right and
// bottom coordinates are themselves drawn on, unlike those of a RECT that is filled.
void DrawFrame(HDC dc, int left, int top, int right, int bottom, COLORREF outerLeftTop,
               COLORREF outerRightBottom, COLORREF innerLeftTop, COLORREF innerRightBottom) {
  HPEN pens[4] = {CreatePen(PS_SOLID, 1, outerLeftTop), CreatePen(PS_SOLID, 1, outerRightBottom),
                  CreatePen(PS_SOLID, 1, innerLeftTop), CreatePen(PS_SOLID, 1, innerRightBottom)};
  HGDIOBJ old = SelectObject(dc, pens[0]);
  for (int ring = 0; ring < 2; ++ring) {
    int l = left + ring, t = top + ring, r = right - ring, b = bottom - ring;
    SelectObject(dc, pens[ring * 2]);
    MoveToEx(dc, l, b, nullptr);
    LineTo(dc, l, t);
    LineTo(dc, r, t);
    SelectObject(dc, pens[ring * 2 + 1]);
    LineTo(dc, r, b);
    LineTo(dc, l, b);
  }
  // A pen still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  for (HPEN pen : pens) DeleteObject(pen);
}

constexpr COLORREF kFrameDark = RGB(50, 50, 50);
constexpr COLORREF kFrameMid = RGB(80, 80, 80);
constexpr COLORREF kFrameLight = RGB(200, 200, 200);
constexpr COLORREF kFrameWhite = RGB(255, 255, 255);

}  // namespace

INT_PTR CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return TRUE;
    case WM_TIMER:
      // The timer sets the wait cursor again every 500 ms, since mouse movement lets windows
      // replace it.
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      return TRUE;
    case WM_COMMAND:
      // An abort only raises the flag; the scanning code learns of it from the return value of its
      // next ShowScanStatus call.
      if (LOWORD(wParam) == IDC_STATUS_ABORT) g_status.abortFlag = 1;
      return TRUE;
    case WM_KEYDOWN:
      g_status.abortFlag = 1;
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // Colour messages are among the few whose result a dialog procedure returns directly. The
      // stock brush needs no deleting.
      return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    case WM_SCAN_STATUS:
      if (wParam != 0) {
        // An unchanged percentage is dropped, which saves a repaint when the scan reports the same
        // step many times.
        if (static_cast<int>(lParam) == g_status.percent) return TRUE;
        g_status.percent = static_cast<int>(lParam);
      } else {
        const char* text = reinterpret_cast<const char*>(lParam);
        lstrcpynA(g_status.text, text ? text : "", sizeof g_status.text);
        // A percentage above 0 would make PaintBar overwrite the new text with a number.
        g_status.percent = 0;
      }
      Refresh(dialog);
      return TRUE;
    case WM_PAINT:
      PaintBar(dialog);
      return TRUE;
    case WM_DESTROY:
      if (g_status.blueBrush) DeleteObject(g_status.blueBrush);
      g_status.blueBrush = nullptr;
      KillTimer(dialog, kCursorTimer);
      if (g_status.font) DeleteObject(g_status.font);
      g_status.font = nullptr;
      // Covers a dialog destroyed by other means than CloseDialog, so later steps do not send to a
      // dead window.
      if (g_status.window == dialog) g_status.window = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

// Steps 0 to 100 are percentages and the other known codes are actions or messages. Known steps
// return the abort flag even when no dialog is open, and an unknown code returns 0.
int ShowScanStatus(int step) {
  if (step >= 0 && step <= 100) {
    if (g_status.window) SendMessageA(g_status.window, WM_SCAN_STATUS, 1, step);
    return g_status.abortFlag;
  }
  switch (step) {
    case kStatusOpen:
      OpenDialog();
      break;
    case kStatusParking:
      SendStatusText(kKeyParking);
      // The first parking step only sets ParkingSeen; a later one ends the transfer, and only for
      // host code 7.
      if (g_session.HostAppCode == kHostEndsTransferAtParking && ParkingSeen) EndTransfer();
      ParkingSeen = TRUE;
      break;
    case kStatusProcessing:
      SendStatusText(kKeyProcessing);
      break;
    case kStatusCalibrating:
      SendStatusText(kKeyCalibrating);
      break;
    case kStatusConnecting:
      // The Abort button is disabled before the connecting text appears, so it cannot be clicked
      // during that step.
      if (g_status.window) EnableWindow(GetDlgItem(g_status.window, IDC_STATUS_ABORT), FALSE);
      SendStatusText(kKeyConnecting);
      break;
    case kStatusClose:
      CloseDialog();
      break;
    case kStatusError:
      SendStatusText(kKeyError);
      break;
    case kStatusWarmUp:
      SendStatusText(kKeyWarmUp);
      break;
    case kStatusPump:
      PumpMessages();
      break;
    case kStatusDeskewing:
      SendStatusText(kKeyDeskewing);
      break;
    default:
      return 0;
  }
  return g_status.abortFlag;
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message was meant for the outer message loop. Removing it here would lose it, so
      // it is posted again and pumping stops.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void DrawSunkenFrame(HDC dc, int left, int top, int right, int bottom) {
  // Dark left and top edges with light right and bottom ones look pressed in; DrawRaisedFrame
  // swaps the two colours of each ring.
  DrawFrame(dc, left, top, right, bottom, kFrameDark, kFrameWhite, kFrameMid, kFrameLight);
}

void DrawRaisedFrame(HDC dc, int left, int top, int right, int bottom) {
  DrawFrame(dc, left, top, right, bottom, kFrameWhite, kFrameDark, kFrameLight, kFrameMid);
}

HWND ScanStatusWindow() { return g_status.window; }
int ScanStatusPaintCount() { return g_status.paintCount; }
