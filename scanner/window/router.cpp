// The control-event router: owner-drawn controls and system buttons turned
// into settings, previews, scans, dialogs and help; the tone edit fields.
#include "scanner/window/router.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/clock.h"
#include "scanner/core/attributes.h"
#include "scanner/core/bitmap_file.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_jobs.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/children.h"
#include "scanner/window/commands.h"
#include "scanner/window/controls.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/frame.h"
#include "scanner/window/helpers.h"
#include "scanner/window/histograms.h"
#include "scanner/window/ui_seams.h"

// Events from the main window's controls become actions on the current job. UI_OnControlEvent
// sorts them by kind and hands push buttons, sliders and toggles to their own handlers, which
// start previews and scans, open dialogs or change settings. Tone values go from a slider through
// the attributes, but from an edit field straight into the job. Manual tone changes end automatic
// tone, whose results come from AutoTone and need a preview image. SettingSlot picks the settings
// file that the save and delete buttons write.
LONG SettingSlot = 0;

namespace {

constexpr int kMsgWarning = 21001;
constexpr int kMsgError = 21002;
constexpr int kMsgNoSpaceToSave = 21048;
constexpr int kMsgAdfNotReady = 21057;
constexpr int kMsgResetMatchSetting = 21075;
constexpr int kMsgAdfResOutOfRange = 21085;
constexpr int kModelTypeSheetFeed = 14;

BOOL g_scanStarted = FALSE;
// No tool has the number -1, so the first UI_SetToolCursor call for a real tool gets past the
// check for an unchanged one.
LONG g_cursorTool = -1;
DWORD g_scanStartTime = 0;

UiLayout& Layout() { return g_store.layout; }
HWND Main() { return g_store.layout.mainWindow; }

// UpdateWindow paints at once, so the new state shows even if the caller goes on to long work.
void Repaint(HWND w) {
  if (w == nullptr) return;
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
}

void RepaintArea(int left, int top, int right, int bottom) {
  if (Main() == nullptr) return;
  RECT area = {left, top, right, bottom};
  InvalidateRect(Main(), &area, TRUE);
}

// The channel attribute holds a button index, turned here into an array index: 0 for master, 1 to
// 3 for the colours. Outside the colour modes the result is 0 whatever the attribute says.
int ToneChannel() {
  if (!UI_IsColorMode()) return 0;
  return std::clamp<LONG>(GetAttrInt(ATTR_CHANNEL) - kButtonMaster, 0, 3);
}

// Entry 0 is the master channel and 1 to 3 the colours. Callers read the full set, change what
// they need and write it all back, so the other channels keep their values.
struct Tones {
  LONG highlight[4], shadow[4], gamma[4];
};
Tones ReadTones() {
  Tones t = {};
  GetAttribute(ATTR_HIGHLIGHT, t.highlight);
  GetAttribute(ATTR_SHADOW, t.shadow);
  GetAttribute(ATTR_GAMMA, t.gamma);
  return t;
}
void WriteTones(const Tones& t) {
  SetAttribute(ATTR_HIGHLIGHT, t.highlight);
  SetAttribute(ATTR_SHADOW, t.shadow);
  SetAttribute(ATTR_GAMMA, t.gamma);
}

// Called when the user sets a tone by hand. The job's flag is cleared even if the box has no
// window; with the flag already off nothing is repainted.
void UncheckAutoBox() {
  ScanJob* job = CurrentJob();
  if (job == nullptr || !job->settings.UAAdj) return;
  if (HWND box = Layout().checkBoxes[0].window) {
    UI_SetWord(box, kWordState, 0);
    Repaint(box);
  }
  job->settings.UAAdj = 0;
}

void ResetForColourMatching() {
  UI_MessageBox(Main(), kMsgResetMatchSetting, kMsgWarning, MB_OK | MB_ICONEXCLAMATION);
  ResetToneSettings(&g_store.session);
  Window().UI_RefreshFromJob();
}

bool FeederReady() {
  return IsFeederReady(static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE)), &g_scannerStatus) != 0;
}

void AutoToneForJob() {
  ScanJob* job = CurrentJob();
  if (job != nullptr && job->settings.UAAdj) {
    UI_AutoToneFromPreview(job->frame.left, job->frame.top, job->frame.right, job->frame.bottom);
  }
}

void EnableScanButtons(BOOL on) {
  for (int i : {kButtonPreview, kButtonScan}) {
    if (HWND w = Layout().pushButtons[i].window) EnableWindow(w, on);
  }
}

void FreePreviewImages() {
  HGLOBAL dib = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  if (dib != nullptr) GlobalFree(dib);
  dib = nullptr;
  // The stored handle is cleared right after the free, so that later readers of the attribute find
  // no image instead of a freed one.
  SetAttribute(ATTR_PREVIEW_DIB, &dib);
  FreeMatchedPreviews();
  SetAttribute(ATTR_MATCHED_PREVIEW_DIB, &dib);
}

void Preview() {
  g_scanStarted = FALSE;
  // Checked before the old images are freed, so a refused preview leaves the last picture in
  // place.
  if (GetAttrInt(ATTR_ORIGINAL) == kOriginalFeeder && !FeederReady()) {
    UI_MessageBox(Main(), kMsgAdfNotReady, kMsgWarning, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  MSG message;
  // Discards key presses already queued, which would otherwise act on the window after the
  // prescan.
  while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  FreePreviewImages();
  Window().UI_RedrawWithTones(TRUE);
  UI_DisableWindows(TRUE);
  EnableScanButtons(FALSE);
  g_progress.XferPhase = kXferRunning;
  if (Prescan()) {
    HGLOBAL dib = nullptr;
    GetAttribute(ATTR_PREVIEW_DIB, &dib);
    SetAttrInt(ATTR_PREVIEW_TAKEN, dib != nullptr);
    // If bit 0x2000 is set, the other state bits are dropped: 0x2003 becomes 0x2000. Without that
    // bit the state stays as it is.
    if (GetAttrInt(ATTR_UI_STATE) & 0x2000) SetAttrInt(ATTR_UI_STATE, 0x2000);
    // Has to follow the prescan, since the tones are worked out from the new image.
    AutoToneForJob();
  }
  // Runs after a failed prescan too, otherwise the buttons would stay disabled.
  EnableScanButtons(TRUE);
  UI_DisableWindows(FALSE);
  Window().UI_RedrawWithTones(TRUE);
}

void Scan() {
  g_scanStarted = TRUE;
  SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // the wait cursor
  const LONG original = GetAttrInt(ATTR_ORIGINAL);
  if (original == kOriginalFeeder && !FeederReady()) {
    UI_MessageBox(Main(), kMsgAdfNotReady, kMsgError, MB_OK | MB_ICONSTOP);
    return;
  }
  if (g_store.modelCode == kModelTypeSheetFeed && original == kOriginalFeeder) {
    LONG x = 0, y = 0;
    UI_GetOutputSize(CurrentJob(), &x, &y, TRUE);
    // Only colour scans are limited: 600 on both axes passes, 601 on either is refused.
    if ((x > 600 || y > 600) && UI_IsColorMode()) {
      UI_MessageBox(Main(), kMsgAdfResOutOfRange, kMsgError, MB_OK | MB_ICONSTOP);
      return;
    }
  }
  // No is the default button, and any answer but Yes stops the scan before settings are written or
  // a job starts.
  if (UI_FindFullDrive(JobListHead()) != 0 &&
      UI_MessageBox(Main(), kMsgNoSpaceToSave, kMsgWarning, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  // The session is saved only when the keep-setting attribute is on; the preferences are written
  // for every scan that gets this far.
  if (GetAttrInt(ATTR_KEEP_SETTING)) WriteSettingsFile(kMainSettingsFile, TRUE, &g_store.session);
  WritePreferences();
  g_scanStartTime = ClockNow();
  if (GetPrivateProfileIntA("Debug", "TestTime", 0, WindowsFilePath(kMainSettingsFile).c_str()) != 0) {
    UI_Beep();
  }
  RunScanJobs(TRUE);
}

void ResetJobAndRefresh() {
  ResetCurrentJob(&g_store.session);
  SetAttrInt(ATTR_ZOOM, GetAttrInt(ATTR_ZOOM));
  UI_PressFrameTool();
}

void RefreshAfterReset() {
  Window().UI_RefreshFromJob();
  RefreshFrameLimits(FALSE);
  UI_UpdateResolutionItems();
}

std::string SlotFile(int slot) {
  char name[16];
  // Slot 3 gives bvnew03.ini.
  snprintf(name, sizeof name, "bvnew%02d.ini", slot);
  return WindowsFilePath(name);
}

void DeleteSettings() {
  ResetJobAndRefresh();
  RefreshAfterReset();
  UI_DisableWindows(FALSE);
  // Any other slot number still resets the job but leaves the files alone. For 1 to 5 the slot is
  // overwritten with the reset session first, then marked with SettingVer 0.
  if (SettingSlot >= 1 && SettingSlot <= 5) {
    WriteSettingSlot(&g_store.session, SettingSlot);
    WritePrivateProfileStringA("Fotivo", "SettingVer", "0", SlotFile(SettingSlot).c_str());
  }
}

void SetFlip(BOOL* flag, BOOL on, int offButton, int onButton) {
  *flag = on;
  // The flag is already stored by now; the button pair is swapped only while its tab is showing,
  // or it would appear on top of another tab.
  if (CurrentTab != kTabFilters) return;
  HWND shown = Layout().pushButtons[on ? onButton : offButton].window;
  HWND hidden = Layout().pushButtons[on ? offButton : onButton].window;
  if (hidden != nullptr) ShowWindow(hidden, SW_HIDE);
  if (shown != nullptr) ShowWindow(shown, SW_SHOW);
}

// Scales from 400 % (2241) down to 25 % (2247).
void StepScale(bool larger) {
  if (UI_IsLineart()) return;
  const LONG scale = GetAttrInt(ATTR_SCALE);
  if (scale < 2241 || scale > 2247) return;
  if (!larger) {
    // A higher number is a smaller scale: 2243 steps to 2244, and 2247 is the end.
    if (scale < 2247) UI_DoCommand(scale + 1);
    return;
  }
  if (scale == 2241) return;
  const LONG resolution = GetAttrInt(ATTR_RESOLUTION);
  auto among = [resolution](std::initializer_list<LONG> list) {
    return std::find(list.begin(), list.end(), resolution) != list.end();
  };
  // Each larger scale rules out some resolutions, and the lists grow towards 2241. With resolution
  // 2156 a step from 2245 to 2244 passes, but the next one to 2243 is refused. Steps to 2245 and
  // 2246 have no limit.
  const LONG next = scale - 1;
  if (next == 2241 && among({2131, 2151, 2154, 2156, 2159, 2161, 2162})) return;
  if (next == 2242 && among({2154, 2156, 2159, 2161, 2162})) return;
  if (next == 2243 && among({2156, 2159, 2161, 2162})) return;
  if (next == 2244 && among({2159, 2161, 2162})) return;
  UI_DoCommand(next);
}

// Returns 1 for a button it knows, even if the action was refused, and 0 for other indexes.
int PushButtonEvent(int index) {
  switch (index) {
    case kButtonPreview: Preview(); return 1;
    case kButtonScan: Scan(); return 1;
    case 2:
      // Posted rather than sent, so this click finishes before the window starts to close.
      if (Main() != nullptr) PostMessageA(Main(), WM_CLOSE, 0, 0);
      return 1;
    case kButtonMaster:
    case kButtonRed:
    case kButtonGreen:
    case kButtonBlue:
      RepaintArea(270, 189, 300, 245);
      UI_SelectChannelButton(index);
      return 1;
    case kButtonDelete: DeleteSettings(); return 1;
    case kButtonDefaultAll:
      ResetJobAndRefresh();
      // Follows the reset, so the sliders load the job's new values for the master channel.
      UI_SelectChannelButton(kButtonMaster);
      RefreshAfterReset();
      return 1;
    case kButtonAdvanced:
      UI_DisableWindows(TRUE);
      Dialogs().Dlg_Enhancement(0);
      UI_DisableWindows(FALSE);
      return 1;
    case kButtonFlipVerticalOff:
    case kButtonFlipVerticalOn:
      SetFlip(&g_store.flipVertical, index == kButtonFlipVerticalOn, kButtonFlipVerticalOff, kButtonFlipVerticalOn);
      return 1;
    case kButtonFlipHorizontalOff:
    case kButtonFlipHorizontalOn:
      SetFlip(&g_store.flipHorizontal, index == kButtonFlipHorizontalOn, kButtonFlipHorizontalOff,
              kButtonFlipHorizontalOn);
      return 1;
    case kButtonWebLink: Dialogs().UI_OpenWebLink(); return 1;
    case kButtonSaveAs:
      // A slot outside 1 to 4 is saved as slot 5, so the initial SettingSlot of 0 writes there.
      WriteSettingSlot(&g_store.session, SettingSlot >= 1 && SettingSlot <= 4 ? SettingSlot : 5);
      return 1;
    case kButtonUnit: Dialogs().Dlg_CustomUnit(); return 1;
    case kButtonHelp: UI_HelpContents(); return 1;
    case kButtonScaleSmaller: StepScale(false); return 1;
    case kButtonScaleLarger: StepScale(true); return 1;
    default: return 0;
  }
}

void SliderMoved(int index, HWND slider) {
  ScanJob* job = CurrentJob();
  if (job == nullptr || index < 0 || index > 2) return;
  if (GetAttrInt(ATTR_COLOR_MATCH)) {
    // Colour-matched jobs keep neutral tones.
    ResetForColourMatching();
    return;
  }
  const LONG value = UI_GetSliderValue(slider);
  const int c = ToneChannel();
  const bool lineart = UI_IsLineart();
  // In lineart the first slider stands for brightness, so its value must not reach the highlight.
  if (index == kSliderHighlight && lineart) {
    SetAttrInt(ATTR_BRIGHTNESS, value);
  } else {
    Tones t = ReadTones();
    // Highlight stays at least one above shadow: with shadow 100, a slider value of 80 is stored
    // as 101. The next line keeps the same gap from the other side.
    if (index == kSliderHighlight) t.highlight[c] = std::max(value, t.shadow[c] + 1);
    if (index == kSliderShadow) t.shadow[c] = std::min(value, t.highlight[c] - 1);
    if (index == kSliderGamma) t.gamma[c] = value;
    WriteTones(t);
  }
  Window().UI_RedrawWithTones(FALSE);
  // Comes after the tones are stored; a lineart move leaves the automatic box as it is.
  if (!lineart) UncheckAutoBox();
}

void ToggleEvent(int index, HWND toggle) {
  if (index == kToggleFlipRotate) {
    UI_DisableWindows(TRUE);
    Dialogs().Dlg_RotateFlip();
    UI_DisableWindows(FALSE);
    if (toggle != nullptr) {
      // The toggle takes its state from the orientation attribute after the dialog closes, not
      // from the click itself.
      UI_SetWord(toggle, kWordState, GetAttrInt(ATTR_ORIENTATION));
      Repaint(toggle);
    }
  } else if (index == kToggleInvert) {
    if (ScanJob* job = CurrentJob()) job->settings.UInv = !job->settings.UInv;
    Window().UI_RedrawWithTones(FALSE);
  }
}

// Which slider an edit field belongs to; -1 for none.
int SliderOfEdit(HWND edit) {
  // Without this a null window would match a slider that has no edit field.
  if (edit == nullptr) return -1;
  for (int i = 0; i < 3; ++i) {
    if (Layout().sliders[i].edit == edit) return i;
  }
  return -1;
}

// Works out tones from the part of the preview inside `frame`. Returns 0, with nothing changed in
// the job, if there is no image, job or histogram; otherwise 1. `toggled` is true only when the
// user has just clicked the automatic box.
int AutoTone(const RECT& frame, bool toggled) {
  HGLOBAL dib = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  ScanJob* job = CurrentJob();
  if (dib == nullptr || job == nullptr) return 0;
  HGLOBAL* set = UI_HistogramSet(0);
  if (set == nullptr) return 0;
  int bits = 0;
  if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib))) {
    bits = header->biBitCount;
    GlobalUnlock(dib);
  }
  // Both the image and the scan mode must be colour; otherwise a single histogram serves all
  // channels.
  const bool colour = bits >= 9 && UI_IsColorMode();
  if (!Tone_BuildHistograms(set, colour, dib, FALSE, &frame)) return 0;
  if (UI_IsLineart()) {
    // The brightness (-100..100) in the slider's steps (20 each, -2..2).
    LONG brightness = 0;
    Tone_AutoThreshold(set[0], &brightness);
    // Adding or taking 10 before the division rounds to the nearest step: 29 gives 39 / 20 = 1, 30
    // gives 2 and -30 gives -2.
    const LONG steps = std::clamp<LONG>((brightness + (brightness < 0 ? -10 : 10)) / 20, -2, 2);
    if (steps != job->settings.UBrt) SetAttrInt(ATTR_BRIGHTNESS, steps);
    return 1;
  }
  Tones t = {};
  if (colour) {
    // The box was just switched on, so the job still holds the manual tones; they are kept for
    // when it is switched off. Doing this on later automatic runs would overwrite them with
    // automatic values.
    if (toggled && job->settings.UAAdj) {
      for (int c = 0; c < 4; ++c) {
        ManualToneValues.highlight[c] = job->settings.UH.v[c];
        ManualToneValues.shadow[c] = job->settings.US.v[c];
        ManualToneValues.gamma[c] = job->settings.UG.v[c];
      }
    }
    // Negatives get a separate range and gamma for each colour, found from that colour's own
    // histogram.
    if (UI_IsNegativeOriginal()) {
      for (int c = 1; c < 4; ++c) {
        Tone_ClipPoints(set[c], 256, &t.highlight[c], &t.shadow[c]);
        Tone_AutoGamma(set[c], 256, t.highlight[c], t.shadow[c], &t.gamma[c]);
      }
    } else {
      LONG h = 255, s = 0, g = 100;
      // Other originals share one range and one gamma across the three colours, so the correction
      // does not shift their balance.
      Tone_ClipPoints3(set, 256, &h, &s);
      Tone_AutoGamma(set[0], 256, h, s, &g);
      for (int c = 1; c < 4; ++c) {
        t.highlight[c] = h;
        t.shadow[c] = s;
        t.gamma[c] = g;
      }
    }
    // Master stays neutral because the correction already sits in the three colour channels.
    t.highlight[0] = 255;
    t.shadow[0] = 0;
    t.gamma[0] = 100;
  } else {
    LONG h = 255, s = 0, g = 100;
    Tone_ClipPoints(set[0], 256, &h, &s);
    Tone_AutoGamma(set[0], 256, h, s, &g);
    for (int c = 0; c < 4; ++c) {
      t.highlight[c] = h;
      t.shadow[c] = s;
      t.gamma[c] = g;
    }
  }
  // With the box on the new tones are stored; with it off the results are dropped and the kept
  // manual tones come back.
  if (job->settings.UAAdj) {
    WriteTones(t);
  } else {
    Tones manual = {};
    std::copy(std::begin(ManualToneValues.highlight), std::end(ManualToneValues.highlight), manual.highlight);
    std::copy(std::begin(ManualToneValues.shadow), std::end(ManualToneValues.shadow), manual.shadow);
    std::copy(std::begin(ManualToneValues.gamma), std::end(ManualToneValues.gamma), manual.gamma);
    WriteTones(manual);
  }
  return 1;
}

}  // namespace

void UI_SelectChannelButton(int index) {
  // An index that is not a channel button selects master.
  if (index < kButtonMaster || index > kButtonBlue) index = kButtonMaster;
  for (int i = kButtonMaster; i <= kButtonBlue; ++i) {
    if (HWND w = Layout().pushButtons[i].window) {
      UI_SetWord(w, kWordState, i == index);
      Repaint(w);
    }
  }
  // Stored before the job check, so the channel changes even when there is no job to fill the
  // sliders from.
  SetAttrInt(ATTR_CHANNEL, index);
  ScanJob* job = CurrentJob();
  if (job == nullptr) return;
  const int c = index - kButtonMaster;
  const JobSettings& s = job->settings;
  // In the order of the sliders; in lineart the first shows brightness instead of highlight.
  const LONG values[3] = {UI_IsLineart() ? s.UBrt : s.UH.v[c], s.US.v[c], s.UG.v[c]};
  for (int i = 0; i < 3; ++i) {
    const SliderSlot& slot = Layout().sliders[i];
    if (slot.slider == nullptr) continue;
    UI_SetSliderValue(slot.slider, values[i], TRUE);
    UI_ShowSliderValue(slot.slider);
  }
}

void UI_PressFrameTool() {
  for (int i = 0; i < 9; ++i) {
    HWND tool = Layout().tools[i].window;
    if (tool == nullptr) continue;
    const LONG state = i == kToolFrame;
    // Tools already in the right state are not repainted.
    if (UI_GetWord(tool, kWordState) != state) {
      UI_SetWord(tool, kWordState, state);
      Repaint(tool);
    }
  }
  SetAttrInt(ATTR_TOOL, kToolFrame);
  UI_SetToolCursor(kToolFrame);
}

void UI_HelpContents() {
  const std::string fallback = WindowsFilePath("Fotivo.hlp");
  char file[129] = {};
  // The fallback path applies when the settings file has no such key; a path over 128 characters
  // is cut to fit.
  GetPrivateProfileStringA("FOTIVO_TWAIN", "Help File", fallback.c_str(), file, sizeof file,
                           WindowsFilePath(kMainSettingsFile).c_str());
  WinHelpA(Main(), file, HELP_CONTENTS, 0);
}

// Returns 1 for each kind listed, including those that need no action here, and 0 for an unknown
// kind.
int UI_OnControlEvent(int kind, int index, HWND window) {
  switch (kind) {
    case kEventTool:
      SetAttrInt(ATTR_TOOL, index);
      UI_SetToolCursor(index);
      return 1;
    case kEventCheck:
      if (index == 0) {
        ScanJob* job = CurrentJob();
        if (job == nullptr) return 1;
        // Must be set before UI_AutoToneOnToggle, which reads the flag to choose between automatic
        // and kept manual tones.
        job->settings.UAAdj = window != nullptr && UI_GetWord(window, kWordState) != 0;
        SetFocus(Main());
        UI_AutoToneOnToggle(job->frame.left, job->frame.top, job->frame.right, job->frame.bottom);
        Window().UI_RedrawWithTones(FALSE);
      }
      return 1;
    case kEventSlider: SliderMoved(index, window); return 1;
    case kEventPushButton: return PushButtonEvent(index);
    case kEventChoice:
    case 7:
    case 8:
    case kEventText: return 1;
    case kEventPictureButton:
      if (index >= 0 && index <= 3) {
        UI_DisableWindows(TRUE);
        Dialogs().Dlg_Enhancement(index);
        UI_DisableWindows(FALSE);
      }
      return 1;
    case kEventToggle: ToggleEvent(index, window); return 1;
    default: return 0;
  }
}

// Takes the typed value into the job and moves the slider to match. Returns 0 only when the
// numeric filter refuses the text; a missing slider or job, or an unchanged value, still returns
// 1.
int UI_CommitSliderEdit(HWND edit, int slider) {
  if (slider < 0 || slider > 2 || edit == nullptr) return 1;
  char text[32] = {};
  GetWindowTextA(edit, text, 10);
  const bool gamma = slider == kSliderGamma;
  if (!UI_FilterNumericText(text, !gamma)) {
    UI_Beep();
    DWORD start = 0, end = 0;
    // Setting the text moves the caret to the start, so the selection is read before and put back
    // after.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SetWindowTextA(edit, text);
    SendMessageA(edit, EM_SETSEL, start, end);
    return 0;
  }
  HWND bar = Layout().sliders[slider].slider;
  // Gamma is typed as a decimal and held in hundredths: 1.45 becomes 145.
  LONG value = gamma ? static_cast<LONG>(atof(text) * 100 + 0.5) : UI_ParseInt(text);
  if (bar == nullptr || value == UI_GetSliderValue(bar)) return 1;
  UI_DeferToneRefresh(1200);
  ScanJob* job = CurrentJob();
  if (job == nullptr) return 1;
  JobSettings& s = job->settings;
  const int c = std::clamp<LONG>(GetAttrInt(ATTR_CHANNEL) - kButtonMaster, 0, 3);
  // Written into the job directly: the store would rewrite the field the
  // user is typing in.
  if (slider == kSliderHighlight && UI_IsLineart()) {
    value = std::clamp<LONG>(value, -2, 2);
    s.UBrt = value;
  } else if (slider == kSliderHighlight) {
    // The lower limit of 1 leaves room for a shadow of 0 below it. With shadow 100, a typed 80
    // then becomes 101.
    value = std::clamp<LONG>(value, 1, 255);
    if (value <= s.US.v[c]) value = s.US.v[c] + 1;
    s.UH.v[c] = value;
  } else if (slider == kSliderShadow) {
    value = std::clamp<LONG>(value, 0, 254);
    if (value >= s.UH.v[c]) value = s.UH.v[c] - 1;
    s.US.v[c] = value;
  } else {
    // In typed form this is 0.10 to 10.00.
    value = std::clamp<LONG>(value, 10, 1000);
    s.UG.v[c] = value;
  }
  UI_SetSliderValue(bar, value, TRUE);
  return 1;
}

void UI_CommitEditByWindow(HWND edit) {
  const int slider = SliderOfEdit(edit);
  if (slider >= 0) UI_CommitSliderEdit(edit, slider);
}

void UI_OnToneEditChanged(HWND edit) {
  // Text that the program sets while the focus is elsewhere must not end automatic tone; only
  // typing in the field does.
  if (SliderOfEdit(edit) < 0 || GetFocus() != edit) return;
  UncheckAutoBox();
  if (GetAttrInt(ATTR_COLOR_MATCH)) ResetForColourMatching();
}

void UI_OnEditChanged(HWND edit) {
  // The value is stored first, so with colour matching on the reset that follows replaces it.
  UI_CommitEditByWindow(edit);
  UI_OnToneEditChanged(edit);
}

// Goes on with the job list that Scan started with TRUE.
void UI_NextScanJob() { RunScanJobs(FALSE); }

void UI_SetToolCursor(LONG tool) {
  if (tool == g_cursorTool) return;
  g_cursorTool = tool;
  HCURSOR cursor = nullptr;
  // A value above 8 is itself a cursor handle, not a tool number.
  if (tool > 8) {
    cursor = reinterpret_cast<HCURSOR>(static_cast<LONG_PTR>(tool));
  } else {
    UINT id = 0;
    switch (tool) {
      case 2: id = 771; break;
      case 3: id = 753; break;
      case 4: id = 755; break;
      case 5: id = 756; break;
      case 6:
      case 8: id = 754; break;
      case 7: id = 766; break;
      // Tools without a cursor of their own leave id at 0 and end up with the arrow.
      default: break;
    }
    if (id != 0) cursor = UI_LoadCursor(id);
  }
  // A cursor the resources lack shows as the arrow.
  if (cursor == nullptr) cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  SetCursor(cursor);
  // SetCursor lasts only until the mouse next moves; the class cursor keeps the shape over the
  // preview.
  if (HWND preview = Layout().previewWindow) UI_SetClassCursor(preview, cursor);
}

int UI_AutoToneFromPreview(LONG left, LONG top, LONG right, LONG bottom) {
  // False leaves the kept manual tones untouched.
  return AutoTone(RECT{left, top, right, bottom}, false);
}

int UI_AutoToneOnToggle(LONG left, LONG top, LONG right, LONG bottom) {
  return AutoTone(RECT{left, top, right, bottom}, true);
}
