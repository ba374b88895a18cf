// The command dispatcher: settings, frame and information menus, the
// choice lists' settings (scan mode, original, resolution, unit, descreen,
// filter, scale, rotation, quick-settings slots, image area) and the colour
// profiles' printers.
#include "scanner/window/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/bitmap_file.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/children.h"
#include "scanner/window/children_table.h"
#include "scanner/window/commands_internal.h"
#include "scanner/window/controls.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/router.h"
#include "scanner/window/ui_seams.h"

namespace {

constexpr UINT kRulerUnitMessage = 1027;

// The chosen profile numbers, 0 for none. ChoosePrinter stores id - 2301, so ids 2302 to 2499 give
// 1 to 198.
LONG g_rgbPrinter = 0;
LONG g_cmykPrinter = 0;

UiLayout& Layout() { return g_store.layout; }
HWND Main() { return g_store.layout.mainWindow; }
// The handle may be null, and every use in this file copes with that.
HWND OptionWindow(int index) { return g_store.layout.optionButtons[index].window; }

// Both ends count, so 2146 to 2148 covers three ids.
bool Between(LONG v, LONG low, LONG high) { return v >= low && v <= high; }

// A modal step with the scanner and preview windows disabled around it.
template <class F>
auto Modal(F step) {
  UI_DisableWindows(TRUE);
  // The step must return a value, since a void result cannot be stored here. That is why the
  // callers' lambdas return what their dialogs return.
  auto result = step();
  UI_DisableWindows(FALSE);
  return result;
}

// The zoom set again, the frame tool, the controls from the job, the frame
// clamped, the resolution items; the windows enabled again.
void Refresh() {
  SetAttrInt(ATTR_ZOOM, GetAttrInt(ATTR_ZOOM));
  UI_PressFrameTool();
  Window().UI_RefreshFromJob();
  RefreshFrameLimits(FALSE);
  UI_UpdateResolutionItems();
  // Ends the disabling that command 2001 starts before its dialog; without it the windows would
  // stay dead after a successful load.
  UI_DisableWindows(FALSE);
}

void WriteNcm(const char* key, LONG value) {
  char text[16];
  // Sixteen characters hold any 32-bit unsigned number, which has at most ten digits.
  snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  WritePrivateProfileStringA("NCM", key, text, WindowsFilePath(kMainSettingsFile).c_str());
}

void Reconnect() {
  DWORD handle = static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE));
  // The reservation is given back while the handle is still open, using the value that the earlier
  // reserve call filled in. Closing first would leave no handle to send the command on.
  DeviceCommand(handle, NDCMD_RELEASE, &g_deviceReservation, nullptr, &g_scannerStatus);
  DeviceClose(handle, &g_scannerStatus);
  UI_DisableWindows(TRUE);
  UI_DisableWindows(FALSE);
  handle = 0;
  if (DeviceOpen(&handle, GetPortAddress(), &g_scannerStatus) == 0) {
    DeviceCommand(handle, NDCMD_RESERVE, nullptr, &g_deviceReservation, &g_scannerStatus);
  }
  // Stored whether or not the open succeeded, so the attribute no longer names the handle closed
  // above.
  SetAttrInt(ATTR_DEVICE_HANDLE, static_cast<LONG>(handle));
}

// Returns false when the command ended before storing anything.
bool ChangeOriginal(LONG id) {
  const DWORD handle = static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE));
  // These originals need the transparency adapter. If it is not ready, the message is shown and
  // false goes back before anything is stored, so the list keeps its old check.
  const bool film = id == 2102 || id == 2103 || id == 2105 || id == 2111 || Between(id, 2113, 2116);
  if (film && !IsTransparencyAdapterReady(handle, &g_scannerStatus)) {
    UI_MessageBox(Main(), 21022, 21002, MB_OK | MB_ICONSTOP);
    return false;
  }
  // This original also switches the preview to the scanner's full width and height, which is what
  // command 2016 sets.
  if (id == 2105) UI_DoCommand(2016);
  // The feeder is asked only on a change to it, so choosing the feeder again while it is already
  // set cannot fail here.
  if (id == kOriginalFeeder && GetAttrInt(ATTR_ORIGINAL) != kOriginalFeeder &&
      !IsFeederReady(handle, &g_scannerStatus)) {
    UI_MessageBox(Main(), 21057, 21002, MB_OK | MB_ICONSTOP);
    return false;
  }
  SetAttrInt(ATTR_ORIGINAL, id);
  return true;
}

// Swaps the pairs at once, without waiting for a tab change. It does not look at the tab itself,
// so it may be called only while the Basic tab is shown.
void ShowScaleSteps(bool steps) {
  const UiLayout& l = Layout();
  auto show = [](HWND w, bool on) {
    if (w != nullptr) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
  };
  show(l.pushButtons[kButtonScaleSmaller].window, steps);
  show(l.pushButtons[kButtonScaleLarger].window, steps);
  show(l.pushButtons[kButtonInactiveSmaller].window, !steps);
  show(l.pushButtons[kButtonInactiveLarger].window, !steps);
}

void EnableDescreenButton() {
  if (HWND descreen = OptionWindow(kOptionDescreen)) EnableWindow(descreen, UI_DescreenAvailable());
}

void ChangeResolution(LONG id) {
  if (CurrentTab == kTabBasic && !UI_IsLineart()) {
    HWND scale = OptionWindow(kOptionScale);
    // This test must come before the wider range below, which contains these ids. Thus 2147 turns
    // scaling off and 2150 turns it on, while ids 2181 to 2197 match neither and leave the
    // controls alone.
    if (id == 2143 || Between(id, 2146, 2148)) {
      if (scale != nullptr) EnableWindow(scale, FALSE);
      ShowScaleSteps(false);
      ScaleStepsEnabled = FALSE;
    } else if (Between(id, 2131, 2174)) {
      if (scale != nullptr) EnableWindow(scale, TRUE);
      ShowScaleSteps(true);
      ScaleStepsEnabled = TRUE;
    }
  }
  if (id == 2131 || id == 2132) ScaleStepsEnabled = TRUE;
  // Stored before the two calls below, because the descreen check reads the resolution from this
  // attribute.
  SetAttrInt(ATTR_RESOLUTION, id);
  EnableDescreenButton();
  UI_ApplyScale();
}

void ChangeResolutionUnit(LONG id) {
  HWND unitButton = OptionWindow(kOptionResolutionUnit);
  const LONG checked = unitButton ? UI_GetWord(unitButton, kWordChoice) : GetAttrInt(ATTR_RES_UNIT);
  if (id != checked) {
    if (HWND resolution = OptionWindow(kOptionResolution)) {
      // The window word holds the menu handle as a LONG. Widening it through LONG_PTR restores a
      // full handle, which works in 64-bit programs because Windows keeps its menu handles within
      // 32 bits.
      HMENU menu = reinterpret_cast<HMENU>(static_cast<LONG_PTR>(UI_GetWord(resolution, kWordMenu)));
      const LONG old = UI_GetWord(resolution, kWordChoice);
      // The old check is removed while the old popup is still attached; after the swap it would
      // stay ticked in a menu this button no longer reaches.
      if (menu != nullptr && old != 0) CheckMenuItem(menu, old, MF_BYCOMMAND | MF_UNCHECKED);
    }
    SetAttrInt(ATTR_RES_UNIT, id);
    UI_SetResolutionPopup(GetAttrInt(ATTR_SCAN_MODE) == 2084 || GetAttrInt(ATTR_SCAN_MODE) == 2094);
    // Running the stored resolution as a command puts the check into the newly attached popup and
    // repeats the descreen and scale checks.
    UI_DoCommand(GetAttrInt(ATTR_RESOLUTION));
    if (GetAttrInt(ATTR_UNIT) == 2022) {
      // One attribute carries two numbers: the low word goes to the x ruler and the high word to
      // the y ruler.
      const LONG pixels = GetAttrInt(ATTR_SCAN_PIXELS);
      if (HWND x = Layout().xRuler) SendMessageA(x, kRulerUnitMessage, 2022, LOWORD(pixels));
      if (HWND y = Layout().yRuler) SendMessageA(y, kRulerUnitMessage, 2022, HIWORD(pixels));
    }
  } else {
    UI_SetResolutionPopup(GetAttrInt(ATTR_SCAN_MODE) == 2084 || GetAttrInt(ATTR_SCAN_MODE) == 2094);
  }
  UI_UpdateResolutionItems();
}

void CustomResolution() {
  Modal([] { return Dialogs().Dlg_CustomDpi(); });
  // The dialog's result is not used; what counts is the resolution stored once it has closed.
  const LONG resolution = GetAttrInt(ATTR_RESOLUTION);
  if (HMENU menu = UI_OptionMenu(GetAttrInt(ATTR_RES_UNIT) == 2207 ? kMenuLpi : kMenuDpi)) {
    // The custom items draw their values: repaint them by touching them.
    const LONG first = GetAttrInt(ATTR_RES_UNIT) == 2207 ? 2195 : 2146;
    for (LONG id = first; id < first + 3; ++id) {
      MENUITEMINFOA item = {};
      item.cbSize = sizeof item;
      // Only the item data is read and written back, so text, state and check of the item stay as
      // they are.
      item.fMask = MIIM_DATA;
      if (GetMenuItemInfoA(menu, id, FALSE, &item)) SetMenuItemInfoA(menu, id, FALSE, &item);
    }
  }
  EnableDescreenButton();
  UI_ApplyScale();
  // The check goes to the resolution now stored, not to 2145 or 2194, which merely opened the
  // dialog. RunCase therefore marks the command as ended, so that UI_DoCommand does not move it
  // again.
  MoveCheck(OptionWindow(kOptionResolution), resolution);
}

// The quick-settings slot n; without the colour channel for 2266.
void UseSlot(int n, bool channel) {
  SettingSlot = n;
  ReadSettingSlot(&g_store.session, n);
  SetAttrInt(ATTR_ZOOM, GetAttrInt(ATTR_ZOOM));
  // These keys hold command ids, so running them sets the attributes and moves the checks as a
  // menu choice would. A missing key reads as 0, which matches no command and changes nothing.
  for (const char* key : {"ScanResolution", "ScanType", "nDocumentType"}) UI_DoCommand(UI_ReadSlotKey(n, key));
  if (channel) {
    const int c = UI_ReadSlotKey(n, "nColorChannel");
    // Only 4 to 6 name a colour channel; any other value, including the 0 of a missing key,
    // selects the master button.
    UI_SelectChannelButton(c >= kButtonRed && c <= kButtonBlue ? c : kButtonMaster);
  }
  const int rotate = UI_ReadSlotKey(n, "nSRotate");
  UI_DoCommand(rotate == 0 ? 2251 : rotate == 1 ? 2252 : rotate == 2 ? 2253 : 2254);
  // The slot's state picks the On or the Off button explicitly, so the result does not depend on
  // how the flip stood before.
  UI_OnControlEvent(kEventPushButton, UI_ReadSlotKey(n, "nFlipVertical") ? kButtonFlipVerticalOn : kButtonFlipVerticalOff,
                    nullptr);
  UI_OnControlEvent(kEventPushButton,
                    UI_ReadSlotKey(n, "nFlipHorizontal") ? kButtonFlipHorizontalOn : kButtonFlipHorizontalOff, nullptr);
  UI_PressFrameTool();
  Window().UI_RefreshFromJob();
  RefreshFrameLimits(FALSE);
  UI_UpdateResolutionItems();
}

// Printer profiles: false when nothing changed.
bool ChoosePrinter(int id) {
  if (id == 2300) {
    // Command 2300 clears the RGB choice alone and leaves the CMYK one. It returns before the
    // previews are dropped.
    if (g_rgbPrinter != 0) {
      g_rgbPrinter = 0;
      WriteNcm("NCM_RGB", 0);
    }
    return false;
  }
  if (!Between(id, 2302, 2499)) return false;
  const LONG n = id - 2301;
  const bool cmyk = GetAttrInt(ATTR_SCAN_MODE) == 2082;
  // A reference, so the assignment below lands in the global that belongs to the current mode;
  // mode 2082 takes the CMYK one.
  LONG& index = cmyk ? g_cmykPrinter : g_rgbPrinter;
  // Choosing the same profile again ends here and spares the file write, the freed previews and
  // the redraw.
  if (index == n) return false;
  index = n;
  WriteNcm(cmyk ? "NCM_CMYK" : "NCM_RGB", n);
  SetAttrInt(ATTR_UI_STATE, 0x2000);
  FreeMatchedPreviews();
  HGLOBAL none = nullptr;
  // The attribute is set to a null handle after the previews are freed, before the redraw asks for
  // tones again.
  SetAttribute(ATTR_MATCHED_PREVIEW_DIB, &none);
  SetAttrInt(ATTR_UI_STATE, 0);
  Window().UI_RedrawWithTones(FALSE);
  return true;
}

// The command's case; the option button whose check it moves (or null).
HWND RunCase(int id, bool* ended) {
  ScanJob* job = CurrentJob();
  switch (id) {
    case 2001:
      UI_DisableWindows(TRUE);
      if (LoadSettingsDialog()) {
        Refresh();
      } else {
        UI_DisableWindows(FALSE);
      }
      return nullptr;
    case 2002: SaveSettings(); return nullptr;
    case 2003: SaveSettingsAs(); return nullptr;
    case 2004:
      ReadSettingSlot(&g_store.session, 1);
      // Refresh is needed because the slot was read straight into the session, past the commands
      // that would have updated the controls.
      Refresh();
      return nullptr;
    case 2005: Modal([] { return WriteSettingSlot(&g_store.session, 1); }); return nullptr;
    case 2006:
      ResetCurrentJob(&g_store.session);
      Refresh();
      return nullptr;
    case 2007: Modal([] { return Dialogs().Dlg_MonitorGamma(); }); return nullptr;
    case 2008: Reconnect(); return nullptr;
    case 2009:
      if (job != nullptr) job->settings.UMBit = !job->settings.UMBit;
      Window().UI_RefreshFromJob();
      Window().UI_RedrawWithTones(FALSE);
      return nullptr;
    case 2017:
      SetAttrInt(ATTR_PREVIEW_SIZE, 2017);
      Modal([] { return Dialogs().Dlg_CustomPreview(); });
      return nullptr;
    case 2027: Modal([] { return Dialogs().Dlg_Preferences(); }); return nullptr;
    case 2029:
    case 2030:
      UI_DisableWindows(TRUE);
      UI_DisableWindows(FALSE);
      return nullptr;
    case 2042: Modal([] { return NewJob(FALSE); }); return nullptr;
    case 2043: DeleteCurrentJob(); return nullptr;
    case 2044:
      if (GetAttrInt(ATTR_FRAME_MODE) == 2121) SetAttrInt(ATTR_FRAME_MODE, 2122);
      NewJob(FALSE);
      return nullptr;
    case 2045:
      if (Modal([job] { return Dialogs().UI_SaveJobAs(Main(), job); })) Window().UI_RefreshJobList(0);
      return nullptr;
    case 2051: UI_HelpContents(); return nullptr;
    case 2052: Modal([] { return Dialogs().Dlg_ScannerInfo(); }); return nullptr;
    case 2053: SetAttrInt(ATTR_SHOW_RULER, !GetAttrInt(ATTR_SHOW_RULER)); return nullptr;
    case 2054: Dialogs().UI_ShowAbout(Main()); return nullptr;
    case 2061:
    // Menu commands for preview and scan are passed on as button presses, so both ways run through
    // one handler.
    case 2281: UI_OnControlEvent(kEventPushButton, kButtonPreview, nullptr); return nullptr;
    case 2062:
    case 2282:
    case 2285: UI_OnControlEvent(kEventPushButton, kButtonScan, nullptr); return nullptr;
    case 2064:
      if (Main() != nullptr) ShowWindow(Main(), IsIconic(Main()) ? SW_RESTORE : SW_MINIMIZE);
      return nullptr;
    case 2068:
      if (Main() != nullptr) SetFocus(Main());
      return nullptr;
    case 2145:
    case 2194:
      CustomResolution();
      *ended = true;
      return nullptr;
    case 2206:
    // The button is returned so that UI_DoCommand moves the check afterwards; ChangeResolutionUnit
    // still needs the old choice to see whether the unit changed.
    case 2207: ChangeResolutionUnit(id); return OptionWindow(kOptionResolutionUnit);
    case 2249:
      if (Modal([] { return Dialogs().Dlg_Scale(); })) {
        // The custom scale is stored only when the dialog was confirmed. Otherwise no button is
        // returned and the check stays on the former scale.
        SetAttrInt(ATTR_SCALE, 2249);
        EnableDescreenButton();
        return OptionWindow(kOptionScale);
      }
      EnableDescreenButton();
      return nullptr;
    case 2266:
      UseSlot(1, false);
      // 2266 has no check of its own here; it loads slot 1, so the tick goes to 2261, the normal
      // item of that slot.
      MoveCheck(OptionWindow(kOptionSavedSetting), 2261);
      *ended = true;
      return nullptr;
    case 2277: SetAttrInt(ATTR_DOCUMENT_TYPE, 2277); return OptionWindow(kOptionImageArea);
    default: break;
  }
  if (Between(id, 2011, 2016)) {
    SetAttrInt(ATTR_PREVIEW_SIZE, id);
    SetAttrInt(ATTR_PREVIEW_ALIGN, 1);
    Prev_ApplySizePreset(id);
  } else if (Between(id, 2019, 2024)) {
    SetAttrInt(ATTR_UNIT, id);
  } else if (Between(id, 2081, 2098)) {
    if (!ChangeScanMode(id)) *ended = true;
    return *ended ? nullptr : OptionWindow(kOptionScanMode);
  } else if (Between(id, 2101, 2116)) {
    if (!ChangeOriginal(id)) {
      *ended = true;
      return nullptr;
    }
    return OptionWindow(kOptionOriginal);
  } else if (Between(id, 2131, 2174) || Between(id, 2181, 2197)) {
    ChangeResolution(id);
    return OptionWindow(kOptionResolution);
  } else if (Between(id, 2211, 2214) || Between(id, 2217, 2219)) {
    SetAttrInt(ATTR_DESCREEN, id);
    return OptionWindow(kOptionDescreen);
  } else if (Between(id, 2223, 2227) || Between(id, 2232, 2234)) {
    SetAttrInt(ATTR_FILTER, id);
    return OptionWindow(kOptionFilter);
  } else if (Between(id, 2241, 2247)) {
    SetAttrInt(ATTR_SCALE, id);
    EnableDescreenButton();
    return OptionWindow(kOptionScale);
  } else if (Between(id, 2251, 2254)) {
    g_store.rotationStep = id - 2251;
    return OptionWindow(kOptionRotation);
  } else if (Between(id, 2261, 2265)) {
    // Slots are numbered from 1: 2263 loads slot 3.
    UseSlot(id - 2260, true);
    return OptionWindow(kOptionSavedSetting);
  } else if (Between(id, 2271, 2275)) {
    SetAttrInt(ATTR_DOCUMENT_TYPE, id);
    Dialogs().Prev_SetDocumentFrame(id - 2271);
    return OptionWindow(kOptionImageArea);
  }
  return nullptr;
}

}  // namespace

void UI_SetResolutionPopup(bool lineart) {
  HWND button = OptionWindow(kOptionResolution);
  if (button == nullptr) return;
  // Line art offers its four resolutions; otherwise the list of the unit.
  const int popup = lineart ? kMenuLineartDpi : GetAttrInt(ATTR_RES_UNIT) == 2207 ? kMenuLpi : kMenuDpi;
  if (HMENU menu = UI_OptionMenu(popup)) UI_SetWord(button, kWordMenu, static_cast<LONG>(reinterpret_cast<LONG_PTR>(menu)));
}

// The button's choice word remembers which item is ticked, with 0 for none, so the old item can be
// cleared without searching the menu. The choice is stored even when no menu is attached.
// UpdateWindow repaints at once instead of waiting for the next paint message.
void MoveCheck(HWND button, LONG id) {
  if (button == nullptr) return;
  HMENU menu = reinterpret_cast<HMENU>(static_cast<LONG_PTR>(UI_GetWord(button, kWordMenu)));
  const LONG old = UI_GetWord(button, kWordChoice);
  if (menu != nullptr && old != 0) CheckMenuItem(menu, old, MF_BYCOMMAND | MF_UNCHECKED);
  UI_SetWord(button, kWordChoice, id);
  if (menu != nullptr) CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
  InvalidateRect(button, nullptr, FALSE);
  UpdateWindow(button);
}

LONG CurrentPrinter(bool cmyk) { return cmyk ? g_cmykPrinter : g_rgbPrinter; }

// Handlers call this again for settings that depend on each other, so it can be entered while an
// outer command is still running. It returns 1 for every id, even an unknown or refused one, so
// the result does not tell success.
int UI_DoCommand(int id) {
  Dialogs().UI_HideHelpTip();
  bool ended = false;
  HWND option = nullptr;
  if (Between(id, 2001, 2285)) option = RunCase(id, &ended);
  // Ended commands were either refused or have placed their check themselves, so the step below
  // must not run for them.
  if (ended) return 1;
  if (id == 2300 || Between(id, 2302, 2499)) ChoosePrinter(id);
  if (option != nullptr) MoveCheck(option, id);
  return 1;
}

BOOL UI_DescreenAvailable() {
  HWND descreen = OptionWindow(kOptionDescreen);
  if (descreen != nullptr) {
    HMENU menu = reinterpret_cast<HMENU>(static_cast<LONG_PTR>(UI_GetWord(descreen, kWordMenu)));
    const LONG old = UI_GetWord(descreen, kWordChoice);
    if (menu != nullptr && old != 0) CheckMenuItem(menu, old, MF_BYCOMMAND | MF_UNCHECKED);
  }
  ScanJob* job = CurrentJob();
  if (job == nullptr) return FALSE;
  const LONG resolution = GetAttrInt(ATTR_RESOLUTION);
  // All conditions must hold: no line art, a resolution outside 2141 to 2143 and 2146 to 2148, and
  // a scale of 100.
  const bool available = !UI_IsLineart() && !Between(resolution, 2141, 2143) && !Between(resolution, 2146, 2148) &&
                         job->settings.UScaleId == kScale100;
  // Asking can change the job: an active descreen setting that no longer fits is switched off
  // through the normal command path.
  if (!available && job->settings.UDsc != kDescreenNone) UI_DoCommand(kDescreenNone);
  return available;
}

int UI_ApplyScale() {
  ScanJob* job = CurrentJob();
  if (job == nullptr) return 1;
  const LONG scale = job->settings.UScaleId;
  float x = 0, y = 0;
  switch (scale) {
    case 2241: x = 400; break;
    case 2242: x = 250; break;
    case 2243: x = 200; break;
    case 2244: x = 150; break;
    case 2246: x = 50; break;
    case 2247: x = 25; break;
    case kScaleCustom: {
      const float r = static_cast<float>(GetJobResolution(job));
      const float fw = (job->frame.right - job->frame.left) * 0.00083333335f;
      // The factor is 1/1200, so a frame 10200 units wide gives 8.5.
      const float fh = (job->frame.bottom - job->frame.top) * 0.00083333335f;
      // Each axis has its own unit and is converted separately, whereas a preset uses one
      // percentage for both.
      x = Unit_Convert(job->settings.UXScale, 6, job->settings.UWidthUnitId, fw, r);
      y = Unit_Convert(job->settings.UYScale, 6, job->settings.UHeightUnitId, fh, r);
      break;
    }
    default: return 1;
  }
  if (scale != kScaleCustom) y = x;
  if (Scale_WithinLimit(job, x, y)) return 1;
  UI_Beep();
  ShowDeviceMessage(51, 0);
  // Over the limit, the scale falls back to 100 through the command path and 0 is returned. Every
  // other way out, including no job or a scale not listed above, returns 1.
  UI_DoCommand(kScale100);
  return 0;
}

void UI_UpdateResolutionItems() {
  HWND button = OptionWindow(kOptionResolution);
  if (button == nullptr) return;
  HMENU dpi = UI_OptionMenu(kMenuDpi);
  // With fewer than two lenses there is no limit, and the frame is not tested at all.
  const bool allowed = g_store.info.caps.lensCount < 2 || UI_FrameFitsLensArea();
  if (!allowed) {
    const LONG resolution = GetAttrInt(ATTR_RESOLUTION);
    // A resolution about to be greyed is replaced by 2166. This runs before the menu is checked
    // for null, so the setting is corrected even without a popup.
    if (resolution == 2168 || resolution == 2169 || resolution == 2172) UI_DoCommand(2166);
  }
  if (dpi == nullptr) return;
  for (UINT id : {2168u, 2169u, 2172u}) EnableMenuItem(dpi, id, MF_BYCOMMAND | (allowed ? MF_ENABLED : MF_GRAYED));
}

int UI_ReadSlotKey(int slot, const char* key) {
  // Any slot outside 1 to 5 is read as slot 5; slot 3 gives bvnew03.ini.
  if (slot < 1 || slot > 5) slot = 5;
  char name[16];
  snprintf(name, sizeof name, "bvnew%02d.ini", slot);
  char text[32] = {};
  GetPrivateProfileStringA("system", key, "UNKNOWN", text, sizeof text, WindowsFilePath(name).c_str());
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  // The default text holds no digits, so a missing key yields 0 just like a stored 0, and callers
  // cannot tell them apart.
  const int result = end == text ? 0 : static_cast<int>(value);
  char trace[96];
  snprintf(trace, sizeof trace, "slot %d [system] %s = %d\n", slot, key, result);
  OutputDebugStringA(trace);
  return result;
}

int Prev_ApplySizePreset(int command) {
  LONG w = 0, h = 0;
  switch (command) {
    case 2011: w = 3600, h = 6000; break;
    case 2012: w = 4800, h = 6000; break;
    case 2013: w = 7200, h = 8400; break;
    case 2014: w = 10200, h = 13200; break;
    case 2015: w = 10200, h = 16800; break;
    case 2016: w = GetAttrInt(ATTR_MAX_WIDTH), h = GetAttrInt(ATTR_MAX_HEIGHT); break;
    // An unknown command leaves size, area and preview as they were.
    default: return 0;
  }
  SetAttrInt(ATTR_PREVIEW_WIDTH, w);
  SetAttrInt(ATTR_PREVIEW_HEIGHT, h);
  const LONG maxWidth = GetAttrInt(ATTR_MAX_WIDTH);
  // Centres the preset across the bed, starting at the top: with a maximum of 10200 and a width of
  // 4800 it runs from 2700 to 7500.
  RECT area = {(maxWidth - w) / 2, 0, (w + maxWidth) / 2, h};
  SetAttribute(ATTR_PREVIEW_AREA, &area);
  Window().UI_InvalidatePreview(0x31, TRUE);
  return 1;
}

void UI_ResetCommandState() {
  ResetScanModeState();
  // Only the numbers in memory are cleared; no NCM entry is written here.
  g_rgbPrinter = g_cmykPrinter = 0;
}
