// The About window (a picture with two localised lines, gone at the first
// key or click), the help tip over the scanner window's controls, and the
// web link.
#include "scanner/window/about_help.h"

#include <shellapi.h>

#include <cstring>
#include <initializer_list>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/window/controls.h"
#include "scanner/window/frame.h"

namespace {

// ---- About

constexpr int kAboutCursor = 751;
constexpr int kTextThank = 20005;    // LocalizeThank
constexpr int kTextCompany = 20006;  // LocalizeCompany
constexpr int kTextWeb = 20498;      // TxtWeb
constexpr int kTextLeft = 22;
constexpr int kTextHeight = 16;

// Belongs to the one About window; width and height are the picture's, without the frame.
struct AboutState {
  HWND window = nullptr;
  HFONT font = nullptr;
  HBITMAP picture = nullptr;
  int width = 0, height = 0;
};
AboutState g_about;

// Runs inside CreateWindowExA and gives the window its real size: the picture plus 3 pixels on
// each side. A 400 by 300 picture on a 1024 by 768 screen gives a 406 by 306 window at (309, 231).
void AboutCreate(HWND w) {
  g_about.window = w;
  g_about.picture = LoadBitmapA(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE)),
                                MAKEINTRESOURCEA(kAboutPicture));
  BITMAP info = {};
  if (g_about.picture != nullptr) GetObjectA(g_about.picture, sizeof info, &info);
  g_about.width = info.bmWidth;
  g_about.height = info.bmHeight;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(w, nullptr, (sw - g_about.width - 6) / 2, (sh - g_about.height - 6) / 2, g_about.width + 6,
               g_about.height + 6, SWP_NOZORDER | SWP_SHOWWINDOW);
  // With the capture, a press over another window of this thread also arrives here and closes the
  // window.
  SetCapture(w);
  LOGFONTA font = {};
  GetLocFont(&font);
  g_about.font = CreateFontIndirectA(&font);
}

// LineTo leaves out the end point: a line from 1 to 5 covers 1 to 4. The callers choose their end
// points by this.
void DrawLine(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void AboutPaint(HWND w) {
  BringWindowToTop(w);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client;
  GetClientRect(w, &client);
  if (g_about.picture != nullptr) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_about.picture);
    BitBlt(dc, 3, 3, g_about.width, g_about.height, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, and AboutDestroyed deletes this one.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  HGDIOBJ oldFont = g_about.font != nullptr ? SelectObject(dc, g_about.font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  char text[256];
  RECT company = {client.left + kTextLeft, client.bottom - 6 - kTextHeight, client.right, client.bottom - 6};
  LoadLocString(kTextCompany, text, sizeof text);
  DrawTextA(dc, text, -1, &company, DT_LEFT | DT_SINGLELINE | DT_BOTTOM);
  RECT thank = {company.left, company.top - 2 - kTextHeight, company.right, company.top - 2};
  LoadLocString(kTextThank, text, sizeof text);
  DrawTextA(dc, text, -1, &thank, DT_LEFT | DT_SINGLELINE | DT_BOTTOM);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  // A black frame, then a bevel inside it: white top and left, black
  // bottom and right edges two pixels in.
  FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
  DrawLine(dc, 1, client.bottom - 2, 1, 1);
  DrawLine(dc, 1, 1, client.right - 1, 1);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DrawLine(dc, client.right - 2, 1, client.right - 2, client.bottom - 2);
  DrawLine(dc, 1, client.bottom - 2, client.right - 1, client.bottom - 2);
  SelectObject(dc, oldPen);
  EndPaint(w, &ps);
}

void AboutDestroyed() {
  ReleaseCapture();
  if (g_about.font != nullptr) DeleteObject(g_about.font);
  if (g_about.picture != nullptr) DeleteObject(g_about.picture);
  g_about = AboutState{};
  UI_InvalidatePreview(0x30, TRUE);
}

// ---- help tip

struct TipState {
  // Stays set after the tip has timed out or been clicked, so resting on the same control does not
  // bring the tip back.
  HWND hovered = nullptr;
  bool timerRunning = false;
  int count = 0;
};
TipState g_tip;

HWND TipWindow() { return g_store.layout.helpWindow; }

void StopTimer() {
  HWND tip = TipWindow();
  if (g_tip.timerRunning && tip != nullptr) KillTimer(tip, kHelpTipTimer);
  g_tip.timerRunning = false;
}

void DropPendingTicks(HWND tip) {
  MSG message;
  while (PeekMessageA(&message, tip, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
}

// Tests the control's whole screen rectangle, so it holds even where the tip itself covers the
// control. A destroyed control gives false.
bool PointerOverHovered() {
  if (g_tip.hovered == nullptr || !IsWindow(g_tip.hovered)) return false;
  POINT p;
  GetCursorPos(&p);
  RECT r;
  GetWindowRect(g_tip.hovered, &r);
  return PtInRect(&r, p) != 0;
}

// Windows the tip does not name: the scanner window, the preview and its pane.
bool IsControl(HWND w) {
  const UiLayout& l = g_store.layout;
  return w != nullptr && w != l.mainWindow && w != l.previewWindow && w != l.previewPane;
}

// Sizes the window from the text measured in the tip's font: 80 by 13 pixels of text give 105 by
// 19. The extra width leaves room for TipPaint's triangle. SWP_NOACTIVATE keeps the focus where it
// is.
void ShowTip(HWND tip) {
  char text[257];
  UI_HelpTipText(g_tip.hovered, text, sizeof text);
  if (text[0] == '\0') strcpy(text, "Help Tip");
  HDC dc = GetDC(tip);
  HGDIOBJ old = g_store.layout.tipFont != nullptr ? SelectObject(dc, g_store.layout.tipFont) : nullptr;
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(tip, dc);
  POINT p;
  GetCursorPos(&p);
  SetWindowPos(tip, HWND_TOPMOST, p.x, p.y + 5, size.cx + 25, size.cy + 6,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, TRUE);
}

// The first tick shows the tip if the pointer is still over the control. Each tick counts, shown
// or not, and the fifth stops the timer and hides the tip, so it stays up for about four seconds.
void TipTick(HWND tip) {
  if (g_tip.count == 0 && PointerOverHovered()) ShowTip(tip);
  // Ticks that came due while the tip was being shown would otherwise count at once and shorten
  // its time.
  DropPendingTicks(tip);
  ++g_tip.count;
  if (g_tip.timerRunning && g_tip.count > 4) {
    StopTimer();
    g_tip.count = 0;
    ShowWindow(tip, SW_HIDE);
  }
}

void TipPaint(HWND tip) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tip, &ps);
  RECT r;
  GetClientRect(tip, &r);
  const bool over = PointerOverHovered();
  const COLORREF textColour = over ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // COLORREF is 0x00BBGGRR, so these are pale yellow while the pointer is over the control and
  // dark blue otherwise.
  const COLORREF background = over ? 0xC0FFFF : 0x400000;
  HBRUSH fill = CreateSolidBrush(background);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  char text[257];
  UI_HelpTipText(g_tip.hovered, text, sizeof text);
  if (text[0] == '\0') strcpy(text, "Help Tip");
  HGDIOBJ oldFont = g_store.layout.tipFont != nullptr ? SelectObject(dc, g_store.layout.tipFont) : nullptr;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, background);
  SetTextColor(dc, textColour);
  RECT inner = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  DrawTextA(dc, text, -1, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  // The small triangle pointing right, in the text colour.
  HPEN pen = CreatePen(PS_SOLID, 1, textColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // Four columns of shrinking height around the middle. With a client height of 19 the middle is
  // 9, and the first column covers 6 to 12.
  const int middle = (r.top + r.bottom) / 2;
  int x = r.right - 11;
  for (int height : {7, 5, 3, 1}) {
    DrawLine(dc, x, middle - height / 2, x, middle - height / 2 + height);
    ++x;
  }
  // White top and left edges, black bottom and right.
  SelectObject(dc, GetStockObject(WHITE_PEN));
  DrawLine(dc, 0, r.bottom - 1, 0, 0);
  DrawLine(dc, 0, 0, r.right, 0);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DrawLine(dc, r.right - 1, 0, r.right - 1, r.bottom - 1);
  DrawLine(dc, 0, r.bottom - 1, r.right, r.bottom - 1);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  EndPaint(tip, &ps);
}

}  // namespace

// Returns 1 in every case, also when no window could be made. WM_CREATE has already sized and
// shown the window when CreateWindowExA returns, so the default position and size passed there do
// not last.
int UI_ShowAbout(HWND owner) {
  if (g_about.window != nullptr && IsWindow(g_about.window)) {
    BringWindowToTop(g_about.window);
    return 1;
  }
  // The class and the pictures are the scanner window's module's.
  HINSTANCE instance =
      owner != nullptr ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : LocModule();
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = UI_AboutWndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(instance, MAKEINTRESOURCEA(kAboutCursor));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kAboutClass;
  RegisterClassA(&wc);  // already registered by an earlier window: fine
  // Class names compare without regard to case, so "About" finds the class registered as
  // kAboutClass.
  HWND w = CreateWindowExA(0, "About", nullptr, WS_POPUP | WS_CLIPSIBLINGS, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
  if (w == nullptr) return 1;
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  return 1;
}

HWND UI_AboutWindow() { return g_about.window; }

void UI_CloseAboutAtEnable() {
  if (g_about.window != nullptr) SendMessageA(g_about.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
}

void UI_UnregisterAboutClass(HINSTANCE instance) {
  // A class cannot be unregistered while a window of it exists.
  if (g_about.window != nullptr) DestroyWindow(g_about.window);
  UnregisterClassA(kAboutClass, instance);
}

LRESULT CALLBACK UI_AboutWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: AboutCreate(w); return 0;
    case WM_PAINT: AboutPaint(w); return 0;
    case WM_CHAR:
    case WM_LBUTTONDOWN: DestroyWindow(w); return 0;
    case WM_DESTROY: AboutDestroyed(); return 0;
    default: break;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// A new control restarts the wait from tick 0. Staying on a control whose tip is shown sets the
// count back to 1, which gives the tip four more ticks. Null and the windows IsControl rejects are
// stored as hovered too, so coming back to a control counts as a change.
void UI_HelpTipHover(HWND w) {
  HWND tip = TipWindow();
  if (tip == nullptr) return;
  if (w == g_tip.hovered) {
    if (IsWindowVisible(tip)) g_tip.count = 1;
    return;
  }
  if (IsControl(w)) {
    StopTimer();
    g_tip.timerRunning = SetTimer(tip, kHelpTipTimer, kHelpTipTickMs, nullptr) != 0;
    g_tip.hovered = w;
    g_tip.count = 0;
    ShowWindow(tip, SW_HIDE);
    return;
  }
  StopTimer();
  g_tip.count = 0;
  ShowWindow(tip, SW_HIDE);
  g_tip.hovered = w;
}

void UI_HideHelpTip() { UI_HelpTipHover(nullptr); }

HWND UI_HelpTipHovered() { return g_tip.hovered; }

// Fills at most 257 bytes, the size of the buffers in ShowTip and TipPaint. A null or destroyed
// window, or a tip word of 0, gives an empty text; a size of 0 or less leaves the buffer alone.
void UI_HelpTipText(HWND w, char* buffer, int size) {
  if (size <= 0) return;
  buffer[0] = '\0';
  const int id = w != nullptr && IsWindow(w) ? UI_GetWord(w, kWordTip) : 0;
  if (id != 0) LoadLocString(id, buffer, size < 257 ? size : 257);
}

LRESULT CALLBACK UI_HelpWndProc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kHelpTipTimer) TipTick(tip);
      return 0;
    case WM_PAINT: TipPaint(tip); return 0;
    // The move may change whether the pointer is over the control, and with it the colours.
    case WM_MOUSEMOVE: InvalidateRect(tip, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
      // Hides the tip before help opens but keeps the hovered control, which UI_ShowHelp is given.
      StopTimer();
      ShowWindow(tip, SW_HIDE);
      DropPendingTicks(tip);
      UI_ShowHelp(g_tip.hovered, 0);
      return 0;
    case WM_DESTROY:
      StopTimer();
      g_tip = TipState{};
      return 0;
    default: break;
  }
  return DefWindowProcA(tip, message, wParam, lParam);
}

int UI_OpenWebLink() {
  char address[65] = {};
  // Without the localised text the built-in address is used, cut to 64 characters and the
  // terminator if longer.
  if (!LoadLocString(kTextWeb, address, sizeof address)) lstrcpynA(address, kDefaultWebAddress, sizeof address);
  ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOW);
  return 1;
}
