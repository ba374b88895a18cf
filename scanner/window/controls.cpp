// The control classes: registration and window words, tools, buttons and
// static texts, and the painting they share.
#include "scanner/window/controls.h"

#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/about_help.h"
#include "scanner/window/children.h"
#include "scanner/window/controls_internal.h"
#include "scanner/window/preview_math.h"
#include "scanner/window/ui_paint.h"

namespace controls {
namespace {

// Implements the scanner window's own controls: the window procedures of tools, buttons, static
// texts and the magnifier, their painting, and the registration of all control classes. Each
// procedure shown offers a message to Common first and handles it itself only if Common declines.
// A control keeps its kind, index and state in extra window words, while a button class shares its
// pressed flag and selected window through class words. A press captures the pointer; a release
// inside a tool or button updates the state, repaints and reports through SendEvent. The classes
// must be registered before any control is created.
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kToolEdge = RGB(0xC6, 0xBD, 0xBD);  // 0xBDBDC6 as a Windows colour value
constexpr COLORREF kDisabledText = RGB(128, 128, 128);
constexpr int kCheckPictures = 866;
constexpr int kTextWithPicture = 905;

// Set by painting as well as by a click: PaintTool records any tool it draws with its state on, so
// a tool created in that state becomes the selected one at its first paint.
HWND g_selectedTool;
bool g_toolPressed;
// Whether the pointer is over the pressed button (one button holds the
// pointer at a time).
bool g_pointerInside;
bool g_textPressed;

// A down value of 0 means there is no pressed picture; UI_PaintControlFace then draws the up
// picture in both states.
struct PushPictures {
  int index, up, down;
};
constexpr PushPictures kPushPictures[] = {
    {0, 1058, 1059}, {1, 1060, 1061}, {2, 892, 893},    {3, 894, 895},    {4, 896, 897},   {5, 898, 899},
    {6, 900, 901},   {7, 830, 0},     {11, 1041, 1042}, {12, 1062, 1063}, {13, 1064, 1065}, {14, 1066, 0},
    {15, 1067, 0},   {16, 1066, 0},   {17, 1067, 0},    {18, 1043, 1044}, {27, 1039, 1040}, {30, 1045, 1046},
    {31, 1047, 1048}, {32, 1180, 1049}, {33, 1050, 1051}, {29, 1004, 0},  {34, 1052, 0},    {66, 1055, 0},
    {67, 1056, 0},   {68, 1057, 0},   {69, 1073, 0},    {70, 1072, 0},    {71, 1076, 0},   {72, 1075, 0},
    {73, 1074, 0},   {74, 1077, 0},   {75, 1078, 0},    {99, 1088, 0}};

// The greyed twins: pictures without a down picture that stay disabled.
bool IsGreyedTwin(int index) {
  return index == 29 || index == 34 || (index >= 66 && index <= 99);
}

// Indices missing from the table are computed in two runs: 80 gives 1080 + 80 - 76 = 1084, and 90
// gives 1089 + 90 - 84 = 1095. Picture 1088 between the runs belongs to index 99, which is in the
// table. Any other index gets 0, no picture.
PushPictures PicturesOf(int index) {
  for (const auto& p : kPushPictures) {
    if (p.index == index) return p;
  }
  if (index >= 76 && index <= 83) return {index, 1080 + index - 76, 0};
  if (index >= 84 && index <= 98) return {index, 1089 + index - 84, 0};
  return {index, 0, 0};
}

// Class word 0: the class's pressed flag; 1: its selected window.
LONG ClassValue(HWND w, int i) { return static_cast<LONG>(GetClassLongA(w, i * 4)); }
// Class words are shared by all windows of one class. Word 1 exists only in classes registered
// with 8 class bytes, so only a control of such a class may have the push button kind, which uses
// it.
void SetClassValue(HWND w, int i, LONG v) { SetClassLongA(w, i * 4, v); }

bool Inside(HWND w, LPARAM lParam) {
  RECT r;
  GetClientRect(w, &r);
  // The coordinates are signed: with the pointer captured it may be left of or above the window,
  // and -5 must not be read as 65531.
  POINT p = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  return PtInRect(&r, p) != 0;
}

// UpdateWindow makes the paint happen before this returns, so callers can count on what painting
// records, such as the selected tool or push button.
void Repaint(HWND w, BOOL erase = FALSE) {
  InvalidateRect(w, nullptr, erase);
  UpdateWindow(w);
}

void PaintTool(HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  HBRUSH face = CreateSolidBrush(kFace);
  FillRect(dc, &r, face);
  DeleteObject(face);
  int state = UI_GetWord(w, kWordState);
  UI_DrawTransparentBitmap(dc, r.left, r.top, r.right, r.bottom, UI_GetWord(w, kWordPicture), TRUE);
  UI_PaintControlFace(w, dc, kEventTool, state);
  if (!IsWindowEnabled(w)) UI_GreyOut(dc, &r, kFace, RGB(0, 0, 0));
  if (state) g_selectedTool = w;
}

LRESULT CALLBACK ToolProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (Common(w, message, &result)) return result;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintTool(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // One flag serves all tools, so a second press is ignored until the first is released.
      if (g_toolPressed || UI_WindowsDisabled()) return 0;
      g_toolPressed = true;
      SetCapture(w);
      Repaint(w);
      return 0;
    case WM_MOUSEMOVE:
      if (g_toolPressed && GetCapture() == w) Repaint(w);
      return 0;
    case WM_LBUTTONUP: {
      if (!g_toolPressed || GetCapture() != w) return 0;
      g_toolPressed = false;
      ReleaseCapture();
      // Letting go outside the tool cancels the click: no state changes and no event is sent.
      if (!Inside(w, lParam)) return 0;
      // Read before the first Repaint, because painting w with its new state makes w the selected
      // tool and the earlier one would be lost.
      HWND old = g_selectedTool;
      UI_SetWord(w, kWordState, !UI_GetWord(w, kWordState));
      Repaint(w);
      if (old && old != w && IsWindow(old)) {
        // The earlier tool gets the opposite of the new one: w goes from 0 to 1, so old becomes 0.
        // IsWindow passes over a tool destroyed since it was selected.
        UI_SetWord(old, kWordState, !UI_GetWord(w, kWordState));
        Repaint(old);
      }
      // A click on the selected tool keeps it selected.
      if (old == w) {
        UI_SetWord(w, kWordState, 1);
        Repaint(w);
      }
      g_selectedTool = w;
      // Sent last, so whoever handles the event finds the new states and UI_SelectedTool already
      // in place.
      SendEvent(w);
      return 0;
    }
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// The channels' names are labels lying over the right part of their
// buttons: a button leaves them out of its painting.
void ExcludeLabels(HWND w, HDC dc) {
  for (int label = kLabelGray; label <= kLabelBlue; ++label) {
    HWND over = UI_FrameWindow(label);
    // Only a visible label with the same parent is cut out; the area of a hidden one must be
    // painted by the button, or it would keep old pixels.
    if (over == nullptr || GetParent(over) != GetParent(w) || !IsWindowVisible(over)) continue;
    RECT l;
    GetWindowRect(over, &l);
    // Maps both corners from screen to button coordinates, as clipping works in those of dc.
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&l), 2);
    ExcludeClipRect(dc, l.left, l.top, l.right, l.bottom);
  }
}

void PaintButton(HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  ExcludeLabels(w, dc);
  int kind = UI_GetWord(w, kWordKind);
  int state = UI_GetWord(w, kWordState);
  // The pressed flag belongs to the whole class, so the capture test picks out the one button
  // really held; with the pointer dragged off, it looks released.
  bool pressed = ClassValue(w, 0) && GetCapture() == w && g_pointerInside;
  HBRUSH face = CreateSolidBrush(kFace);
  FillRect(dc, &r, face);
  DeleteObject(face);
  int height = r.bottom - r.top;
  switch (kind) {
    case kEventPushButton: {
      // Painting a button whose state is on notes it as the selected one of its class.
      // ButtonRelease depends on this to find the button it must switch off.
      if (state) SetClassValue(w, 1, static_cast<LONG>(reinterpret_cast<LONG_PTR>(w)));
      UI_PaintControlFace(w, dc, kEventPushButton, pressed || state);
      break;
    }
    case kEventCheck: {
      // Four pictures in all: held down, 866 is checked and 867 unchecked; released, 870 is
      // checked and 871 unchecked.
      int id = kCheckPictures + (state ? 0 : 1) + (pressed ? 0 : 4);
      SIZE s = PictureSize(id);
      DrawPicture(dc, id, r.left + 2, (height - s.cy) / 2);
      break;
    }
    case kEventToggle: {
      // The pictures of a toggle's states must have consecutive numbers, since the state is simply
      // added to the first. Toggles and picture buttons return here without a caption.
      UI_DrawTransparentBitmap(dc, r.left, r.top, r.right, r.bottom, UI_GetWord(w, kWordFirstPicture) + state, TRUE);
      if (!IsWindowEnabled(w)) UI_GreyOut(dc, &r, kFace, RGB(0, 0, 0));
      return;
    }
    default: {  // picture button
      UI_DrawTransparentBitmap(dc, r.left, r.top, r.right, r.bottom, UI_GetWord(w, kWordPicture), TRUE);
      if (!IsWindowEnabled(w)) UI_GreyOut(dc, &r, kFace, RGB(0, 0, 0));
      return;
    }
  }
  if (kind == kEventPushButton) {
    int index = UI_GetWord(w, kWordIndex);
    // Indexed by the distance from kFirstChannelButton, so the colours must stay in the order of
    // the channel buttons.
    static const COLORREF kChannel[] = {RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    bool channel = index >= kFirstChannelButton && index <= kLastChannelButton;
    HFONT bold = nullptr;
    if (channel) GetAttribute(ATTR_BUTTON_FONT, &bold);
    HGDIOBJ old = SelectObject(dc, channel && bold ? bold : UiFont());
    DrawCaption(dc, w, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                channel ? kChannel[index - kFirstChannelButton] : RGB(0, 0, 0));
    SelectObject(dc, old);
  } else {
    HGDIOBJ old = SelectObject(dc, UiFont());
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // The text starts right of a square as wide as the button is high. With height 20 and a
    // 13-pixel font, left is 21 and top is (20 - 1 - 13) / 2 + 1 = 4.
    RECT text = {height + 1, (height - 1 - tm.tmHeight) / 2 + 1, r.right, r.bottom};
    DrawCaption(dc, w, text, DT_LEFT | DT_TOP | DT_SINGLELINE, RGB(0, 0, 0));
    SelectObject(dc, old);
  }
}

void ButtonRelease(HWND w, LPARAM lParam) {
  if (!ClassValue(w, 0) || GetCapture() != w) return;
  // The flags are cleared before either Repaint below, so the button is drawn released even if the
  // click is cancelled.
  SetClassValue(w, 0, 0);
  g_pointerInside = false;
  ReleaseCapture();
  if (!Inside(w, lParam)) {
    Repaint(w);
    return;
  }
  int kind = UI_GetWord(w, kWordKind);
  int state = UI_GetWord(w, kWordState);
  int index = UI_GetWord(w, kWordIndex);
  if (kind == kEventCheck || kind == kEventPictureButton) {
    UI_SetWord(w, kWordState, !state);
  } else if (kind == kEventToggle) {
    int states = UI_GetWord(w, kWordStates);
    // Steps through the states in a circle: with 3 states, 2 goes back to 0. A count of 0 leaves
    // state 0 and avoids dividing by zero.
    UI_SetWord(w, kWordState, states > 0 ? (state + 1) % states : 0);
  } else if (kind == kEventPushButton && index >= kFirstChannelButton && index <= kLastChannelButton) {
    // Channel buttons work as a group with one selected. Clicking a button with state 0 turns it
    // to 1 and hands its old 0 to the selected one. The clicked button is repainted last, which
    // records it as the selected one.
    HWND selected = reinterpret_cast<HWND>(static_cast<LONG_PTR>(ClassValue(w, 1)));
    UI_SetWord(w, kWordState, !state);
    if (selected && selected != w && IsWindow(selected)) {
      UI_SetWord(selected, kWordState, state);
      Repaint(selected);
    }
    // A click on the selected button has just switched it off; this switches it on again so that
    // the group never ends up with none selected.
    if (selected == w) UI_SetWord(w, kWordState, 1);
  }
  Repaint(w);
  SendEvent(w);
}

LRESULT CALLBACK ButtonProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (Common(w, message, &result)) return result;
  switch (message) {
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(UiFont());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintButton(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (ClassValue(w, 0) || UI_WindowsDisabled()) return 0;
      SetClassValue(w, 0, 1);
      g_pointerInside = true;
      SetCapture(w);
      Repaint(w);
      return 0;
    case WM_MOUSEMOVE:
      if (ClassValue(w, 0) && GetCapture() == w) {
        LONG inside = Inside(w, lParam);
        // Repaints only when the pointer crosses the button's edge, not at every move.
        if ((inside != 0) != g_pointerInside) {
          g_pointerInside = inside != 0;
          Repaint(w);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      ButtonRelease(w, lParam);
      return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// The static texts' font: 12 pixels high, weight 500.
HFONT g_textFont;
// Built once from the interface font's face and then kept, so a later change of that font doesn't
// show until UI_UnregisterControlClasses has deleted this one.
HFONT TextFont() {
  if (g_textFont == nullptr) {
    LOGFONTA face = {};
    GetObjectA(UiFont(), sizeof face, &face);
    face.lfHeight = 12;
    face.lfWidth = 0;
    face.lfWeight = 500;
    g_textFont = CreateFontIndirectA(&face);
  }
  return g_textFont;
}

// Four texts are drawn over a picture; two of them, the image size and the free space, are also
// centred. For any other window both results are false.
bool TextHasPicture(HWND w, bool* centred) {
  HWND window = w;
  const auto& texts = g_store.layout.texts;
  *centred = window == texts[kTextImageSize].window || window == texts[kTextFreeSpace].window;
  return *centred || window == texts[kTextFrameWidth].window || window == texts[kTextFrameHeight].window;
}

LRESULT CALLBACK TextProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (Common(w, message, &result)) return result;
  switch (message) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(w, message, wParam, lParam);
      InvalidateRect(w, nullptr, FALSE);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      bool centred = false;
      if (TextHasPicture(w, &centred)) DrawPictureStretched(dc, kTextWithPicture, r);
      char text[256] = {};
      GetWindowTextA(w, text, sizeof text);
      HGDIOBJ old = SelectObject(dc, TextFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      DrawTextA(dc, text, -1, &r, (centred ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
      SelectObject(dc, old);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!g_textPressed) {
        g_textPressed = true;
        SetCapture(w);
      }
      return 0;
    case WM_LBUTTONUP:
      if (g_textPressed) {
        g_textPressed = false;
        ReleaseCapture();
      }
      return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// The magnifier: 5 x 3 samples around the last point of the preview.
POINT g_magnifierPoint;
bool g_magnifierHasPoint;
bool g_magnifierPressed;
// Stored row by row, five to a row. Index 1 * 5 + 2 = 7 is the middle sample, the point itself,
// whose values Magnify shows as numbers.
DWORD g_samples[15];

// A 16-bit table entry of tone set `set` (ATTR_TONE_TABLES or ATTR_GAMMA_TABLES), channel c.
int TableEntry(int set, int c, int v, bool* ok) {
  // The attribute number picks the table set by its distance from ATTR_TONE_TABLES, so the
  // attributes and the sets must keep the same order.
  HGLOBAL table = g_store.tables[set - ATTR_TONE_TABLES].table[c];
  auto* entries = table ? static_cast<const WORD*>(GlobalLock(table)) : nullptr;
  // An entry takes two bytes, so a block of 512 bytes answers levels 0 to 255. As an unsigned size
  // a negative level becomes huge and fails too. On failure the level comes back unchanged and ok
  // is cleared; ok is never set to true here, so the caller must do that first.
  if (entries == nullptr || static_cast<SIZE_T>(v) >= GlobalSize(table) / 2) {
    if (entries) GlobalUnlock(table);
    *ok = false;
    return v;
  }
  int e = entries[v];
  GlobalUnlock(table);
  return e;
}

// A level through a channel's scan tone table, then its monitor gamma table.
int Shown(int c, int v) {
  bool ok = true;
  int tone = TableEntry(ATTR_TONE_TABLES, c, v, &ok);
  // Without a tone entry the level is shown as it is, and the gamma table is skipped as well. If
  // only the gamma entry is missing, the low byte of the tone value is used.
  if (!ok) return v;
  int gamma = TableEntry(ATTR_GAMMA_TABLES, c, tone, &ok);
  return ok ? (gamma & 0xFF) : (tone & 0xFF);
}

COLORREF DisplayedColour(DWORD pixel, LONG mode) {
  // A sample holds blue in its lowest byte, the reverse of a COLORREF: 0x112233 is red 0x11, green
  // 0x22, blue 0x33. RGB puts them in Windows order.
  int b = pixel & 0xFF, g = pixel >> 8 & 0xFF, r = pixel >> 16 & 0xFF;
  switch (mode) {
    case 2081: case 2082: case 2087: case 2096:
      return RGB(Shown(1, r), Shown(2, g), Shown(3, b));
    case 2083: case 2088: case 2089: case 2090: case 2095: {
      // Grey is taken from the green byte alone and goes through table 0; the colour modes use
      // tables 1 to 3.
      int v = Shown(0, g);
      return RGB(v, v, v);
    }
    case 2085: case 2086:
      return RGB(r, g, b);
  }
  if (mode < 2081 || mode > 2098) return RGB(r, g, b);
  // The modes left over, such as 2084 and 2094, show black or white. With a brightness level of
  // 128, a value of 128 turns white and 127 black.
  int v = Shown(0, g) >= UI_BrightnessToLevel(GetAttrInt(ATTR_BRIGHTNESS)) ? 255 : 0;
  return RGB(v, v, v);
}

void Magnify(HWND w) {
  HGLOBAL image = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &image);
  if (image == nullptr || !g_magnifierHasPoint) return;
  POINT p = g_magnifierPoint;
  // The point is stored in window coordinates and converted at each drawing, so a repaint follows
  // the preview as it is then.
  Prev_WindowToImage(&p);
  LONG mode = GetAttrInt(ATTR_SCAN_MODE);
  // Columns run from x - 2 to x + 2 and rows from y - 1 to y + 1, which puts the point itself in
  // the middle.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col) g_samples[row * 5 + col] = Prev_PixelAt(p.x + col - 2, p.y + row - 1, image, mode);
  HDC dc = GetDC(w);
  // Moves everything one pixel right and down, clear of the border that WM_PAINT draws along the
  // left and top edges.
  SetWindowOrgEx(dc, -1, -1, nullptr);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 5; ++col) {
      HBRUSH brush = CreateSolidBrush(DisplayedColour(g_samples[row * 5 + col], mode));
      // Cells start 10 pixels apart but are 11 wide and high, so each overlaps the next by one
      // pixel and no gap shows between them.
      RECT cell = {10 * col, 10 * row, 10 * col + 11, 10 * row + 11};
      FillRect(dc, &cell, brush);
      DeleteObject(brush);
    }
  }
  ShowPixelValues(g_samples[7]);
  // With a black pen this mode inverts the pixels below, so the frame around the middle cell shows
  // on both dark and light samples.
  int oldMix = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  POINT outline[] = {{20, 10}, {30, 10}, {30, 20}, {20, 20}, {20, 10}};
  Polyline(dc, outline, 5);
  SelectObject(dc, oldPen);
  SetROP2(dc, oldMix);
  ReleaseDC(w, dc);
}

LRESULT CALLBACK MicroProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (Common(w, message, &result)) return result;
  switch (message) {
    case WM_CREATE:
      // Until the first kMagnifyAt message Magnify draws nothing, so a new window doesn't show
      // samples from an earlier one.
      g_magnifierHasPoint = false;
      memset(g_samples, 0, sizeof g_samples);
      return 0;
    case kMagnifyAt:
      g_magnifierPoint = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      g_magnifierHasPoint = true;
      ShowCursorPosition(g_magnifierPoint.x, g_magnifierPoint.y);
      Magnify(w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      // Grey on the left and top with white on the right and bottom makes the field look sunken.
      HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
      HGDIOBJ old = SelectObject(dc, grey);
      MoveToEx(dc, 0, r.bottom - 1, nullptr);
      LineTo(dc, 0, 0);
      LineTo(dc, r.right - 1, 0);
      SelectObject(dc, GetStockObject(WHITE_PEN));
      LineTo(dc, r.right - 1, r.bottom - 1);
      LineTo(dc, 0, r.bottom - 1);
      SelectObject(dc, old);
      DeleteObject(grey);
      EndPaint(w, &ps);
      // Drawn after EndPaint because Magnify gets its own device context, which isn't limited to
      // the area being repainted; the white background may have wiped out the cells.
      Magnify(w);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!g_magnifierPressed) {
        g_magnifierPressed = true;
        SetCapture(w);
      }
      return 0;
    case WM_LBUTTONUP:
      if (g_magnifierPressed) {
        g_magnifierPressed = false;
        ReleaseCapture();
      }
      return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// The window's class table for the controls: extra window and class bytes,
// cursor resource (0: the arrow) and whether the background is white.
struct ClassInfo {
  const char* name;
  WNDPROC proc;
  int windowBytes;
  int classBytes;
  int cursor;
  bool white;
};
// Each window word takes 4 bytes, so 24 bytes hold words 0 to 5; a control that needs a higher
// word needs more bytes here. The six classes using ButtonProc differ by their kind word, not by
// their class name.
const ClassInfo kClasses[] = {
    {"UI_MICRO_WND", MicroProc, 16, 0, 0, true},     {"UI_SCROLL", SliderProc, 40, 8, 751, false},
    {"UI_PUSH_BUTTON", ButtonProc, 20, 8, 750, false}, {"UI_RADIO", ButtonProc, 28, 8, 750, false},
    {"UI_CHECK", ButtonProc, 28, 8, 750, false},     {"UI_BMP_BUTTON", ButtonProc, 36, 8, 750, false},
    {"UI_ICON_BUTTON", ButtonProc, 28, 4, 750, false}, {"UI_TOG_BUTTON", ButtonProc, 28, 4, 750, false},
    {"UI_TOOL", ToolProc, 24, 4, 750, false},        {"UI_TEXT", TextProc, 16, 0, 0, false},
    {"UI_MENU", MenuButtonProc, 20, 0, 0, false},    {"UI_POPUP_MENU", ChoiceListProc, 28, 0, 0, false},
};

}  // namespace

// True means the message is done and result is to be returned. The mouse messages are only
// watched: they return false, so the control still handles them.
bool Common(HWND w, UINT message, LRESULT* result) {
  switch (message) {
    // The help tip names a control the pointer rests on; a press hides it.
    case WM_MOUSEMOVE:
      if (GetCapture() != w) UI_HelpTipHover(w);
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      UI_HideHelpTip();
      return false;
    case WM_ENABLE:
      InvalidateRect(w, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_CLOSE:
      DestroyWindow(w);
      *result = 0;
      return true;
  }
  return false;
}

// Loads the picture just to measure it and frees it again. A missing picture gives 0 x 0, which
// makes DrawPicture draw nothing.
SIZE PictureSize(int id) {
  SIZE s = {0, 0};
  HBITMAP picture = LoadBitmapA(LocModule(), MAKEINTRESOURCEA(LOWORD(id)));
  if (picture == nullptr) return s;
  BITMAP info = {};
  GetObjectA(picture, sizeof info, &info);
  DeleteObject(picture);
  s.cx = info.bmWidth;
  s.cy = info.bmHeight;
  return s;
}

void DrawPicture(HDC dc, int id, int x, int y) {
  SIZE s = PictureSize(id);
  if (s.cx > 0) UI_DrawTransparentBitmap(dc, x, y, x + s.cx, y + s.cy, id, TRUE);
}

void DrawPictureStretched(HDC dc, int id, const RECT& rect) {
  UI_DrawTransparentBitmap(dc, rect.left, rect.top, rect.right, rect.bottom, id, FALSE);
}

// Copies a caption without its mnemonic marks and returns the marked letter's position in the
// copy, or -1. "Save &As" becomes "Save As" and returns 5; a double "&&" gives one plain "&". If
// several letters are marked the last one counts, and a lone "&" at the end is dropped. Text
// longer than the buffer is cut, with the terminator still in place.
int StripMnemonic(const char* text, char* out, int size) {
  int n = 0, mnemonic = -1;
  for (const char* p = text; *p && n < size - 1; ++p) {
    if (*p == '&') {
      if (p[1] == '&') {
        out[n++] = '&';
        ++p;
        continue;
      }
      if (p[1]) mnemonic = n;
      continue;
    }
    out[n++] = *p;
  }
  out[n] = '\0';
  return mnemonic;
}

void DrawCaption(HDC dc, HWND control, const RECT& rect, UINT format, COLORREF colour) {
  char raw[256] = {}, text[256];
  GetWindowTextA(control, raw, sizeof raw);
  int mnemonic = StripMnemonic(raw, text, sizeof text);
  SetBkMode(dc, TRANSPARENT);
  auto draw = [&](int dx, int dy, COLORREF c) {
    RECT r = rect;
    OffsetRect(&r, dx, dy);
    SetTextColor(dc, c);
    // DT_NOPREFIX because the marks are already gone; an "&" still in the text is meant to be
    // seen.
    DrawTextA(dc, text, -1, &r, format | DT_NOPREFIX);
    if (mnemonic < 0) return;
    // The mnemonic: a line under its letter, two pixels above the text's bottom.
    RECT whole = r;
    DrawTextA(dc, text, -1, &whole, format | DT_NOPREFIX | DT_CALCRECT);
    RECT placed = r;
    int width = whole.right - whole.left, height = whole.bottom - whole.top;
    // DT_CALCRECT returns the text's size but not its centred place, so that is worked out here: a
    // text 50 wide in a rectangle 80 wide starts 15 from its left edge.
    if (format & DT_CENTER) placed.left = r.left + (r.right - r.left - width) / 2;
    if (format & DT_VCENTER) placed.top = r.top + (r.bottom - r.top - height) / 2;
    SIZE before = {}, letter = {};
    GetTextExtentPoint32A(dc, text, mnemonic, &before);
    GetTextExtentPoint32A(dc, text + mnemonic, 1, &letter);
    int y = placed.top + height - 2;
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, placed.left + before.cx, y, nullptr);
    LineTo(dc, placed.left + before.cx + letter.cx, y);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  if (IsWindowEnabled(control)) {
    draw(0, 0, colour);
  } else {
    // A disabled caption looks engraved: white one pixel lower and to the right, then grey on top.
    // The grey must come second, and the caller's colour isn't used.
    draw(1, 1, RGB(255, 255, 255));
    draw(0, 0, kDisabledText);
  }
}

void SendEvent(HWND control) {
  Window().UI_OnControlEvent(UI_GetWord(control, kWordKind), UI_GetWord(control, kWordIndex), control);
}

// The font belongs to the attribute or is a stock object, so callers only select it and must not
// delete it.
HFONT UiFont() {
  HFONT font = nullptr;
  GetAttribute(ATTR_UI_FONT, &font);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace controls

using namespace controls;

BOOL UI_RegisterControlClasses(HINSTANCE instance) {
  for (const ClassInfo& info : kClasses) {
    WNDCLASSA wc = {};
    // CS_DBLCLKS turns the second of two quick presses into a double-click message, which is why
    // the tools and buttons treat that one like a press. The white class is instead redrawn in
    // full when its size changes.
    wc.style = info.white ? CS_HREDRAW | CS_VREDRAW : CS_DBLCLKS;
    wc.lpfnWndProc = info.proc;
    wc.cbWndExtra = info.windowBytes;
    wc.cbClsExtra = info.classBytes;
    wc.hInstance = instance;
    wc.hCursor = info.cursor ? LoadCursorA(instance, MAKEINTRESOURCEA(info.cursor)) : nullptr;
    // Covers both a class with no cursor of its own and a cursor resource that can't be loaded.
    if (wc.hCursor == nullptr) wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (info.white) wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = info.name;
    // Stops at the first failure while the classes before it stay registered.
    // UI_UnregisterControlClasses can clear them, as removing a class that isn't registered merely
    // fails.
    if (!RegisterClassA(&wc)) return FALSE;
  }
  return TRUE;
}

// Call this once the controls are destroyed, since Windows doesn't unregister a class that still
// has windows. The font handle is set to null so that TextFont can build a new one later.
void UI_UnregisterControlClasses(HINSTANCE instance) {
  for (const ClassInfo& info : kClasses) UnregisterClassA(info.name, instance);
  g_selectedTool = nullptr;
  g_toolPressed = g_textPressed = false;
  if (g_textFont) DeleteObject(g_textFont);
  g_textFont = nullptr;
}

// Words are numbered in steps of 4 bytes, so word 3 lies at offset 12. A value has 32 bits, and
// handles kept here are widened again by the reader.
LONG UI_GetWord(HWND control, int word) { return GetWindowLongA(control, word * 4); }
void UI_SetWord(HWND control, int word, LONG value) { SetWindowLongA(control, word * 4, value); }

HWND UI_SelectedTool() { return g_selectedTool; }

void UI_PaintControlFace(HWND control, HDC dc, int kind, int state) {
  RECT r;
  GetClientRect(control, &r);
  if (kind == kEventTool) {
    int right = r.right - 1, bottom = r.bottom - 1;
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN edge = CreatePen(PS_SOLID, 1, kToolEdge);
    HGDIOBJ old = SelectObject(dc, state ? black : edge);
    MoveToEx(dc, r.left, bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, right, r.top);
    SelectObject(dc, state ? white : edge);
    // For a selected tool the white edge starts one row lower, leaving the corner to the black top
    // line.
    MoveToEx(dc, right - 1, state ? r.top + 1 : r.top - 1, nullptr);
    LineTo(dc, right - 1, bottom - 1);
    LineTo(dc, r.left - 1, bottom - 1);
    SelectObject(dc, old);
    DeleteObject(black);
    DeleteObject(white);
    DeleteObject(edge);
    return;
  }
  int index = UI_GetWord(control, kWordIndex);
  PushPictures pictures = PicturesOf(index);
  int id = state && pictures.down ? pictures.down : pictures.up;
  // Painting itself disables such a button. EnableWindow causes one more paint through WM_ENABLE
  // in Common; that paint finds the button disabled already, so it doesn't go on.
  if (IsGreyedTwin(index) && IsWindowEnabled(control)) EnableWindow(control, FALSE);
  SIZE s = PictureSize(id);
  DrawPicture(dc, id, r.left + 2, (r.bottom - r.top - s.cy) / 2);
}
