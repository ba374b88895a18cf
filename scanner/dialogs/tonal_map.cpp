// The Tonal Map page: the chosen sample's curve of one channel as knots
// through which a spline runs. A press in the curve area picks the knot
// under it or inserts one, dragging moves it, dragging it out of the area
// removes it; Load and Save read and write curve files.
#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "outside/tabkit/tabkit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/curve.h"
#include "scanner/core/message_box.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/dialogs/curve_file.h"
#include "scanner/dialogs/enhancement.h"
#include "scanner/dialogs/page_paint.h"
#include "scanner/dialogs/tone_strip.h"
#include "scanner/window/ui_seams.h"

namespace {

constexpr int kCurveBox = 430, kGradient = 428, kInputText = 435, kOutputText = 436;
// The channel buttons have consecutive ids, so id - kMaster is the channel: 22046 gives 0 and
// kBlue, 22049, gives 3.
constexpr int kMaster = 22046, kBlue = 22049, kLoad = 22007, kSave = 22008, kReset = 22002;
constexpr int kMsgError = 21002, kMsgErrorOpenFile = 21291, kMsgErrorWriteFile = 21292;

// The state of the one page instance. It is static, so the channel and the file name outlast a
// closing of the page, while Init and WM_DESTROY reset the drag state.
struct Page {
  BOOL active = FALSE;
  int c = 0;
  // The square the curve is drawn in. Drawing, hit testing and the level read-out share it, so
  // they agree on the scale.
  RECT area = {};
  // Index of the knot being dragged; it means something only while dragging is set and removed is
  // not.
  int k = 0;
  BOOL dragging = FALSE;
  // Set while a drag has left the area and its knot is deleted. The drag itself goes on, so coming
  // back can put a knot in again.
  BOOL removed = FALSE;
  // The table behind the curve now on the screen. UpdateChannel needs it to erase that curve after
  // the work table has been overwritten.
  WORD lastTable[256] = {};
  CurveKnots lastKnots = {};  // channel c's knots as last drawn
  char fileName[128] = {};
  char fileTitle[128] = {};
} g_page;

// Draws in XOR mode, so a second call with the same table, knots and channel takes the first one
// off again without repainting the background. That works only if both calls get identical values.
void DrawCurve(HDC dc, const WORD* table, const CurveKnots& knots, int c) {
  const RECT& a = g_page.area;
  const int width = a.right - a.left, height = a.bottom - a.top;
  int oldRop = SetROP2(dc, R2_XORPEN);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
  // Two corner points plus every fourth of the 256 levels: 1 + 64 + 1 = 66. A finer step needs a
  // larger array.
  POINT line[66];
  int n = 0;
  line[n++] = {a.left, a.bottom - 1};
  for (int i = 0; i < 256; i += 4) line[n++] = {a.left + width * i / 256, a.bottom - height * table[i] / 256};
  line[n++] = {a.right - 1, a.top};
  Polyline(dc, line, n);
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
  SelectObject(dc, grey);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // The first and last knot get no marker. With two knots or fewer the loop does not run.
  for (int i = 1; i + 1 < knots.count[c]; ++i) {
    const int px = a.left + knots.x[c][i] * width / 256, py = a.bottom - knots.y[c][i] * height / 256;
    Ellipse(dc, px - 2, py - 2, px + 3, py + 3);
  }
  SelectObject(dc, oldBrush);
  // The grey pen must be out of the device context before it is deleted.
  SelectObject(dc, oldPen);
  DeleteObject(grey);
  SetROP2(dc, oldRop);
}

// Records what has just been drawn as the picture to erase next time. It has to follow the
// drawing; called earlier, it would lose the old curve while that is still on the screen.
void LoadWorkCopy(int c) {
  const WORD* work = Enh_State().work[c];
  if (work) memcpy(g_page.lastTable, work, sizeof g_page.lastTable);
  g_page.lastKnots = Enh_Chosen().knots;
}

// Redraws channel c's curve (moving knot k to p first when `move`) and
// writes the knots into the job.
void UpdateChannel(HWND window, POINT p, int k, int c, bool move) {
  CurveKnots& knots = Enh_Chosen().knots;
  if (move) Curve_MoveKnot(&knots, k, c, p, g_page.area);
  // A spline needs at least two knots. Leaving here also skips the write to the job, which Load
  // makes up for itself.
  if (knots.count[c] < 2) return;
  WORD* work = Enh_State().work[c];
  if (work == nullptr) return;
  Curve_Evaluate(work, knots, c, FALSE);
  HDC dc = GetDC(window);
  // Erases the old curve, then draws the new one.
  DrawCurve(dc, g_page.lastTable, g_page.lastKnots, c);
  DrawCurve(dc, work, knots, c);
  ReleaseDC(window, dc);
  LoadWorkCopy(c);
  Enh_PushSampleValues(window, ATTR_CURVE_KNOTS);
}

// The point and the knot index are placeholders, unused when nothing is moved.
void Refresh(HWND window) { UpdateChannel(window, {0, 0}, 0, g_page.c, false); }

void ShowLevels(HWND window, POINT p) {
  const RECT& a = g_page.area;
  // An empty area would make the divisions below divide by zero.
  if (a.right <= a.left || a.bottom <= a.top) return;
  char text[16];
  // The fraction is cut, not rounded. In an area 128 wide, offset 64 shows 127 and the last pixel,
  // offset 127, shows 253. Callers pass only points inside the area, so the value is not negative.
  snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<float>(p.x - a.left) / (a.right - a.left) * 255));
  SetDlgItemTextA(window, kInputText, text);
  snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<float>(a.bottom - p.y) / (a.bottom - a.top) * 255));
  SetDlgItemTextA(window, kOutputText, text);
}

// The knot under x, or a new one inserted there; -1 (with a beep) when the
// channel has no room for another knot at that place.
int HitKnot(int x) {
  CurveKnots& knots = Enh_Chosen().knots;
  bool hit = false;
  // On a hit this is the knot's index, otherwise the index at which a new one would go.
  const int i = Curve_FindKnot(knots, x, g_page.area, g_page.c, &hit);
  if (hit) return i;
  if (!Curve_CanInsertAt(knots, i, g_page.c)) {
    UI_Beep();
    return -1;
  }
  // The new knot is given no position here; the caller must follow with UpdateChannel and move
  // set, as Press and MouseMove do.
  Curve_InsertKnot(&knots, i, g_page.c);
  return i;
}

void Init(HWND window) {
  g_page.active = TRUE;
  const BOOL colour = UI_IsColorMode();
  for (int id = kMaster + 1; id <= kBlue; ++id) EnableWindow(GetDlgItem(window, id), colour);
  if (colour) g_page.c = 0;
  CheckRadioButton(window, kMaster, kBlue, kMaster + g_page.c);
  // Cuts the box to a square from its top left corner: 200 x 150 becomes 150 x 150.
  RECT a = Dlg_ItemRect(window, kCurveBox);
  if (a.bottom - a.top < a.right - a.left)
    a.right = a.left + (a.bottom - a.top);
  else
    a.bottom = a.top + (a.right - a.left);
  g_page.area = a;
  g_page.dragging = FALSE;
  g_page.removed = FALSE;
  // Nothing is on the screen yet: the first update draws without erasing.
  memset(&g_page.lastKnots, 0, sizeof g_page.lastKnots);
  for (int i = 0; i < 256; ++i) g_page.lastTable[i] = 0;
  Refresh(window);
}

void Paint(HWND window) {
  HDC dc = GetDC(window);
  const RECT& a = g_page.area;
  const int c = g_page.c;
  RECT strip = Dlg_ItemRect(window, kGradient);
  strip.right = strip.left + (a.right - a.left);
  tone_strip::DrawGradient(dc, strip, c);
  // The white fill removes any earlier curve, so the XOR drawing below starts on a fresh
  // background and must come after it.
  FillRect(dc, &a, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawSunkenFrame(dc, a.left, a.top, a.right, a.bottom);
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, dotted);
  const int width = a.right - a.left, height = a.bottom - a.top;
  // Grid lines at the quarters, inside a 2 pixel margin: a width of 204 puts them at 52, 102 and
  // 152 from the left.
  for (int j = 1; j <= 3; ++j) {
    const int gx = a.left + 2 + (width - 4) * j / 4, gy = a.top + 2 + (height - 4) * j / 4;
    MoveToEx(dc, gx, a.top + 2, nullptr);
    LineTo(dc, gx, a.bottom - 2);
    MoveToEx(dc, a.left + 2, gy, nullptr);
    LineTo(dc, a.right - 2, gy);
  }
  SelectObject(dc, oldPen);
  DeleteObject(dotted);
  if (Enh_State().work[c]) DrawCurve(dc, Enh_State().work[c], Enh_Chosen().knots, c);
  ReleaseDC(window, dc);
  LoadWorkCopy(c);
}

// Makes every channel a straight line from (0, 0) to (255, 255). All the tables are filled here
// because Refresh evaluates only the channel on show.
void Reset(HWND window) {
  CurveKnots& knots = Enh_Chosen().knots;
  for (int c = 0; c < 4; ++c) {
    WORD* work = Enh_State().work[c];
    if (work)
      for (int i = 0; i < 256; ++i) work[i] = static_cast<WORD>(i);
    knots.count[c] = 2;
    knots.x[c][0] = 0;
    knots.y[c][0] = 0;
    knots.x[c][1] = 255;
    knots.y[c][1] = 255;
  }
  Refresh(window);
}

// The returned structure points into g_page and a static filter, so the pointers stay valid after
// the return. The last file name is still in the buffer and is offered again.
OPENFILENAMEA FileDialog(HWND window) {
  static const char kFilter[] = "Curve Files (*.CRV)\0*.CRV\0";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = g_page.fileName;
  ofn.nMaxFile = sizeof g_page.fileName;
  ofn.lpstrFileTitle = g_page.fileTitle;
  ofn.nMaxFileTitle = sizeof g_page.fileTitle;
  ofn.lpstrDefExt = "CRV";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  return ofn;
}

void Load(HWND window) {
  OPENFILENAMEA ofn = FileDialog(window);
  // False on Cancel, and also when the path does not fit the 128 byte buffer; nothing changes
  // then.
  if (!GetOpenFileNameA(&ofn)) return;
  // A file that cannot be read whole, or is not a sound curve file, leaves
  // the curves as they are.
  CurveKnots read = {};
  if (!Curve_ReadFile(g_page.fileName, &read)) {
    UI_MessageBox(window, kMsgErrorOpenFile, kMsgError, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  Enh_Chosen().knots = read;
  for (int c = 0; c < 4; ++c) {
    WORD* work = Enh_State().work[c];
    if (work == nullptr) continue;
    // With two knots or fewer the table becomes the identity, whatever their coordinates. Refresh
    // then evaluates the shown channel again from its knots, if it has two.
    if (read.count[c] > 2)
      Curve_Evaluate(work, read, c, TRUE);
    else
      for (int i = 0; i < 256; ++i) work[i] = static_cast<WORD>(i);
  }
  Refresh(window);
  // A channel the file does not hold has no curve to draw: the job still
  // gets the file's knots and the page is drawn anew.
  if (read.count[g_page.c] < 2) {
    Enh_PushSampleValues(window, ATTR_CURVE_KNOTS);
    InvalidateRect(window, nullptr, FALSE);
  }
}

void Save(HWND window) {
  OPENFILENAMEA ofn = FileDialog(window);
  if (!GetSaveFileNameA(&ofn)) return;
  // Only the knots are stored; Load rebuilds the tables from them.
  if (!Curve_WriteFile(g_page.fileName, Enh_Chosen().knots))
    UI_MessageBox(window, kMsgErrorWriteFile, kMsgError, MB_OK | MB_ICONEXCLAMATION);
}

void MouseMove(HWND window, POINT p) {
  const bool inside = PtInRect(&g_page.area, p) != FALSE;
  if (inside) {
    if (!g_page.dragging) Dlg_SetClassCursor(window, LoadCursorA(nullptr, IDC_CROSS));
    ShowLevels(window, p);
  } else {
    Dlg_SetClassCursor(window, LoadCursorA(nullptr, IDC_ARROW));
  }
  if (!g_page.dragging) return;
  if (inside) {
    Dlg_SetClassCursor(window, Enh_State().dragCursor);
    if (g_page.removed) {
      // Back inside after a removal: the drag takes up whatever HitKnot gives, a new knot or an
      // existing one under the pointer. Without room the drag stays in the removed state and the
      // next move tries again.
      const int k = HitKnot(p.x);
      if (k < 0) return;
      g_page.k = k;
      g_page.removed = FALSE;
    }
    // The removed test keeps further moves outside from deleting a second knot.
    UpdateChannel(window, p, g_page.k, g_page.c, true);
  } else if (!g_page.removed) {
    Curve_DeleteKnot(&Enh_Chosen().knots, g_page.k, g_page.c);
    g_page.removed = TRUE;
  }
}

void Press(HWND window, POINT p) {
  EnhancementState& st = Enh_State();
  // When another sample has been chosen since the last drawing, the press only brings up its
  // curve; no knot is picked or inserted.
  if (st.shown != st.chosen) {
    Refresh(window);
    st.shown = st.chosen;
    return;
  }
  if (g_page.dragging || !PtInRect(&g_page.area, p)) return;
  const int k = HitKnot(p.x);
  if (k < 0) return;
  g_page.dragging = TRUE;
  // The capture keeps the moves coming when the pointer leaves the window, which dragging a knot
  // out relies on.
  SetCapture(window);
  Dlg_SetClassCursor(window, st.dragCursor);
  ShowLevels(window, p);
  g_page.k = k;
  UpdateChannel(window, p, k, g_page.c, true);
  g_page.removed = FALSE;
}

}  // namespace

INT_PTR Dlg_TonalMapPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Init(window);
    return Tabs_DefPageProc(window, 394, message, wParam, lParam);
  }
  // Before Init and after WM_DESTROY there is no valid page state, so messages go straight to the
  // default handler.
  if (!g_page.active) return Tabs_DefPageProc(window, 394, message, wParam, lParam);
  const POINT p = Dlg_MousePoint(lParam);
  switch (message) {
    case WM_PAINT:
      Paint(window);
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kReset) {
        Reset(window);
      } else if (id == kLoad) {
        Load(window);
        return 0;
      } else if (id == kSave) {
        Save(window);
        return 0;
      } else if (id >= kMaster && id <= kBlue) {
        g_page.c = id - kMaster;
        RECT strip = Dlg_ItemRect(window, kGradient);
        // Invalidating the strip brings a WM_PAINT, and Paint draws through GetDC, which is not
        // clipped to the strip. The curve area is therefore redrawn whole, with the new channel's
        // markers.
        InvalidateRect(window, &strip, FALSE);
        Refresh(window);
      }
      break;
    }
    case WM_MOUSEMOVE:
      MouseMove(window, p);
      break;
    case WM_LBUTTONDOWN:
      Press(window, p);
      break;
    case WM_LBUTTONUP:
      if (g_page.dragging) {
        Dlg_SetClassCursor(window, LoadCursorA(nullptr, IDC_CROSS));
        g_page.dragging = FALSE;
        g_page.removed = FALSE;
        ReleaseCapture();
      }
      break;
    // The second press of a double click arrives as this message, not as WM_LBUTTONDOWN, so it
    // starts no drag.
    case WM_LBUTTONDBLCLK:
      Refresh(window);
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return Dlg_LightGrey(wParam);
    case WM_DESTROY:
      // A page destroyed in mid-drag must give the capture back, and the static flags must be
      // cleared for the next opening.
      if (g_page.dragging) ReleaseCapture();
      g_page.dragging = FALSE;
      g_page.active = FALSE;
      break;
    default:
      break;
  }
  return Tabs_DefPageProc(window, 394, message, wParam, lParam);
}
