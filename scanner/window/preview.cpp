// The preview window and its pane (see preview.h); the frame tool's drags
// are in frame_edit.cpp, the transforms in preview_math.cpp.
#include "scanner/window/preview.h"

#include <algorithm>
#include <cmath>

#include "scanner/core/attributes.h"
#include "scanner/core/preview_render.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/window_link.h"
#include "scanner/window/children.h"
#include "scanner/window/controls.h"
#include "scanner/window/frame.h"
#include "scanner/window/frame_edit.h"
#include "scanner/window/helpers.h"
#include "scanner/window/preview_math.h"
#include "scanner/window/router.h"

namespace {

// Shows the preview image and turns mouse, scroll, key and timer messages into zooms, tone picks,
// frame drags and repaints. UI_PreviewWndProc hands mouse messages to OnMouse, where a running
// zoom band or tone pick comes first and the selected tool decides otherwise. Drags of those two
// kinds live in g_preview from press to release or loss of capture. Zoom, tones and image are read
// from the attribute store, so a change is stored first and then repainted. UI_DummyPrevWndProc
// serves the surrounding pane, sizing the preview and passing messages on to it.
constexpr float kPerDeviceUnit = 0.00083333335f;

// Each array holds the master value at index 0, then red, green and blue, the order ToneChannel
// returns.
struct Tones {
  LONG highlight[4], shadow[4], gamma[4];
};

// One instance serves the window procedure and its helpers, so it describes a single preview
// window at a time. `band` and `picker` do not run together, because OnMouse starts neither while
// one is active.
struct PreviewState {
  LONG zoom = 100;
  ScanJob* job = nullptr;
  BOOL rulers = FALSE;
  HPEN redPen = nullptr;
  bool timerRunning = false;
  // The shift of the running outline's dashes, 0 to 7, moved on by one at each drawn step.
  int phase = 0;
  bool band = false;
  POINT bandStart = {};
  RECT bandRect = {};
  bool picker = false;
  LONG pickerTool = 0;
  // The tones as they were before a pick began; they are restored when the pick is cancelled or
  // leaves the image.
  Tones saved = {};
};
PreviewState g_preview;

LONG Zoom() {
  LONG z = GetAttrInt(ATTR_ZOOM);
  return z > 0 ? z : 100;
}

// True when the image must be repainted as a whole: Paint then widens its target and Prev_ScrollBy
// does not shift pixels. Mode 2081 counts only on displays of at most 8 bits a pixel, where for
// example 1 bit on 4 planes makes 4. Without a `dc` the screen's own is borrowed and released
// again.
bool PaletteMode(HDC dc) {
  const LONG mode = GetAttrInt(ATTR_SCAN_MODE);
  if (mode == 2087 || mode == 2096) return true;
  if (mode != 2081) return false;
  HDC screen = dc ? dc : GetDC(nullptr);
  const bool low = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) <= 8;
  if (dc == nullptr) ReleaseDC(nullptr, screen);
  return low;
}

HGLOBAL ShownImage() {
  HGLOBAL image = nullptr;
  if (GetAttrInt(ATTR_COLOR_MATCH)) GetAttribute(ATTR_MATCHED_PREVIEW_DIB, &image);
  // With colour matching on but no matched image yet, the plain preview is shown instead.
  if (image == nullptr) GetAttribute(ATTR_PREVIEW_DIB, &image);
  return image;
}

RECT DeviceRectToWindow(const RECT& r) {
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  Prev_DeviceToWindow(&a);
  Prev_DeviceToWindow(&b);
  return {a.x, a.y, b.x, b.y};
}

void StartTimer(HWND w) {
  if (g_preview.timerRunning) return;
  // The flag holds whether SetTimer succeeded, so a failed start can be tried again, while a
  // second start of a running timer does nothing.
  g_preview.timerRunning = SetTimer(w, kPreviewTimerId, 500, nullptr) != 0;
}

void StopTimer(HWND w) {
  if (!g_preview.timerRunning) return;
  KillTimer(w, kPreviewTimerId);
  g_preview.timerRunning = false;
}

void SendRulerMarks(LONG x1, LONG x2, LONG y1, LONG y2) {
  const UiLayout& l = g_store.layout;
  if (l.xRuler) SendMessageA(l.xRuler, UIM_RULER_MARK, x1, x2);
  if (l.yRuler) SendMessageA(l.yRuler, UIM_RULER_MARK, y1, y2);
}

// Painting ------------------------------------------------------------------

void DrawOverlays(HWND w, HDC dc) {
  ScanJob* current = CurrentJob();
  // The other jobs' frames: the pen ORed with the inverted screen.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  int oldRop = SetROP2(dc, R2_MERGEPENNOT);
  for (ScanJob* j = JobListHead(); j; j = j->next) {
    // The current job's frame is left out because AnimateFrame draws it.
    if (j == current || IsRectEmpty(&j->frame)) continue;
    RECT r = DeviceRectToWindow(j->frame);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  SetROP2(dc, R2_COPYPEN);
  RECT original = {};
  GetAttribute(ATTR_ORIGINAL_AREA, &original);
  if (!IsRectEmpty(&original)) {
    HPEN dash = CreatePen(PS_DASH, 1, 0x0000FF);
    SelectObject(dc, dash);
    RECT r = DeviceRectToWindow(original);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The dashed pen must be deselected before it can be deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(dash);
  }
  if (Zoom() <= 100 && g_preview.redPen != nullptr) {
    RECT area = {};
    GetAttribute(ATTR_PREVIEW_AREA, &area);
    if (!IsRectEmpty(&area)) {
      SelectObject(dc, g_preview.redPen);
      // In this mode the red pen keeps its colour over white and inverts against darker pixels.
      SetROP2(dc, R2_NOTXORPEN);
      RECT r = DeviceRectToWindow(area);
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
  }
  SetROP2(dc, oldRop);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  (void)w;
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  HGLOBAL image = ShownImage();
  if (image == nullptr) {
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  } else {
    const LONG rulers = GetAttrInt(ATTR_SHOW_RULER);
    // The image starts one pixel inside the ruler's size, so a ruler of 20 gives an origin of 19.
    // Prev_ScrollBy uses the same edge.
    const LONG origin = rulers ? GetAttrInt(ATTR_RULER_SIZE) - 1 : 0;
    RECT dest = ps.rcPaint;
    if (PaletteMode(dc)) {
      dest.left = origin;
      dest.top = origin;
    }
    const LONG d = Prev_DisplayResolution(), z = Zoom();
    RECT previewRect = {};
    GetAttribute(ATTR_PREVIEW_RECT, &previewRect);
    const LONG sx = GetScrollPos(w, SB_HORZ), sy = GetScrollPos(w, SB_VERT);
    // dx and dy turn a window position into a position in the scaled image: add the scroll, take
    // off the ruler origin and the preview rectangle's own offset. At 100 dots an inch and zoom
    // 200, a left edge of 600 units is half an inch, hence 100 pixels. Adding 0.5 before floor
    // rounds to the nearest pixel.
    const LONG dx = sx - static_cast<LONG>(std::floor(d * z * previewRect.left * kPerDeviceUnit * 0.01 + 0.5)) - origin;
    const LONG dy = sy - static_cast<LONG>(std::floor(d * z * previewRect.top * kPerDeviceUnit * 0.01 + 0.5)) - origin;
    HPALETTE palette = nullptr;
    GetAttribute(ATTR_PREVIEW_PALETTE, &palette);
    // The palette has to be selected and realised before the image is drawn, and the old one put
    // back before the device context is given up.
    HPALETTE oldPalette = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    PaintRequest request = {dc, image, static_cast<int>(d * z / 100), dest.left + dx, dest.top + dy,
                            dest.right + dx, dest.bottom + dy, dest};
    PaintDib(request);
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  }
  // The overlays come after the image, which would otherwise cover them. They are drawn even
  // without an image.
  DrawOverlays(w, dc);
  EndPaint(w, &ps);
}

// The running outline of the current frame: yellow and blue dashes of four
// pixels moving one pixel a step.
void AnimateFrame(HWND w) {
  ScanJob* job = CurrentJob();
  // During a frame drag the outline is left to the drag code.
  if (job == nullptr || IsRectEmpty(&job->frame) || Prev_FrameDragRunning()) return;
  RECT r = DeviceRectToWindow(job->frame);
  RECT client, overlap;
  GetClientRect(w, &client);
  if (!IntersectRect(&overlap, &r, &client)) return;
  HDC dc = GetDC(w);
  HRGN clip = CreateRectRgnIndirect(&r);
  SelectClipRgn(dc, clip);
  const int phase = g_preview.phase;
  auto dot = [&](int k, int x, int y) {
    // The double remainder keeps the index from 0 to 7 when k is less than the phase: k 0 at phase
    // 3 gives -3, then 5, which is blue. Indexes 0 to 3 are yellow. Colours are written
    // blue-green-red, so 0x00FFFF is yellow.
    SetPixel(dc, x, y, ((k - phase) % 8 + 8) % 8 < 4 ? 0x00FFFF : 0xFF0000);
  };
  int k = 0;
  // Each side is walked clockwise, the bottom from right to left and the left side upwards, so the
  // dashes appear to run round the frame in one direction.
  for (int x = r.left; x < r.right; ++x) dot(k++, x, r.top);
  k = 0;
  for (int x = r.right - 1; x >= r.left; --x) dot(k++, x, r.bottom - 1);
  k = 0;
  for (int y = r.top; y < r.bottom; ++y) dot(k++, r.right - 1, y);
  k = 0;
  for (int y = r.bottom - 1; y >= r.top; --y) dot(k++, r.left, y);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  ReleaseDC(w, dc);
  g_preview.phase = (phase + 1) % 8;
}

// Scrolling -----------------------------------------------------------------

void OnScroll(HWND w, int bar, WPARAM wParam) {
  RECT client;
  GetClientRect(w, &client);
  // Steps follow the visible size: in a window 400 pixels wide a line is 40 and a page 133.
  const int extent = bar == SB_HORZ ? client.right : client.bottom;
  int low = 0, high = 0;
  GetScrollRange(w, bar, &low, &high);
  const int old = GetScrollPos(w, bar);
  int pos = old;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= extent / 10; break;
    case SB_LINEDOWN: pos += extent / 10; break;
    case SB_PAGEUP: pos -= extent / 3; break;
    case SB_PAGEDOWN: pos += extent / 3; break;
    case SB_TOP: pos = low; break;
    case SB_BOTTOM: pos = high; break;
    case SB_THUMBPOSITION:
    // The message carries only 16 bits of the thumb position, read here as a signed number.
    case SB_THUMBTRACK: pos = static_cast<short>(HIWORD(wParam)); break;
    case SB_ENDSCROLL:
      // The full refresh waits for the end of the scroll instead of running at every step.
      UI_InvalidatePreview(0x30, TRUE);
      return;
    default: break;
  }
  pos = std::clamp(pos, low, high);
  // The new position must be set before Prev_ScrollBy, because that repaints at once and Paint
  // reads the position back from the scroll bar.
  SetScrollPos(w, bar, pos, TRUE);
  if (pos != old) {
    if (bar == SB_HORZ) {
      // The content moves against the scroll: going from 100 to 140 shifts the picture 40 pixels
      // to the left.
      Prev_ScrollBy(w, old - pos, 0);
    } else {
      Prev_ScrollBy(w, 0, old - pos);
    }
  }
}

// Zoom ------------------------------------------------------------------------

void DrawBand(HWND w) {
  // A black pen in this mode inverts the pixels, so drawing the same rectangle twice restores
  // them. Every drawn band must therefore be drawn once more, unchanged, to remove it.
  HDC dc = GetDC(w);
  int rop = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const RECT& b = g_preview.bandRect;
  Rectangle(dc, b.left, b.top, b.right, b.bottom);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  SetROP2(dc, rop);
  ReleaseDC(w, dc);
}

RECT Normalised(POINT a, POINT b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Stores a new zoom centred on the window point; nothing when it stays.
void ApplyZoom(HWND w, LONG zoom, POINT centre) {
  // Callers may pass values outside the range. Zooming out at 100 asks for 0, which becomes 100,
  // and the next test then ends the call.
  zoom = std::clamp<LONG>(zoom, 100, 800);
  if (zoom == Zoom()) return;
  // The centre in device units at the old zoom, then in image pixels when
  // there is an image (without one it stays a device point).
  POINT point = centre;
  Prev_WindowToDevice(&point);
  SetAttrInt(ATTR_ZOOM, zoom);
  Prev_ShowZoomTools(zoom);
  // The conversion must match what Prev_CentreOnPoint gets with or without an image, so it depends
  // on the image's resolution being known.
  if (Prev_ImageDpi() > 0) Prev_DeviceToImage(&point);
  Prev_CentreOnPoint(w, point.x, point.y, zoom, GetAttrInt(ATTR_SHOW_RULER));
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  UI_InvalidatePreview(0x30, TRUE);
}

void ZoomPress(HWND w, POINT p, LONG tool, bool shift) {
  // Zooming out acts on the press itself. Zooming in only starts a band here, and ZoomRelease
  // decides the new zoom.
  if (tool == kToolZoomOut) {
    ApplyZoom(w, Zoom() - 100, p);
    return;
  }
  SetCapture(w);
  g_preview.band = true;
  g_preview.bandStart = p;
  g_preview.bandRect = {p.x, p.y, p.x, p.y};
  DrawBand(w);
  (void)shift;
}

void ZoomMove(HWND w, POINT p) {
  // The first call removes the old band, so it has to come before bandRect changes.
  DrawBand(w);
  g_preview.bandRect = Normalised(g_preview.bandStart, p);
  DrawBand(w);
}

void ZoomRelease(HWND w, POINT p, bool shift) {
  DrawBand(w);
  // The flag is cleared before the capture is released, so the WM_CAPTURECHANGED that follows
  // finds no band to cancel.
  g_preview.band = false;
  ReleaseCapture();
  const RECT band = Normalised(g_preview.bandStart, p);
  const LONG d = Prev_DisplayResolution(), z = Zoom();
  const POINT centre = {(g_preview.bandStart.x + p.x) / 2, (g_preview.bandStart.y + p.y) / 2};
  const LONG bw = band.right - band.left, bh = band.bottom - band.top;
  LONG zoom;
  // A band counts only from half an inch of screen in both directions; anything smaller is taken
  // as a click. The tests against 0 protect the divisions below.
  if (bw >= d / 2 && bh >= d / 2 && bw > 0 && bh > 0) {
    RECT client;
    GetClientRect(w, &client);
    // The tighter direction wins, rounded down to a whole hundred so that the band still fits. At
    // zoom 100 in a window of 600 by 400, a band of 250 by 100 gives 240 and 400, so k is 2 and
    // the zoom 200.
    const LONG k = std::min(client.right * z / bw, client.bottom * z / bh) / 100;
    zoom = k * 100;
  } else {
    // A click steps by 100, outwards with Shift held. ApplyZoom keeps the result in range.
    zoom = shift ? z - 100 : z + 100;
  }
  ApplyZoom(w, zoom, centre);
}

// Pickers ---------------------------------------------------------------------

Tones ReadTones() {
  Tones t;
  GetAttribute(ATTR_HIGHLIGHT, t.highlight);
  GetAttribute(ATTR_SHADOW, t.shadow);
  GetAttribute(ATTR_GAMMA, t.gamma);
  return t;
}

void WriteTones(const Tones& t) {
  // Shadow first when it falls, so that the store's highlight > shadow rule
  // does not bend the new pair.
  SetAttribute(ATTR_SHADOW, t.shadow);
  SetAttribute(ATTR_HIGHLIGHT, t.highlight);
  // The second write covers a rising shadow. Going from highlight 200, shadow 100 to 250 and 220,
  // the first write of 220 conflicts with the old highlight of 200, and only after 250 is stored
  // does 220 fit.
  SetAttribute(ATTR_SHADOW, t.shadow);
  SetAttribute(ATTR_GAMMA, t.gamma);
}

// The pixel under a window point; false outside the preview image.
bool PixelUnder(POINT p, DWORD* pixel) {
  POINT device = p;
  Prev_WindowToDevice(&device);
  RECT previewRect = {};
  GetAttribute(ATTR_PREVIEW_RECT, &previewRect);
  // The test is made in device units before the conversion to image pixels. PtInRect leaves out
  // the right and bottom edges.
  if (!PtInRect(&previewRect, device)) return false;
  POINT image = device;
  Prev_DeviceToImage(&image);
  HGLOBAL dib = nullptr;
  // The pixel comes from the plain preview even while ShownImage shows the matched one, so picked
  // values do not depend on colour matching.
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  *pixel = Prev_PixelAt(image.x, image.y, dib, GetAttrInt(ATTR_SCAN_MODE));
  // A top byte of zero counts as no pixel; the colour itself is in the lower three bytes.
  return (*pixel & 0xFF000000u) != 0;
}

// A pixel of 0xFF204060 gives 0x20 for red, 0x40 for green and 0x60 for blue. The master channel
// takes green as its measure.
BYTE ChannelComponent(DWORD pixel, LONG channel) {
  switch (channel) {
    case 1: return static_cast<BYTE>(pixel >> 16);  // red
    case 3: return static_cast<BYTE>(pixel);        // blue
    default: return static_cast<BYTE>(pixel >> 8);  // master and green
  }
}

// The tone channel 0 master, 1-3 red, green, blue.
LONG ToneChannel() { return std::clamp<LONG>(GetAttrInt(ATTR_CHANNEL) - 3, 0, 3); }

void PickerPreview(POINT p) {
  DWORD pixel = 0;
  if (!PixelUnder(p, &pixel)) {
    // Outside the image the picture returns to the tones it had before the pick, while the pick
    // itself goes on.
    WriteTones(g_preview.saved);
    return;
  }
  const LONG v = ChannelComponent(pixel, ToneChannel());
  Tones t = {};
  // The temporary tones start from a neutral set, so the user's own curves do not affect what the
  // pick shows.
  for (int c = 0; c < 4; ++c) {
    t.highlight[c] = 255;
    t.shadow[c] = 0;
    t.gamma[c] = 100;
  }
  // The picked value becomes the opposite limit. A highlight pick at 180 shows the range 180 to
  // 255, so the areas brighter than the point stand out; a shadow pick at 30 shows 0 to 30.
  if (g_preview.pickerTool == kToolHighlight) {
    t.shadow[0] = v;
  } else {
    t.highlight[0] = v;
  }
  WriteTones(t);
}

void PickerPress(HWND w, POINT p, LONG tool) {
  if (ShownImage() == nullptr) return;
  SetCapture(w);
  g_preview.picker = true;
  g_preview.pickerTool = tool;
  // The tones must be saved before PickerPreview, which overwrites them in the store.
  g_preview.saved = ReadTones();
  PickerPreview(p);
}

void PickerRelease(POINT p) {
  // This must come before ReleaseCapture. Windows sends WM_CAPTURECHANGED during that call, and a
  // pick still marked as running would be treated as cancelled.
  g_preview.picker = false;
  ReleaseCapture();
  // The result is built on the saved tones, not on the temporary ones. A release outside the image
  // therefore just restores them.
  Tones t = g_preview.saved;
  DWORD pixel = 0;
  if (PixelUnder(p, &pixel)) {
    const bool highlight = g_preview.pickerTool == kToolHighlight;
    LONG* picked = highlight ? t.highlight : t.shadow;
    const BYTE red = static_cast<BYTE>(pixel >> 16), green = static_cast<BYTE>(pixel >> 8),
               blue = static_cast<BYTE>(pixel);
    const LONG mode = GetAttrInt(ATTR_SCAN_MODE);
    const LONG channel = ToneChannel();
    if (mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096) {
      // A pick on the master channel in these modes resets the master limit and sets red, green
      // and blue each to its part of the pixel. With one channel selected only that channel
      // changes. In other modes green alone sets the master.
      if (channel == 0) {
        picked[0] = highlight ? 255 : 0;
        picked[1] = red;
        picked[2] = green;
        picked[3] = blue;
      } else {
        picked[channel] = ChannelComponent(pixel, channel);
      }
    } else {
      picked[0] = green;
    }
    if (GetAttrInt(ATTR_AUTO_ADJUST)) {
      // A picked value ends automatic adjustment. The check box has its own state, so it is
      // cleared and redrawn separately.
      SetAttrInt(ATTR_AUTO_ADJUST, 0);
      if (HWND autoBox = g_store.layout.checkBoxes[0].window) {
        SendMessageA(autoBox, BM_SETCHECK, BST_UNCHECKED, 0);
        InvalidateRect(autoBox, nullptr, TRUE);
      }
    }
  }
  WriteTones(t);
}

// Shortcut menu -----------------------------------------------------------------

void ShowShortcutMenu(HWND w, POINT p) {
  HMENU menu = g_store.layout.shortcutMenu;
  HWND main = g_store.layout.mainWindow;
  if (menu == nullptr || main == nullptr) return;
  const bool minimised = IsIconic(main) != FALSE;
  EnableMenuItem(menu, 2068, MF_BYCOMMAND | (minimised ? MF_GRAYED : MF_ENABLED));
  // The new text identifier is the item's data: 20105 offers to show the scan controls when the
  // main window is minimised, 20106 to hide them otherwise. The command number stays 2064 in both
  // cases.
  ModifyMenuA(menu, 2064, MF_BYCOMMAND | MF_OWNERDRAW, 2064,
              reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(minimised ? 20105 : 20106)));
  ModifyMenuA(menu, 2065, MF_BYCOMMAND | MF_OWNERDRAW, 2065, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(20110)));
  EnableMenuItem(menu, 2069, MF_BYCOMMAND | MF_GRAYED);
  ClientToScreen(w, &p);
  // The main window owns the menu, so the chosen command goes there and not to the preview.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, main, nullptr);
}

// Mouse -----------------------------------------------------------------------

void OnMouse(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are signed: with the mouse captured, a point left of or above the window is
  // negative and would otherwise become a huge positive number.
  const POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  const bool shift = (wParam & MK_SHIFT) != 0;
  const LONG tool = GetAttrInt(ATTR_TOOL);
  if (message == WM_MOUSEMOVE && (!Prev_FrameDragRunning() || g_preview.picker)) {
    if (HWND magnifier = g_store.layout.magnifier) SendMessageA(magnifier, kMagnifyAt, 0, lParam);
    SendRulerMarks(p.x, p.x, p.y, p.y);
  }
  // A running band or pick takes the message before the tool is looked at, so a tool changed in
  // mid-drag cannot keep the release from reaching it.
  if (g_preview.band) {
    if (message == WM_MOUSEMOVE) ZoomMove(w, p);
    if (message == WM_LBUTTONUP) ZoomRelease(w, p, shift);
    return;
  }
  if (g_preview.picker) {
    if (message == WM_MOUSEMOVE) PickerPreview(p);
    if (message == WM_LBUTTONUP) PickerRelease(p);
    return;
  }
  switch (tool) {
    case kToolFrame:
      // Plain movement only updates the cursor; presses, releases and movement during a drag go to
      // the frame code.
      if (message == WM_MOUSEMOVE && !Prev_FrameDragRunning()) {
        Prev_UpdateCursor(w, p.x, p.y);
      } else {
        Prev_TrackFrame(w, message, p.x, p.y, shift);
      }
      break;
    case kToolZoomIn:
    case kToolZoomOut:
      if (message == WM_LBUTTONDOWN) ZoomPress(w, p, tool, shift);
      break;
    case kToolHighlight:
    case kToolShadow:
      if (message == WM_LBUTTONDOWN) PickerPress(w, p, tool);
      break;
    default: break;
  }
}

LRESULT OnPalette(HWND w, UINT message, WPARAM wParam) {
  // The window's own palette change is ignored, as answering it would realise the palette again
  // and could go on without end.
  if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) == w) return 0;
  if (message == WM_PALETTEISCHANGING) {
    if (reinterpret_cast<HWND>(wParam) == w) return 0;
    HDC dc = GetDC(w);
    RECT client;
    GetClientRect(w, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(w, dc);
    return 0;
  }
  HPALETTE palette = nullptr;
  GetAttribute(ATTR_PREVIEW_PALETTE, &palette);
  if (palette == nullptr || ShownImage() == nullptr) return 0;
  HDC dc = GetDC(w);
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(w, dc);
  // A repaint is needed only if entries were really remapped. GDI_ERROR is reported as 0, meaning
  // nothing changed.
  if (changed != 0 && changed != GDI_ERROR) InvalidateRect(w, nullptr, FALSE);
  return changed == GDI_ERROR ? 0 : changed;
}

void Reload(HWND w) {
  g_preview.zoom = Zoom();
  g_preview.rulers = GetAttrInt(ATTR_SHOW_RULER);
  g_preview.job = CurrentJob();
  InvalidateRect(w, nullptr, FALSE);
}

}  // namespace

LONG Prev_RulerStrip() { return GetAttrInt(ATTR_SHOW_RULER) ? GetAttrInt(ATTR_RULER_SIZE) : 0; }

void Prev_ShowZoomTools(LONG zoom) {
  const UiLayout& l = g_store.layout;
  // Each zoom tool shares its role with a blank button, and exactly one of the two is shown. At
  // zoom 100 the blank replaces zooming out, at 800 zooming in.
  auto pair = [](HWND tool, HWND twin, bool active) {
    if (tool) ShowWindow(tool, active ? SW_SHOW : SW_HIDE);
    if (twin) ShowWindow(twin, active ? SW_HIDE : SW_SHOW);
  };
  pair(l.tools[kToolZoomOut].window, l.pushButtons[kButtonBlankSecond].window, zoom > 100);
  pair(l.tools[kToolZoomIn].window, l.pushButtons[kButtonBlankFirst].window, zoom < 800);
}

void Prev_ScrollBy(HWND w, int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // In these modes the window is repainted as a whole instead of having its pixels shifted.
  if (PaletteMode(nullptr)) {
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    return;
  }
  RECT client;
  GetClientRect(w, &client);
  const LONG strip = Prev_RulerStrip();
  RECT area = client;
  if (strip > 0) {
    area.left = strip - 1;
    area.top = strip - 1;
  }
  // The area is both what moves and the clip, so the ruler strip stays still. UpdateWindow then
  // paints the uncovered edge at once, before a further scroll can follow.
  ScrollWindow(w, dx, dy, &area, &area);
  UpdateWindow(w);
}

void Prev_EraseOutline(HWND w, const RECT* r) {
  // Only four one-pixel edges are invalidated, so removing an outline does not repaint everything
  // inside it.
  const RECT edges[4] = {{r->left, r->top, r->right, r->top + 1},
                         {r->left, r->bottom - 1, r->right, r->bottom},
                         {r->left, r->top, r->left + 1, r->bottom},
                         {r->right - 1, r->top, r->right, r->bottom}};
  for (const RECT& e : edges) InvalidateRect(w, &e, FALSE);
  UpdateWindow(w);
}

void Prev_SetDocumentFrame(int type) {
  static const SIZE kSizes[5] = {{10200, 13200}, {9960, 14040}, {7020, 9960}, {8340, 11880}, {6360, 8400}};
  // These offsets centre each size in a width of 10200 units: for 7020 wide, (10200 - 7020) / 2 is
  // 1590. Devices with feature bit 0x10 start at the left edge instead.
  static const LONG kCentred[5] = {0, 120, 1590, 930, 1920};
  if (type < 0 || type > 4) return;
  UI_RedrawWithTones(FALSE);
  const LONG left = (g_store.info.caps.features & 0x10) ? 0 : kCentred[type];
  RECT frame = {left, 0, left + kSizes[type].cx, kSizes[type].cy};
  SetAttribute(ATTR_FRAME, &frame);
  UI_ShowJobSize();
  ShowFrameSize();
  if (g_store.layout.previewWindow) InvalidateRect(g_store.layout.previewWindow, nullptr, FALSE);
}

LRESULT CALLBACK UI_PreviewWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetAttribute(ATTR_PREVIEW_WND, &w);
      StartTimer(w);
      g_preview.job = CurrentJob();
      UI_RefreshFromJob();
      if (g_preview.redPen == nullptr) g_preview.redPen = CreatePen(PS_SOLID, 2, 0x0000B4);
      g_preview.zoom = Zoom();
      g_preview.rulers = GetAttrInt(ATTR_SHOW_RULER);
      if (g_preview.zoom <= 100) ShowScrollBar(w, SB_BOTH, FALSE);
      return 0;
    case WM_DESTROY:
      if (g_preview.redPen) DeleteObject(g_preview.redPen);
      // Clearing the handle lets the next WM_CREATE make a new pen, and keeps DrawOverlays from
      // using the deleted one.
      g_preview.redPen = nullptr;
      StopTimer(w);
      Prev_CancelFrameDrag();
      g_preview.band = g_preview.picker = false;
      return 0;
    case UIM_ANIMATE_ON: StartTimer(w); return 0;
    case UIM_ANIMATE_OFF: StopTimer(w); return 0;
    case UIM_PREVIEW_RELOAD: Reload(w); return 0;
    case WM_PAINT: Paint(w); return 0;
    // Reporting the background as erased avoids a flash before each paint; Paint fills the area
    // with white itself when there is no image.
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      if (wParam == kPreviewTimerId) AnimateFrame(w);
      return 0;
    case WM_HSCROLL: OnScroll(w, SB_HORZ, wParam); return 0;
    case WM_VSCROLL: OnScroll(w, SB_VERT, wParam); return 0;
    case WM_KEYDOWN:
      // Only the cursor changes. The stored tool stays zoom-in, and ZoomRelease reads the Shift
      // state from the mouse message.
      if (wParam == VK_SHIFT && GetAttrInt(ATTR_TOOL) == kToolZoomIn) UI_SetToolCursor(kToolZoomOut);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SHIFT) {
        const LONG tool = GetAttrInt(ATTR_TOOL);
        if (tool == kToolZoomIn || tool == kToolZoomOut) UI_SetToolCursor(tool);
      }
      return 0;
    case WM_CHAR: return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: OnMouse(w, message, wParam, lParam); return 0;
    case WM_LBUTTONDBLCLK:
      if (GetAttrInt(ATTR_TOOL) == kToolFrame) {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        Prev_WindowToDevice(&p);
        if (SelectJobAtPoint(p.x, p.y) != nullptr) InvalidateRect(w, nullptr, FALSE);
      }
      return 0;
    case WM_RBUTTONDOWN: {
      const LONG tool = GetAttrInt(ATTR_TOOL);
      if (tool == kToolZoomIn || tool == kToolZoomOut) return 0;
      ShowShortcutMenu(w, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture lost to another window cancels the drag. A band has changed nothing in the store,
      // but a pick has written temporary tones, which must be put back.
      if (reinterpret_cast<HWND>(lParam) != w) {
        if (g_preview.band) g_preview.band = false;
        if (g_preview.picker) {
          g_preview.picker = false;
          WriteTones(g_preview.saved);
        }
      }
      return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case WM_PALETTEISCHANGING: return OnPalette(w, message, wParam);
    default: return DefWindowProcA(w, message, wParam, lParam);
  }
}

LRESULT CALLBACK UI_DummyPrevWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // The preview keeps its place under the pane's row of tools and fills
      // the rest of the pane.
      HWND preview = g_store.layout.previewWindow;
      if (preview) {
        RECT r;
        GetWindowRect(preview, &r);
        POINT origin = {r.left, r.top};
        ScreenToClient(w, &origin);
        // The size is what remains to the right of and below the preview's corner. In a pane of
        // 500 by 600 with the preview at 4, 40 it becomes 495 by 560.
        SetWindowPos(preview, nullptr, 0, 0, LOWORD(lParam) - origin.x - 1, HIWORD(lParam) - origin.y,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        UI_LayoutRulers();
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint marks the pane as valid, without which WM_PAINT would keep coming. The
      // read-outs are refreshed after it.
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      ShowFrameSize();
      UI_ShowFreeMemory();
      UI_ShowJobSize();
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(g_store.layout.controlFont);
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // Changing the size here keeps the pane from ever becoming smaller than the minimum. The
      // height grows with the ruler strip: 420 without rulers, 440 with a strip of 20.
      if (!(pos->flags & SWP_NOSIZE)) {
        pos->cx = std::max(pos->cx, 254);
        pos->cy = std::max<int>(pos->cy, Prev_RulerStrip() + 420);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // F1 and Alt+J, Alt+S, Alt+P as on the scanner window.
      if (message == WM_SYSKEYDOWN || wParam == VK_F1) {
        if (HWND main = g_store.layout.mainWindow) return SendMessageA(main, message, wParam, lParam);
      }
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_KEYUP:
      // The preview needs key releases to restore the zoom cursor when Shift goes up while the
      // pane has the focus.
      if (g_store.layout.previewWindow) SendMessageA(g_store.layout.previewWindow, message, wParam, lParam);
      return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case WM_PALETTEISCHANGING:
      // The preview's answer is passed back because it tells Windows whether a palette was
      // realised.
      if (g_store.layout.previewWindow) return SendMessageA(g_store.layout.previewWindow, message, wParam, lParam);
      return 0;
    default: return DefWindowProcA(w, message, wParam, lParam);
  }
}
