// Command-menu buttons (UI_MENU) and choice lists (UI_POPUP_MENU): both
// drop a menu whose WM_COMMAND goes to their parent.
#include <cstdio>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/windows_version.h"
#include "scanner/window/controls.h"
#include "scanner/window/controls_internal.h"

namespace controls {
namespace {

// Paints the two kinds of drop-down control and opens their menus. Each window procedure first
// offers a message to Common, then handles painting and left clicks itself and passes the rest to
// DefWindowProcA. A click ends in UI_DropCommandMenu or UI_DropChoiceMenu, which grey the items
// that do not fit the device or the current job just before Track opens the menu. The menu handle
// and the chosen command sit in window words, so painting and dropping both work from the control
// alone.
constexpr int kSettingsMenu = 0;
constexpr int kFrameMenu = 1;
constexpr UINT kHighBitItem = 2009;
constexpr UINT kLetterItem = 2014;
constexpr UINT kLegalItem = 2015;
constexpr UINT kColourMatchItem = 2007;
constexpr UINT kSingleJobItem = 2028;
constexpr UINT kNextFrameItem = 2043;
constexpr UINT kSavedFileItem = 2045;
constexpr int kScaleList = 3;
constexpr int kDropArrow = 881;
constexpr int kDropArrowDisabled = 981;
constexpr int kTextRulingUnit = 20262;
constexpr int kTextNegative = 20240;

HWND MenuButtonSlot(int i) { return g_store.layout.commandMenuButtons[i].window; }
HMENU MenuOf(HWND control) { return reinterpret_cast<HMENU>(static_cast<LONG_PTR>(UI_GetWord(control, kWordMenu))); }
LONG JobCount() { return GetAttrInt(ATTR_JOB_COUNT); }

void Gate(HMENU menu, UINT id, bool enabled) { EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)); }

// `below` counts from the control's top edge, not its foot: the command buttons pass 18 and the
// choice lists 20. A control without a menu shows nothing.
void Track(HWND control, int below) {
  RECT r;
  GetWindowRect(control, &r);
  HMENU menu = MenuOf(control);
  if (menu) TrackPopupMenu(menu, TPM_LEFTBUTTON, r.left, r.top + below, 0, GetParent(control), &r);
}

// The settings menu's bit-depth item: owner-drawn with the text the device's
// sample depth and the colour mode give; enabled when more bits are allowed.
void PrepareHighBitItem(HMENU menu) {
  bool twelveBits = (g_store.info.caps.flags & kFlagTwelveBits) != 0;
  bool colour = UI_IsColorMode() != 0;
  // With twelve-bit support and a colour mode the text is 20042; with neither it is 20029. The
  // number is stored as the item's data, from which the owner-draw code loads the string.
  int textId = twelveBits ? (colour ? 20042 : 20040) : (colour ? 20041 : 20029);
  // ModifyMenuA replaces the item's whole state, so the tick is read first and put back with the
  // new flags. Gate has to come after it for the same reason, or the greying would be lost.
  UINT checked = GetMenuState(menu, kHighBitItem, MF_BYCOMMAND) & MF_CHECKED;
  ModifyMenuA(menu, kHighBitItem, MF_BYCOMMAND | MF_OWNERDRAW | checked, kHighBitItem,
              reinterpret_cast<LPCSTR>(static_cast<LONG_PTR>(textId)));
  Gate(menu, kHighBitItem, UI_HighBitAllowed(CurrentJob()) != 0);
}

void PaintMenuButton(HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &r, face);
  DeleteObject(face);
  HGDIOBJ old = SelectObject(dc, UiFont());
  DrawCaption(dc, w, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(0, 0, 0));
  SelectObject(dc, old);
}

void PaintChoiceList(HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  bool enabled = IsWindowEnabled(w) != 0;
  HBRUSH back = CreateSolidBrush(enabled ? RGB(255, 255, 255) : RGB(192, 192, 192));
  FillRect(dc, &r, back);
  DeleteObject(back);
  if (!UI_IsWindows4OrLater()) {
    // The sunken edge is one continuous line: up the left side and along the top in dark, then
    // down the right and back along the bottom in light. Each LineTo starts where the last one
    // ended, so the order matters.
    HPEN dark = CreatePen(PS_SOLID, 2, RGB(128, 128, 128));
    HPEN light = CreatePen(PS_SOLID, 2, RGB(0xDF, 0xDF, 0xDF));
    HGDIOBJ old = SelectObject(dc, dark);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, light);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    // The pens must be out of the device context before they are deleted.
    SelectObject(dc, old);
    DeleteObject(dark);
    DeleteObject(light);
  }
  int choice = UI_GetWord(w, kWordChoice);
  HGDIOBJ old = SelectObject(dc, UiFont());
  char text[256];
  UI_ChoiceCaption(w, dc, choice, text, sizeof text);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
  RECT t = {r.left + 5, r.top, r.right, r.bottom};
  DrawTextA(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  SIZE arrow = PictureSize(enabled ? kDropArrow : kDropArrowDisabled);
  // The arrow sits in a 19-pixel square at the right edge, centred in height: in a control 25
  // pixels high the square starts 3 pixels down. A picture without a width is not drawn.
  RECT box = {r.right - 19, r.top + (r.bottom - r.top - 19) / 2, r.right, 0};
  box.bottom = box.top + 19;
  if (arrow.cx > 0) DrawPicture(dc, enabled ? kDropArrow : kDropArrowDisabled, box.left + (19 - arrow.cx) / 2,
                                box.top + (19 - arrow.cy) / 2);
  HMENU menu = MenuOf(w);
  // Painting also ticks the chosen command, so the menu agrees with the caption when it next
  // drops. Choice 0 ticks nothing.
  if (menu && choice) CheckMenuItem(menu, choice, MF_BYCOMMAND | MF_CHECKED);
}

}  // namespace

LRESULT CALLBACK MenuButtonProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (Common(w, message, &result)) return result;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintMenuButton(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      HMENU menu = MenuOf(w);
      // This has to run before the drop, as UI_DropCommandMenu does not touch the bit-depth item.
      if (menu && w == MenuButtonSlot(kSettingsMenu)) PrepareHighBitItem(menu);
      if (menu && w == MenuButtonSlot(kFrameMenu)) {
        Gate(menu, kNextFrameItem, JobCount() >= 2);
        ScanJob* job = CurrentJob();
        // The saved-file item is set only on this click path; a direct call of UI_DropCommandMenu
        // leaves it as it last was.
        Gate(menu, kSavedFileItem, job && job->toFile);
      }
      UI_DropCommandMenu(w);
      return 0;
    }
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

LRESULT CALLBACK ChoiceListProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (Common(w, message, &result)) return result;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintChoiceList(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      UI_DropChoiceMenu(w);
      return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

}  // namespace controls

using namespace controls;

void UI_DropCommandMenu(HWND button) {
  HMENU menu = MenuOf(button);
  if (menu == nullptr) return;
  if (button == MenuButtonSlot(kSettingsMenu)) {
    LONG width = GetAttrInt(ATTR_MAX_WIDTH), height = GetAttrInt(ATTR_MAX_HEIGHT);
    // At 1200 units to the inch these limits are 8.5 by 11 inches and 8.5 by 14 inches. A device
    // of exactly that size still offers the item.
    Gate(menu, kLetterItem, width >= 10200 && height >= 13200);
    Gate(menu, kLegalItem, width >= 10200 && height >= 16800);
    Gate(menu, kSingleJobItem, JobCount() <= 1);
    Gate(menu, kColourMatchItem, GetAttrInt(ATTR_COLOR_MATCH) == 0);
  } else if (button == MenuButtonSlot(kFrameMenu)) {
    Gate(menu, kNextFrameItem, JobCount() > 1);
  }
  Track(button, 18);
}

void UI_DropChoiceMenu(HWND list) {
  HMENU menu = MenuOf(list);
  if (menu == nullptr) return;
  if (UI_GetWord(list, kWordIndex) == kScaleList) {
    static const struct {
      UINT id;
      float percent;
    } kScales[] = {{2241, 400}, {2242, 250}, {2243, 200}, {2244, 150}, {2245, 100}, {2246, 50}, {2247, 25}};
    ScanJob* job = CurrentJob();
    // The limit depends on the job, so all the preset scales are tested again at each drop.
    // Without a job all of them are grey.
    for (const auto& scale : kScales) Gate(menu, scale.id, job && Scale_WithinLimit(job, scale.percent, scale.percent));
  }
  Track(list, 20);
}

void UI_ChoiceCaption(HWND list, HDC dc, int id, char* text, int size) {
  // The caption is measured in `dc`, so the caller must have selected the font it will draw with,
  // as PaintChoiceList does. An identifier that yields no text leaves an empty string.
  text[0] = '\0';
  char unit[128] = {};
  if ((id >= 2146 && id <= 2148) || (id >= 2195 && id <= 2197)) {
    LONG values[9] = {};
    GetAttribute(ATTR_CUSTOM_RES, values);
    LONG set = GetAttrInt(ATTR_RES_UNIT) - kResUnitDpi;
    // The nine values are three sets of three, one set a unit; an unknown unit falls back to the
    // first set. Identifier 2147 with the second unit gives set 1 and k 1, hence values[4].
    if (set < 0 || set > 2) set = 0;
    int k = id <= 2148 ? id - 2146 : id - 2195;
    snprintf(text, size, "%ld", values[set * 3 + k]);
  } else if (id >= 2217 && id <= 2219) {
    LONG values[9] = {};
    GetAttribute(ATTR_CUSTOM_VALUES_2, values);
    LoadLocString(kTextRulingUnit, unit, sizeof unit);
    snprintf(text, size, "%ld %s", values[id - 2217], unit);
  } else if (id >= 2111 && id <= 2116) {
    LoadLocString(kTextNegative, text, size);
  } else if (id >= 2302 && id <= 2499) {
    char key[32];
    // Identifier 2305 reads the key PrinterName3. A missing key gives an empty caption.
    snprintf(key, sizeof key, "PrinterName%u", static_cast<unsigned>(id - 2302));
    GetPrivateProfileStringA("NCM", key, "", text, size, WindowsFilePath("bvds32.ini").c_str());
  } else if (HMENU menu = MenuOf(list)) {
    // The list's own item text stands for the command's localised text.
    char raw[256] = {};
    GetMenuStringA(menu, id, raw, sizeof raw, MF_BYCOMMAND);
    // The mnemonic has to go because the caption is drawn with DT_NOPREFIX, which would show the
    // "&" itself.
    StripMnemonic(raw, text, size);
  }
  RECT client;
  GetClientRect(list, &client);
  int width = client.right;
  SIZE extent = {};
  size_t n = strlen(text);
  GetTextExtentPoint32A(dc, text, static_cast<int>(n), &extent);
  // The 25 pixels kept free hold the 5-pixel left inset and the 19-pixel arrow square. A longer
  // text is cut until 35 are free, which leaves room for the dots: in a list 100 pixels wide, 75
  // pixels of text stay whole, while 76 are cut to 65 or fewer.
  if (extent.cx <= width - 25) return;
  while (n > 0) {
    GetTextExtentPoint32A(dc, text, static_cast<int>(n), &extent);
    if (extent.cx <= width - 35) break;
    --n;
  }
  text[n] = '\0';
  // Three dots and the terminating zero need four bytes after the kept text.
  if (static_cast<int>(n) + 4 <= size) strcat(text, "...");
}
