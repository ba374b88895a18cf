// Sliders (class UI_SCROLL): the tone controls' highlight, shadow and gamma
// sliders, with their arms, thumb, hold-to-repeat and limits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "scanner/core/attributes.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/window/controls.h"
#include "scanner/window/controls_internal.h"

namespace controls {
namespace {

// Paints the sliders and turns mouse input into values. A press, a drag or a repeat tick goes to
// UI_SliderTrack, which turns the position into a scroll code, lets UI_ScrollLimit bound the
// result, stores it and writes it to the edit field beside the slider. Value and range live in the
// window's own words, while the state of the current press is shared by all sliders. The owner's
// event goes out when the button is released.
constexpr int kTrackPicture = 902;
constexpr int kThumbPicture = 863;
constexpr UINT kRepeatMs = 100;
constexpr int kRepeatFromTick = 4;  // 400 ms after the press
constexpr int kThumbReach = 7;
constexpr int kGammaSlider = 2;

// One set of press state is enough for all sliders, as the pressed one holds the mouse capture.
bool g_sliderPressed;
bool g_thumbDrag;
int g_repeatTicks;

HWND SliderOf(int i) { return g_store.layout.sliders[i].slider; }

// The null test keeps a null handle from matching a slot whose slider is not created.
bool IsHighlightSlider(HWND slider) { return slider && slider == SliderOf(0); }
bool IsShadowSlider(HWND slider) { return slider && slider == SliderOf(1); }

LONG ChannelTone(int attribute) {
  LONG tones[4] = {};
  GetAttribute(attribute, tones);
  // The channel button shown (3 master .. 6 blue) in colour modes, else the master.
  LONG channel = UI_IsColorMode() ? GetAttrInt(ATTR_CHANNEL) - 3 : 0;
  return tones[channel >= 0 && channel < 4 ? channel : 0];
}

void Client(HWND w, int* width, int* height) {
  RECT r;
  GetClientRect(w, &r);
  *width = r.right;
  *height = r.bottom;
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }

void PaintSlider(HWND w, HDC dc) {
  int W, H;
  Client(w, &W, &H);
  RECT all = {0, 0, W, H};
  HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &all, face);
  DeleteObject(face);
  if (!IsWindowEnabled(w)) return;
  LONG minimum, maximum;
  UI_GetSliderRange(w, &minimum, &maximum);
  // Clamped for drawing only; the stored value stays as it is.
  LONG v = Clamp(UI_GetSliderValue(w), minimum, maximum);
  DrawPictureStretched(dc, kTrackPicture, {16, 1, 16 + 135, 1 + 13});
  int left = UI_GetWord(w, kWordLeftEnd), right = UI_GetWord(w, kWordRightEnd);
  if (IsHighlightSlider(w) && UI_IsLineart()) std::swap(left, right);
  DrawPictureStretched(dc, left, {1, 1, 1 + H - 2, 1 + H - 2});
  DrawPictureStretched(dc, right, {W - H + 1, 1, W - 1, 1 + H - 2});
  if (maximum == minimum) return;
  // The range must not be empty here, as it divides. With W = 167, H = 15 and a range of 0 to 255,
  // value 0 puts the thumb's left edge at 16 and value 255 at 142.
  int x = static_cast<int>(std::floor((v - minimum + 0.02 * maximum) * (W - 3 * H + 4) / (maximum - minimum) + H - 1));
  DrawPictureStretched(dc, kThumbPicture, {x, 1, x + H - 10, 1 + H - 3});
}

void StopRepeat(HWND w) {
  KillTimer(w, kSliderRepeatTimer);
  g_repeatTicks = 0;
}

}  // namespace

LRESULT CALLBACK SliderProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (Common(w, message, &result)) return result;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintSlider(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // In a class with double clicks the second of two quick presses arrives as this message, so it
    // has to count as a press too.
    case WM_LBUTTONDBLCLK: {
      if (g_sliderPressed) return 0;
      g_sliderPressed = true;
      SetCapture(w);
      int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
      int W, H;
      Client(w, &W, &H);
      LONG minimum, maximum;
      UI_GetSliderRange(w, &minimum, &maximum);
      LONG v = UI_GetSliderValue(w);
      // With W = 167, a range of 0 to 255 and value 128 the thumb is at 82, so a press from 75 to
      // 89 starts a drag and any other one steps.
      int thumb = maximum != minimum ? static_cast<int>(std::floor(
                                           static_cast<double>(W - 44) * (v - minimum) / (maximum - minimum) + 21))
                                     : 21;
      g_thumbDrag = std::abs(x - thumb) <= kThumbReach;
      UI_SliderTrack(w, x, y, g_thumbDrag);
      if (!g_thumbDrag) {
        g_repeatTicks = 0;
        SetTimer(w, kSliderRepeatTimer, kRepeatMs, nullptr);
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam != kSliderRepeatTimer || !g_sliderPressed) return 0;
      // A mouse held still sends no moves, so the cursor is polled. Each tick picks the side
      // again, and stepping ends once the thumb comes within reach of the pointer.
      if (++g_repeatTicks >= kRepeatFromTick) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(w, &p);
        UI_SliderTrack(w, p.x, p.y, FALSE);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (g_sliderPressed && g_thumbDrag && GetCapture() == w) {
        UI_SliderTrack(w, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)), TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (!g_sliderPressed) return 0;
      g_sliderPressed = false;
      g_thumbDrag = false;
      StopRepeat(w);
      ReleaseCapture();
      // Comes last, when the press state is reset and the capture released, so whatever the event
      // starts finds the slider idle.
      SendEvent(w);
      return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

}  // namespace controls

using namespace controls;

LONG UI_GetSliderValue(HWND slider) { return UI_GetWord(slider, kWordValue); }

void UI_GetSliderRange(HWND slider, LONG* minimum, LONG* maximum) {
  *minimum = UI_GetWord(slider, kWordMinimum);
  *maximum = UI_GetWord(slider, kWordMaximum);
}

namespace {
void RepaintSliderMiddle(HWND slider) {
  RECT r;
  GetClientRect(slider, &r);
  // Leaves out the arms at both ends, which do not change with the value. UpdateWindow then paints
  // at once, so the thumb keeps up with a drag.
  InflateRect(&r, -15, 0);
  InvalidateRect(slider, &r, FALSE);
  UpdateWindow(slider);
}
}  // namespace

LONG UI_SetSliderValue(HWND slider, LONG value, BOOL repaint) {
  LONG old = UI_GetWord(slider, kWordValue);
  // Stored without a check against the range; UI_SliderTrack bounds it beforehand.
  UI_SetWord(slider, kWordValue, value);
  if (repaint) RepaintSliderMiddle(slider);
  return old;
}

void UI_SetSliderRange(HWND slider, LONG minimum, LONG maximum, BOOL repaint) {
  UI_SetWord(slider, kWordMinimum, minimum);
  UI_SetWord(slider, kWordMaximum, maximum);
  if (repaint) RepaintSliderMiddle(slider);
}

void UI_ScrollLimit(LONG* value, LONG minimum, LONG maximum, WPARAM code, HWND slider) {
  // The codes are those of WM_HSCROLL and WM_VSCROLL, 0 line up to 7 bottom; others leave the
  // value alone. In lineart the highlight slider is not held above the shadow.
  bool highlight = IsHighlightSlider(slider) && !UI_IsLineart();
  bool shadow = IsShadowSlider(slider);
  LONG v = *value;
  switch (LOWORD(code)) {
    case 0: v -= 1; break;
    case 1: v += 1; break;
    case 2: v -= 5; break;
    case 3: v += 5; break;
    case 4:
    case 5: v = static_cast<SHORT>(HIWORD(code)); break;
    case 6:
      if (highlight) {
        LONG s = ChannelTone(ATTR_SHADOW);
        *value = s > minimum ? s + 1 : minimum;
      } else {
        *value = minimum;
      }
      return;
    case 7:
      if (shadow) {
        LONG h = ChannelTone(ATTR_HIGHLIGHT);
        *value = h < maximum ? h - 1 : maximum;
      } else {
        *value = maximum;
      }
      return;
    default: return;
  }
  v = Clamp(v, minimum, maximum);
  // Comes after the clamp to keep the highlight above the shadow: with the shadow at 58, a page
  // step from 60 gives 55, which is raised to 59.
  if (highlight) {
    LONG s = ChannelTone(ATTR_SHADOW);
    if (v <= s) v = s + 1;
  } else if (shadow) {
    LONG h = ChannelTone(ATTR_HIGHLIGHT);
    if (v >= h) v = h - 1;
  }
  *value = v;
}

LONG UI_StepScrollBar(WPARAM code, HWND scrollBar) {
  int minimum = 0, maximum = 0;
  GetScrollRange(scrollBar, SB_CTL, &minimum, &maximum);
  LONG v = GetScrollPos(scrollBar, SB_CTL);
  UI_ScrollLimit(&v, minimum, maximum, code, scrollBar);
  SetScrollPos(scrollBar, SB_CTL, v, TRUE);
  return v;
}

void UI_SliderTrack(HWND slider, int x, int y, BOOL thumbDrag) {
  int W, H;
  Client(slider, &W, &H);
  // A drag that leaves the slider holds its last value until the pointer returns.
  if (x < 0 || y < 0 || x >= W || y >= H) return;
  LONG minimum, maximum;
  UI_GetSliderRange(slider, &minimum, &maximum);
  if (maximum == minimum) return;
  double s = static_cast<double>(W - 45) / (maximum - minimum);
  LONG v = UI_GetSliderValue(slider);
  if (thumbDrag) {
    // Rounds to the nearest value: with W = 145 and a range of 0 to 100, s is 1 and x = 71 gives
    // 50. Code 5 takes it through the same limits as a step.
    LONG wanted = Clamp(minimum + static_cast<LONG>(std::floor((x - 21) / s + 0.5)), minimum, maximum);
    UI_ScrollLimit(&v, minimum, maximum, MAKEWPARAM(5, static_cast<WORD>(wanted)), slider);
  } else {
    int t = static_cast<int>(std::floor(s * (v - minimum))) + 21;
    if (x >= t - kThumbReach && x <= t + kThumbReach) return;
    // Within 14 pixels of an end the arm steps by 1, between arm and thumb by 5. With W = 145, a
    // range of 0 to 100 and value 50, x = 10 gives 49, 30 gives 45, 100 gives 55 and 135 gives 51.
    WPARAM code = x < t - kThumbReach ? (x < 14 ? 0 : 2) : (x > W - 14 ? 1 : 3);
    UI_ScrollLimit(&v, minimum, maximum, code, slider);
  }
  UI_SetSliderValue(slider, v, TRUE);
  UI_ShowSliderValue(slider);
}

void UI_ShowSliderValue(HWND slider) {
  for (int i = 0; i < 3; ++i) {
    const SliderSlot& slot = g_store.layout.sliders[i];
    if (slot.slider != slider || slot.edit == nullptr) continue;
    char text[32];
    LONG v = UI_GetSliderValue(slider);
    // Gamma is kept in hundredths: 145 shows as 1.45.
    if (i == kGammaSlider) {
      snprintf(text, sizeof text, "%.2f", v / 100.0);
    } else {
      snprintf(text, sizeof text, "%ld", v);
    }
    SetWindowTextA(slot.edit, text);
    // Selects the whole text, so typing replaces it.
    SendMessageA(slot.edit, EM_SETSEL, 0, -1);
  }
}
