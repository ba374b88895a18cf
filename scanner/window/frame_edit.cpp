// Frame editing on the preview (see frame_edit.h).
#include "scanner/window/frame_edit.h"

#include <algorithm>
#include <cstdlib>

#include "scanner/core/attributes.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/commands.h"
#include "scanner/window/frame.h"
#include "scanner/window/helpers.h"
#include "scanner/window/preview.h"
#include "scanner/window/preview_math.h"
#include "scanner/window/ui_seams.h"

namespace {

// Turns mouse input on the preview window into a new, moved or resized rectangle: the job's frame
// or the preview area. Press hit-tests the point, keeps the chosen rectangle in g_drag and
// confines the pointer; Move changes that rectangle and stores it on each step; EndDrag gives the
// pointer, the capture and the device context back. The rectangle stays in window pixels during
// the drag and becomes device units only when it is stored. Outlines are drawn by inverting
// pixels, so each drawing needs a matching second one on the same rectangle.
constexpr LONG kSlideTray = 2105;
constexpr LONG kCustomPreviewSize = 2017;
constexpr int kCustomDocumentCommand = 2277;

// What one drag keeps between mouse messages; there is a single instance, so only one drag can run
// at a time. `rect`, `last`, `press` and `visible` are in window pixels, `clip` in screen
// coordinates. `dc` is held from the press until EndDrag releases it.
struct DragState {
  bool dragging = false;
  int code = 0;
  bool area = false;
  RECT rect = {};
  POINT last = {};
  POINT press = {};
  RECT clip = {};
  HDC dc = nullptr;
  HWND window = nullptr;
  float ratio = 1.0f;
  RECT visible = {};
  // No hit code is 0, so the first mouse move sets a cursor.
  int lastCursorCode = 0;
};
DragState g_drag;

// A zoom of zero or less counts as 100, so the minimum size worked out from it is then 3 pixels
// and not 0.
LONG Zoom() {
  LONG z = GetAttrInt(ATTR_ZOOM);
  return z > 0 ? z : 100;
}

RECT ToWindow(const RECT& r) {
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  Prev_DeviceToWindow(&a);
  Prev_DeviceToWindow(&b);
  return {a.x, a.y, b.x, b.y};
}

RECT ToDevice(const RECT& r) {
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  Prev_WindowToDevice(&a);
  Prev_WindowToDevice(&b);
  return {a.x, a.y, b.x, b.y};
}

// Without a job the rectangle is empty, which Prev_HitTestFrame takes as no frame and passes on to
// the preview area.
RECT CurrentFrameInWindow() {
  ScanJob* job = CurrentJob();
  return job ? ToWindow(job->frame) : RECT{};
}

RECT PreviewAreaInWindow() {
  RECT area = {};
  GetAttribute(ATTR_PREVIEW_AREA, &area);
  return ToWindow(area);
}

// A query made with the second lens's limits while the lens choice is
// automatic (the preview area's drags).
template <class F>
auto WithLensRule(bool area, F query) {
  // The lens attribute is changed only for the length of the query and then set back to 0; the
  // result is held in a local first, so it still reflects the second lens's limits.
  const bool automatic = area && CurrentJob() && GetAttrInt(ATTR_LENS) == 0;
  if (automatic) SetAttrInt(ATTR_LENS, 2);
  auto result = query();
  if (automatic) SetAttrInt(ATTR_LENS, 0);
  return result;
}

RECT VisibleArea(bool area) {
  return WithLensRule(area, [] {
    RECT v = {};
    GetAttribute(ATTR_VISIBLE_AREA, &v);
    return v;
  });
}

RECT BedInWindow(bool area) {
  return WithLensRule(area, [] {
    // The far corner is the last pixel of the bed, hence the less 1 before the conversion.
    POINT a = {0, 0}, b = {GetAttrInt(ATTR_MAX_WIDTH) - 1, GetAttrInt(ATTR_MAX_HEIGHT) - 1};
    Prev_DeviceToWindow(&a);
    Prev_DeviceToWindow(&b);
    return RECT{a.x, a.y, b.x, b.y};
  });
}

bool InBox(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// The corners of a rectangle: a corner is caught from 3 pixels left of
// and above its point to 2 right of and below it. 0 for none.
int CornerHit(const RECT& f, int x, int y, int base) {
  // The codes follow the order of the points, not the clockwise order: bottom-left is 7 and comes
  // before bottom-right, 5. On a rectangle so small that the reaches overlap, the first match
  // wins, so top-left goes first. A corner at (100, 50) catches x 97 to 102 and y 47 to 52.
  const POINT corners[4] = {{f.left, f.top}, {f.right, f.top}, {f.left, f.bottom}, {f.right, f.bottom}};
  const int cornerCodes[4] = {1, 3, 7, 5};
  for (int i = 0; i < 4; ++i) {
    const POINT c = corners[i];
    if (InBox(x, y, c.x - 3, c.y - 3, c.x + 3, c.y + 3)) return base + cornerCodes[i];
  }
  return 0;
}

// The edges of a rectangle, then its inside; `base` 0 for the frame, 10
// for the preview area; `inside` what the rest of the rectangle answers.
int HitTest(const RECT& f, int x, int y, int base, int inside) {
  if (int corner = CornerHit(f, x, y, base)) return corner;
  // Each edge is a band 4 pixels wide: a left edge at 100 catches x 98 to 101. What no band
  // catches gets `inside`, even a point outside the rectangle, so callers rule out such points
  // beforehand.
  if (InBox(x, y, f.left - 2, f.top + 2, f.left + 2, f.bottom - 2)) return base + 8;
  if (InBox(x, y, f.left + 2, f.bottom - 2, f.right - 2, f.bottom + 2)) return base + 6;
  if (InBox(x, y, f.right - 2, f.top + 2, f.right + 2, f.bottom - 2)) return base + 4;
  if (InBox(x, y, f.left + 2, f.top - 2, f.right - 2, f.top + 2)) return base + 2;
  return inside;
}

// Codes 11 to 18 are brought down to 1 to 8, so the preview area shares the frame's sizing
// cursors; 10 is left as it is and gets the arrow.
LPCSTR SystemCursor(int code) {
  switch (code > 10 ? code - 10 : code) {
    case 1: case 5: return IDC_SIZENWSE;
    case 3: case 7: return IDC_SIZENESW;
    case 2: case 6: return IDC_SIZENS;
    case 4: case 8: return IDC_SIZEWE;
    default: return IDC_ARROW;
  }
}

HCURSOR CursorFor(int code) {
  if (code == 9) return UI_LoadCursor(752);
  return LoadCursorA(nullptr, SystemCursor(code));
}

// The frame's outline drawn by inverting the screen (drawn twice, it goes).
void InvertOutline(HDC dc, const RECT& r) {
  // R2_NOT ignores the pen's colour and flips the pixels, and the null brush keeps the inside
  // untouched. The old objects and mode go back because the same device context serves the whole
  // drag.
  int rop = SetROP2(dc, R2_NOT);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  SetROP2(dc, rop);
}

// The preview area's outline: the 2-pixel red pen in not-XOR mode.
void AreaOutline(HDC dc, const RECT& r) {
  HPEN red = CreatePen(PS_SOLID, 2, 0x0000B4);
  // Over white this mode shows the pen's own red, and a second drawing brings the old pixels back.
  // The pen has to be out of the device context before it is deleted.
  int rop = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ pen = SelectObject(dc, red);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  SetROP2(dc, rop);
  DeleteObject(red);
}

void DrawDragOutline() {
  if (g_drag.area) {
    AreaOutline(g_drag.dc, g_drag.rect);
  } else {
    InvertOutline(g_drag.dc, g_drag.rect);
  }
}

// Scrolls a zoomed view when the pointer comes within 5 pixels of the
// visible area's edge; the scroll made, in pixels.
POINT AutoScroll(HWND w, int x, int y) {
  POINT moved = {0, 0};
  if (Zoom() <= 100) return moved;
  const RECT& v = g_drag.visible;
  auto step = [&](int bar, int pos, int low, int high) {
    int min = 0, max = 0;
    GetScrollRange(w, bar, &min, &max);
    // About a twentieth of the scroll range per step: a range of 400 gives 409 / 20 = 20. A range
    // of 10 or less gives 0, so such a view does not scroll by itself.
    const int amount = (max - min + 9) / 20;
    const int old = GetScrollPos(w, bar);
    int now = old;
    if (pos >= high - 5) now = old + amount;
    else if (pos <= low + 5) now = old - amount;
    // Clamping comes before the difference is taken, so the caller learns the scroll really made;
    // at the end of the range that is 0.
    now = std::clamp(now, min, max);
    if (now != old) SetScrollPos(w, bar, now, TRUE);
    return now - old;
  };
  moved.x = step(SB_HORZ, x, v.left, v.right);
  moved.y = step(SB_VERT, y, v.top, v.bottom);
  if (moved.x != 0 || moved.y != 0) {
    UI_InvalidatePreview(0x30, TRUE);
    Prev_ScrollBy(w, -moved.x, -moved.y);
    MSG m;
    // Mouse moves still waiting in the queue are dropped, since each one near the edge would
    // scroll by a further step.
    while (PeekMessageA(&m, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
  }
  return moved;
}

// Called on every move, so the attribute follows the drag and does not wait for the release.
void StoreRect() {
  RECT device = ToDevice(g_drag.rect);
  SetAttribute(g_drag.area ? ATTR_PREVIEW_AREA : ATTR_FRAME, &device);
}

void Press(HWND w, int x, int y) {
  if (g_drag.dragging) return;
  const int code = Prev_HitTestFrame(CurrentFrameInWindow(), x, y);
  const bool area = code > 10;
  // With the slide tray the preview area cannot be dragged; Prev_UpdateCursor leaves its handles
  // out in the same way.
  if (area && GetAttrInt(ATTR_ORIGINAL) == kSlideTray) return;
  ScanJob* job = CurrentJob();
  if (job == nullptr) return;
  g_drag.code = code;
  g_drag.area = area;
  g_drag.rect = area ? PreviewAreaInWindow() : CurrentFrameInWindow();
  const LONG fw = job->frame.right - job->frame.left, fh = job->frame.bottom - job->frame.top;
  // Width over height as it was at the press. Shift works from this fixed value, so rounding in
  // the single moves does not add up. An empty frame counts as square.
  g_drag.ratio = fw > 0 && fh > 0 ? static_cast<float>(fw) / fh : 1.0f;
  g_drag.visible = VisibleArea(area);
  RECT clip;
  Prev_DragClipRect(w, code, &clip, g_drag.rect);
  POINT screen = {x, y};
  ClientToScreen(w, &screen);
  // Refuses a press outside the visible area, or on a handle with no room left to move. `dragging`
  // is still false here, so the fields already filled have no effect on later moves or the
  // release.
  if (!PtInRect(&clip, screen)) {
    UI_Beep();
    return;
  }
  g_drag.clip = clip;
  UI_ClipCursor(&clip);
  SendMessageA(w, UIM_ANIMATE_OFF, 0, 0);
  SetCapture(w);
  g_drag.window = w;
  g_drag.dc = GetDC(w);
  g_drag.dragging = true;
  g_drag.press = g_drag.last = {x, y};
  // Swaps the frame's normal outline for an inverted one, because the first move starts by
  // inverting the old rectangle to take it off. This holds for a new frame too: `rect` is then
  // still the old frame.
  if (!area) {
    Prev_EraseOutline(w, &g_drag.rect);
    InvertOutline(g_drag.dc, g_drag.rect);
  }
}

void Move(HWND w, int x, int y, bool shift) {
  if (!g_drag.dragging) return;
  const LONG m = Prev_MinimumSize();
  const int code = g_drag.code;
  // A new frame starts only when the pointer is at least m pixels from the press in both
  // directions, 3 at zoom 100, so a plain click leaves the old frame alone.
  if (code == 10 && (std::abs(x - g_drag.press.x) < m || std::abs(y - g_drag.press.y) < m)) return;
  // Takes the old outline off. It must come before the scroll and the changes to `rect`, or the
  // inverted pixels could no longer be matched; the second call below draws the new one.
  DrawDragOutline();
  if (g_drag.area && GetAttrInt(ATTR_PREVIEW_SIZE) != kCustomPreviewSize) {
    SetAttrInt(ATTR_PREVIEW_SIZE, kCustomPreviewSize);
  }
  const POINT scrolled = AutoScroll(w, x, y);
  // Read again after the scroll, as the limits used below must fit the new scroll position.
  g_drag.visible = VisibleArea(g_drag.area);
  const RECT& v = g_drag.visible;
  RECT& r = g_drag.rect;
  if (code == 9) {
    // The frame keeps its window place while the view scrolls under it.
    Prev_MoveFrame(&r, x - g_drag.last.x, y - g_drag.last.y);
  } else if (code == 10) {
    // The press point moves with the picture, so the new frame's fixed corner stays on the same
    // spot of the image while the view scrolls.
    g_drag.press.x -= scrolled.x;
    g_drag.press.y -= scrolled.y;
    r = {g_drag.press.x, g_drag.press.y, std::clamp<LONG>(x, v.left, v.right), std::clamp<LONG>(y, v.top, v.bottom)};
    if (shift) Prev_ConstrainShape(&r, 10, {x, y}, 1.0f);
  } else {
    Prev_DragClipRect(w, code, &g_drag.clip, r);
    UI_ClipCursor(&g_drag.clip);
    // The rectangle and the last point shift together, so the scroll enters the distance dragged.
    // With the pointer resting at 300 and a scroll of 20, the right edge goes to 280, then the
    // difference of 20 brings it back to 300 while the left edge has moved 20 away.
    OffsetRect(&r, -scrolled.x, -scrolled.y);
    g_drag.last.x -= scrolled.x;
    g_drag.last.y -= scrolled.y;
    Prev_ResizeEdges(&r, code, x - g_drag.last.x, y - g_drag.last.y);
    if (shift && !g_drag.area) Prev_ConstrainShape(&r, code, {x, y}, g_drag.ratio);
  }
  const UiLayout& l = g_store.layout;
  if (l.xRuler) SendMessageA(l.xRuler, UIM_RULER_MARK, r.left, r.right - 1);
  if (l.yRuler) SendMessageA(l.yRuler, UIM_RULER_MARK, r.top, r.bottom - 1);
  // A new frame drawn upwards or to the left has its sides crossed and is put in order before it
  // is stored. The next move builds it again from the press point, so the fixed corner is not
  // lost.
  Prev_NormaliseRect(&r);
  StoreRect();
  DrawDragOutline();
  if (code != 10) g_drag.last = {x, y};
}

void EndDrag(HWND w, bool store) {
  // Cleared first, so that Prev_FrameDragRunning already answers false to whatever the command and
  // the messages below set off.
  g_drag.dragging = false;
  if (store) Window().UI_DoCommand(kCustomDocumentCommand);
  if (!g_drag.area && g_drag.dc) InvertOutline(g_drag.dc, g_drag.rect);
  if (store) UI_UpdateResolutionItems();
  if (g_drag.dc) ReleaseDC(w, g_drag.dc);
  g_drag.dc = nullptr;
  UI_ClipCursor(nullptr);
  if (GetCapture() == w) ReleaseCapture();
  // The window may already be gone when a drag is cancelled, so it is checked before the message.
  if (IsWindow(w)) SendMessageA(w, UIM_ANIMATE_ON, 0, 0);
}

}  // namespace

// Whole-number division: zoom 100 gives 3, zoom 250 gives 7.
LONG Prev_MinimumSize() { return Zoom() * 3 / 100; }

bool Prev_FrameDragRunning() { return g_drag.dragging; }

void Prev_CancelFrameDrag() {
  // Skips the command and the resolution items only; the rectangle stored by the last move stays
  // in its attribute.
  if (g_drag.dragging) EndDrag(g_drag.window, false);
}

int Prev_HitTestPreviewArea(int x, int y) {
  // Above zoom 100 the preview area has no handles, and inside it the answer is also 10, so a
  // press there starts a new frame.
  if (Zoom() > 100) return 10;
  RECT area = PreviewAreaInWindow();
  if (IsRectEmpty(&area)) return 10;
  if (int corner = CornerHit(area, x, y, 10)) return corner;
  RECT outer = area;
  InflateRect(&outer, 2, 2);
  if (!InBox(x, y, outer.left, outer.top, outer.right, outer.bottom)) return 10;
  return HitTest(area, x, y, 10, 10);
}

// The corners are tested before the 2-pixel margin round the rectangle, so
// that a corner keeps its reach of 3 pixels to the left and above.
int Prev_HitTestFrame(const RECT& frame, int x, int y) {
  // The frame goes before the preview area: the area is asked only where the frame is empty or out
  // of reach.
  if (IsRectEmpty(&frame)) return Prev_HitTestPreviewArea(x, y);
  if (int corner = CornerHit(frame, x, y, 0)) return corner;
  RECT outer = frame;
  InflateRect(&outer, 2, 2);
  if (!InBox(x, y, outer.left, outer.top, outer.right, outer.bottom)) return Prev_HitTestPreviewArea(x, y);
  return HitTest(frame, x, y, 0, 9);
}

void Prev_UpdateCursor(HWND w, int x, int y) {
  const int code = Prev_HitTestFrame(CurrentFrameInWindow(), x, y);
  if (code > 10 && GetAttrInt(ATTR_ORIGINAL) == kSlideTray) return;
  if (code == g_drag.lastCursorCode) return;
  g_drag.lastCursorCode = code;
  HCURSOR cursor = CursorFor(code);
  // The class cursor is changed as well, because Windows puts the class cursor back on the next
  // mouse move; SetCursor makes the change show at once.
  UI_SetClassCursor(w, cursor);
  SetCursor(cursor);
}

void Prev_TrackFrame(HWND w, UINT message, int x, int y, bool shift) {
  switch (message) {
    case WM_LBUTTONDOWN: Press(w, x, y); break;
    case WM_MOUSEMOVE: Move(w, x, y, shift); break;
    case WM_LBUTTONUP:
      if (g_drag.dragging) EndDrag(w, true);
      break;
    default: break;
  }
}

void Prev_DragClipRect(HWND w, int code, RECT* clip, const RECT& r) {
  const bool area = code > 10;
  const RECT v = VisibleArea(area);
  const LONG m = Prev_MinimumSize();
  RECT c = v;
  switch (area ? code - 10 : code) {
    // A moving side stops m short of the opposite one. With m = 3, a right side at 200 and a view
    // starting at 0, the left side's pointer stays below 197. Edge handles also keep the pointer
    // within the edge's own length; codes 9 and 10 get the whole visible area.
    case 1: c = {v.left, v.top, std::min(v.right, r.right - m), std::min(v.bottom, r.bottom - m)}; break;
    case 2: c = {r.left, v.top, r.right, std::min(v.bottom, r.bottom - m)}; break;
    case 3: c = {std::max(v.left, r.left + m), v.top, v.right, std::min(v.bottom, r.bottom - m)}; break;
    case 4: c = {std::max(v.left, r.left + m), r.top, v.right, r.bottom}; break;
    case 5: c = {std::max(v.left, r.left + m), std::max(v.top, r.top + m), v.right, v.bottom}; break;
    case 6: c = {r.left, std::max(v.top, r.top + m), r.right, v.bottom}; break;
    case 7: c = {v.left, std::max(v.top, r.top + m), std::min(v.right, r.right - m), v.bottom}; break;
    case 8: c = {v.left, r.top, std::min(v.right, r.right - m), r.bottom}; break;
    default: break;
  }
  // The area's edge bands reach 2 pixels outside it, so a handle lying on the limit can still be
  // pressed there.
  if (area && code != 10) InflateRect(&c, 2, 2);
  UI_ClientToScreenRect(w, &c);
  *clip = c;
}

void Prev_ResizeEdges(RECT* r, int code, int dx, int dy) {
  const bool area = code > 10;
  const int c = area ? code - 10 : code;
  const LONG m = Prev_MinimumSize();
  // The moving side never comes nearer than m to the other: with right at 100, m = 3 and left at
  // 10, a dx of 95 gives 97, not 105.
  if (c == 1 || c == 7 || c == 8) r->left = std::min<LONG>(r->left + dx, r->right - m);
  if (c == 3 || c == 4 || c == 5) r->right = std::max<LONG>(r->right + dx, r->left + m);
  if (c == 1 || c == 2 || c == 3) r->top = std::min<LONG>(r->top + dy, r->bottom - m);
  if (c == 5 || c == 6 || c == 7) r->bottom = std::max<LONG>(r->bottom + dy, r->top + m);
  const RECT v = VisibleArea(area);
  // In a zoomed view part of the rectangle may be scrolled out of sight, so only the side facing
  // the movement is limited; at zoom 100 or less all four are.
  if (Zoom() > 100) {
    if (dx > 0) r->right = std::min(r->right, v.right);
    if (dx < 0) r->left = std::max(r->left, v.left);
    if (dy > 0) r->bottom = std::min(r->bottom, v.bottom);
    if (dy < 0) r->top = std::max(r->top, v.top);
  } else {
    r->left = std::max(r->left, v.left);
    r->right = std::min(r->right, v.right);
    r->top = std::max(r->top, v.top);
    r->bottom = std::min(r->bottom, v.bottom);
  }
}

void Prev_MoveFrame(RECT* r, int dx, int dy) {
  const RECT v = VisibleArea(false);
  RECT bounds = v;
  HWND w = g_store.layout.previewWindow;
  if (Zoom() > 100 && !UI_OutputExceedsLensLimit() && w != nullptr) {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    GetScrollRange(w, SB_HORZ, &minX, &maxX);
    GetScrollRange(w, SB_VERT, &minY, &maxY);
    const int sx = GetScrollPos(w, SB_HORZ), sy = GetScrollPos(w, SB_VERT);
    // Widens the limits by what can still be scrolled into view: for a view from 0 to 500, a range
    // of 0 to 400 and position 100, they run from -100 to 800.
    bounds = {v.left + minX - sx, v.top + minY - sy, v.right + maxX - sx, v.bottom + maxY - sy};
  }
  const LONG width = r->right - r->left, height = r->bottom - r->top;
  OffsetRect(r, dx, dy);
  // Only the side facing the movement is checked, and the other is set from the saved width, so a
  // frame stopped at the limit keeps its size.
  if (dx < 0 && r->left < bounds.left) {
    r->left = bounds.left;
    r->right = r->left + width;
  } else if (dx > 0 && r->right > bounds.right) {
    r->right = bounds.right;
    r->left = r->right - width;
  }
  if (dy < 0 && r->top < bounds.top) {
    r->top = bounds.top;
    r->bottom = r->top + height;
  } else if (dy > 0 && r->bottom > bounds.bottom) {
    r->bottom = bounds.bottom;
    r->top = r->bottom - height;
  }
}

void Prev_ConstrainShape(RECT* r, int code, POINT mouse, float ratio) {
  if (code == 10) {
    const LONG w = r->right - r->left, h = r->bottom - r->top;
    // The shorter side sets the square, and s keeps the direction of the drag: w = -40 and h = 60
    // give s = -1, so the bottom lands 40 below the top.
    const LONG s = (w >= 0) == (h >= 0) ? 1 : -1;
    if (std::labs(h) >= std::labs(w)) {
      r->bottom = r->top + w * s;
    } else {
      r->right = r->left + h * s;
    }
    return;
  }
  // The ratio is divided by below, so zero or less becomes 1.
  if (ratio <= 0) ratio = 1.0f;
  const LONG m = Prev_MinimumSize();
  const RECT bed = BedInWindow(false);
  const int c = code > 10 ? code - 10 : code;
  // The anchor: the corner or edge opposite the handle.
  const bool fromRight = c == 1 || c == 7 || c == 8;   // the left edge moves
  const bool fromBottom = c == 1 || c == 2 || c == 3;  // the top edge moves
  const LONG ax = fromRight ? r->right : r->left, ay = fromBottom ? r->bottom : r->top;
  LONG w = 0, h = 0;
  if (c == 1 || c == 3 || c == 5 || c == 7) {
    const LONG mw = std::labs(mouse.x - ax), mh = std::labs(mouse.y - ay);
    // The largest shape of this ratio that fits between anchor and pointer: at ratio 1.5,
    // distances of 90 and 100 give 90 x 60.
    if (mw <= static_cast<LONG>(mh * ratio)) {
      w = mw;
      h = static_cast<LONG>(w / ratio);
    } else {
      h = mh;
      w = static_cast<LONG>(h * ratio);
    }
  } else if (c == 4 || c == 8) {
    w = r->right - r->left;
    h = static_cast<LONG>(w / ratio);
    // When the height would pass the bed, it is cut and the width follows: top 100, bed bottom
    // 300, width 450 and ratio 1.5 ask for a height of 300, get 200, and the width becomes 300.
    if (r->top + h > bed.bottom) {
      h = bed.bottom - r->top;
      w = static_cast<LONG>(h * ratio);
    }
  } else {
    h = r->bottom - r->top;
    w = static_cast<LONG>(h * ratio);
    if (r->left + w > bed.right) {
      w = bed.right - r->left;
      h = static_cast<LONG>(w / ratio);
    }
  }
  // The minimum goes before the ratio, so a very small frame can lose its shape.
  w = std::max(w, m);
  h = std::max(h, m);
  if (c == 4 || c == 8) {
    // The width is dragged; the height grows down from the top.
    if (fromRight) r->left = ax - w; else r->right = ax + w;
    r->bottom = r->top + h;
  } else if (c == 2 || c == 6) {
    if (fromBottom) r->top = ay - h; else r->bottom = ay + h;
    // For the top and bottom edges the height is dragged, and the width grows to the right from
    // the left side.
    r->right = r->left + w;
  } else {
    if (fromRight) r->left = ax - w; else r->right = ax + w;
    if (fromBottom) r->top = ay - h; else r->bottom = ay + h;
  }
  r->left = std::max(r->left, bed.left);
  r->top = std::max(r->top, bed.top);
  r->right = std::min(r->right, bed.right);
  r->bottom = std::min(r->bottom, bed.bottom);
}

void Prev_NormaliseRect(RECT* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}
