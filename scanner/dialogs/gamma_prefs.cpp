// The Monitor Gamma and Preferences dialogs.
#include "scanner/dialogs/gamma_prefs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/window_link.h"
#include "scanner/dialogs/dialog_basics.h"
#include "scanner/window/controls.h"
#include "scanner/window/frame.h"

using namespace dialog_basics;

namespace {

// Runs two modal dialogs, each editing a file-wide copy of stored attributes that is read at
// WM_INITDIALOG and written back only on OK (22000). In the gamma dialog a value enters g_gamma
// from a field, a scroll bar or a button; writing a field's text sends another WM_COMMAND into the
// dialog procedure, which moves the bar, repaints patches and, while the channels are linked,
// hands the value to the next field. Painting takes its colours from g_gamma, so a value must be
// stored before its patch is invalidated. The preferences dialog flips members of g_prefs and
// mirrors them in its buttons.
constexpr LONG kGammaMin = 50, kGammaMax = 400, kGammaDefault = 160;
constexpr int kFirstField = 481, kFirstBar = 484, kFirstPatch = 487;
constexpr int kSameBox = 22261;

// Gammas are in hundredths, 160 meaning 1.60. Channel c (0 red to 2 blue) lives at gamma[c + 1],
// while opening, bar and patch are indexed by c directly.
struct GammaState {
  LONG gamma[4];     // master, red, green, blue
  LONG opening[3];   // red, green, blue at opening
  // Nonzero while the channels are linked, so that a value entered for one goes to all three.
  LONG same;
  RECT patch[4];
  HWND bar[3];
};
GammaState g_gamma;

LONG ClampGamma(LONG v) { return v < kGammaMin ? kGammaMin : (v > kGammaMax ? kGammaMax : v); }

// A field's text as hundredths within the range.
LONG FieldGamma(HWND dialog, int field) {
  // Holds four characters and the terminator, so 1.605 is read as 1.60.
  char text[5];
  GetDlgItemTextA(dialog, field, text, sizeof text);
  // The 0.005 offsets binary rounding before the truncation: 1.15 * 100 lands just below 115 and
  // would otherwise give 114. Empty text counts as 0 and is raised to 50.
  return ClampGamma(static_cast<LONG>(std::trunc(atof(text) * 100 + 0.005)));
}

void SetField(HWND dialog, int channel, LONG v) {
  char text[16];
  snprintf(text, sizeof text, "%.2f", v / 100.0);
  SetDlgItemTextA(dialog, kFirstField + channel, text);
}

void InitGamma(HWND dialog) {
  CaptionFrom(dialog, 22260);
  GetAttribute(ATTR_MONITOR_GAMMA, g_gamma.gamma);
  g_gamma.same = GetAttrInt(ATTR_SAME_GAMMA);
  for (int c = 0; c < 3; ++c) g_gamma.opening[c] = g_gamma.gamma[c + 1];
  for (int t = 0; t < 4; ++t) {
    HideControl(dialog, kFirstPatch + t);
    // The hidden controls serve as placeholders: each patch takes its position and width from one,
    // with the height set to 32.
    g_gamma.patch[t] = ControlRect(dialog, kFirstPatch + t);
    g_gamma.patch[t].bottom = g_gamma.patch[t].top + 32;
  }
  // The bar handles must be stored before the fields are filled, because a field's change
  // notification leads to OnGammaField, which moves g_gamma.bar[c].
  for (int c = 0; c < 3; ++c) {
    g_gamma.bar[c] = GetDlgItem(dialog, kFirstBar + c);
    SetScrollRange(g_gamma.bar[c], SB_CTL, kGammaMin, kGammaMax, FALSE);
    SetScrollPos(g_gamma.bar[c], SB_CTL, g_gamma.gamma[c + 1], TRUE);
  }
  CheckDlgButton(dialog, kSameBox, g_gamma.same ? BST_CHECKED : BST_UNCHECKED);
  for (int c = 0; c < 3; ++c) SetField(dialog, c, g_gamma.gamma[c + 1]);
}

// Takes a field's value into g_gamma and, when linked, spreads it by recursion. With all at 1.60,
// typing 2.00 in red writes green with flags 10; green's notification re-enters here and writes
// blue with flags 12; blue's finds all three equal and the chain ends.
void OnGammaField(HWND dialog, int field) {
  int c = field - kFirstField;
  LONG v = FieldGamma(dialog, field);
  g_gamma.gamma[c + 1] = v;
  SetScrollPos(g_gamma.bar[c], SB_CTL, v, TRUE);
  Dlg_InvalidateGammaPatch(dialog, c);
  if (!g_gamma.same) {
    Dlg_SetGammaChannel(dialog, 8, v);
    return;
  }
  for (int k = 1; k <= 3; ++k) g_gamma.gamma[k] = v;
  for (int k = 0; k < 3; ++k) {
    // Compares clamped values, so the field being typed in counts as equal and is not rewritten
    // under the caret: 5.00 reads as 400, the same as the stored value.
    if (FieldGamma(dialog, kFirstField + k) != g_gamma.gamma[k + 1]) {
      Dlg_SetGammaChannel(dialog, (1 << k) | 8, v);
      return;
    }
  }
}

void OnGammaScroll(HWND dialog, WPARAM code, HWND bar) {
  int c = -1;
  for (int k = 0; k < 3; ++k)
    if (g_gamma.bar[k] == bar) c = k;
  // A scroll message from a control that is not one of the three bars is ignored.
  if (c < 0) return;
  LONG position = UI_StepScrollBar(code, bar);
  g_gamma.gamma[c + 1] = position;
  SetScrollPos(bar, SB_CTL, position, TRUE);
  // The field's notification repaints this channel's own patch and carries the value to linked
  // channels; the call after it asks only for the grey patch.
  SetField(dialog, c, position);
  Dlg_SetGammaChannel(dialog, 8, position);
}

void PaintGamma(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  for (int t = 0; t < 4; ++t) Dlg_DrawGammaPatch(dialog, dc, t);
  EndPaint(dialog, &ps);
}

void OnGammaOk(HWND dialog) {
  // The master is the integer mean of the channels: 160, 160 and 200 give 520 / 3 = 173.
  g_gamma.gamma[0] = (g_gamma.gamma[1] + g_gamma.gamma[2] + g_gamma.gamma[3]) / 3;
  SetAttribute(ATTR_MONITOR_GAMMA, g_gamma.gamma);
  SetAttrInt(ATTR_SAME_GAMMA, g_gamma.same);
  EndDialog(dialog, 1);
}

// Preferences.
constexpr BYTE kFeatureQualityChoice = 0x10;  // byte 15 of the capability block
Preferences g_prefs;

// Fills the controls from a fresh read of the attribute, so choices abandoned by an earlier Cancel
// do not reappear.
void InitPreferences(HWND dialog) {
  CaptionFrom(dialog, 22210);
  CentreOnScreen(dialog);
  GetAttribute(ATTR_PREFERENCES, &g_prefs);
  CheckDlgButton(dialog, 22212, g_prefs.KeepPreview ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, 22213, g_prefs.KeepSetting ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, 22214, g_prefs.PrevCurrentParam ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, 22216, 22217, g_prefs.QualityScan ? 22216 : 22217);
  // Without the feature bit the choice is still shown but cannot be changed, and OK writes the
  // stored QualityScan back unaltered.
  if (!(g_store.info.caps.features & kFeatureQualityChoice)) {
    EnableWindow(GetDlgItem(dialog, 22217), FALSE);
    EnableWindow(GetDlgItem(dialog, 22216), FALSE);
    EnableWindow(GetDlgItem(dialog, 22215), FALSE);
  }
}

// The stored member decides the check mark, not the button's own state, so the two agree after
// each click.
void Toggle(HWND dialog, int box, LONG* field) {
  *field = !*field;
  CheckDlgButton(dialog, box, *field ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

int Dlg_GammaPatchLevel(int lo, int hi, double g) {
  // Written as a negated comparison so that a NaN also returns 0; it keeps 1.0 / g away from zero
  // as well.
  if (!(g > 0.000001)) return 0;
  int v = static_cast<int>(lo + (hi - lo) * std::pow(0.5, 1.0 / g));
  return v < lo ? lo : (v > hi ? hi : v);
}

int Dlg_DrawGammaPatch(HWND, HDC dc, int t) {
  if (t < 0 || t > 3) return -1;
  int vr = Dlg_GammaPatchLevel(0, 255, g_gamma.gamma[1] / 100.0);
  int vg = Dlg_GammaPatchLevel(0, 255, g_gamma.gamma[2] / 100.0);
  int vb = Dlg_GammaPatchLevel(0, 255, g_gamma.gamma[3] / 100.0);
  COLORREF solid = t == 0 ? RGB(vr, 0, 0) : t == 1 ? RGB(0, vg, 0) : t == 2 ? RGB(0, 0, vb) : RGB(vr, vg, vb);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return -1;
  HBITMAP tile = LoadBitmapA(LocModule(), MAKEINTRESOURCEA(877 + t));
  BITMAP info{};
  if (tile) GetObjectA(tile, sizeof info, &info);
  HGDIOBJ oldBitmap = tile ? SelectObject(memory, tile) : nullptr;
  // The patch rectangles are in pixels, which needs MM_TEXT. The mode is put back at the end
  // because the DC belongs to the caller.
  int oldMode = SetMapMode(dc, MM_TEXT);
  int oldBk = SetBkMode(dc, OPAQUE);
  int oldRop = SetROP2(dc, R2_COPYPEN);
  HBRUSH brush = CreateSolidBrush(solid);
  const RECT& patch = g_gamma.patch[t];
  // If the tile cannot be loaded its size stays zero; a width of 16 keeps the loop advancing, and
  // only the solid bars are drawn.
  int w = info.bmWidth > 0 ? info.bmWidth : 16;
  for (int x = patch.left; x < patch.right; x += 2 * w) {
    if (tile) BitBlt(dc, x, patch.top, w, info.bmHeight, memory, 0, 0, SRCCOPY);
    // Tile and solid bars alternate, and a solid bar is drawn only if it fits whole. With w = 16
    // and a patch from 0 to 100, solid bars start at 16, 48 and 80; the step at 96 gets none.
    // Their extra pixel on the right is covered by the next tile.
    if (x + 2 * w + 1 <= patch.right) {
      RECT solidPart{x + w, patch.top, x + 2 * w + 1, patch.bottom};
      FillRect(dc, &solidPart, brush);
    }
  }
  DeleteObject(brush);
  SetROP2(dc, oldRop);
  SetBkMode(dc, oldBk);
  SetMapMode(dc, oldMode);
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
  if (oldBitmap) SelectObject(memory, oldBitmap);
  if (tile) DeleteObject(tile);
  DeleteDC(memory);
  return 0;
}

void Dlg_InvalidateGammaPatch(HWND dialog, int t) {
  if (t < 0 || t > 3) return;
  RECT r = g_gamma.patch[t];
  InflateRect(&r, 2, 2);
  // No erase, as the patch is painted over in full colour; UpdateWindow then paints at once, which
  // keeps the patch in step with a moving scroll bar.
  InvalidateRect(dialog, &r, FALSE);
  UpdateWindow(dialog);
}

void Dlg_SetGammaChannel(HWND dialog, int flags, LONG v) {
  for (int c = 0; c < 3; ++c) {
    if (flags & (1 << c)) {
      g_gamma.gamma[c + 1] = v;
      SetField(dialog, c, v);
      SetScrollPos(g_gamma.bar[c], SB_CTL, v, TRUE);
      // Only the lowest channel bit counts, so flags 15 write red alone and then repaint grey.
      break;
    }
  }
  if (flags & 8) Dlg_InvalidateGammaPatch(dialog, 3);
}

INT_PTR CALLBACK Dlg_MonitorGammaProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitGamma(dialog);
      return TRUE;
    case WM_PAINT:
      PaintGamma(dialog);
      return TRUE;
    case WM_HSCROLL:
      OnGammaScroll(dialog, wParam, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id >= kFirstField && id < kFirstField + 3) {
        OnGammaField(dialog, id);
      } else if (id == kSameBox) {
        g_gamma.same = !g_gamma.same;
        CheckDlgButton(dialog, kSameBox, g_gamma.same ? BST_CHECKED : BST_UNCHECKED);
        // Blue's value is the one kept: it goes to red, green and the master whether the link was
        // just switched on or off.
        g_gamma.gamma[1] = g_gamma.gamma[2] = g_gamma.gamma[0] = g_gamma.gamma[3];
        Dlg_SetGammaChannel(dialog, 15, g_gamma.gamma[3]);
        // The first bit chose red; green and blue follow through their fields.
        SetField(dialog, 1, g_gamma.gamma[3]);
        SetScrollPos(g_gamma.bar[1], SB_CTL, g_gamma.gamma[3], TRUE);
        for (int t = 0; t < 3; ++t) Dlg_InvalidateGammaPatch(dialog, t);
      } else if (id == 22004) {
        g_gamma.gamma[1] = g_gamma.gamma[2] = g_gamma.gamma[3] = kGammaDefault;
        // Cleared so that the simulated click flips it to 1; the link then carries 1.60 from the
        // red field to green and blue.
        g_gamma.same = 0;
        CheckDlgButton(dialog, kSameBox, BST_CHECKED);
        SendMessageA(dialog, WM_COMMAND, kSameBox, 0);
      } else if (id == 22000) {
        OnGammaOk(dialog);
      } else if (id == 22001) {
        for (int c = 0; c < 3; ++c) g_gamma.gamma[c + 1] = g_gamma.opening[c];
        Window().UI_RedrawWithTones(TRUE);
        EndDialog(dialog, 2);
      } else if (id == 22003) {
        UI_ShowHelp(nullptr, 6070);
      }
      return TRUE;
    }
    case WM_CLOSE:
      Window().UI_RedrawWithTones(FALSE);
      EndDialog(dialog, 2);
      return TRUE;
    default:
      return ColourAnswer(message, wParam);
  }
}

// Returns 1 whichever button closed the dialog.
int Dlg_MonitorGamma() {
  OpenModal("IDD_MONITOR_GAMMA", Dlg_MonitorGammaProc);
  return 1;
}

INT_PTR CALLBACK Dlg_PreferencesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPreferences(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 22212: Toggle(dialog, 22212, &g_prefs.KeepPreview); break;
        case 22213: Toggle(dialog, 22213, &g_prefs.KeepSetting); break;
        case 22214: Toggle(dialog, 22214, &g_prefs.PrevCurrentParam); break;
        case 22216:
        case 22217:
          g_prefs.QualityScan = LOWORD(wParam) == 22216 ? 1 : 0;
          CheckRadioButton(dialog, 22216, 22217, LOWORD(wParam));
          break;
        case 22000:
          // The working copy is written whole, and only here; Cancel leaves the attribute as it
          // was.
          SetAttribute(ATTR_PREFERENCES, &g_prefs);
          EndDialog(dialog, 1);
          break;
        case 22001: EndDialog(dialog, 2); break;
        case 22003: UI_ShowHelp(nullptr, 6120); break;
        default: break;
      }
      return TRUE;
    default:
      return CloseOrColour(dialog, message, wParam);
  }
}

int Dlg_Preferences() {
  OpenModal("IDD_PREFERENCE", Dlg_PreferencesProc);
  return 1;
}
