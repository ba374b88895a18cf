// The Enhancement dialog: one window from template 390 with its tab strip;
// the parts common to both pages (thumbnails, sample choice, repaint timer,
// OK, Cancel, Help), every other message to the current page's procedure.
#include "scanner/dialogs/enhancement.h"

#include "outside/tabkit/tabkit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/curve.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/preview_render.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/dialogs/page_paint.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/frame.h"
#include "scanner/window/histograms.h"
#include "scanner/window/preview_math.h"

namespace {

// Runs the dialog around one shared g_state, in which sample 0 holds the opening values and chosen
// picks the sample being edited. The job's attributes are the channel to the renderer:
// Enh_PushSampleValues writes the chosen sample into them and restarts a timer, whose tick
// repaints the thumbnail and the preview. Dlg_EnhancementProc takes the common messages first and
// passes the rest through ToPage by page number. CommonInit has to fill the samples and curve
// tables before anything is painted or edited, and WM_DESTROY releases them once the dialog has
// ended.
constexpr int kTemplate = 390;
constexpr int kFirstBox = 400;
constexpr int kOk = 22000, kCancel = 22001, kReset = 22002, kHelp = 22003, kHistogram = 22005;
constexpr int kDragCursor = 751;
constexpr int kHistogramSet = 0;
constexpr UINT kRepaintMs = 500;

EnhancementState g_state;

// Takes over the tone values but keeps the target's own rectangles, since each sample has its own
// place in the window.
void CopyValues(ToneSample* to, const ToneSample& from) {
  RECT thumbnail = to->thumbnail, box = to->box;
  *to = from;
  to->thumbnail = thumbnail;
  to->box = box;
}

// The tone tables are built after this from the job's attributes, so drawing a sample means
// writing it into the job first. The job is left holding the sample written last.
void WriteSample(const ToneSample& s) {
  SetAttribute(ATTR_HIGHLIGHT, s.highlight);
  SetAttribute(ATTR_SHADOW, s.shadow);
  SetAttribute(ATTR_GAMMA, s.gamma);
  SetAttribute(ATTR_RANGE_MAX, s.rangeMax);
  SetAttribute(ATTR_RANGE_MIN, s.rangeMin);
  SetAttribute(ATTR_CURVE_KNOTS, &s.knots);
  SetAttribute(ATTR_BALANCE, s.balance);
  SetAttribute(ATTR_ADJUST, s.adjust);
}

void EvaluateAll(const ToneSample& s) {
  for (int c = 0; c < 4; ++c)
    if (g_state.work[c]) Curve_Evaluate(g_state.work[c], s.knots, c, TRUE);
}

// Clearing both pointers makes a second call harmless, which matters because setup calls this
// before allocating and WM_DESTROY calls it again. A block is unlocked only if its lock had
// succeeded.
void FreeWorkTables() {
  for (int c = 0; c < 4; ++c) {
    if (g_state.workBlocks[c]) {
      if (g_state.work[c]) GlobalUnlock(g_state.workBlocks[c]);
      GlobalFree(g_state.workBlocks[c]);
    }
    g_state.workBlocks[c] = nullptr;
    g_state.work[c] = nullptr;
  }
}

void StopRepaintTimer(HWND window) {
  if (g_state.timerRunning) KillTimer(window, kEnhRepaintTimer);
  g_state.timerRunning = FALSE;
}

void FrameBox(HDC dc, const RECT& r, bool chosen) {
  HPEN red = chosen ? CreatePen(PS_SOLID, 1, RGB(255, 0, 0)) : nullptr;
  HGDIOBJ old = SelectObject(dc, chosen ? static_cast<HGDIOBJ>(red) : GetStockObject(BLACK_PEN));
  MoveToEx(dc, r.left, r.bottom, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  // An unchosen box gets black left and top edges and white bottom and right ones; the chosen box
  // stays red all round.
  if (!chosen) SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, r.left, r.bottom, nullptr);
  LineTo(dc, r.right - 1, r.bottom);
  LineTo(dc, r.right - 1, r.top);
  // The pen has to leave the device context before it can be deleted.
  SelectObject(dc, old);
  if (red) DeleteObject(red);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  // This pair only marks the window as painted. The drawing uses a plain window context, so it is
  // not clipped to the invalid area.
  BeginPaint(window, &ps);
  EndPaint(window, &ps);
  HDC dc = GetDC(window);
  // The order matters because each draw writes its sample into the job. While sample 1 or 2 is
  // chosen it is drawn last, so the job ends up with its values again.
  Enh_DrawSample(dc, 0);
  if (g_state.sample2Shown) Enh_DrawSample(dc, g_state.chosen == 1 ? 2 : 1);
  if (g_state.chosen > 0) Enh_DrawSample(dc, g_state.chosen);
  for (int i = 0; i < 3; ++i) FrameBox(dc, g_state.samples[i].box, i == g_state.chosen);
  ReleaseDC(window, dc);
}

void CommonInit(HWND window) {
  SetLocWindowText(window, 22070);
  g_state.sample2Shown = FALSE;
  g_state.initialised = TRUE;
  g_state.ended = FALSE;
  g_state.chosen = 1;
  g_state.shown = 1;
  Enh_InitSamples(window);
  if (!g_state.timerRunning) {
    SetTimer(window, kEnhRepaintTimer, kRepaintMs, nullptr);
    g_state.timerRunning = TRUE;
  }
  HINSTANCE instance = nullptr;
  GetAttribute(ATTR_INSTANCE, &instance);
  g_state.dragCursor = static_cast<HCURSOR>(LoadImageA(instance, MAKEINTRESOURCEA(kDragCursor), IMAGE_CURSOR, 0, 0, 0));
  // The colour balance and wheel pages follow the colour modes (the tab
  // list holds neither, so nothing changes).
  Tabs_EnableTab(window, 396, UI_IsColorMode());
  Tabs_EnableTab(window, 398, UI_IsColorMode());
}

// A click outside boxes 1 and 2, including one on the original's box, changes nothing. Sample 2 is
// not drawn until it has been clicked once.
void ChooseSample(HWND window, POINT p) {
  if (PtInRect(&g_state.samples[1].box, p)) {
    g_state.chosen = 1;
  } else if (PtInRect(&g_state.samples[2].box, p)) {
    g_state.chosen = 2;
    g_state.sample2Shown = TRUE;
  } else {
    return;
  }
  if (g_state.chosen == g_state.shown) return;
  InvalidateRect(window, &g_state.samples[g_state.shown].thumbnail, FALSE);
  InvalidateRect(window, &g_state.samples[g_state.chosen].thumbnail, FALSE);
  Enh_PushSampleValues(window, ATTR_SESSION_RESET);
  EvaluateAll(Enh_Chosen());
}

void Cancel(HWND window) {
  // The push writes whichever sample is chosen, so choosing 0 first is what restores the opening
  // values. The push also starts the repaint timer, so the timer is stopped after it.
  g_state.chosen = 0;
  Enh_PushSampleValues(window, ATTR_SESSION_RESET);
  EvaluateAll(g_state.samples[0]);
  StopRepaintTimer(window);
  BuildToneTables(256, GetToneFlags(TRUE), TRUE);
  UI_InvalidatePreview(1, FALSE);
  // WM_DESTROY releases the tables and the cursor only when this is set, so it is set before the
  // dialog is ended.
  g_state.ended = TRUE;
  EndDialog(window, 2);
}

INT_PTR ToPage(HWND window, int page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (page == 392) return Dlg_LevelsPageProc(window, message, wParam, lParam);
  if (page == 394) return Dlg_TonalMapPageProc(window, message, wParam, lParam);
  return Tabs_DefPageProc(window, page, message, wParam, lParam);
}

}  // namespace

EnhancementState& Enh_State() { return g_state; }
ToneSample& Enh_Chosen() { return g_state.samples[g_state.chosen]; }

const HGLOBAL* Enh_Histograms() {
  HGLOBAL* set = UI_HistogramSet(kHistogramSet);
  // An empty set is allocated on first use and asked for again. The result can still be null, and
  // Enh_InitSamples tests for that.
  if (set == nullptr || set[0] == nullptr) {
    UI_AllocToneBuffers();
    set = UI_HistogramSet(kHistogramSet);
  }
  return set;
}

bool Enh_FitSize(int fw, int fh, int* w, int* h, bool* heightShrunk) {
  *heightShrunk = false;
  if (fw <= 0 || fh <= 0 || *w <= 0 || *h <= 0) return false;
  // A frame of 400 x 200 in a 100 x 100 thumbnail gives 2 < 4, so the height becomes 200 x 100 /
  // 400 = 50. A frame of 200 x 400 makes the width 50 instead, which is rounded down to 48.
  if (static_cast<float>(fh) / *h < static_cast<float>(fw) / *w) {
    *h = static_cast<int>(static_cast<unsigned>(fh) * static_cast<unsigned>(*w) / static_cast<unsigned>(fw));
    *heightShrunk = true;
  } else {
    *w = static_cast<int>(static_cast<unsigned>(fw) * static_cast<unsigned>(*h) / static_cast<unsigned>(fh));
  }
  *w &= ~3;
  return true;
}

void Enh_InitSamples(HWND window) {
  for (int i = 0; i < 3; ++i) {
    ToneSample& s = g_state.samples[i];
    s.box = Dlg_ItemRect(window, kFirstBox + i);
    s.thumbnail = s.box;
    InflateRect(&s.thumbnail, -1, -1);
  }
  // The size is taken from the first box and applied to all three, so the boxes are expected to be
  // equally large.
  int w = g_state.samples[0].thumbnail.right - g_state.samples[0].thumbnail.left;
  int h = g_state.samples[0].thumbnail.bottom - g_state.samples[0].thumbnail.top;

  HGLOBAL image = nullptr;
  RECT frame = {};
  GetAttribute(ATTR_PREVIEW_DIB, &image);
  GetAttribute(ATTR_FRAME, &frame);
  const HGLOBAL* set = Enh_Histograms();
  if (set != nullptr) Tone_BuildHistograms(set, TRUE, image, FALSE, &frame);

  POINT a = {frame.left, frame.top}, b = {frame.right, frame.bottom};
  Prev_DeviceToWindow(&a);
  Prev_DeviceToWindow(&b);
  bool heightShrunk = false;
  if (Enh_FitSize(b.x - a.x, b.y - a.y, &w, &h, &heightShrunk)) {
    for (int i = 0; i < 3; ++i) {
      RECT& t = g_state.samples[i].thumbnail;
      // Only the shortened direction is centred: a height of 50 in a space of 100 moves the top
      // down by 25.
      if (heightShrunk)
        t.top += (t.bottom - t.top - h) >> 1;
      else
        t.left += (t.right - t.left - w) >> 1;
      t.right = t.left + w;
      t.bottom = t.top + h;
    }
  }

  ToneSample& original = g_state.samples[0];
  GetAttribute(ATTR_HIGHLIGHT, original.highlight);
  GetAttribute(ATTR_SHADOW, original.shadow);
  GetAttribute(ATTR_GAMMA, original.gamma);
  GetAttribute(ATTR_RANGE_MAX, original.rangeMax);
  GetAttribute(ATTR_RANGE_MIN, original.rangeMin);
  GetAttribute(ATTR_CURVE_KNOTS, &original.knots);
  GetAttribute(ATTR_BALANCE, original.balance);
  GetAttribute(ATTR_ADJUST, original.adjust);
  GetAttribute(ATTR_WHEEL_POINTS, original.wheel);

  FreeWorkTables();
  for (int c = 0; c < 4; ++c) {
    // 512 bytes hold 256 entries of one WORD, one for each input level.
    g_state.workBlocks[c] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
    g_state.work[c] = g_state.workBlocks[c] ? static_cast<WORD*>(GlobalLock(g_state.workBlocks[c])) : nullptr;
    if (g_state.work[c] == nullptr) return;
    WORD* table = g_state.work[c];
    CurveKnots& k = original.knots;
    // A count of 0 means the channel has no curve. It gets an identity table and the knots (0, 0)
    // and (255, 255), so the editing code finds two end knots.
    if (k.count[c] == 0) {
      for (int i = 0; i < 256; ++i) table[i] = static_cast<WORD>(i);
      k.count[c] = 2;
      k.x[c][0] = 0;
      k.y[c][0] = static_cast<BYTE>(table[0]);
      k.x[c][1] = 255;
      k.y[c][1] = static_cast<BYTE>(table[255]);
    } else {
      Curve_Evaluate(table, k, c, TRUE);
    }
  }
  // Copied after the loop so that the samples also receive the identity knots filled in above.
  CopyValues(&g_state.samples[1], original);
  CopyValues(&g_state.samples[2], original);
}

void Enh_PushSampleValues(HWND window, int attribute) {
  const ToneSample& s = Enh_Chosen();
  // ATTR_SESSION_RESET stands for all the values here; another attribute writes just its own,
  // except that ATTR_ADJUST takes the wheel points along.
  const bool all = attribute == ATTR_SESSION_RESET;
  if (all || attribute == ATTR_BALANCE) SetAttribute(ATTR_BALANCE, s.balance);
  if (all || attribute == ATTR_ADJUST) {
    SetAttribute(ATTR_ADJUST, s.adjust);
    SetAttribute(ATTR_WHEEL_POINTS, s.wheel);
  }
  if (all || attribute == ATTR_CURVE_KNOTS) SetAttribute(ATTR_CURVE_KNOTS, &s.knots);
  if (all || attribute == ATTR_HIGHLIGHT) SetAttribute(ATTR_HIGHLIGHT, s.highlight);
  if (all || attribute == ATTR_SHADOW) SetAttribute(ATTR_SHADOW, s.shadow);
  if (all || attribute == ATTR_GAMMA) SetAttribute(ATTR_GAMMA, s.gamma);
  if (all || attribute == ATTR_RANGE_MAX) SetAttribute(ATTR_RANGE_MAX, s.rangeMax);
  if (all || attribute == ATTR_RANGE_MIN) SetAttribute(ATTR_RANGE_MIN, s.rangeMin);
  // Restarting the timer on each edit merges a quick run of edits into one repaint, 500 ms after
  // the last.
  if (g_state.timerRunning) KillTimer(window, kEnhRepaintTimer);
  SetTimer(window, kEnhRepaintTimer, kRepaintMs, nullptr);
  g_state.timerRunning = TRUE;
}

void Enh_DrawSample(HDC dc, int index) {
  const ToneSample& s = g_state.samples[index];
  WriteSample(s);
  BuildToneTables(256, GetToneFlags(TRUE), FALSE);

  HGLOBAL image = nullptr;
  RECT p = {}, f = {};
  GetAttribute(ATTR_PREVIEW_DIB, &image);
  GetAttribute(ATTR_PREVIEW_RECT, &p);
  GetAttribute(ATTR_FRAME, &f);
  RECT t = s.thumbnail;
  const int tw = t.right - t.left, th = t.bottom - t.top;
  const int fw = f.right - f.left, fh = f.bottom - f.top;
  // A frame or thumbnail without width or height leaves the thumbnail blank.
  if (tw <= 0 || th <= 0 || fw <= 0 || fh <= 0) return;
  // Brings the rectangle back to the frame's shape around its centre, since rounding the width to
  // a multiple of 4 may have changed it. 48 x 100 for a frame of 200 x 400 becomes 50 x 100, one
  // pixel further left.
  if (static_cast<double>(tw) * fh >= static_cast<double>(th) * fw) {
    const int height = static_cast<int>(static_cast<float>(tw) * fh / fw);
    t.top += (th - height) / 2;
    t.bottom = t.top + height;
  } else if (fw < fh) {
    const int width = static_cast<int>(static_cast<float>(th) * fw / fh);
    t.left += (tw - width) / 2;
    t.right = t.left + width;
  }
  // This is 1/1200, matching the division by 1200 below. A frame 6000 wide in a thumbnail 98 wide
  // gives 98 / 5 = 19.6, cut to 19; the smaller of the two directions is used.
  const float unit = 0.00083333335f;
  const int rx = static_cast<int>((t.right - t.left) / (fw * unit));
  const int ry = static_cast<int>((t.bottom - t.top) / (fh * unit));
  const int r = rx < ry ? rx : ry;
  if (r <= 0 || image == nullptr) return;
  PaintRequest request = {};
  request.dc = dc;
  request.dib = image;
  request.stepCount = r;
  // The frame's offset inside the preview is scaled to the same step count: 1200 units at a count
  // of 20 become 20 pixels.
  request.sourceX = (f.left - p.left) * r / 1200;
  request.sourceY = (f.top - p.top) * r / 1200;
  request.sourceRight = request.sourceX + (t.right - t.left);
  request.sourceBottom = request.sourceY + (t.bottom - t.top);
  request.destination = t;
  PaintDib(request);
}

int Dlg_Enhancement(int page) {
  TABKIT_REQUEST request = {};
  request.cbSize = sizeof request;
  GetAttribute(ATTR_INSTANCE, &request.module);
  request.name = MAKEINTRESOURCEA(kTemplate);
  GetAttribute(ATTR_MAIN_WND, &request.owner);
  request.initialTab = page >= 1 && page <= 3 ? page : 0;
  request.proc = Dlg_EnhancementProc;
  INT_PTR result = Tabs_CreateDialog(&request, FALSE);
  // Cleared after the modal call returns, so the next opening runs the common setup again.
  g_state.initialised = FALSE;
  g_state.ended = FALSE;
  return static_cast<int>(result);
}

INT_PTR CALLBACK Dlg_EnhancementProc(HWND window, int page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The flag limits the common setup to one run per opening; the message still goes on to the
      // page.
      if (!g_state.initialised) CommonInit(window);
      break;
    case WM_PAINT:
      Paint(window);
      break;
    case WM_LBUTTONDOWN:
      ChooseSample(window, Dlg_MousePoint(lParam));
      break;
    case WM_LBUTTONDBLCLK: {
      const POINT p = Dlg_MousePoint(lParam);
      // Double-clicking the original copies its values over the chosen sample, which undoes that
      // sample's edits.
      if (g_state.chosen > 0 && PtInRect(&g_state.samples[0].thumbnail, p)) {
        CopyValues(&Enh_Chosen(), g_state.samples[0]);
        Enh_PushSampleValues(window, ATTR_SESSION_RESET);
      }
      break;
    }
    case WM_TIMER:
      // Other timers, such as the levels page's, are passed on to the page.
      if (wParam != kEnhRepaintTimer) break;
      if (g_state.chosen > 0) InvalidateRect(window, &Enh_Chosen().thumbnail, FALSE);
      UI_InvalidatePreview(1, FALSE);
      {
        MSG queued;
        // Ticks already waiting are thrown away undispatched, so they cause no second repaint once
        // the timer is stopped.
        while (PeekMessageA(&queued, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        }
      }
      StopRepaintTimer(window);
      return 0;
    case WM_CLOSE:
      SendMessageA(window, WM_COMMAND, kCancel, 0);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kOk:
          // Nothing is saved here because the edits are already in the job.
          g_state.ended = TRUE;
          EndDialog(window, 1);
          return 0;
        case kCancel:
          Cancel(window);
          return 0;
        case kHelp: {
          const int context = page == 392 ? 5070 : page == 394 ? 5080 : page == 396 ? 5090 : page == 398 ? 5100 : 0;
          if (context) UI_ShowHelp(nullptr, context);
          return 0;
        }
        case kHistogram:
          Dialogs().Dlg_Histogram();
          return 0;
        case kReset:
        default:
          break;
      }
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return Dlg_LightGrey(wParam);
    case WM_DESTROY: {
      // The page handles the message first, while the tables and the cursor still exist. If the
      // dialog has not ended, they and the timer are kept.
      INT_PTR result = ToPage(window, page, message, wParam, lParam);
      if (g_state.ended) {
        StopRepaintTimer(window);
        g_state.initialised = FALSE;
        g_state.ended = FALSE;
        FreeWorkTables();
        // The pages set the class's pointer; the dialog class gets its arrow back.
        Dlg_SetClassCursor(window, LoadCursorA(nullptr, IDC_ARROW));
        // The cursor was loaded without sharing, so it has to be destroyed here, after the class
        // has stopped using it.
        if (g_state.dragCursor) DestroyCursor(g_state.dragCursor);
        g_state.dragCursor = nullptr;
      }
      return result;
    }
    default:
      break;
  }
  // Reached by the cases that break, so the page also sees messages such as clicks and paints that
  // were handled above.
  return ToPage(window, page, message, wParam, lParam);
}
