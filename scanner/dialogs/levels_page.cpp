// The Level Adjustment page: input shadow, gamma and highlight and output
// shadow and highlight of one channel of the chosen sample, through five
// fields (levels take effect 1.2 s after the last keystroke) and five
// markers dragged along the strips under the histogram and the gradient.
#include "scanner/dialogs/levels_page.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/tabkit/tabkit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/dialogs/enhancement.h"
#include "scanner/dialogs/page_paint.h"
#include "scanner/dialogs/tone_strip.h"
#include "scanner/window/helpers.h"
#include "scanner/window/histograms.h"
#include "scanner/window/ui_seams.h"

namespace {

constexpr int kShadowField = 421, kGammaField = 422, kHighlightField = 423;
constexpr int kOutShadowField = 425, kOutHighlightField = 426;
constexpr int kHistogramBox = 427, kGradient = 428;
constexpr int kMaster = 22046, kBlue = 22049, kAuto = 22006, kReset = 22002;
constexpr UINT kCommitMs = 1200;

// Markers: input highlight, midtone, input shadow, output highlight, output shadow.
enum Marker { kInHigh, kMid, kInShadow, kOutHigh, kOutShadow, kMarkers };
// Passed as the index for a midtone that moves only because shadow, highlight or channel changed.
// It is valid with kMid alone; the other markers use the index to address the sample's arrays.
constexpr int kNoGamma = 999;

// State of the single page instance. It outlives the window, so the selected channel c is still
// there at the next opening, unless that is not in colour mode.
struct Page {
  BOOL active = FALSE;
  int c = 0;
  // Working values of channel c: input highlight and shadow, output highlight and shadow, and the
  // midtone, on a 0 to 255 scale. S stays below H and OS below OH wherever the user edits them.
  int H = 255, S = 0, OH = 255, OS = 0, m = 128;
  float g = 1.0f;
  RECT inStrip = {}, outStrip = {};
  // hit holds the rectangles tested against the mouse; at holds the apex where each marker was
  // last drawn, needed to erase it.
  RECT hit[kMarkers] = {};
  POINT at[kMarkers] = {};
  int drag = 0;  // 0, or 4 + the marker
  // 1 for the drag cursor, 0 for the arrow, -1 while none has been set.
  int cursorSet = -1;
  // Both are indexed by FieldSlot. pending marks a field with an edit waiting for the timer;
  // commit lets the next command from that field through to be applied.
  BOOL pending[4] = {}, commit[4] = {};
  BOOL timer = FALSE;
} g_page;

// Fields in the order the commit timer visits them.
constexpr int kLevelFields[4] = {kHighlightField, kShadowField, kOutHighlightField, kOutShadowField};
// Returns the index into kLevelFields, or -1 for any other control, so it also serves as the test
// for a level field.
int FieldSlot(int id) {
  for (int i = 0; i < 4; ++i)
    if (kLevelFields[i] == id) return i;
  return -1;
}

const RECT& StripOf(int marker) { return marker >= kOutHigh ? g_page.outStrip : g_page.inStrip; }

// Replacing the text resets the selection, so keepSelection saves and restores it. WM_SETTEXT also
// clears the edit control's modify flag, which is why the notification it causes is turned away by
// LevelField.
void SetNumber(HWND window, int id, int v, bool keepSelection) {
  HWND field = GetDlgItem(window, id);
  DWORD from = 0, to = 0;
  if (keepSelection) SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  char text[16];
  snprintf(text, sizeof text, "%u", static_cast<unsigned>(v));
  SetWindowTextA(field, text);
  if (keepSelection) SendMessageA(field, EM_SETSEL, from, to);
}

void SetGammaText(HWND window, float g, bool keepSelection) {
  HWND field = GetDlgItem(window, kGammaField);
  DWORD from = 0, to = 0;
  if (keepSelection) SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  char text[16];
  snprintf(text, sizeof text, "%.2f", g);
  SetWindowTextA(field, text);
  if (keepSelection) SendMessageA(field, EM_SETSEL, from, to);
}

void CaretToEnd(HWND window, int id) {
  HWND field = GetDlgItem(window, id);
  int n = GetWindowTextLengthA(field);
  SendMessageA(field, EM_SETSEL, n, n);
}

int ValueOf(int marker) {
  switch (marker) {
    case kInHigh: return g_page.H;
    case kMid: return g_page.m;
    case kInShadow: return g_page.S;
    case kOutHigh: return g_page.OH;
    default: return g_page.OS;
  }
}

void UpdateHit(int marker) { g_page.hit[marker] = Tone_MarkerRect(StripOf(marker), ValueOf(marker)); }
void UpdateHits() {
  for (int i = 0; i < kMarkers; ++i) UpdateHit(i);
}

// Draws with R2_NOTXORPEN, so a second call with the same place and brush restores the pixels
// beneath. With clear set, the 9 by 7 cell is first filled light grey, giving a known background
// whatever was there.
void DrawMarker(HDC dc, int x, int top, int brush, bool clear) {
  if (clear) {
    RECT cell = {x - 4, top, x + 5, top + 7};
    FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  }
  int oldRop = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(brush));
  POINT triangle[3] = {{x - 4, top + 6}, {x + 4, top + 6}, {x, top}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, oldBrush);
  SetROP2(dc, oldRop);
}

// Moves marker `marker` to `value`, stores it (index kNoGamma: the midtone
// moves, the stored gamma stays) and writes it into the job.
void MoveMarker(HWND window, int marker, int value, int index) {
  const RECT& strip = StripOf(marker);
  // Values map to x in 256ths of the strip width: on a strip 512 wide, 128 lies 256 pixels from
  // the left.
  POINT next = {strip.left + (strip.right - strip.left) * value / 256, g_page.at[marker].y};
  ToneSample& s = Enh_Chosen();
  int brush = LTGRAY_BRUSH, attribute = ATTR_HIGHLIGHT;
  switch (marker) {
    case kInHigh: s.highlight[index] = value; break;
    case kInShadow: s.shadow[index] = value, brush = BLACK_BRUSH, attribute = ATTR_SHADOW; break;
    case kMid:
      // Uses the sample's shadow and highlight, so those must be stored before the midtone is
      // moved with a real index. The result is cut to whole hundredths.
      if (index < 4) s.gamma[index] = static_cast<LONG>(Tone_MidtoneToGamma(value, s.shadow[index], s.highlight[index]) * 100);
      brush = WHITE_BRUSH, attribute = ATTR_GAMMA;
      break;
    case kOutHigh: s.rangeMax[index] = value, attribute = ATTR_RANGE_MAX; break;
    default: s.rangeMin[index] = value, brush = BLACK_BRUSH, attribute = ATTR_RANGE_MIN; break;
  }
  HDC dc = GetDC(window);
  // The first call erases the marker by inverting it again at its old place, the second draws it
  // at the new one. If the position is unchanged, the marker is simply redrawn.
  DrawMarker(dc, g_page.at[marker].x, g_page.at[marker].y, brush, false);
  DrawMarker(dc, next.x, next.y, brush, false);
  ReleaseDC(window, dc);
  g_page.at[marker] = next;
  Enh_PushSampleValues(window, attribute);
}

void LoadChannel() {
  const ToneSample& s = Enh_Chosen();
  const int c = g_page.c;
  g_page.H = s.highlight[c];
  g_page.S = s.shadow[c];
  g_page.OH = s.rangeMax[c];
  g_page.OS = s.rangeMin[c];
  g_page.g = s.gamma[c] / 100.0f;
  // Must come last, as it needs the gamma, shadow and highlight just loaded.
  g_page.m = Tone_GammaToMidtone(g_page.g, g_page.S, g_page.H);
}

void ShowFields(HWND window) {
  SetNumber(window, kShadowField, g_page.S, false);
  SetNumber(window, kHighlightField, g_page.H, false);
  SetGammaText(window, g_page.g, false);
  SetNumber(window, kOutShadowField, g_page.OS, false);
  SetNumber(window, kOutHighlightField, g_page.OH, false);
}

// The midtone is moved with kNoGamma so that loading a channel does not replace its stored gamma
// with one worked back from a rounded position.
void MoveAllMarkers(HWND window) {
  UpdateHits();
  MoveMarker(window, kInHigh, g_page.H, g_page.c);
  MoveMarker(window, kMid, g_page.m, kNoGamma);
  MoveMarker(window, kInShadow, g_page.S, g_page.c);
  MoveMarker(window, kOutHigh, g_page.OH, g_page.c);
  MoveMarker(window, kOutShadow, g_page.OS, g_page.c);
}

void Reload(HWND window) {
  LoadChannel();
  ShowFields(window);
  MoveAllMarkers(window);
}

// Restarts the countdown, so a run of keystrokes leads to one commit. A delay of 0 only stops the
// timer.
void ArmEditTimer(HWND window, UINT delay) {
  if (g_page.timer) KillTimer(window, kLevelsCommitTimer);
  g_page.timer = FALSE;
  if (delay > 0) g_page.timer = SetTimer(window, kLevelsCommitTimer, delay, nullptr) != 0;
}

void Init(HWND window) {
  g_page.active = TRUE;
  const BOOL colour = UI_IsColorMode();
  for (int id = kMaster + 1; id <= kBlue; ++id) EnableWindow(GetDlgItem(window, id), colour);
  // Outside colour mode the channel buttons are disabled, so a channel remembered from a colour
  // session must fall back to 0.
  if (!colour) g_page.c = 0;
  CheckRadioButton(window, kMaster, kBlue, kMaster + g_page.c);
  LoadChannel();
  ShowFields(window);
  g_page.outStrip = Dlg_ItemRect(window, kGradient);
  // The marker strip is the 7 pixels directly below the control: its top becomes the control's
  // bottom edge. The input strip is built the same way from the histogram box.
  g_page.outStrip.top = g_page.outStrip.bottom;
  g_page.outStrip.bottom = g_page.outStrip.top + 7;
  g_page.inStrip = Dlg_ItemRect(window, kHistogramBox);
  g_page.inStrip.top = g_page.inStrip.bottom;
  g_page.inStrip.bottom = g_page.inStrip.top + 7;
  UpdateHits();
  for (int i = 0; i < kMarkers; ++i) {
    const RECT& strip = StripOf(i);
    // Only records the positions; the triangles first appear in Paint.
    g_page.at[i] = {strip.left + (strip.right - strip.left) * ValueOf(i) / 256, strip.top + 1};
  }
  g_page.drag = 0;
  for (int id : kLevelFields) SendDlgItemMessageA(window, id, EM_LIMITTEXT, 3, 0);
  // Limits typing only. The page itself can still write the five characters of 10.00.
  SendDlgItemMessageA(window, kGammaField, EM_LIMITTEXT, 4, 0);
}

// Redraws the page contents and resets the base for the inverted drawing: each marker's cell is
// cleared, the triangle drawn and its position saved. It uses GetDC rather than BeginPaint, so the
// update region is not validated here and the message goes on to Tabs_DefPageProc.
void Paint(HWND window) {
  HDC dc = GetDC(window);
  const int c = g_page.c;
  RECT strip = Dlg_ItemRect(window, kGradient);
  tone_strip::DrawGradient(dc, strip, c);
  const RECT box = Dlg_ItemRect(window, kHistogramBox);
  const int width = box.right - box.left, gradientWidth = strip.right - strip.left;
  const struct {
    int marker, brush;
  } order[kMarkers] = {{kInHigh, LTGRAY_BRUSH}, {kMid, WHITE_BRUSH}, {kInShadow, BLACK_BRUSH},
                       {kOutHigh, LTGRAY_BRUSH}, {kOutShadow, BLACK_BRUSH}};
  for (const auto& o : order) {
    const bool output = o.marker >= kOutHigh;
    const RECT& under = output ? strip : box;
    const int w = output ? gradientWidth : width;
    POINT at = {under.left + w * ValueOf(o.marker) / 256, under.bottom + 1};
    DrawMarker(dc, at.x, at.y, o.brush, true);
    g_page.at[o.marker] = at;
  }
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, box.left, box.bottom, nullptr);
  LineTo(dc, box.left, box.top);
  LineTo(dc, box.right, box.top);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, box.left, box.bottom, nullptr);
  LineTo(dc, box.right, box.bottom);
  LineTo(dc, box.right, box.top);
  SelectObject(dc, oldPen);
  const HGLOBAL* set = Enh_Histograms();
  if (set) Tone_DrawHistograms(dc, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2, set, c, c);
  ReleaseDC(window, dc);
}

// A command from one of the four level fields.
INT_PTR LevelField(HWND window, int id) {
  HWND field = GetDlgItem(window, id);
  // Notifications caused by the page's own SetWindowTextA calls stop here, as the user has not
  // modified the text.
  if (!SendMessageA(field, EM_GETMODIFY, 0, 0)) return -1;
  char text[17] = {};
  GetWindowTextA(field, text, 16);
  if (text[0] == '\0') return 0;
  const int slot = FieldSlot(id);
  int* current = id == kShadowField ? &g_page.S : id == kHighlightField ? &g_page.H
               : id == kOutShadowField ? &g_page.OS : &g_page.OH;
  int v = UI_ParseInt(text);
  if (v == *current) return 0;
  if (!g_page.commit[slot]) {
    ArmEditTimer(window, kCommitMs);
    g_page.pending[slot] = TRUE;
    return -1;
  }
  g_page.commit[slot] = FALSE;
  g_page.pending[slot] = FALSE;
  if (!UI_FilterNumericText(text, TRUE)) {
    UI_Beep();
    // Rejected text is replaced with the end of the scale, but the stored value and its marker
    // stay as they were.
    SetWindowTextA(field, id == kShadowField || id == kOutShadowField ? "0" : "255");
    CaretToEnd(window, id);
    return -1;
  }
  int lo = 0, hi = 255;
  // Keeps shadow and highlight at least one level apart: with H = 200, a typed shadow of 250
  // becomes 199, with a beep.
  if (id == kShadowField) hi = g_page.H - 1;
  if (id == kHighlightField) lo = g_page.S + 1;
  if (id == kOutShadowField) hi = g_page.OH - 1;
  if (id == kOutHighlightField) lo = g_page.OS + 1;
  const int kept = v < lo ? lo : v > hi ? hi : v;
  if (kept != v) {
    UI_Beep();
    SetNumber(window, id, kept, true);
  }
  *current = kept;
  const int c = g_page.c;
  if (id == kShadowField || id == kHighlightField) {
    // The stored gamma is held and the midtone follows the new range: at gamma 1.00 and H = 255,
    // raising S from 0 to 100 moves the midtone from 128 to 178.
    g_page.m = Tone_GammaToMidtone(Enh_Chosen().gamma[c] / 100.0f, g_page.S, g_page.H);
    const int marker = id == kShadowField ? kInShadow : kInHigh;
    UpdateHit(marker);
    UpdateHit(kMid);
    MoveMarker(window, marker, kept, c);
    MoveMarker(window, kMid, g_page.m, kNoGamma);
  } else {
    const int marker = id == kOutShadowField ? kOutShadow : kOutHigh;
    UpdateHit(marker);
    MoveMarker(window, marker, kept, c);
  }
  return -1;
}

INT_PTR GammaField(HWND window) {
  HWND field = GetDlgItem(window, kGammaField);
  if (!SendMessageA(field, EM_GETMODIFY, 0, 0)) return -1;
  char text[17] = {};
  GetWindowTextA(field, text, 16);
  if (text[0] == '\0') return 0;
  float v = static_cast<float>(atof(text));
  if (v == g_page.g) return 0;
  if (!UI_FilterNumericText(text, FALSE)) {
    UI_Beep();
    // Writes the buffer back after the filter has handled it; g_page.g and the midtone are left
    // alone.
    SetWindowTextA(field, text);
    CaretToEnd(window, kGammaField);
    return -1;
  }
  float kept = v < 0.1f ? 0.1f : v > 10.0f ? 10.0f : v;
  if (kept != v) {
    UI_Beep();
    SetGammaText(window, kept, true);
  }
  g_page.g = kept;
  g_page.m = Tone_GammaToMidtone(kept, g_page.S, g_page.H);
  UpdateHit(kMid);
  // Passing the real channel makes MoveMarker store the gamma worked back from the rounded
  // midtone, while the field keeps the value as typed.
  MoveMarker(window, kMid, g_page.m, g_page.c);
  return -1;
}

// Sets the input levels and gamma from the histograms and leaves the output range alone. In colour
// mode with channel 0 selected, one set of clip points and one gamma go to channels 1 to 3;
// otherwise only the selected channel changes.
void Auto(HWND window) {
  const HGLOBAL* set = Enh_Histograms();
  if (set == nullptr) return;
  LONG H = 255, S = 0, a = 100;
  const int c = g_page.c;
  if (UI_IsColorMode() && c == 0) {
    LONG Hc = 255, Sc = 0;
    Tone_ClipPoints3(set, 256, &Hc, &Sc);
    Tone_AutoGamma(set[0], 256, Hc, Sc, &a);
    ToneSample& s = Enh_Chosen();
    // Stored before the loop below, because moving the midtone there pushes the gamma attribute
    // but does not write the gamma itself.
    for (int i = 1; i <= 3; ++i) s.gamma[i] = a;
    for (int i = 1; i <= 3; ++i) {
      const int m = Tone_GammaToMidtone(a / 100.0f, Sc, Hc);
      MoveMarker(window, kInHigh, Hc, i);
      MoveMarker(window, kMid, m, kNoGamma);
      MoveMarker(window, kInShadow, Sc, i);
    }
    // The correction now sits in the three channels, so channel 0 goes back to neutral and does
    // not apply it a second time.
    a = 100, H = 255, S = 0;
  } else {
    Tone_ClipPoints(set[c], 256, &H, &S);
    Tone_AutoGamma(set[c], 256, H, S, &a);
  }
  g_page.H = H, g_page.S = S;
  SetNumber(window, kHighlightField, H, false);
  SetNumber(window, kShadowField, S, false);
  g_page.g = a / 100.0f;
  SetGammaText(window, g_page.g, false);
  g_page.m = Tone_GammaToMidtone(g_page.g, S, H);
  UpdateHit(kInHigh);
  UpdateHit(kMid);
  UpdateHit(kInShadow);
  MoveMarker(window, kInHigh, H, c);
  // Must precede the midtone move, which pushes ATTR_GAMMA from the sample.
  Enh_Chosen().gamma[c] = a;
  MoveMarker(window, kMid, g_page.m, kNoGamma);
  MoveMarker(window, kInShadow, S, c);
}

// Resets all four channels of the sample, not just the one shown.
void Reset(HWND window) {
  ToneSample& s = Enh_Chosen();
  const BOOL colour = UI_IsColorMode();
  for (int i = 0; i < 4; ++i) {
    // The default highlight goes to channels 1 to 3 in colour mode and to channel 0 otherwise; the
    // rest get 255. The default gamma goes to channel 0 in both modes.
    const bool carries = colour ? i > 0 : i == 0;
    s.highlight[i] = carries ? UI_DefaultHighlight() : 255;
    s.shadow[i] = 0;
    s.rangeMax[i] = 255;
    s.rangeMin[i] = 0;
    s.gamma[i] = i == 0 ? UI_DefaultGamma() : 100;
  }
  g_page.OH = 255, g_page.OS = 0;
  g_page.H = s.highlight[g_page.c], g_page.S = s.shadow[g_page.c];
  g_page.g = s.gamma[g_page.c] / 100.0f;
  g_page.m = Tone_GammaToMidtone(g_page.g, g_page.S, g_page.H);
  ShowFields(window);
  MoveAllMarkers(window);
}

// The pointer confined to one line of a strip between two x.
void Confine(HWND window, const RECT& strip, int left, int right) {
  RECT r = {left, strip.top, right, strip.top};
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  // Set after the conversion to screen coordinates: one pixel of height lets the pointer move
  // sideways only.
  r.bottom = r.top + 1;
  UI_ClipCursor(&r);
}

// The press or drag of marker mode `mode` at x.
void DragTo(HWND window, int mode, int x, bool press) {
  const int c = g_page.c;
  const int marker = mode - 4;
  const int v = Tone_ValueFromX(StripOf(marker), x);
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  const ToneSample& s = Enh_Chosen();
  switch (marker) {
    case kInHigh:
      g_page.H = clamp(v, g_page.S + 1, 255);
      SetNumber(window, kHighlightField, g_page.H, !press);
      g_page.m = Tone_GammaToMidtone(s.gamma[c] / 100.0f, g_page.S, g_page.H);
      UpdateHit(kInHigh);
      UpdateHit(kMid);
      MoveMarker(window, kInHigh, g_page.H, c);
      MoveMarker(window, kMid, g_page.m, kNoGamma);
      if (press) Confine(window, g_page.inStrip, g_page.hit[kInShadow].left + 2, g_page.inStrip.right);
      break;
    case kMid:
      g_page.m = clamp(v, g_page.S, g_page.H);
      // Here gamma follows the midtone, the reverse of the shadow and highlight cases, so
      // MoveMarker gets the real channel and stores it.
      g_page.g = Tone_MidtoneToGamma(g_page.m, g_page.S, g_page.H);
      SetGammaText(window, g_page.g, !press);
      UpdateHit(kMid);
      MoveMarker(window, kMid, g_page.m, c);
      if (press) Confine(window, g_page.inStrip, g_page.hit[kInShadow].left + 2, g_page.hit[kInHigh].right - 2);
      break;
    case kInShadow:
      g_page.S = clamp(v, 0, g_page.H - 1);
      SetNumber(window, kShadowField, g_page.S, !press);
      g_page.m = Tone_GammaToMidtone(s.gamma[c] / 100.0f, g_page.S, g_page.H);
      UpdateHit(kInShadow);
      UpdateHit(kMid);
      MoveMarker(window, kInShadow, g_page.S, c);
      MoveMarker(window, kMid, g_page.m, kNoGamma);
      if (press) Confine(window, g_page.inStrip, g_page.inStrip.left, g_page.hit[kInHigh].right - 2);
      break;
    case kOutHigh:
      g_page.OH = clamp(v, g_page.OS + 1, 255);
      SetNumber(window, kOutHighlightField, g_page.OH, !press);
      UpdateHit(kOutHigh);
      MoveMarker(window, kOutHigh, g_page.OH, c);
      if (press) Confine(window, g_page.outStrip, g_page.hit[kOutShadow].left + 2, g_page.outStrip.right);
      break;
    default:
      g_page.OS = clamp(v, 0, g_page.OH - 1);
      SetNumber(window, kOutShadowField, g_page.OS, !press);
      UpdateHit(kOutShadow);
      MoveMarker(window, kOutShadow, g_page.OS, c);
      if (press) Confine(window, g_page.outStrip, g_page.outStrip.left, g_page.hit[kOutHigh].right - 2);
      break;
  }
}

void SetClassCursor(HWND window, HCURSOR cursor, int which) {
  // Mouse moves arrive constantly; the class cursor is touched only when the kind changes.
  if (g_page.cursorSet == which) return;
  g_page.cursorSet = which;
  Dlg_SetClassCursor(window, cursor);
}

}  // namespace

int Tone_ValueFromX(const RECT& strip, int x) {
  const int width = strip.right - strip.left;
  if (width <= 0) return 0;
  // Inverse of the marker position, rounded: with left 10 and width 512, x = 266 gives 128. The
  // result is not limited, so an x outside the strip needs clamping by the caller.
  return static_cast<int>((x - strip.left) * 256.0 / width + 0.5);
}

RECT Tone_MarkerRect(const RECT& strip, int v) {
  RECT r = strip;
  // 0.00390625 is 1/256. The rectangle is 8 wide around the marker's x: left 10, width 512 and v =
  // 128 give 262 to 270.
  r.left = strip.left + static_cast<int>((strip.right - strip.left) * v * 0.00390625 + 0.5) - 4;
  r.right = r.left + 8;
  return r;
}

// The level that the gamma curve takes to half, rounded and kept within lo to hi. For 0 to 255,
// gamma 1.00 gives 128 and 1.60 gives 84.
int Tone_GammaToMidtone(float g, int lo, int hi) {
  int m = static_cast<int>((hi - lo) * std::pow(0.5f, g) + lo + 0.5f);
  return m < lo ? lo : m > hi ? hi : m;
}

float Tone_MidtoneToGamma(int m, int lo, int hi) {
  // At or below lo the logarithm has no finite value, so the upper limit is returned.
  if (m <= lo || hi - lo + 1 <= 0) return 10.0f;
  // Divides by hi - lo + 1, so 128 in 0 to 255 is 128 / 256 and gives exactly 1. Because midtones
  // are whole levels, 84 comes back as about 1.607 rather than 1.60.
  float g = std::log(static_cast<float>(m - lo) / static_cast<float>(hi - lo + 1)) / std::log(0.5f);
  return g < 0.1f ? 0.1f : g > 10.0f ? 10.0f : g;
}

INT_PTR Dlg_LevelsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Init(window);
    return Tabs_DefPageProc(window, 392, message, wParam, lParam);
  }
  // Messages that arrive before Init or after WM_DESTROY must not use the page state.
  if (!g_page.active) return Tabs_DefPageProc(window, 392, message, wParam, lParam);
  const POINT p = Dlg_MousePoint(lParam);
  switch (message) {
    case WM_PAINT:
      Paint(window);
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      INT_PTR r = -1;
      if (FieldSlot(id) >= 0) {
        r = LevelField(window, id);
      } else if (id == kGammaField) {
        r = GammaField(window);
      } else if (id >= kMaster && id <= kBlue) {
        CheckRadioButton(window, kMaster, kBlue, id);
        g_page.c = id - kMaster;
        // Loads the new channel and moves the markers at once; the gradient and histogram follow
        // with the paint requested below. Only the box asks for an erase, so the old channel's
        // curves do not remain under the new ones.
        Reload(window);
        RECT strip = Dlg_ItemRect(window, kGradient), box = Dlg_ItemRect(window, kHistogramBox);
        InvalidateRect(window, &strip, FALSE);
        InvalidateRect(window, &box, TRUE);
      } else if (id == kAuto) {
        Auto(window);
      } else if (id == kReset) {
        Reset(window);
      }
      if (r >= 0) return r;
      break;
    }
    case WM_TIMER:
      if (wParam != kLevelsCommitTimer) return 0;
      // SetTimer repeats, so it is stopped here to make the commit happen once.
      ArmEditTimer(window, 0);
      for (int i = 0; i < 4; ++i) {
        if (!g_page.pending[i]) continue;
        g_page.commit[i] = TRUE;
        // LevelField ignores unmodified fields, so the flag is set again before the command is
        // posted.
        SendDlgItemMessageA(window, kLevelFields[i], EM_SETMODIFY, TRUE, 0);
        // The posted commands are handled in slot order, highlight before shadow. From 0 and 255,
        // typing highlight 100 and shadow 120 together gives 100, then a shadow cut to 99.
        PostMessageA(window, WM_COMMAND, kLevelFields[i], reinterpret_cast<LPARAM>(GetDlgItem(window, kLevelFields[i])));
      }
      return 0;
    case WM_LBUTTONDOWN: {
      EnhancementState& st = Enh_State();
      // If another sample has been chosen since the last display, the first click only loads its
      // values; otherwise a drag would start from markers that belong to the old sample.
      if (st.shown != st.chosen) {
        Reload(window);
        st.shown = st.chosen;
        break;
      }
      g_page.drag = 0;
      for (int i = 0; i < kMarkers; ++i) {
        if (PtInRect(&g_page.hit[i], p)) {
          g_page.drag = 4 + i;
          break;
        }
      }
      if (g_page.drag == 0) break;
      // Capture keeps the moves and the button release coming to this window until the drag ends.
      SetCapture(window);
      DragTo(window, g_page.drag, p.x, true);
      break;
    }
    case WM_MOUSEMOVE: {
      bool over = g_page.drag != 0;
      // During a drag the test is skipped, so the drag cursor stays even when the pointer leaves
      // the marker.
      for (int i = 0; i < kMarkers && !over; ++i) over = PtInRect(&g_page.hit[i], p) != FALSE;
      if (over)
        SetClassCursor(window, Enh_State().dragCursor, 1);
      else
        SetClassCursor(window, LoadCursorA(nullptr, IDC_ARROW), 0);
      if (g_page.drag) DragTo(window, g_page.drag, p.x, false);
      break;
    }
    case WM_LBUTTONUP:
      if (g_page.drag) {
        g_page.drag = 0;
        UI_ClipCursor(nullptr);
        ReleaseCapture();
      }
      break;
    case WM_LBUTTONDBLCLK:
      Reload(window);
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return Dlg_LightGrey(wParam);
    case WM_DESTROY:
      ArmEditTimer(window, 0);
      // Pointer confinement affects the whole desktop, so a page destroyed in mid-drag has to lift
      // it.
      if (g_page.drag) {
        UI_ClipCursor(nullptr);
        ReleaseCapture();
      }
      g_page.drag = 0;
      // Forces the cursor to be set anew at the next opening.
      g_page.cursorSet = -1;
      g_page.active = FALSE;
      break;
    default:
      break;
  }
  return Tabs_DefPageProc(window, 392, message, wParam, lParam);
}
