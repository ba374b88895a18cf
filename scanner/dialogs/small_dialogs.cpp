// The Custom Resolution, Custom Unit and Histogram dialogs.
#include "scanner/dialogs/small_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/dialogs/dialog_basics.h"
#include "scanner/dialogs/tone_strip.h"
#include "scanner/window/frame.h"
#include "scanner/window/helpers.h"
#include "scanner/window/histograms.h"
#include "scanner/window/ui_seams.h"

using namespace dialog_basics;

namespace {

constexpr LONG kUnitDpi = 2206;
constexpr LONG kUnitLpi = 2207;
constexpr int kFirstRadio = 22172;   // "Custom resolution #1"
constexpr int kFirstField = 265;     // its field; the radio is field + 21907
constexpr int kRadioToField = 21907;
constexpr float kFallbackLpiFactor = 1.5f;

int g_chosenRadio = kFirstRadio;    // kept between openings

BOOL IsResField(int id) { return id >= kFirstField && id < kFirstField + 3; }

// Keeps the remembered choice and the checked button in step; the OK handler reads the variable,
// not the buttons.
void Choose(HWND dialog, int radio) {
  g_chosenRadio = radio;
  CheckRadioButton(dialog, kFirstRadio, kFirstRadio + 2, radio);
}

void InitCustomDpi(HWND dialog) {
  CaptionFrom(dialog, 22170);
  CentreOnScreen(dialog);
  LONG r = GetAttrInt(ATTR_RESOLUTION);
  LONG custom[9] = {};
  GetAttribute(ATTR_CUSTOM_RES, custom);
  LONG unit = GetAttrInt(ATTR_RES_UNIT);
  // The nine stored values are groups of three: dpi uses entries 0 to 2 and lpi entries 3 to 5.
  int trio = unit == kUnitLpi ? 1 : 0;
  // Each unit has its own three resolution commands, and both groups map to the same radios: 2146
  // + 20026 and 2195 + 19977 are both 22172. Any other resolution selects the first radio.
  if (r >= 2146 && r <= 2148)
    g_chosenRadio = r + 20026;
  else if (r >= 2195 && r <= 2197)
    g_chosenRadio = r + 19977;
  else
    g_chosenRadio = kFirstRadio;
  for (int i = 0; i < 3; ++i) {
    SendDlgItemMessageA(dialog, kFirstField + i, EM_LIMITTEXT, 4, 0);
    char text[16];
    snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(custom[trio * 3 + i]));
    SetDlgItemTextA(dialog, kFirstField + i, text);
  }
  char unitName[64];
  LoadLocString(20261, unitName, sizeof unitName);
  char maximum[96];
  snprintf(maximum, sizeof maximum, "%ld %s", static_cast<long>(Dlg_MaxCustomDpi(unit)), unitName);
  SetDlgItemTextA(dialog, 261, maximum);
  SetFocus(GetDlgItem(dialog, g_chosenRadio - kRadioToField));
  Choose(dialog, g_chosenRadio);
}

void OnResFieldChange(HWND dialog, int field) {
  if (!FieldModified(dialog, field)) return;
  char text[21];
  GetDlgItemTextA(dialog, field, text, sizeof text);
  if (!UI_FilterNumericText(text, TRUE)) {
    UI_Beep();
    if (UI_ParseInt(text) >= 1) {
      // The selection is read before the text is replaced, because setting the text moves the
      // caret to the start. It is put back afterwards, so the user can go on typing in the same
      // place.
      DWORD start = 0, end = 0;
      SendDlgItemMessageA(dialog, field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      SetDlgItemTextA(dialog, field, text);
      SendDlgItemMessageA(dialog, field, EM_SETSEL, start, end);
    } else {
      SetDlgItemTextA(dialog, field, "");
      SendDlgItemMessageA(dialog, field, EM_SETSEL, 1, 0);
    }
  }
  // Typing in a field also chooses its radio: field 266 selects 22173.
  Choose(dialog, field + kRadioToField);
}

void OnCustomDpiOk(HWND dialog) {
  LONG unit = GetAttrInt(ATTR_RES_UNIT);
  LONG maximum = Dlg_MaxCustomDpi(unit);
  LONG custom[9] = {};
  // All nine values are read first, so the group of the other unit is written back unchanged.
  GetAttribute(ATTR_CUSTOM_RES, custom);
  int trio = unit == kUnitLpi ? 1 : 0;
  BOOL changed = FALSE;
  for (int i = 0; i < 3; ++i) {
    char text[16];
    GetDlgItemTextA(dialog, kFirstField + i, text, sizeof text);
    char* end = nullptr;
    unsigned long v = strtoul(text, &end, 10);
    if (end == text) v = 0;
    // Values are kept within 1..maximum. With a maximum of 2400, "3000" becomes 2400, and an empty
    // field counts as 0 and becomes 1.
    unsigned long kept = v < 1 ? 1 : (v > static_cast<unsigned long>(maximum) ? maximum : v);
    if (kept != v) {
      // The message appears once, at the first corrected field, however many follow.
      if (!changed) UI_MessageBox(dialog, 21026, 21001, MB_OK | MB_ICONEXCLAMATION);
      changed = TRUE;
      char fixed[16];
      snprintf(fixed, sizeof fixed, "%lu", kept);
      SetDlgItemTextA(dialog, kFirstField + i, fixed);
    }
    custom[trio * 3 + i] = static_cast<LONG>(kept);
  }
  // After a correction nothing is stored and the dialog stays open, so the user sees the new
  // numbers and confirms them with another OK.
  if (changed) {
    SetFocus(dialog);
    return;
  }
  SetAttribute(ATTR_CUSTOM_RES, custom);
  // Reverses the mapping of InitCustomDpi: radio 22173 stands for 2196 in lpi and 2147 otherwise.
  SetAttrInt(ATTR_RESOLUTION, unit == kUnitLpi ? g_chosenRadio - 19977 : g_chosenRadio - 20026);
  EndDialog(dialog, 1);
}

// Histogram dialog state.
int g_channelButton = 22046;  // kept between openings
BOOL g_dragging = FALSE;
POINT g_anchor{};
// The level where the drag began, clamped to 0..255, since a drag may start beside the box.
int g_anchorLevel = 0;
// The x up to which the band is inverted on the screen at the moment; the next step needs it to
// undo that band.
int g_lastX = 0;

int Channel() { return g_channelButton - 22046; }

// The histogram is drawn in this rectangle and mouse positions are read against it, so changing
// one without the other would shift the levels.
RECT InnerBox(HWND dialog) {
  RECT r = ControlRect(dialog, 427);
  InflateRect(&r, -2, -2);
  return r;
}

void ShowStatistics(HWND dialog) {
  const HistogramStatistics& s = Tone_Statistics();
  int c = Channel();
  char text[32];
  snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(s.median[c]));
  SetDlgItemTextA(dialog, 567, text);
  snprintf(text, sizeof text, "%.2f", s.mean[c]);
  SetDlgItemTextA(dialog, 565, text);
  snprintf(text, sizeof text, "%.2f", s.deviation[c]);
  SetDlgItemTextA(dialog, 566, text);
}

void ShowLevel(HWND dialog, int level) {
  char text[32];
  snprintf(text, sizeof text, "%d", level);
  SetDlgItemTextA(dialog, 568, text);
  snprintf(text, sizeof text, "%.2f%%", Tone_HistPercent(level, Channel()));
  SetDlgItemTextA(dialog, 569, text);
}

// Inverts the band between the anchor and x, clipped to the box.
void InvertBand(HWND dialog, const RECT& box, int x) {
  // The ends are sorted, so dragging to the left works like dragging to the right.
  RECT band{g_anchor.x < x ? g_anchor.x : x, box.top, g_anchor.x < x ? x : g_anchor.x, box.bottom};
  if (band.left < box.left) band.left = box.left;
  if (band.right > box.right) band.right = box.right;
  // With x on the anchor there is no band. The same holds when clipping leaves nothing.
  if (band.right <= band.left) return;
  HDC dc = GetDC(dialog);
  InvertRect(dc, &band);
  ReleaseDC(dialog, dc);
}

void PaintHistogram(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  RECT strip = ControlRect(dialog, 428);
  tone_strip::DrawGradient(dc, strip, Channel());
  RECT box = ControlRect(dialog, 427);
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  // Black along the left and top and white along the bottom and right make the box look sunken.
  HGDIOBJ old = SelectObject(dc, black);
  MoveToEx(dc, box.left, box.bottom - 1, nullptr);
  LineTo(dc, box.left, box.top);
  LineTo(dc, box.right - 1, box.top);
  SelectObject(dc, white);
  MoveToEx(dc, box.left, box.bottom - 1, nullptr);
  LineTo(dc, box.right - 1, box.bottom - 1);
  LineTo(dc, box.right - 1, box.top);
  // The old pen goes back first, because a pen still selected cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(black);
  DeleteObject(white);
  RECT inner = InnerBox(dialog);
  HGLOBAL* set = UI_HistogramSet(0);
  // Without a histogram set the box stays empty inside its frame.
  if (set) Tone_DrawHistograms(dc, inner.left, inner.top, inner.right, inner.bottom, set, Channel(), Channel());
  EndPaint(dialog, &ps);
}

void InitHistogram(HWND dialog) {
  CaptionFrom(dialog, 22300);
  CentreOnScreen(dialog);
  HideControl(dialog, 427);
  HideControl(dialog, 428);
  BOOL colour = UI_IsColorMode();
  // The three single-colour channels can be chosen in colour mode alone.
  for (int id = 22047; id <= 22049; ++id) EnableWindow(GetDlgItem(dialog, id), colour);
  if (colour) g_channelButton = 22046;
  g_dragging = FALSE;
  CheckRadioButton(dialog, 22046, 22049, g_channelButton);
  ShowStatistics(dialog);
}

void OnHistogramMouse(HWND dialog, UINT message, LPARAM lParam) {
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  RECT inner = InnerBox(dialog);
  BOOL inside = PtInRect(&inner, p);
  if (message == WM_LBUTTONDOWN) {
    RECT wide = ControlRect(dialog, 427);
    // Ten pixels more on the left and right let the user start a drag slightly outside and still
    // catch the first or last level; top and bottom are drawn in by 2, as in the inner box.
    InflateRect(&wide, 10, -2);
    if (g_dragging || !PtInRect(&wide, p)) return;
    g_dragging = TRUE;
    g_anchor = p;
    int level = tone_strip::LevelAt(inner, p.x);
    g_anchorLevel = level < 0 ? 0 : (level > 255 ? 255 : level);
    g_lastX = p.x;
    char text[32];
    snprintf(text, sizeof text, "%d..%d", g_anchorLevel, g_anchorLevel);
    SetDlgItemTextA(dialog, 568, text);
    SetDlgItemTextA(dialog, 569, "0.0%");
    // With the capture the button release reaches the dialog even when the mouse has left it, so
    // the drag gets its end.
    SetCapture(dialog);
    return;
  }
  if (message == WM_MOUSEMOVE) {
    // Outside the box the text and the band stay as the last position inside left them.
    if (!inside) return;
    int level = tone_strip::LevelAt(inner, p.x);
    if (!g_dragging) {
      ShowLevel(dialog, level);
      return;
    }
    int low = level < g_anchorLevel ? level : g_anchorLevel;
    int high = level < g_anchorLevel ? g_anchorLevel : level;
    char text[32];
    snprintf(text, sizeof text, "%d..%d", low, high);
    SetDlgItemTextA(dialog, 568, text);
    // The share of the range is the difference of the values at its two ends: 65.50 at the upper
    // and 20.00 at the lower level show 45.50%.
    snprintf(text, sizeof text, "%.2f%%", Tone_HistPercent(high, Channel()) - Tone_HistPercent(low, Channel()));
    SetDlgItemTextA(dialog, 569, text);
    // Inverting twice restores the pixels, so the first call removes the old band and the second
    // draws the new one. With the anchor at 50, the last x at 80 and the new at 60, 50 to 80 is
    // restored and 50 to 60 inverted.
    InvertBand(dialog, inner, g_lastX);
    InvertBand(dialog, inner, p.x);
    g_lastX = p.x;
    return;
  }
  if (message == WM_LBUTTONUP && g_dragging) {
    g_dragging = FALSE;
    if (inside) ShowLevel(dialog, tone_strip::LevelAt(inner, p.x));
    // Removes the band that is still on the screen, which reaches to the last x inside the box and
    // not to the point of release.
    InvertBand(dialog, inner, g_lastX);
    ReleaseCapture();
  }
}

}  // namespace

LONG Dlg_MaxCustomDpi(LONG unit) {
  LONG optical = GetAttrInt(ATTR_OPTICAL_DPI_X);
  LONG maximum = 2400;
  switch (optical) {
    // For these optical resolutions the limit is four times the value, so 600 gives 2400 and 1200
    // gives 4800. Any other value gets 2400.
    case 300: case 400: case 600: case 700: case 800: case 1000: case 1200: case 1400:
      maximum = 4 * optical;
      break;
    default:
      break;
  }
  if (unit != kUnitLpi) return maximum;
  float factor = 0;
  GetAttribute(ATTR_LPI_FACTOR, &factor);
  // A factor of 0 or below (or not a number) from the settings file would
  // divide by zero: the usual factor stands in.
  if (!(factor > 0)) factor = kFallbackLpiFactor;
  // The lpi limit is the dpi limit divided by the factor, cut to a whole number: 2400 with a
  // factor of 1.5 gives 1600.
  return static_cast<LONG>(std::trunc(maximum / factor));
}

INT_PTR CALLBACK Dlg_CustomDpiProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitCustomDpi(dialog);
      // FALSE tells the dialog manager to leave the focus on the field that InitCustomDpi chose.
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // The notification code is not looked at, so focus messages of the fields arrive here as
      // well; OnResFieldChange sorts them out with FieldModified.
      if (IsResField(id)) {
        OnResFieldChange(dialog, id);
        return TRUE;
      }
      if (id >= kFirstRadio && id <= kFirstRadio + 2) {
        Choose(dialog, id);
        return TRUE;
      }
      if (id == 22000) OnCustomDpiOk(dialog);
      if (id == 22001) EndDialog(dialog, 2);
      if (id == 22003) UI_ShowHelp(nullptr, 1020);
      return TRUE;
    }
    default:
      return CloseOrColour(dialog, message, wParam);
  }
}

int Dlg_CustomDpi() {
  OpenModal("IDD_CUSTOM_DPI", Dlg_CustomDpiProc);
  return 1;
}

INT_PTR CALLBACK Dlg_CustomUnitProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      CaptionFrom(dialog, 21100);
      LONG unit = GetAttrInt(ATTR_UNIT);
      // Units 2019 to 2023 map to buttons 21101 to 21105; 2024 and any unknown value check the
      // last one.
      int button = unit >= 2019 && unit <= 2023 ? 21101 + (unit - 2019) : 21106;
      CheckRadioButton(dialog, 21101, 21106, button);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id >= 21101 && id <= 21106) {
        CheckRadioButton(dialog, 21101, 21106, id);
        // The unit is stored with the click itself, button 21103 giving 2021. The button 22000
        // just closes the dialog.
        SetAttrInt(ATTR_UNIT, 2019 + (id - 21101));
      } else if (id == 22000) {
        EndDialog(dialog, 2);
      }
      return TRUE;
    }
    default:
      return CloseOrColour(dialog, message, wParam);
  }
}

int Dlg_CustomUnit() {
  OpenModal("IDD_CUSTOM_UNIT", Dlg_CustomUnitProc);
  return 1;
}

INT_PTR CALLBACK Dlg_HistogramProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitHistogram(dialog);
      return TRUE;
    case WM_PAINT:
      PaintHistogram(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id >= 22046 && id <= 22049) {
        g_channelButton = id;
        CheckRadioButton(dialog, 22046, 22049, id);
        ShowStatistics(dialog);
        RECT strip = ControlRect(dialog, 428), box = ControlRect(dialog, 427);
        // The gradient is repainted without erasing. The box is erased first, so that no bars of
        // the previous channel remain under the new ones.
        InvalidateRect(dialog, &strip, FALSE);
        InvalidateRect(dialog, &box, TRUE);
      } else if (id == 22000) {
        EndDialog(dialog, 1);
      }
      return TRUE;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      OnHistogramMouse(dialog, message, lParam);
      return TRUE;
    case WM_CLOSE:
      // A drag may still be running when the dialog is closed, so the capture is given back before
      // the window goes.
      if (g_dragging) {
        g_dragging = FALSE;
        ReleaseCapture();
      }
      EndDialog(dialog, 2);
      return TRUE;
    default:
      return ColourAnswer(message, wParam);
  }
}

// The answer is 1 whether the dialog ended through its button or through WM_CLOSE.
int Dlg_Histogram() {
  OpenModal("IDD_HISTOGRAM", Dlg_HistogramProc);
  return 1;
}
