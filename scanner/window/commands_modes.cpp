// The scan mode command: the job's file kind checked, the printer of the
// colour profiles noted, the mode stored, and every control that depends
// on it brought in line (channel buttons, tone sliders and fields, filter,
// rotation, descreen and scale buttons, resolution list).
#include <cstdio>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/source_session.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/children.h"
#include "scanner/window/children_table.h"
#include "scanner/window/commands.h"
#include "scanner/window/commands_internal.h"
#include "scanner/window/controls.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/router.h"

namespace {

// Carries out a scan mode command and brings the window's controls in line with it. ChangeScanMode
// may first have a new file chosen; it then stores the mode and calls up to three followers:
// FollowNewMode when the mode differs from the last one, and FollowAnyMode and FollowResolution on
// every run. The followers read the mode and other settings back from the attributes, so the mode
// must be stored before they run. The last mode is kept here; 0 matches no command, so the first
// one counts as a change.
LONG g_previousMode = 0;

UiLayout& Layout() { return g_store.layout; }
HWND Main() { return g_store.layout.mainWindow; }

void Enable(HWND w, bool on) {
  if (w != nullptr) EnableWindow(w, on);
}
void Show(HWND w, bool on) {
  if (w != nullptr) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}

// These four modes use the separate channel buttons; in any other mode FollowNewMode disables them
// and selects the master button.
bool IsColourClass(LONG mode) { return mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096; }

void SetHighlightSliderText(int key) {
  char text[128] = {};
  LoadLocString(key, text, sizeof text);
  if (HWND slider = Layout().sliders[kSliderHighlight].slider) SetWindowTextA(slider, text);
}

// The controls that follow a new mode.
void FollowNewMode(LONG id, ScanJob* job) {
  UiLayout& l = Layout();
  const bool colour = IsColourClass(id);
  const bool lineart = UI_IsLineart();
  for (int i = kButtonMaster; i <= kButtonBlue; ++i) Enable(l.pushButtons[i].window, colour);
  if (lineart) {
    // FollowAnyMode disables the highlight and shadow tools in line art, so a pressed one gives
    // way to the frame tool first; otherwise a disabled tool would stay the current one.
    const LONG tool = GetAttrInt(ATTR_TOOL);
    if (tool == kToolHighlight || tool == kToolShadow) UI_PressFrameTool();
  }
  // The highlight slider is left out because line art still uses it: further down it gets the
  // range -2 to 2 and another caption.
  for (int i : {kSliderShadow, kSliderGamma}) {
    Enable(l.sliders[i].slider, !lineart);
    Enable(l.sliders[i].edit, !lineart);
  }
  Enable(l.optionButtons[kOptionFilter].window, !lineart);
  Enable(l.optionButtons[kOptionRotation].window, !lineart);
  // In line art UI_DescreenAvailable isn't called at all. That matters because, besides answering,
  // it can set the job's descreen to none.
  Enable(l.optionButtons[kOptionDescreen].window, !lineart && UI_DescreenAvailable());
  if (CurrentTab == kTabBasic) {
    // Each scale button has an inactive twin. Just one of the two pairs is shown, and only on the
    // basic tab, since showing them on another tab would put them among its controls.
    const bool steps = !lineart && ScaleStepsEnabled;
    Show(l.pushButtons[kButtonScaleSmaller].window, steps);
    Show(l.pushButtons[kButtonScaleLarger].window, steps);
    Show(l.pushButtons[kButtonInactiveSmaller].window, !steps);
    Show(l.pushButtons[kButtonInactiveLarger].window, !steps);
    Enable(l.optionButtons[kOptionScale].window, !lineart);
  }
  HWND highlight = l.sliders[kSliderHighlight].slider;
  if (lineart) {
    Show(l.sliders[kSliderShadow].edit, false);
    Show(l.sliders[kSliderGamma].edit, false);
    if (highlight != nullptr) UI_SetSliderRange(highlight, -2, 2, TRUE);
    SetHighlightSliderText(kDlgJobInfoBright);
  } else {
    // Line art hides these two fields on whatever tab is current, but they come back only on the
    // image quality tab.
    if (CurrentTab == kTabImageQuality) {
      Show(l.sliders[kSliderShadow].edit, true);
      Show(l.sliders[kSliderGamma].edit, true);
    }
    if (highlight != nullptr) UI_SetSliderRange(highlight, 1, 255, TRUE);
    SetHighlightSliderText(kDlgTextHighlight);
  }
  if (Main() != nullptr) {
    RECT area = {270, 189, 506, 274};
    InvalidateRect(Main(), &area, TRUE);
  }
  // Outside the colour modes the channel buttons were disabled above, so the selection goes to the
  // master button; a colour mode takes up the stored channel again.
  UI_SelectChannelButton(colour ? static_cast<int>(GetAttrInt(ATTR_CHANNEL)) : static_cast<int>(kButtonMaster));
  if (id == 2082 || (id == 2081 && job->settings.UMatch)) {
    ResetToneSettings(&g_store.session);
    Window().UI_RefreshFromJob();
  }
  UI_DeferToneRefresh(0);
  HGLOBAL dib = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  // The automatic tones need a preview picture to measure, so without one, or before the window is
  // shown, the job's UAAdj setting has no effect here.
  if (ScanWindowShown && dib != nullptr && job->settings.UAAdj) {
    UI_AutoToneFromPreview(job->frame.left, job->frame.top, job->frame.right, job->frame.bottom);
  }
  Window().UI_RedrawWithTones(FALSE);
}

// Every mode: the toggles, pickers, tone pictures and the auto box.
void FollowAnyMode() {
  // This also runs when the mode stays the same, so repeating a mode command picks up a changed
  // high-bit or colour matching setting.
  UiLayout& l = Layout();
  const bool lineart = UI_IsLineart();
  const bool moreBits = GetAttrInt(ATTR_HIGH_BIT_SCAN) != 0;
  const bool matching = GetAttrInt(ATTR_COLOR_MATCH) != 0;
  if (HWND flip = l.toggles[kToggleFlipRotate].window) {
    EnableWindow(flip, !lineart && !moreBits);
    // For a toggle this word is the offset from its first picture, so orientation 2 paints the
    // third picture. Setting the word doesn't repaint, hence the InvalidateRect.
    UI_SetWord(flip, kWordState, GetAttrInt(ATTR_ORIENTATION));
    InvalidateRect(flip, nullptr, FALSE);
  }
  Enable(l.toggles[kToggleInvert].window, !moreBits && !matching);
  Enable(l.tools[kToolHighlight].window, !lineart && !matching);
  Enable(l.tools[kToolShadow].window, !lineart && !matching);
  Enable(l.bitmapButtons[0].window, !lineart && !matching);
  Enable(l.bitmapButtons[1].window, !lineart && !matching);
  Enable(l.checkBoxes[0].window, !lineart);
}

// The resolution list of the mode, its check and the scale it allows.
void FollowResolution(LONG id) {
  HWND button = Layout().optionButtons[kOptionResolution].window;
  HWND scale = Layout().optionButtons[kOptionScale].window;
  if (button != nullptr) {
    // The check is taken off before UI_SetResolutionPopup changes the list; afterwards the
    // button's menu word may name another menu, and the old one would keep its check.
    HMENU menu = reinterpret_cast<HMENU>(static_cast<LONG_PTR>(UI_GetWord(button, kWordMenu)));
    const LONG old = UI_GetWord(button, kWordChoice);
    if (menu != nullptr && old != 0) CheckMenuItem(menu, old, MF_BYCOMMAND | MF_UNCHECKED);
  }
  LONG resolution = GetAttrInt(ATTR_RESOLUTION);
  if (id == 2084 || id == 2094) {
    // Line art keeps only these four resolutions: 2140 stays 2140, while 2150 becomes 2139.
    if (resolution != 2136 && resolution != 2139 && resolution != 2140 && resolution != 2141) resolution = 2139;
    UI_SetResolutionPopup(true);
    SetAttrInt(ATTR_RESOLUTION, resolution);
    MoveCheck(button, resolution);
    // The scale is put back to 100 % before its button is disabled, as the user couldn't change
    // another value afterwards.
    SetAttrInt(ATTR_SCALE, kScale100);
    MoveCheck(scale, kScale100);
    Enable(scale, false);
  } else {
    UI_SetResolutionPopup(false);
    SetAttrInt(ATTR_RESOLUTION, resolution);
    MoveCheck(button, resolution);
    Enable(scale, ScaleStepsEnabled != FALSE);
  }
}

}  // namespace

bool ChangeScanMode(LONG id) {
  ScanJob* job = CurrentJob();
  if (job == nullptr) return false;
  if (id == 2081 && job->settings.UMatch) {
    job->settings.UMatch = 0;
    SetAttrInt(ATTR_UI_STATE, 0);
  }
  const bool changed = id != g_previousMode;
  if (changed && job->toFile && !UI_ModeAllowsFormat(id, job->fileFormat)) {
    UI_MessageBox(Main(), 21068, 21002, MB_OK | MB_ICONSTOP);
    // The file is chosen as if the new mode were set already.
    const LONG mode = job->settings.UScMd;
    job->settings.UScMd = id;
    const int chosen = Dialogs().UI_SaveJobAs(Main(), job);
    // The old mode is put back whether or not a file was chosen; the new one is stored for good
    // only by the SetAttrInt further down.
    job->settings.UScMd = mode;
    if (!chosen) return false;
    Window().UI_RefreshJobList(0);
  }
  char text[16];
  // Mode 2082 notes the CMYK printer, every other mode the RGB one. Ten digits and the terminator
  // fit in the 16 bytes.
  snprintf(text, sizeof text, "%u", static_cast<unsigned>(CurrentPrinter(id == 2082)));
  WritePrivateProfileStringA("NCM", "NCM_Printer", text, WindowsFilePath(kMainSettingsFile).c_str());
  SetAttrInt(ATTR_SCAN_MODE, id);
  if (changed) {
    // Set first: the refresh below runs this command again.
    g_previousMode = id;
    FollowNewMode(id, job);
  }
  FollowAnyMode();
  FollowResolution(id);
  return true;
}

// After this even a command for the mode already stored counts as a change and runs FollowNewMode.
void ResetScanModeState() { g_previousMode = 0; }
