// Keeping the scanner window in step: the controls brought in line with
// the job, the preview's display resolution and the rulers, repaints, help,
// and the window's entries for the data source core.
#include "scanner/core/attributes.h"
#include "scanner/core/preview_render.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/children.h"
#include "scanner/window/commands.h"
#include "scanner/window/controls.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/frame.h"
#include "scanner/window/helpers.h"
#include "scanner/window/job_files.h"
#include "scanner/window/preview_math.h"
#include "scanner/window/router.h"

namespace {

// Brings the scanner window's controls, rulers and preview in line with the current job by reading
// its attributes. UI_RefreshFromJob replays settings as commands, sets the remaining controls
// directly and rebuilds the tone tables; UI_LayoutRulers works out the display resolution and
// replaces both rulers, which must already exist. Both work on the window handles in
// g_store.layout. UI_WindowEntries gathers these functions and others into the table through which
// the data source core reaches the window.
constexpr UINT kRulerRange = 1025;
constexpr UINT kRulerUnit = 1027;

void SetToggle(HWND toggle, LONG state, bool enabled) {
  if (toggle == nullptr) return;
  // The old state is compared before it is overwritten, so a toggle whose state stays the same is
  // not repainted here.
  const bool changed = UI_GetWord(toggle, kWordState) != state;
  UI_SetWord(toggle, kWordState, state);
  EnableWindow(toggle, enabled);
  if (changed) {
    InvalidateRect(toggle, nullptr, FALSE);
    UpdateWindow(toggle);
  }
}

// The shortcut menu's item `id` shows `textId` (owner-drawn).
void SetShortcutText(HMENU menu, UINT id, int textId) {
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  // Only the item's data changes. An owner-drawn item takes its text from there when it is drawn,
  // so no string is set.
  item.fMask = MIIM_DATA;
  item.dwItemData = static_cast<ULONG_PTR>(textId);
  SetMenuItemInfoA(menu, id, FALSE, &item);
}

// Writes the current tone settings back through the attributes without changing them: the
// threshold alone for line art, otherwise highlight, shadow and gamma with four values each.
void StoreToneValues() {
  if (UI_IsLineart()) {
    // The threshold in the slider's steps (the attribute reads 20 a step).
    if (ScanJob* job = CurrentJob()) SetAttrInt(ATTR_BRIGHTNESS, job->settings.UBrt);
    return;
  }
  for (int id : {ATTR_HIGHLIGHT, ATTR_SHADOW, ATTR_GAMMA}) {
    LONG values[4] = {};
    GetAttribute(id, values);
    SetAttribute(id, values);
  }
}

void MakeRuler(HWND* ruler, const char* className, const char* title, int x, int y, int w, int h, int tip) {
  HWND preview = g_store.layout.previewWindow;
  // The old ruler goes first, as its handle in the layout is overwritten with the new one.
  // Visibility is read from the attribute now, so a hidden ruler stays hidden when it is made
  // anew.
  if (*ruler != nullptr && IsWindow(*ruler)) DestroyWindow(*ruler);
  const DWORD visible = GetAttrInt(ATTR_SHOW_RULER) ? WS_VISIBLE : 0;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(preview, GWLP_HINSTANCE));
  *ruler = CreateWindowExA(0, className, title, WS_CHILD | WS_CLIPSIBLINGS | visible, x, y, w, h, preview, nullptr,
                           instance, nullptr);
  if (*ruler != nullptr) {
    UI_SetWord(*ruler, kWordTip, tip);
    UI_SetWord(*ruler, kWordKind, 18);
  }
}

}  // namespace

int UI_RefreshFromJob() {
  UiLayout& l = g_store.layout;
  if (l.mainWindow == nullptr || l.yRuler == nullptr) return 0;
  const WindowLink& window = Window();
  // These attributes hold command numbers, so the value itself is the command to run. Each is read
  // just before its own command and so takes in what the commands before it changed.
  for (int id : {ATTR_ORIGINAL, ATTR_SCAN_MODE, ATTR_RES_UNIT, ATTR_RESOLUTION}) window.UI_DoCommand(GetAttrInt(id));
  // The scale is not a command number; its value goes straight into the button, which is then
  // repainted.
  if (HWND scale = l.optionButtons[kOptionScale].window) {
    UI_SetWord(scale, kWordChoice, GetAttrInt(ATTR_SCALE));
    InvalidateRect(scale, nullptr, FALSE);
  }
  window.UI_DoCommand(GetAttrInt(ATTR_DESCREEN));
  window.UI_DoCommand(GetAttrInt(ATTR_FILTER));
  // More bits switches off both toggles; colour matching also rules out inverting, and line art
  // rules out flip and rotate.
  const bool moreBits = GetAttrInt(ATTR_MORE_BITS) != 0;
  SetToggle(l.toggles[kToggleInvert].window, GetAttrInt(ATTR_INVERT) != 0,
            !moreBits && !GetAttrInt(ATTR_COLOR_MATCH));
  SetToggle(l.toggles[kToggleFlipRotate].window, GetAttrInt(ATTR_ORIENTATION), !moreBits && !UI_IsLineart());
  if (HWND check = l.checkBoxes[0].window) UI_SetWord(check, kWordState, GetAttrInt(ATTR_AUTO_ADJUST) != 0);
  SetAttrInt(ATTR_SHOW_RULER, GetAttrInt(ATTR_SHOW_RULER));
  StoreToneValues();
  UpdatePreviewPalette();
  BuildOutputRangeTables(256, TRUE);
  BuildToneTables(256, GetToneFlags(TRUE), FALSE);
  RECT client;
  GetClientRect(l.mainWindow, &client);
  // The rightmost 279 pixels are left out of the repaint: a client area 536 wide is repainted from
  // x 0 to 256.
  client.right -= 279;
  InvalidateRect(l.mainWindow, &client, FALSE);
  UI_ShowFreeMemory();
  BuildToneTables(256, GetToneFlags(TRUE), FALSE);
  ShowFrameSize();
  if (HMENU shortcut = l.shortcutMenu) {
    // Item 2068 can be chosen only while the scanner window is visible, and the text of 2064
    // changes with the same state.
    const bool shown = IsWindowVisible(l.mainWindow) != FALSE;
    EnableMenuItem(shortcut, 2068, MF_BYCOMMAND | (shown ? MF_ENABLED : MF_GRAYED));
    SetShortcutText(shortcut, 2064, shown ? 20106 : 20105);
    // The job list window is never made.
    EnableMenuItem(shortcut, 2069, MF_BYCOMMAND | MF_GRAYED);
    SetShortcutText(shortcut, 2065, 20110);
  }
  return 1;
}

int UI_LayoutRulers() {
  UiLayout& l = g_store.layout;
  if (l.previewWindow == nullptr || l.previewPane == nullptr || l.xRuler == nullptr || l.yRuler == nullptr) return 0;
  RECT pane, preview;
  GetClientRect(l.previewPane, &pane);
  GetWindowRect(l.previewWindow, &preview);
  POINT origin = {preview.left, preview.top};
  ScreenToClient(l.previewPane, &origin);
  // The room from the preview's top-left corner to the pane's far edges, not the preview window's
  // present size.
  const int w = pane.right - origin.x, hp = pane.bottom - origin.y;
  const ScannerCapsBlock& caps = g_store.info.caps;
  // An optical resolution of 0 becomes 1 to avoid a division by zero; the horizontal value serves
  // both directions.
  const double optical = caps.opticalX != 0 ? caps.opticalX : 1;
  const double across = caps.bedWidth / optical, along = caps.bedHeight / optical;
  int d = 0;
  if (across > 0 && along > 0) {
    // Nine tenths of the room over the bed's size, and the smaller result wins so that the whole
    // bed fits. With 5100 x 7020 at 600 the bed measures 8.5 x 11.7; room of 250 x 400 gives 26
    // and 30, so d is 26.
    const int dx = static_cast<int>(w * 0.9 / across), dy = static_cast<int>(hp * 0.9 / along);
    d = dx < dy ? dx : dy;
  }
  if (d <= 20) d = 20;
  Prev_SetDisplayResolution(d);
  const int thick = GetAttrInt(ATTR_RULER_SIZE) - 1;
  const int s = UI_ScrollBarSize();
  MakeRuler(&l.xRuler, "UI_X_RULER", "X-Ruler", 0, 0, w, thick, 20470);
  // The vertical ruler starts 5 pixels less than the scroll bar size down, so at 10 to 16.
  MakeRuler(&l.yRuler, "UI_Y_RULER", "Y-Ruler", 0, s - 5, thick, hp, 20471);
  const LONG unit = GetAttrInt(ATTR_UNIT);
  const LONG resolution = GetJobResolution(CurrentJob());
  // The rulers are new windows, so range, unit and resolution have to be sent again after each
  // layout.
  SendMessageA(l.xRuler, kRulerRange, GetAttrInt(ATTR_MAX_WIDTH), 0);
  SendMessageA(l.yRuler, kRulerRange, GetAttrInt(ATTR_MAX_HEIGHT), 0);
  for (HWND ruler : {l.xRuler, l.yRuler}) SendMessageA(ruler, kRulerUnit, unit, resolution);
  const LONG zoom = GetAttrInt(ATTR_ZOOM);
  // The scroll ranges depend on d and must follow it: zoom 200 with d = 26 passes 52.
  if (zoom > 100) Window().Prev_SetScrollRanges(l.previewWindow, zoom * d / 100, TRUE);
  return d;
}

void UI_InvalidatePreview(int flags, BOOL erase) {
  const UiLayout& l = g_store.layout;
  if ((flags & 1) && l.previewWindow != nullptr) InvalidateRect(l.previewWindow, nullptr, erase);
  // The preview is handled before this return, so hidden rulers do not stop its repaint.
  if (!GetAttrInt(ATTR_SHOW_RULER)) return;
  if ((flags & 0x10) && l.xRuler != nullptr) {
    InvalidateRect(l.xRuler, nullptr, TRUE);
    // Rulers are painted at once and always erased; the preview is only marked for painting, and
    // `erase` applies to it alone.
    UpdateWindow(l.xRuler);
  }
  if ((flags & 0x20) && l.yRuler != nullptr) {
    InvalidateRect(l.yRuler, nullptr, TRUE);
    UpdateWindow(l.yRuler);
  }
}

void UI_RedrawWithTones(BOOL erase) {
  // Palette and tables come before the repaint, so the preview is painted with the new tones.
  UpdatePreviewPalette();
  BuildToneTables(256, GetToneFlags(TRUE), FALSE);
  UI_InvalidatePreview(1, erase);
}

int UI_ShowHelp(HWND window, int context) {
  char file[129] = {};
  GetPrivateProfileStringA("FOTIVO_TWAIN", "Help File", "fotivo.hlp", file, sizeof file,
                           WindowsFilePath("bvds32.ini").c_str());
  // A window's own help word replaces the context passed in; if that word is 0, the contents page
  // opens.
  if (window != nullptr) context = UI_GetWord(window, kWordHelp);
  HWND main = g_store.layout.mainWindow;
  if (context != 0) {
    WinHelpA(main, file, HELP_CONTEXT, static_cast<ULONG_PTR>(context));
  } else {
    WinHelpA(main, file, HELP_CONTENTS, 0);
  }
  return 1;
}

WindowLink UI_WindowEntries() {
  // Starts empty, so an entry not set below stays null.
  WindowLink link = {};
  link.UI_RefreshFromJob = UI_RefreshFromJob;
  link.UI_RefreshJobList = UI_RefreshJobList;
  link.UI_InvalidatePreview = UI_InvalidatePreview;
  link.UI_RedrawWithTones = UI_RedrawWithTones;
  link.UI_ShowSliderValue = UI_ShowSliderValue;
  link.Prev_DeviceToWindow = Prev_DeviceToWindow;
  link.Prev_WindowToDevice = Prev_WindowToDevice;
  link.Prev_SetScrollRanges = Prev_SetScrollRanges;
  link.UI_RegisterClasses = UI_RegisterClasses;
  link.UI_UnregisterClasses = UI_UnregisterClasses;
  link.UI_CreateMainWindow = UI_CreateMainWindow;
  link.UI_DestroyWindows = UI_DestroyWindows;
  link.UI_DoCommand = UI_DoCommand;
  link.UI_OnControlEvent = UI_OnControlEvent;
  link.UI_WatchManagerWindow = UI_WatchManagerWindow;
  // The core's save-as goes to the job's save-as dialog wherever it is.
  link.UI_SaveJobAs = [](HWND owner, ScanJob* job) { return Dialogs().UI_SaveJobAs(owner, job); };
  return link;
}

void UI_InstallWindowLink() {
  // The code here also calls through Window(), for example for the commands in UI_RefreshFromJob,
  // so the table has to be installed before the first refresh.
  SetWindowLink(UI_WindowEntries());
  SetFrameHandlers({UI_OnEditChanged, UI_NextScanJob});
}
