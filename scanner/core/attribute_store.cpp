// GetAttribute and SetAttribute: every attribute of the session, where it
// lives, what a write does besides storing, and the computed reads.
#include "scanner/core/attributes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scanner/core/bitmap_file.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_state.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

// Holds the session state that both attribute functions work on. It has to stay above g_storeInit:
// objects of one source file are constructed in the order of their definitions, and the reset
// needs a constructed store.
AttributeStore g_store;

namespace {

// Private messages of the preview window and the rulers.
constexpr UINT kRulerSetArea = 1025;
constexpr UINT kRulerSetZoom = 1026;
// Takes the unit in WPARAM and the job's resolution in LPARAM, because one of the units is
// measured in dots.
constexpr UINT kRulerSetUnit = 1027;
constexpr UINT kPreviewLayout = 1043;
// Size reported by MaxWidth and MaxHeight while there is no current job, so that callers get a
// usable area and not zero.
constexpr LONG kDefaultScanWidth = 9600;
constexpr LONG kDefaultScanHeight = 14160;
// Byte offset 4 * 4 = 16 into a button window's extra bytes, where its menu handle is kept.
// ControlMenu makes sure the window class reserves that much.
constexpr int kControlMenuOffset = 4 * sizeof(LONG);  // window word 4

struct StoreInit {
  StoreInit() { ResetAttributeStore(); }
} g_storeInit;

ScanJob* Job() { return g_store.session.currentJob; }
const ScannerCapsBlock& Caps() { return g_store.info.caps; }
// Units per inch of the device's coordinates. The fallback of 1200 covers capabilities that are
// still zero and keeps the many divisions by this value from dividing by zero.
LONG Base() { return Caps().baseResolution ? Caps().baseResolution : 1200; }

// Copies exactly sizeof value bytes, so the type of the expression passed in fixes how much the
// caller's buffer must hold. That is why call sites cast or write LONG{0}: a different type would
// silently change the number of bytes written. Arrays are copied whole, and the buffer needs no
// alignment.
template <class T>
void Put(void* out, const T& value) {
  memcpy(out, &value, sizeof value);
}
// The reading counterpart of Put: the caller must supply at least sizeof(T) bytes. A function
// cannot return an array, so SetAttribute copies array attributes with memcpy instead.
template <class T>
T Take(const void* in) {
  T value;
  memcpy(&value, in, sizeof value);
  return value;
}

HWND PreviewWindow() { return g_store.layout.previewWindow; }

void SendToRulers(UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_store.layout.xRuler) SendMessageA(g_store.layout.xRuler, message, wParam, lParam);
  if (g_store.layout.yRuler) SendMessageA(g_store.layout.yRuler, message, wParam, lParam);
}

// Unchecks before it checks, so the item ends up checked even when from and to are the same
// command.
void MoveMenuCheck(HMENU menu, LONG from, LONG to) {
  if (menu == nullptr) return;
  CheckMenuItem(menu, from, MF_BYCOMMAND | MF_UNCHECKED);
  CheckMenuItem(menu, to, MF_BYCOMMAND | MF_CHECKED);
}

void EnableMenuCommand(HMENU menu, LONG command, bool enable) {
  if (menu) EnableMenuItem(menu, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

HMENU SettingsMenu() { return ControlMenu(g_store.layout.commandMenuButtons[0].window); }

// Area of the second lens for one kind of original, in device units with inclusive edges: left 100
// and width 50 give right 149. Every original other than reflective and feeder takes the
// transparency area.
RECT LensRectFor(LONG original) {
  const ScannerCapsBlock& caps = Caps();
  const ScannerAreasBlock& areas = g_store.info.areas;
  RECT r = {};
  if (original == kOriginalReflective) {
    r = {caps.lens2Left, caps.lens2Top, caps.lens2Left + caps.lens2Width - 1, caps.lens2Top + caps.lens2Height - 1};
  } else {
    const ScannerArea& a = original == kOriginalFeeder ? areas.feederLens2 : areas.transparencyLens2;
    r = {a.left, a.top, a.left + a.width - 1, a.top + a.height - 1};
  }
  return r;
}

// True only for an explicit choice of lens 1. Choice 0, where the frame decides, does not count
// here although UsesSecondLens may say yes to it, so the size limits do not change while the frame
// is moved.
bool TwoLensesChosen() { return Caps().lensCount > 1 && Job() && Job()->settings.ULenId == 1; }

// Result is in device units, not in the 1200ths that frames use; callers that compare it with a
// frame first scale it by 1200 / Base().
LONG MaxWidth() {
  ScanJob* job = Job();
  if (job == nullptr) return kDefaultScanWidth;
  const ScannerAreasBlock& areas = g_store.info.areas;
  bool two = TwoLensesChosen();
  switch (job->settings.UOrg) {
    case kOriginalReflective: return two ? Caps().lens2Width : Caps().bedWidth;
    case kOriginalFeeder: return two ? areas.feederLens2.width : areas.feeder.width;
    default: return two ? areas.transparencyLens2.width : areas.transparency.width;
  }
}

LONG MaxHeight() {
  ScanJob* job = Job();
  if (job == nullptr) return kDefaultScanHeight;
  const ScannerAreasBlock& areas = g_store.info.areas;
  bool two = TwoLensesChosen();
  switch (job->settings.UOrg) {
    case kOriginalReflective: return two ? Caps().lens2Height : Caps().bedHeight;
    case kOriginalFeeder: return two ? areas.feederLens2.height : areas.feeder.height;
    default: return two ? areas.transparencyLens2.height : areas.transparency.height;
  }
}

// Gives the second lens's area in 1200ths, but only when the device has two or more lenses and the
// job leaves the choice open (0). In every other case the rectangle is empty, which callers can
// test for.
RECT OriginalArea() {
  ScanJob* job = Job();
  RECT r = {};
  if (job == nullptr || Caps().lensCount < 2 || job->settings.ULenId != 0) return r;
  r = LensRectFor(job->settings.UOrg);
  LONG base = Base();
  // Multiplies before dividing so that the fraction is lost only at the end: at a base of 600 an
  // edge at 149 becomes 298.
  if (base != 1200) {
    r.left = r.left * 1200 / base;
    r.top = r.top * 1200 / base;
    r.right = r.right * 1200 / base;
    r.bottom = r.bottom * 1200 / base;
  }
  return r;
}

// With choice 0 the answer depends on where the frame lies, so the optical resolutions and MaxDpi
// built on it can change with every move of the frame.
bool UsesSecondLens() {
  ScanJob* job = Job();
  if (job == nullptr) return false;
  LONG lens = job->settings.ULenId;
  return lens == 1 || (lens == 0 && UI_FrameFitsLensArea());
}

LONG OpticalDpiX() { return UsesSecondLens() ? Caps().lens2OpticalX : Caps().opticalX; }
LONG OpticalDpiY() { return UsesSecondLens() ? Caps().lens2OpticalY : Caps().opticalY; }

// The device's maximum applies to the second lens; for the first it is scaled by the ratio of the
// optical resolutions. With choice 0 the frame decides which of the two is meant, and a device
// with one lens keeps the plain maximum.
LONG MaxDpi() {
  ScanJob* job = Job();
  LONG m = Caps().maxResolution;
  LONG x1 = Caps().opticalX, x2 = Caps().lens2OpticalX;
  bool oneLens = Caps().lensCount <= 1;
  LONG lens = job ? job->settings.ULenId : 0;
  // With a maximum of 12800 and optical values of 600 and 1200, the first lens gets 6400. The
  // float keeps the product from overflowing a LONG, and a second lens without a resolution leaves
  // the maximum as it is.
  auto scaled = [&]() { return x2 ? static_cast<LONG>(static_cast<float>(m) * x1 / x2) : m; };
  LONG result;
  if (lens == 1) {
    result = m;
  } else if (lens == 0) {
    result = oneLens || UI_FrameFitsLensArea() ? m : scaled();
  } else {
    result = oneLens ? m : scaled();
  }
  LONG optical = OpticalDpiX();
  // Results above 10000 drop to a whole multiple of the optical resolution: at 2400 optical, 10000
  // / 2400 is 4, which gives 9600. The integer division does the rounding, so the order of the two
  // operations matters.
  if (result > 10000 && optical > 0) result = 10000 / optical * optical;
  return result;
}

// Maps the first and last device positions to window coordinates and keeps what falls inside the
// preview's client area. The result follows the current state of the preview, so it has to be
// asked for again after a change of zoom or scrolling. Without a preview window it is empty.
RECT VisibleArea() {
  POINT corners[2] = {{0, 0}, {MaxWidth() - 1, MaxHeight() - 1}};
  Window().Prev_DeviceToWindow(&corners[0]);
  Window().Prev_DeviceToWindow(&corners[1]);
  RECT area = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  RECT client = {};
  if (PreviewWindow()) GetClientRect(PreviewWindow(), &client);
  // The rulers cover a strip at the left and top of the client area, so the picture can only show
  // beyond it.
  if (g_store.session.ShowRuler) {
    client.left += g_store.rulerSize;
    client.top += g_store.rulerSize;
  }
  RECT visible = {};
  IntersectRect(&visible, &area, &client);
  return visible;
}

// A computed answer, not the stored flag: mode 2082 is always matched, mode 2081 only when UMatch
// is set and the original is no negative, other modes never. A caller that writes ATTR_COLOR_MATCH
// may therefore read back something else.
LONG ColorMatch() {
  ScanJob* job = Job();
  if (job == nullptr) return 0;
  LONG mode = job->settings.UScMd;
  if (mode == 2082) return 1;
  if (mode == 2081) return !UI_IsNegativeOriginal() && job->settings.UMatch ? 1 : 0;
  return 0;
}

// The stored UMBit is only a wish; it counts while UI_HighBitAllowed agrees. The wish itself is
// kept, so it takes effect again when the job allows it.
LONG MoreBits() {
  ScanJob* job = Job();
  return job && job->settings.UMBit && UI_HighBitAllowed(job) ? 1 : 0;
}

// Derived from the store's rotation step and flip flags; the job's URotFlip, which a write to
// ATTR_ORIENTATION sets, plays no part in it.
LONG Orientation() {
  ScanJob* job = Job();
  if (job == nullptr) return 0;
  if (UI_IsLineart() || g_session.HostAppCode == 10 || g_store.previewScanRunning || MoreBits()) return 0;
  // Rows are rotation steps; columns are no flip, vertical, horizontal and both. Step 1 with a
  // horizontal flip takes row 1, column 2 and gives 7.
  static const LONG kTable[4][4] = {{0, 5, 4, 2}, {1, 6, 7, 3}, {3, 7, 6, 1}, {2, 4, 5, 0}};
  LONG r = g_store.rotationStep;
  // Checked before the table is read, so an unexpected step cannot index outside it.
  if (r < 0 || r > 3) return 5;
  int column = (g_store.flipHorizontal ? 2 : 0) + (g_store.flipVertical ? 1 : 0);
  return kTable[r][column];
}

// Needs a job that is not null. When it says no, ATTR_DESCREEN reads as kDescreenNone while the
// stored choice stays, and the choice shows again once mode, resolution and scale permit it.
bool DescreenAvailable(const ScanJob* job) {
  LONG mode = job->settings.UScMd;
  if (UI_ModeToPixelCode(mode) == 0) return false;
  // The same mapping of unit to slot as in ResolutionChoice; change both together, or this test
  // looks at another resolution than the one in use.
  int unit = job->settings.resUnit == 2207 ? 1 : job->settings.resUnit == 2208 ? 2 : 0;
  LONG res = job->settings.URes[unit];
  if ((res >= 2141 && res <= 2143) || (res >= 2146 && res <= 2148)) return false;
  return job->settings.UScaleId == kScale100;
}

// Relies on the ids from ATTR_TONE_TABLES to ATTR_EXTRA_TABLES being consecutive: the distance
// from the first is the index. ATTR_SPARE_TABLES_3 lies outside that run and has slot 9. Null
// tells the caller that the id names no table.
ToneTableSet* TableSet(int id) {
  if (id >= ATTR_TONE_TABLES && id <= ATTR_EXTRA_TABLES) return &g_store.tables[id - ATTR_TONE_TABLES];
  if (id == ATTR_SPARE_TABLES_3) return &g_store.tables[9];
  return nullptr;
}

// Each resolution unit has a slot of its own, so switching the unit brings back the choice last
// made in it. The reference lets GetAttribute and SetAttribute reach the same slot.
LONG& ResolutionChoice(ScanJob* job) {
  int unit = job->settings.resUnit == 2207 ? 1 : job->settings.resUnit == 2208 ? 2 : 0;
  return job->settings.URes[unit];
}

// Fills the gamma table from the session's monitorGamma, with one highlight for all four channels
// and shadows of 0. It has to run again whenever monitorGamma changes, since the table is not
// computed on reading.
void RebuildMonitorGamma(LONG highlight) {
  const LONG highlights[4] = {highlight, highlight, highlight, highlight}, shadows[4] = {0, 0, 0, 0};
  UI_BuildGammaRamps(g_store.tables[ATTR_GAMMA_TABLES - ATTR_TONE_TABLES].table, highlights, shadows,
                     g_store.session.monitorGamma, 256);
}

// Selects the whole text afterwards, so that typing replaces the number. A slider without an edit
// window is skipped.
void ShowSliderText(int slider, const char* text) {
  HWND edit = g_store.layout.sliders[slider].edit;
  if (edit == nullptr) return;
  SetWindowTextA(edit, text);
  SendMessageA(edit, EM_SETSEL, 0, -1);
}

// Highlight (0), shadow (1) or gamma (2) of the current job.
void WriteTones(int which, const Quad& values) {
  ScanJob* job = Job();
  if (job == nullptr) return;
  JobSettings& s = job->settings;
  // Neutral means values that leave the tones alone: highlight 255, shadow 0 and gamma 100, except
  // that channel 0 of gamma has its own default.
  bool neutral = true;
  for (int c = 0; c < 4; ++c) {
    if (which == 0 && values.v[c] != 255) neutral = false;
    if (which == 1 && values.v[c] != 0) neutral = false;
    if (which == 2 && values.v[c] != (c == 0 ? UI_DefaultMasterGamma() : 100)) neutral = false;
  }
  // Must come before the values are stored: the reset works on the same session, and the new
  // values have to land on top of what it leaves. The write is carried out even though the message
  // is shown.
  if (ColorMatch() && !neutral) {
    ResetToneSettings(&g_store.session);
    UI_MessageBox(nullptr, 21075, 21001, MB_OK);
  }
  // A reference, so the text shown further down is the value after the correction below and not
  // the one passed in.
  Quad& stored = which == 0 ? s.UH : which == 1 ? s.US : s.UG;
  stored = values;
  // Keeps highlight above shadow in each channel by correcting the side being written: highlight
  // 30 against shadow 40 becomes 41, shadow 200 against highlight 180 becomes 179. The other side
  // is left alone.
  for (int c = 0; c < 4; ++c) {
    if (which == 0 && s.UH.v[c] <= s.US.v[c]) s.UH.v[c] = s.US.v[c] + 1;
    if (which == 1 && s.US.v[c] >= s.UH.v[c]) s.US.v[c] = s.UH.v[c] - 1;
  }
  // Session channels 3 to 6 stand for indexes 0 to 3, so channel 5 shows index 2. The clamp keeps
  // any other number inside the array.
  LONG channel = std::clamp<LONG>(g_store.session.nColorChannel - 3, 0, 3);
  char text[32];
  if (which == 2) {
    // Gamma is stored in hundredths: 180 is shown as 1.80.
    snprintf(text, sizeof text, "%.2f", stored.v[channel] / 100.0);
  } else {
    snprintf(text, sizeof text, "%ld", stored.v[channel]);
  }
  ShowSliderText(which, text);
  UI_DeferToneRefresh(200);
}

void SetZoom(LONG zoom) {
  // Stored before the messages go out, because SendMessage runs the receiving window's code at
  // once and that code may ask for the zoom.
  g_store.session.zoom = zoom;
  HWND preview = PreviewWindow();
  if (preview) {
    // At 100 or less the scroll bars are hidden, so a position left over from a larger zoom is
    // cleared while it still can be.
    if (zoom <= 100) {
      SetScrollPos(preview, SB_HORZ, 0, TRUE);
      SetScrollPos(preview, SB_VERT, 0, TRUE);
    }
    ShowScrollBar(preview, SB_BOTH, zoom > 100);
    SendMessageA(preview, kPreviewLayout, 0, 0);
  }
  SendToRulers(kRulerSetZoom, zoom, 0);
}

void SetUnit(LONG unit) {
  LONG old = g_store.session.Unit;
  g_store.session.Unit = unit;
  MoveMenuCheck(SettingsMenu(), old, unit);
  // Needed by the rulers and, for unit 2022, as the factor itself. The factor is the number of
  // units in an inch, which is why 2022 is the only unit whose factor changes with the job's
  // resolution.
  LONG dpi = GetJobResolution(Job());
  SendToRulers(kRulerSetUnit, unit, dpi);
  float factor = 1.0f;
  switch (unit) {
    case 2020: factor = 2.54f; break;
    case 2021: factor = 25.4f; break;
    case 2022: factor = static_cast<float>(dpi); break;
    case 2023: factor = 6.0f; break;
    case 2024: factor = 72.0f; break;
    default: break;
  }
  // Goes through SetAttribute and not straight to the field, since that also shows the frame's
  // size again in the new unit.
  SetAttribute(ATTR_UNIT_FACTOR, &factor);
}

// Two or more jobs enable command 2043 and block the first option button and command 2029; with
// one job or none it is the other way round.
void SetJobCount(LONG count) {
  g_store.session.TotalJob = count;
  const UiLayout& l = g_store.layout;
  EnableMenuCommand(ControlMenu(l.commandMenuButtons[1].window), 2043, count > 1);
  if (l.optionButtons[0].window) EnableWindow(l.optionButtons[0].window, count <= 1);
  EnableMenuCommand(SettingsMenu(), 2029, count <= 1);
}

void SetShowRuler(LONG show) {
  g_store.session.ShowRuler = show;
  HMENU infoMenu = ControlMenu(g_store.layout.commandMenuButtons[2].window);
  if (infoMenu) {
    UINT_PTR key = show ? 20095 : 20094;
    // For an owner-drawn item the last argument is not a string but item data: the number travels
    // as a pointer and must never be dereferenced.
    ModifyMenuA(infoMenu, 2053, MF_BYCOMMAND | MF_OWNERDRAW, 2053, reinterpret_cast<LPCSTR>(key));
  }
  HWND preview = PreviewWindow();
  if (preview) SendMessageA(preview, kPreviewLayout, 0, 0);
  if (g_store.layout.xRuler) ShowWindow(g_store.layout.xRuler, show ? SW_SHOW : SW_HIDE);
  if (g_store.layout.yRuler) ShowWindow(g_store.layout.yRuler, show ? SW_SHOW : SW_HIDE);
  // Repainted last, when the layout is done and the rulers are shown or hidden, so the picture is
  // drawn once in its final place.
  if (preview) {
    InvalidateRect(preview, nullptr, TRUE);
    UpdateWindow(preview);
  }
}

void SetOriginal(LONG original) {
  ScanJob* job = Job();
  if (job == nullptr) return;
  if (original == g_store.lastOriginal) return;
  job->settings.UOrg = original;
  if (g_store.layout.mainWindow) {
    // Has to precede RefreshFrameLimits, which returns early at a zoom above 100 and would then
    // neither fit the frame to the new original nor free the preview.
    SetAttrInt(ATTR_ZOOM, 100);
    g_store.lastOriginal = original;
    // A preview of one original shows nothing of another.
    RefreshFrameLimits(TRUE);
  } else {
    // Without a main window there is nothing to lay out, so only the number is set.
    g_store.session.zoom = 100;
  }
  Window().UI_RefreshFromJob();
}

// Places the preview strip by PreviewAlign, which must already be set, as a later change of it
// does not move the strip. For an area of 10200 and a width of 4800, align 1 gives 2700 to 7499,
// align 2 gives 5400 to 10199, and other values give 0 to 4799.
void SetPreviewWidth(LONG width) {
  SessionSettings& s = g_store.session;
  s.previewWidth = width;
  LONG w = MaxWidth() * 1200 / Base();
  if (s.PreviewAlign == 1) {
    s.previewArea.left = (w - width) / 2;
    s.previewArea.right = s.previewArea.left + width - 1;
  } else if (s.PreviewAlign == 2) {
    s.previewArea.right = w - 1;
    // A width larger than the area would put the left edge below zero, so it stops at 0.
    s.previewArea.left = std::max<LONG>(0, s.previewArea.right - width + 1);
  } else {
    s.previewArea.left = 0;
    s.previewArea.right = width - 1;
  }
}

// Works without a job too: only the two job fields are skipped then. FALSE in the last call keeps
// the preview image.
void SessionReset() {
  SetCurrentSettingsFile("");
  if (ScanJob* job = Job()) {
    job->toFile = 0;
    job->settings.UMatch = 0;
  }
  RebuildMonitorGamma(256);
  RefreshFrameLimits(FALSE);
}

}  // namespace

// Overwrites the handles in the store without releasing what they name. The values set afterwards
// are those whose starting value is not the plain default; channel 3, for one, is what WriteTones
// maps to index 0.
void ResetAttributeStore() {
  g_store = AttributeStore{};
  g_store.info.Reset();
  g_store.lastOriginal = kOriginalReflective;
  g_store.session.nColorChannel = 3;
  g_store.previewDisplayDpi = 28;
}

HMENU ControlMenu(HWND button) {
  // GetWindowLong may only read inside the window's extra bytes, so the class must reserve at
  // least 16 + 4 = 20. Buttons of other classes give null, which the menu helpers here accept.
  if (button == nullptr || GetClassLongA(button, GCL_CBWNDEXTRA) < kControlMenuOffset + static_cast<int>(sizeof(LONG))) {
    return nullptr;
  }
  return reinterpret_cast<HMENU>(GetWindowLongA(button, kControlMenuOffset));
}

// Returns 0 when out was filled and -1 when it was left untouched. Ids are tried in three stages:
// session, layout and preferences first, then the table sets, then what needs a current job. No
// size is passed, so the caller's buffer has to match the attribute's type.
int GetAttribute(int id, void* out) {
  AttributeStore& st = g_store;
  SessionSettings& ss = st.session;
  Preferences& pr = st.preferences;
  ScanJob* job = Job();
  JobSettings* js = job ? &job->settings : nullptr;
  switch (id) {
    case ATTR_UI_FONT: Put(out, st.layout.controlFont); return 0;
    case ATTR_MAIN_WND: Put(out, st.layout.mainWindow); return 0;
    case ATTR_PREVIEW_WND: Put(out, st.layout.previewWindow); return 0;
    case ATTR_INSTANCE: Put(out, st.instance); return 0;
    case ATTR_RULER_SIZE: Put(out, st.rulerSize); return 0;
    case ATTR_UI_LAYOUT: Put(out, st.layout); return 0;
    case ATTR_PREVIEW_DIB: Put(out, st.previewDib); return 0;
    case ATTR_WORK_BUFFER: Put(out, st.workBuffer); return 0;
    case ATTR_PREVIEW_PALETTE: Put(out, st.previewPalette); return 0;
    case ATTR_MAGNIFIER_WND: Put(out, st.layout.magnifier); return 0;
    case ATTR_X_RULER_WND: Put(out, st.layout.xRuler); return 0;
    case ATTR_Y_RULER_WND: Put(out, st.layout.yRuler); return 0;
    case ATTR_VISIBLE_AREA: Put(out, VisibleArea()); return 0;
    case ATTR_CURRENT_JOB: Put(out, ss.currentJob); return 0;
    case ATTR_MODEL_CODE: Put(out, st.modelCode); return 0;
    case ATTR_COLOR_MATCH: Put(out, ColorMatch()); return 0;
    case ATTR_SESSION_SETTINGS: Put(out, ss); return 0;
    // Writes two bytes only; a caller that passes a LONG keeps whatever was in its upper half.
    case ATTR_PORT_ADDRESS: Put(out, static_cast<WORD>(ss.IO_Address)); return 0;
    case ATTR_DEVICE_HANDLE: Put(out, ss.deviceHandle); return 0;
    case ATTR_SESSION_SPARE_1: Put(out, ss.spare1); return 0;
    case ATTR_MONITOR_GAMMA: Put(out, ss.monitorGamma); return 0;
    case ATTR_PREVIEW_DPI: Put(out, ss.previewDpi); return 0;
    case ATTR_ZOOM: Put(out, ss.zoom); return 0;
    case ATTR_SESSION_SPARE_2: Put(out, ss.spare2); return 0;
    case ATTR_JOB_COUNT: Put(out, ss.TotalJob); return 0;
    case ATTR_PREVIEW_ALIGN: Put(out, ss.PreviewAlign); return 0;
    case ATTR_PREVIEW_SIZE: Put(out, ss.PreviewSize); return 0;
    case ATTR_TOOL: Put(out, ss.tool); return 0;
    case ATTR_FRAME_MODE: Put(out, ss.frameMode); return 0;
    case ATTR_UNIT: Put(out, ss.Unit); return 0;
    case ATTR_CHANNEL: Put(out, ss.nColorChannel); return 0;
    case ATTR_LAMP: Put(out, ss.Lamp); return 0;
    case ATTR_PREVIEW_WIDTH: Put(out, ss.previewWidth); return 0;
    case ATTR_PREVIEW_HEIGHT: Put(out, ss.previewHeight); return 0;
    case ATTR_PREVIEW_AREA: Put(out, ss.previewArea); return 0;
    case ATTR_SHOW_RULER: Put(out, ss.ShowRuler); return 0;
    case ATTR_SAME_GAMMA: Put(out, ss.SameM_Gamma); return 0;
    case ATTR_WHOLE_HISTOGRAM: Put(out, ss.WholeHistogram); return 0;
    case ATTR_UNIT_FACTOR: Put(out, ss.unitFactor); return 0;
    case ATTR_PREVIEW_TAKEN: Put(out, ss.previewTaken); return 0;
    case ATTR_PREVIEW_RECT: Put(out, ss.previewRect); return 0;
    case ATTR_ORIGINAL_AREA: Put(out, OriginalArea()); return 0;
    case ATTR_OPTICAL_DPI_X: Put(out, OpticalDpiX()); return 0;
    case ATTR_OPTICAL_DPI_Y: Put(out, OpticalDpiY()); return 0;
    case ATTR_UI_STATE: Put(out, ss.uiState); return 0;
    // Answered even without a job, like the original below, because RefreshFrameLimits asks for
    // both whether or not one exists.
    case ATTR_SCAN_MODE: Put(out, js ? js->UScMd : kModeRgb); return 0;
    case ATTR_ORIGINAL: Put(out, js ? js->UOrg : LONG{0}); return 0;
    case ATTR_MAX_WIDTH: Put(out, MaxWidth()); return 0;
    case ATTR_MAX_HEIGHT: Put(out, MaxHeight()); return 0;
    case ATTR_MAX_DPI: Put(out, MaxDpi()); return 0;
    case ATTR_WINDOW_FLAG: Put(out, static_cast<LONG>(st.windowFlag)); return 0;
    case ATTR_NOT_IMAGE_ASSISTANT:
      // Compares the first 15 characters, the whole length of the literal, so longer product names
      // that begin with it match too. The answer is inverted: a match reads 0.
      Put(out, strncmp(g_session.appIdentity.ProductName, "IMAGE ASSISTANT", 15) == 0 ? LONG{0} : LONG{1});
      return 0;
    case ATTR_PREFERENCES: Put(out, pr); return 0;
    case ATTR_KEEP_PREVIEW: Put(out, pr.KeepPreview); return 0;
    case ATTR_KEEP_SETTING: Put(out, pr.KeepSetting); return 0;
    case ATTR_COLOR_PREVIEW: Put(out, pr.ColorPreview); return 0;
    case ATTR_QUALITY_SCAN: Put(out, pr.QualityScan); return 0;
    case ATTR_LPI_FACTOR: Put(out, pr.lpiFactor); return 0;
    case ATTR_AUTO_DETECT_FRAME: Put(out, pr.AutoDetectFrame); return 0;
    case ATTR_PREV_CURRENT_PARAM: Put(out, pr.PrevCurrentParam); return 0;
    case ATTR_PREVIEW_RES: Put(out, pr.PreviewRes); return 0;
    case ATTR_ENABLE_AUTO: Put(out, pr.EnableAuto); return 0;
    case ATTR_AUTO_MODE: Put(out, pr.AutoMode); return 0;
    case ATTR_AUTO_DESKEW: Put(out, pr.AutoDeskew); return 0;
    case ATTR_AUTO_CROP: Put(out, pr.AutoCrop); return 0;
    case ATTR_MATCHED_PREVIEW_DIB:
      // Slot 0 belongs to mode 2082, slot 1 to every other mode and to having no job. SetAttribute
      // picks the slot by the same test.
      Put(out, st.matchedPreview[js && js->UScMd == 2082 ? 0 : 1]);
      return 0;
    case ATTR_PREVIEW_PANE_WND: Put(out, st.layout.previewPane); return 0;
    case ATTR_OWNER_WND: Put(out, st.layout.ownerWindow); return 0;
    case ATTR_BUTTON_FONT: Put(out, st.layout.boldFont); return 0;
    case ATTR_HELP_WND: Put(out, st.layout.helpWindow); return 0;
    default: break;
  }
  // Table sets belong to the session, so they are looked up before a missing job ends the call.
  if (ToneTableSet* set = TableSet(id)) {
    Put(out, *set);
    return 0;
  }
  // The rest read the current job's fields; callers do not ask before the
  // first job exists.
  if (js == nullptr) return -1;
  switch (id) {
    case ATTR_FRAME: Put(out, job->frame); return 0;
    case ATTR_CUSTOM_RES: Put(out, js->UCustomRes); return 0;
    case ATTR_WIDTH_UNIT: Put(out, js->UWidthUnitId); return 0;
    case ATTR_HEIGHT_UNIT: Put(out, js->UHeightUnitId); return 0;
    case ATTR_JOB_SETTINGS: Put(out, *js); return 0;
    case ATTR_HIGHLIGHT: Put(out, js->UH); return 0;
    case ATTR_SHADOW: Put(out, js->US); return 0;
    case ATTR_GAMMA: Put(out, js->UG); return 0;
    case ATTR_CONTRAST: Put(out, js->UCnt); return 0;
    // A stored 3 reads as 60; SetAttribute takes the unscaled number.
    case ATTR_BRIGHTNESS: Put(out, js->UBrt * 20); return 0;
    case ATTR_SCAN_PIXELS: {
      LONG x = 0, y = 0;
      UI_GetOutputSize(job, &x, &y, TRUE);
      // Packs both sizes into one LONG, width in the low word: 100 by 200 gives 200 * 65536 + 100
      // = 13107300. Each size keeps only its lower 16 bits.
      Put(out, static_cast<LONG>(MAKELONG(x, y)));
      return 0;
    }
    case ATTR_ORIENTATION: Put(out, Orientation()); return 0;
    case ATTR_DESCREEN: Put(out, DescreenAvailable(job) ? js->UDsc : kDescreenNone); return 0;
    case ATTR_FILTER: Put(out, js->UFlt); return 0;
    case ATTR_RESOLUTION: Put(out, ResolutionChoice(job)); return 0;
    case ATTR_AUTO_ADJUST: Put(out, js->UAAdj); return 0;
    case ATTR_LOCK_RATIO: Put(out, js->ULock); return 0;
    case ATTR_HUE: Put(out, js->UHue); return 0;
    case ATTR_SATURATION: Put(out, js->USat); return 0;
    case ATTR_BALANCE: Put(out, js->UBls); return 0;
    case ATTR_ADJUST: Put(out, js->UAdj); return 0;
    case ATTR_RES_UNIT: Put(out, js->resUnit); return 0;
    case ATTR_INVERT: {
      LONG v = 0;
      // High-bit scans and matched colour read as not inverted, whatever is stored. For host 11
      // the stored flag has the opposite sense.
      if (!MoreBits() && !ColorMatch()) v = g_session.HostAppCode == 11 ? !js->UInv : js->UInv;
      Put(out, v);
      return 0;
    }
    case ATTR_CURVE_KNOTS: Put(out, js->curves); return 0;
    case ATTR_USM_AMOUNT: Put(out, js->UUSMAmt); return 0;
    case ATTR_USM_RADIUS: Put(out, js->UUSMRad); return 0;
    case ATTR_USM_THRESHOLD: Put(out, js->UUSMThd); return 0;
    case ATTR_CUSTOM_VALUES_2: Put(out, js->UCustom2); return 0;
    case ATTR_WHEEL_POINTS: Put(out, js->UWheel); return 0;
    case ATTR_DOCUMENT_TYPE: Put(out, js->documentType); return 0;
    case ATTR_JOB_SPARE: Put(out, js->spare); return 0;
    case ATTR_LENS: Put(out, js->ULenId); return 0;
    case ATTR_RANGE_MAX: Put(out, js->URangeMax); return 0;
    case ATTR_RANGE_MIN: Put(out, js->URangeMin); return 0;
    case ATTR_FILE_FORMAT: Put(out, job->fileFormat); return 0;
    // Both ids read the same computed value, but only ATTR_MORE_BITS can be written.
    case ATTR_MORE_BITS:
    case ATTR_HIGH_BIT_SCAN: Put(out, MoreBits()); return 0;
    case ATTR_JPEG_OPTION: Put(out, job->jpegOption); return 0;
    case ATTR_SCALE: Put(out, js->UScaleId); return 0;
    case ATTR_SCALE_WIDTH_LEADS: Put(out, js->scaleWidthLeads); return 0;
    case ATTR_X_SCALE: Put(out, js->UXScale); return 0;
    case ATTR_Y_SCALE: Put(out, js->UYScale); return 0;
    case ATTR_JOB_SPARE_WORD: Put(out, js->spareWord); return 0;
    default: return -1;
  }
}

// Returns -1 for an id that cannot be written, such as the computed limits, and for a job
// attribute without a current job. Values are mostly stored as given, without a range check.
// Several cases go on to update windows, menus or tables, so a field set directly in g_store
// misses those effects.
int SetAttribute(int id, const void* in) {
  AttributeStore& st = g_store;
  SessionSettings& ss = st.session;
  Preferences& pr = st.preferences;
  switch (id) {
    // The one case that does not read in, so it may be null here.
    case ATTR_SESSION_RESET: SessionReset(); return 0;
    case ATTR_PREVIEW_WND: st.layout.previewWindow = Take<HWND>(in); return 0;
    case ATTR_RULER_SIZE: st.rulerSize = Take<LONG>(in); return 0;
    case ATTR_UI_LAYOUT: st.layout = Take<UiLayout>(in); return 0;
    case ATTR_PREVIEW_DIB: st.previewDib = Take<HGLOBAL>(in); return 0;
    case ATTR_WORK_BUFFER: st.workBuffer = Take<HGLOBAL>(in); return 0;
    case ATTR_PREVIEW_PALETTE: st.previewPalette = Take<HPALETTE>(in); return 0;
    case ATTR_CURRENT_JOB: {
      ScanJob* job = Take<ScanJob*>(in);
      // Setting the same job again refreshes nothing, even when the fields of that job have
      // changed meanwhile.
      if (job == ss.currentJob) return 0;
      ss.currentJob = job;
      if (st.layout.mainWindow && !st.previewHoldsRefresh) Window().UI_RefreshFromJob();
      return 0;
    }
    case ATTR_SESSION_SETTINGS:
      // Replaces the current job pointer along with the rest, so the refresh that follows already
      // shows the job named in the new block.
      ss = Take<SessionSettings>(in);
      Window().UI_RefreshFromJob();
      return 0;
    case ATTR_PORT_ADDRESS: ss.IO_Address = Take<WORD>(in); return 0;
    case ATTR_DEVICE_HANDLE: ss.deviceHandle = Take<LONG>(in); return 0;
    case ATTR_SESSION_SPARE_1: ss.spare1 = Take<LONG>(in); return 0;
    case ATTR_MONITOR_GAMMA:
      memcpy(ss.monitorGamma, in, sizeof ss.monitorGamma);
      RebuildMonitorGamma(255);
      Window().UI_InvalidatePreview(1, FALSE);
      return 0;
    case ATTR_PREVIEW_DPI: ss.previewDpi = Take<LONG>(in); return 0;
    case ATTR_ZOOM: SetZoom(Take<LONG>(in)); return 0;
    case ATTR_SESSION_SPARE_2: ss.spare2 = Take<LONG>(in); return 0;
    case ATTR_JOB_COUNT: SetJobCount(Take<LONG>(in)); return 0;
    case ATTR_PREVIEW_ALIGN: ss.PreviewAlign = Take<LONG>(in); return 0;
    case ATTR_PREVIEW_SIZE: {
      LONG size = Take<LONG>(in);
      // Needs the old size to clear its check mark, hence before the store.
      MoveMenuCheck(SettingsMenu(), ss.PreviewSize, size);
      ss.PreviewSize = size;
      return 0;
    }
    case ATTR_TOOL: ss.tool = Take<LONG>(in); return 0;
    case ATTR_FRAME_MODE: ss.frameMode = Take<LONG>(in); return 0;
    case ATTR_UNIT: SetUnit(Take<LONG>(in)); return 0;
    case ATTR_CHANNEL: ss.nColorChannel = Take<LONG>(in); return 0;
    case ATTR_LAMP: ss.Lamp = Take<LONG>(in); return 0;
    case ATTR_PREVIEW_WIDTH: SetPreviewWidth(Take<LONG>(in)); return 0;
    case ATTR_PREVIEW_HEIGHT: {
      ss.previewHeight = Take<LONG>(in);
      // The vertical side knows no alignment: it starts at 0, and a height of 4800 ends at the
      // inclusive edge 4799.
      ss.previewArea.top = 0;
      ss.previewArea.bottom = ss.previewHeight - 1;
      return 0;
    }
    case ATTR_PREVIEW_AREA: ss.previewArea = Take<RECT>(in); return 0;
    case ATTR_SHOW_RULER: SetShowRuler(Take<LONG>(in)); return 0;
    case ATTR_SAME_GAMMA: ss.SameM_Gamma = Take<LONG>(in); return 0;
    case ATTR_WHOLE_HISTOGRAM: ss.WholeHistogram = Take<LONG>(in); return 0;
    case ATTR_UNIT_FACTOR:
      ss.unitFactor = Take<float>(in);
      ShowFrameSize();
      return 0;
    case ATTR_PREVIEW_TAKEN: ss.previewTaken = Take<LONG>(in); return 0;
    case ATTR_PREVIEW_RECT: ss.previewRect = Take<RECT>(in); return 0;
    case ATTR_UI_STATE: ss.uiState = Take<LONG>(in); return 0;
    case ATTR_PREFERENCES: pr = Take<Preferences>(in); return 0;
    case ATTR_KEEP_PREVIEW: pr.KeepPreview = Take<LONG>(in); return 0;
    case ATTR_KEEP_SETTING: pr.KeepSetting = Take<LONG>(in); return 0;
    case ATTR_COLOR_PREVIEW: pr.ColorPreview = Take<LONG>(in); return 0;
    case ATTR_QUALITY_SCAN: pr.QualityScan = Take<LONG>(in); return 0;
    case ATTR_LPI_FACTOR: pr.lpiFactor = Take<float>(in); return 0;
    case ATTR_AUTO_DETECT_FRAME: pr.AutoDetectFrame = Take<LONG>(in); return 0;
    case ATTR_PREV_CURRENT_PARAM: pr.PrevCurrentParam = Take<LONG>(in); return 0;
    case ATTR_PREVIEW_RES: pr.PreviewRes = Take<LONG>(in); return 0;
    case ATTR_ENABLE_AUTO: pr.EnableAuto = Take<LONG>(in); return 0;
    case ATTR_AUTO_MODE: pr.AutoMode = Take<LONG>(in); return 0;
    case ATTR_AUTO_DESKEW: pr.AutoDeskew = Take<LONG>(in); return 0;
    case ATTR_AUTO_CROP: pr.AutoCrop = Take<LONG>(in); return 0;
    case ATTR_MATCHED_PREVIEW_DIB: {
      HGLOBAL dib = Take<HGLOBAL>(in);
      ScanJob* job = Job();
      // Null clears both slots whatever the mode is. Neither branch frees the handle it replaces.
      if (dib) {
        st.matchedPreview[job && job->settings.UScMd == 2082 ? 0 : 1] = dib;
      } else {
        st.matchedPreview[0] = st.matchedPreview[1] = nullptr;
      }
      return 0;
    }
    default: break;
  }
  if (ToneTableSet* set = TableSet(id)) {
    *set = Take<ToneTableSet>(in);
    return 0;
  }
  ScanJob* job = Job();
  if (job == nullptr) return -1;
  JobSettings& js = job->settings;
  switch (id) {
    case ATTR_FRAME:
      // Stored without a check against the scan area. RefreshFrameLimits does the fitting and
      // comes back through this case with the corrected frame.
      job->frame = Take<RECT>(in);
      Window().UI_RefreshJobList(0);
      ShowFrameSize();
      return 0;
    case ATTR_COLOR_MATCH: js.UMatch = Take<LONG>(in); return 0;
    case ATTR_CUSTOM_RES: memcpy(js.UCustomRes, in, sizeof js.UCustomRes); return 0;
    case ATTR_WIDTH_UNIT: js.UWidthUnitId = Take<LONG>(in); return 0;
    case ATTR_HEIGHT_UNIT: js.UHeightUnitId = Take<LONG>(in); return 0;
    // A plain copy of the whole block: unlike the single attributes, it corrects no tones, updates
    // no window and leaves lastOriginal as it was.
    case ATTR_JOB_SETTINGS: js = Take<JobSettings>(in); return 0;
    case ATTR_HIGHLIGHT: WriteTones(0, Take<Quad>(in)); return 0;
    case ATTR_SHADOW: WriteTones(1, Take<Quad>(in)); return 0;
    case ATTR_GAMMA: WriteTones(2, Take<Quad>(in)); return 0;
    case ATTR_CONTRAST: js.UCnt = Take<LONG>(in); return 0;
    case ATTR_BRIGHTNESS: {
      js.UBrt = Take<LONG>(in);
      char text[16];
      snprintf(text, sizeof text, "%ld", js.UBrt);
      ShowSliderText(0, text);
      UI_DeferToneRefresh(200);
      return 0;
    }
    case ATTR_SCAN_MODE:
      js.UScMd = Take<LONG>(in);
      Window().UI_RefreshJobList(0);
      return 0;
    case ATTR_ORIGINAL: SetOriginal(Take<LONG>(in)); return 0;
    case ATTR_ORIENTATION: js.URotFlip = Take<LONG>(in); return 0;
    case ATTR_DESCREEN: js.UDsc = Take<LONG>(in); return 0;
    case ATTR_FILTER: js.UFlt = Take<LONG>(in); return 0;
    case ATTR_RESOLUTION:
      // Stored first, because SetUnit below asks for the job's resolution. Only unit 2022 has a
      // factor that depends on it, so other units need no new one.
      ResolutionChoice(job) = Take<LONG>(in);
      if (ss.Unit == 2022) SetUnit(ss.Unit);
      Window().UI_RefreshJobList(0);
      return 0;
    case ATTR_AUTO_ADJUST: js.UAAdj = Take<LONG>(in); return 0;
    case ATTR_LOCK_RATIO: js.ULock = Take<LONG>(in); return 0;
    case ATTR_HUE: js.UHue = Take<LONG>(in); return 0;
    case ATTR_SATURATION: js.USat = Take<LONG>(in); return 0;
    case ATTR_BALANCE: memcpy(js.UBls, in, sizeof js.UBls); return 0;
    case ATTR_ADJUST: memcpy(js.UAdj, in, sizeof js.UAdj); return 0;
    case ATTR_RES_UNIT: js.resUnit = Take<LONG>(in); return 0;
    case ATTR_INVERT: js.UInv = Take<LONG>(in); return 0;
    case ATTR_CURVE_KNOTS: js.curves = Take<CurveKnots>(in); return 0;
    case ATTR_USM_AMOUNT: js.UUSMAmt = Take<LONG>(in); return 0;
    case ATTR_USM_RADIUS: js.UUSMRad = Take<LONG>(in); return 0;
    case ATTR_USM_THRESHOLD: js.UUSMThd = Take<LONG>(in); return 0;
    case ATTR_CUSTOM_VALUES_2: memcpy(js.UCustom2, in, sizeof js.UCustom2); return 0;
    case ATTR_WHEEL_POINTS: memcpy(js.UWheel, in, sizeof js.UWheel); return 0;
    case ATTR_DOCUMENT_TYPE: js.documentType = Take<LONG>(in); return 0;
    case ATTR_JOB_SPARE: js.spare = Take<LONG>(in); return 0;
    case ATTR_LENS: js.ULenId = Take<LONG>(in); return 0;
    case ATTR_RANGE_MAX:
      // The output tables are built from both limits, so a change of either one rebuilds them,
      // after the new value is in place.
      js.URangeMax = Take<Quad>(in);
      BuildOutputRangeTables(256, TRUE);
      return 0;
    case ATTR_RANGE_MIN:
      js.URangeMin = Take<Quad>(in);
      BuildOutputRangeTables(256, TRUE);
      return 0;
    case ATTR_FILE_FORMAT: job->fileFormat = Take<LONG>(in); return 0;
    case ATTR_MORE_BITS: js.UMBit = Take<LONG>(in); return 0;
    case ATTR_JPEG_OPTION: job->jpegOption = Take<LONG>(in); return 0;
    case ATTR_SCALE:
      js.UScaleId = Take<LONG>(in);
      Window().UI_RefreshJobList(0);
      return 0;
    case ATTR_SCALE_WIDTH_LEADS: js.scaleWidthLeads = Take<LONG>(in); return 0;
    case ATTR_X_SCALE: js.UXScale = Take<float>(in); return 0;
    case ATTR_Y_SCALE: js.UYScale = Take<float>(in); return 0;
    case ATTR_JOB_SPARE_WORD: js.spareWord = Take<WORD>(in); return 0;
    default: return -1;
  }
}

// Fits the frame, rulers, scroll ranges and menu commands to the area the current original and
// lens allow. Call it after a change of either. Above 100 percent zoom it only repaints, so
// callers that need the full update set the zoom to 100 first.
int RefreshFrameLimits(BOOL dropPreview) {
  SessionSettings& ss = g_store.session;
  HWND preview = PreviewWindow();
  if (ss.zoom > 100) {
    if (preview) InvalidateRect(preview, nullptr, TRUE);
    return 1;
  }
  LONG base = Base();
  LONG widthUnits = MaxWidth(), heightUnits = MaxHeight();
  // Frames are kept in 1200ths: at a base of 600, a width of 5100 becomes 10200.
  LONG w = widthUnits * 1200 / base, h = heightUnits * 1200 / base;
  if (ScanJob* job = Job()) {
    RECT f = job->frame;
    if (f.top > h) {
      // A frame that starts beyond the limit is moved back with its size kept: with a limit of
      // 14160, a frame from 15000 to 16000 moves up by 1840 and then runs from 13160 to 14160.
      LONG up = f.bottom - h;
      f.top -= up;
      f.bottom = h;
      if (f.left > w) {
        LONG left = f.right - w;
        f.left -= left;
        f.right = w;
      }
    } else if (f.left > w) {
      LONG left = f.right - w;
      f.left -= left;
      f.right = w;
    } else {
      // Starts inside both limits, so edges are cut and nothing moves: a right edge of 11000 with
      // a limit of 10200 becomes 10200. Reversed edges collapse to an empty span.
      if (f.bottom < f.top) f.bottom = f.top;
      else if (f.bottom > h) f.bottom = h;
      if (f.right < f.left) f.right = f.left;
      else if (f.right > w) f.right = w;
    }
    // Only a real change is written back, which spares the job list a refresh and leaves the scale
    // alone when the frame already fitted.
    if (!EqualRect(&f, &job->frame)) {
      SetAttribute(ATTR_FRAME, &f);
      if (job->settings.UScaleId != kScale100) {
        SetAttrInt(ATTR_SCALE, kScale100);
        ShowMessageBox(nullptr, "Image scaling is reset to 100%.", "Warning", MB_OK);
      }
    }
  }
  // The rulers get device units, not the 1200ths computed above.
  SendToRulers(kRulerSetArea, widthUnits, heightUnits);
  Window().Prev_SetScrollRanges(preview, ss.previewDpi * ss.zoom / 100, ss.ShowRuler);

  HMENU modeMenu = ControlMenu(g_store.layout.optionButtons[1].window);
  LONG mode = GetAttrInt(ATTR_SCAN_MODE);
  static const LONG kOneBitModes[] = {2084, 2091, 2092, 2093, 2094, 2097, 2098};
  static const LONG kGreyedForNegatives[] = {2084, 2094, 2097, 2098};
  bool negative = UI_IsNegativeOriginal();
  if (negative && Job() && std::find(std::begin(kOneBitModes), std::end(kOneBitModes), mode) != std::end(kOneBitModes)) {
    // Leaves the mode before its command is greyed below, so that a negative does not stay on a
    // choice its menu no longer offers.
    Window().UI_DoCommand(kModeRgb);
  }
  for (LONG m : kGreyedForNegatives) EnableMenuCommand(modeMenu, m, !negative);
  bool feederWithoutColour = GetAttrInt(ATTR_ORIGINAL) == kOriginalFeeder && (Caps().colorFlags & kColorMask) == 4;
  // Read again, since the command above may have changed the mode.
  mode = GetAttrInt(ATTR_SCAN_MODE);
  if (feederWithoutColour && Job() && (mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096)) {
    Window().UI_DoCommand(kModeGray);
  }
  EnableMenuCommand(modeMenu, 2081, !feederWithoutColour);
  EnableMenuCommand(modeMenu, 2082, !feederWithoutColour);

  HMENU settings = SettingsMenu();
  // Each command needs both sides to fit, in 1200ths: 10200 by 13200 is 8.5 by 11 inches. A device
  // area of 5100 by 7020 at a base of 600 becomes 10200 by 14040, which enables 2014 and greys
  // 2015.
  EnableMenuCommand(settings, 2015, w >= 10200 && h >= 16800);
  EnableMenuCommand(settings, 2014, w >= 10200 && h >= 13200);
  EnableMenuCommand(settings, 2013, w >= 7200 && h >= 8400);
  EnableMenuCommand(settings, 2012, w >= 4800 && h >= 6000);
  EnableMenuCommand(settings, 2011, w >= 3600 && h >= 6000);

  // The matched copies go together with the preview, so none is left that shows the dropped image.
  if (dropPreview) {
    FreePreviewDib(&g_store.previewDib);
    FreeMatchedPreviews();
  }
  Window().UI_DoCommand(2016);
  return 1;
}

// Moves the job's frame by the second lens's offset, forwards with add and back without it, and
// cuts it to the visible area. The zoom is reset even when there is no job; the result is 0 either
// way.
int ShiftFrameOrigin(BOOL add) {
  // Also returns the scroll bars to 0, so the visible area below is measured from the unscrolled
  // picture.
  SetAttrInt(ATTR_ZOOM, 100);
  RECT visible = VisibleArea();
  POINT corners[2] = {{visible.left, visible.top}, {visible.right, visible.bottom}};
  Window().Prev_WindowToDevice(&corners[0]);
  Window().Prev_WindowToDevice(&corners[1]);
  RECT area = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  ScanJob* job = Job();
  if (job == nullptr) return 0;
  LONG base = Base();
  // The offset is scaled from device units to the frame's 1200ths: 300 at a base of 600 moves the
  // frame by 600.
  LONG dx = Caps().lens2Left * 1200 / base, dy = Caps().lens2Top * 1200 / base;
  if (!add) {
    dx = -dx;
    dy = -dy;
  }
  RECT moved = job->frame;
  OffsetRect(&moved, dx, dy);
  // Written straight to the job, so neither the job list nor the size display is refreshed here. A
  // frame that ends up wholly outside the area becomes empty.
  IntersectRect(&job->frame, &moved, &area);
  return 0;
}

DWORD CopyBytes(void* destination, const void* source, DWORD length) {
  // memmove, so source and destination may overlap. The length comes back unchanged for callers
  // that add up an offset.
  memmove(destination, source, length);
  return length;
}

void FillBytes(void* destination, BYTE value, DWORD length) { memset(destination, value, length); }
