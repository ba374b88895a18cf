// The scanner window's controls: one table of every control (group, index,
// class, place, text, tip, help context, event kind, tab), built into the
// layout block's slots, and the start state.
#include "scanner/window/children.h"

#include <cstdio>
#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/children_table.h"
#include "scanner/window/controls.h"
#include "scanner/window/helpers.h"

int CurrentTab = 0;
BOOL ScaleStepsEnabled = TRUE;

namespace {

// Group boxes and labels have no slot in the layout block, so their handles are kept here for
// UI_FrameWindow.
HWND g_frameWindows[kFrameWindowCount];
HMENU g_commandMenus = nullptr;  // resource 1000
HMENU g_optionMenus = nullptr;   // OPTION_MENU
HMENU g_cmykProfiles = nullptr;
// Hangs in the "DPI" popup, which is part of g_optionMenus, and is destroyed along with it.
HMENU g_higherResolutions = nullptr;

HWND ParentOf(const UiLayout* layout, const ControlEntry& entry) {
  return entry.parent == kInPane ? layout->previewPane : layout->mainWindow;
}

// The popups of OPTION_MENU that the device does not offer lose their items.
void TrimOptionMenus(HMENU options) {
  const ScannerInfo& info = g_store.info;
  const BYTE flags = info.caps.features;
  // Popups are found by position, items by command id. Only items are deleted, so the positions
  // behind the kMenu constants hold for later calls.
  HMENU originals = GetSubMenu(options, kMenuOriginal);
  if (!(flags & 0x10)) DeleteMenu(originals, 2101, MF_BYCOMMAND);
  if (!(flags & 0x20)) DeleteMenu(originals, 2106, MF_BYCOMMAND);
  if (!(flags & 0x40)) DeleteMenu(originals, 2107, MF_BYCOMMAND);
  if (!(info.caps.colorFlags & kColorOnePass)) {
    HMENU modes = GetSubMenu(options, kMenuScanMode);
    DeleteMenu(modes, 2081, MF_BYCOMMAND);
    DeleteMenu(modes, 2087, MF_BYCOMMAND);
  }
  if (g_store.modelCode == 15) DeleteMenu(GetSubMenu(options, kMenuDpi), 2131, MF_BYCOMMAND);
  // The same bit works both ways: with 0x10 set, item 2101 stays above, while the image area popup
  // loses 2271 and 2272.
  if (flags & 0x10) {
    HMENU areas = GetSubMenu(options, kMenuImageArea);
    DeleteMenu(areas, 2271, MF_BYCOMMAND);
    DeleteMenu(areas, 2272, MF_BYCOMMAND);
  }
}

// The popup of higher resolutions, first item of the "DPI" popup.
void AppendHigherResolutions(HMENU dpi) {
  // The items carry no text because UI_MakeMenuOwnerDrawn later makes them owner-drawn and looks
  // up their text ids. It leaves an item that opens a popup as it is, so the entry for this popup
  // needs its text here.
  g_higherResolutions = CreatePopupMenu();
  for (UINT id : {2162u, 2161u, 2159u, 2156u, 2154u, 2151u}) AppendMenuA(g_higherResolutions, MF_STRING, id, "");
  std::string text = LocText(kTextPopResolutionHigher);
  InsertMenuA(dpi, 0, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(g_higherResolutions),
              text.c_str());
}

HMENU MenuOfEntry(const ControlEntry& entry) {
  if (entry.menu == kNoMenu) return nullptr;
  if (entry.menu == kCommandMenuSettings) return GetSubMenu(g_commandMenus, 0);
  if (entry.menu == kCommandMenuInfo) return GetSubMenu(g_commandMenus, 1);
  if (entry.menu == kMenuDpi) {
    // Chosen from the job's mode at this moment: 2084 and 2094 get the lineart resolutions, 2083
    // the normal ones. UI_CreateChildren therefore corrects the mode before it makes the controls.
    const LONG mode = GetAttrInt(ATTR_SCAN_MODE);
    return GetSubMenu(g_optionMenus, mode == 2084 || mode == 2094 ? kMenuLineartDpi : kMenuDpi);
  }
  return GetSubMenu(g_optionMenus, entry.menu);
}

// A literal wins over the text key, and without either the caption is empty. The driver version
// line gets string 3 appended after a space.
std::string CaptionOf(const ControlEntry& entry) {
  if (entry.literal != nullptr) return entry.literal;
  if (entry.textKey == 0) return "";
  std::string text = LocText(entry.textKey);
  if (entry.textKey == kTextDriverVersionKey) {
    char version[40] = {};
    UI_LoadString(3, version, sizeof version);
    text += " ";
    text += version;
  }
  return text;
}

DWORD StyleOf(const ControlEntry& entry) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  // BS_GROUPBOX is a button type in the low bits, not a separate flag, so a box entry's own style
  // must not name another type.
  if (entry.group == kGroupBox) style |= BS_GROUPBOX;
  if (entry.group == kGroupEdit) style |= WS_BORDER | ES_AUTOHSCROLL;
  return style | entry.style;
}

const char* ClassOf(const ControlEntry& entry) {
  switch (entry.group) {
    case kGroupSystem:
    case kGroupBox: return "button";
    case kGroupLabel: return "static";
    case kGroupEdit: return "edit";
    default: return entry.className;
  }
}

// Returns the address where the new window's handle belongs and, through `rect`, where its
// rectangle goes. Edits, boxes and labels get a throwaway rectangle: an edit shares its slot with
// a slider, whose rectangle it must not overwrite. kGroupSystem and kGroupPush share pushButtons,
// so their indexes must differ.
HWND* HandleOf(UiLayout* layout, const ControlEntry& entry, RECT** rect) {
  static RECT unused;
  *rect = &unused;
  ControlSlot* slot = nullptr;
  switch (entry.group) {
    case kGroupMenu: slot = &layout->commandMenuButtons[entry.index]; break;
    case kGroupOption: slot = &layout->optionButtons[entry.index]; break;
    case kGroupSystem:
    case kGroupPush: slot = &layout->pushButtons[entry.index]; break;
    case kGroupBitmap: slot = &layout->bitmapButtons[entry.index]; break;
    case kGroupToggle: slot = &layout->toggles[entry.index]; break;
    case kGroupCheck: slot = &layout->checkBoxes[entry.index]; break;
    case kGroupTool: slot = &layout->tools[entry.index]; break;
    case kGroupText: slot = &layout->texts[entry.index]; break;
    case kGroupSlider:
      *rect = &layout->sliders[entry.index].rect;
      return &layout->sliders[entry.index].slider;
    case kGroupEdit: return &layout->sliders[entry.index].edit;
    case kGroupBox:
    case kGroupLabel: return &g_frameWindows[entry.index];
  }
  *rect = &slot->rect;
  return &slot->window;
}

void WriteWords(HWND w, const ControlEntry& entry) {
  UI_SetWord(w, kWordTip, entry.tip);
  UI_SetWord(w, kWordHelp, entry.help);
  UI_SetWord(w, kWordKind, entry.kind);
  // A text is known by its own slot index, the other controls by their event index.
  UI_SetWord(w, kWordIndex, entry.group == kGroupText ? entry.index : entry.eventIndex);
  switch (entry.group) {
    case kGroupOption:
    case kGroupMenu:
      // Windows menu handles have 32 significant bits, so they fit in a LONG.
      UI_SetWord(w, kWordMenu, static_cast<LONG>(reinterpret_cast<LONG_PTR>(MenuOfEntry(entry))));
      if (entry.group == kGroupOption) UI_SetWord(w, kWordChoice, entry.checked);
      break;
    case kGroupTool:
    case kGroupBitmap: UI_SetWord(w, kWordPicture, entry.picture); break;
    case kGroupToggle:
      UI_SetWord(w, kWordStates, entry.states);
      UI_SetWord(w, kWordFirstPicture, entry.picture);
      break;
    case kGroupSlider:
      UI_SetWord(w, kWordRightEnd, entry.picture);
      UI_SetWord(w, kWordLeftEnd, entry.picture2);
      break;
    default: break;
  }
  if (entry.group == kGroupOption && entry.picture != 0) UI_SetWord(w, 6, entry.picture);
}

// Makes the entries of one step in table order. It stops at the first window that cannot be made
// and leaves the earlier ones in place, with their handles stored.
BOOL CreateGroup(UiLayout* layout, ControlGroupStep step) {
  for (const ControlEntry& entry : ControlTable()) {
    if (entry.step != step) continue;
    RECT* slotRect = nullptr;
    HWND* handle = HandleOf(layout, entry, &slotRect);
    // The table holds sizes, the slot edges: x 10 and w 30 give a right edge of 40. The rectangle
    // is stored before the window is made, the handle only afterwards.
    RECT r = {entry.x, entry.y, entry.x + entry.w, entry.y + entry.h};
    *slotRect = r;
    HWND w = UI_CreateControl(ClassOf(entry), CaptionOf(entry).c_str(), StyleOf(entry), r, ParentOf(layout, entry));
    if (w == nullptr) return FALSE;
    *handle = w;
    // UI_CreateControl passes no control id, so it is set afterwards.
    if (entry.group == kGroupSystem) SetWindowLongA(w, GWL_ID, entry.controlId);
    // The standard Windows controls are given a font; the others get the words that WriteWords
    // stores.
    if (entry.group == kGroupSystem || entry.group == kGroupBox || entry.group == kGroupLabel ||
        entry.group == kGroupEdit) {
      SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(layout->controlFont), FALSE);
    } else {
      WriteWords(w, entry);
    }
    if (entry.disabled) EnableWindow(w, FALSE);
    if (entry.hidden) ShowWindow(w, SW_HIDE);
  }
  return TRUE;
}

// Sets up the first three sliders for highlight, shadow and gamma of the job's channel. Channel
// kButtonMaster + 2 reads element 2; an index outside 0 to 3 falls back to element 0. In lineart
// the first slider runs from -100 to 100 and starts at 0.
void SliderStart(UiLayout* layout) {
  const bool lineart = UI_IsLineart();
  const int channel = GetAttrInt(ATTR_CHANNEL) - kButtonMaster;
  LONG highlight[4] = {}, shadow[4] = {}, gamma[4] = {};
  GetAttribute(ATTR_HIGHLIGHT, highlight);
  GetAttribute(ATTR_SHADOW, shadow);
  GetAttribute(ATTR_GAMMA, gamma);
  const int c = channel >= 0 && channel < 4 ? channel : 0;
  struct Start {
    LONG minimum, maximum, value;
  } starts[3] = {{1, 255, highlight[c]}, {0, 254, shadow[c]}, {10, 1000, gamma[c]}};
  if (lineart) starts[0] = {-100, 100, 0};
  for (int i = 0; i < 3; ++i) {
    HWND slider = layout->sliders[i].slider;
    UI_SetSliderRange(slider, starts[i].minimum, starts[i].maximum, FALSE);
    UI_SetSliderValue(slider, starts[i].value, FALSE);
    UI_ShowSliderValue(slider);
  }
}

void Show(HWND w, bool show) {
  if (w != nullptr) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

HWND UI_FrameWindow(int which) {
  return which >= 0 && which < kFrameWindowCount ? g_frameWindows[which] : nullptr;
}

// Takes the module from the parent window, so that classes registered for that module are found.
// `rect` holds edges: left 10 and right 40 make a window 30 wide.
HWND UI_CreateControl(const char* className, const char* caption, DWORD style, const RECT& rect, HWND parent) {
  DWORD exStyle = WS_EX_TRANSPARENT;
  if (lstrcmpiA(className, "edit") == 0 || lstrcmpA(className, "UI_POPUP_MENU") == 0) exStyle |= WS_EX_CLIENTEDGE;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
  HWND w = CreateWindowExA(exStyle, className, caption, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, nullptr, instance, nullptr);
  if (w != nullptr && (style & WS_VISIBLE)) ShowWindow(w, SW_SHOW);
  return w;
}

// The order matters. The menus are loaded and adjusted first, since MenuOfEntry hands their popups
// to the controls, and the start state comes last because it needs the slots filled. When a
// control cannot be made, the menus stay loaded until UI_DestroyChildMenus.
BOOL UI_CreateChildren(HINSTANCE instance, UiLayout* layout) {
  g_commandMenus = LoadMenuA(instance, MAKEINTRESOURCEA(1000));
  g_optionMenus = LoadMenuA(instance, "OPTION_MENU");
  if (g_commandMenus == nullptr || g_optionMenus == nullptr) {
    UI_DestroyChildMenus();
    return FALSE;
  }
  // Without the high-bit capabilities the job's high-bit flag goes.
  if (!(g_store.info.caps.flags & (kFlagTenBits | kFlagTwelveBits))) SetAttrInt(ATTR_HIGH_BIT_SCAN, 0);
  TrimOptionMenus(g_optionMenus);
  // Without colour a job in RGB mode moves to grey.
  if (!(g_store.info.caps.colorFlags & kColorOnePass) && GetAttrInt(ATTR_SCAN_MODE) == 2081) {
    SetAttrInt(ATTR_SCAN_MODE, 2083);
  }
  AppendHigherResolutions(GetSubMenu(g_optionMenus, kMenuDpi));
  g_cmykProfiles = CreatePopupMenu();
  layout->shortcutMenu = GetSubMenu(g_optionMenus, kMenuShortcut);
  // Comes after the trimming and the added popup, so that the higher resolutions become
  // owner-drawn too.
  UI_MakeMenuOwnerDrawn(g_commandMenus);
  UI_MakeMenuOwnerDrawn(g_optionMenus);

  for (ControlGroupStep step : {kStepMenus, kStepSliders, kStepButtons, kStepTools, kStepTexts}) {
    if (!CreateGroup(layout, step)) return FALSE;
  }
  // The scan mode button shows the job's mode.
  UI_SetWord(layout->optionButtons[kOptionScanMode].window, kWordChoice, GetAttrInt(ATTR_SCAN_MODE));
  SliderStart(layout);

  // The start state.
  LONG channel = GetAttrInt(ATTR_CHANNEL);
  // A channel outside the buttons becomes the master, so that exactly one button is marked below.
  if (channel < kButtonMaster || channel > kButtonBlue) channel = kButtonMaster;
  for (int i = kButtonMaster; i <= kButtonBlue; ++i) UI_SetWord(layout->pushButtons[i].window, kWordState, i == channel);
  Show(layout->tools[kToolZoomOut].window, false);
  Show(layout->pushButtons[kButtonBlankFirst].window, false);
  Show(layout->optionButtons[kOptionDescreen].window, false);
  const bool lineart = UI_IsLineart();
  // Lineart shows the inactive pair in place of the scale buttons.
  Show(layout->pushButtons[kButtonScaleLarger].window, !lineart);
  Show(layout->pushButtons[kButtonScaleSmaller].window, !lineart);
  Show(layout->pushButtons[kButtonInactiveLarger].window, lineart);
  Show(layout->pushButtons[kButtonInactiveSmaller].window, lineart);
  ReadSettingSlot(&g_store.session, SettingsAreCurrent() ? 1 : 0);
  SetAttrInt(ATTR_ZOOM, GetAttrInt(ATTR_ZOOM));
  UI_SetWord(layout->tools[kToolFrame].window, kWordState, 1);
  Window().UI_RefreshFromJob();
  RefreshFrameLimits(FALSE);
  // UI_ShowTabControls is given no tab, so CurrentTab is set first.
  CurrentTab = kTabBasic;
  UI_ShowTabControls();
  return TRUE;
}

// The popup still belongs to OPTION_MENU, so the caller must not destroy it. Null while no menus
// are loaded.
HMENU UI_OptionMenu(int position) { return g_optionMenus ? GetSubMenu(g_optionMenus, position) : nullptr; }

// Ends the popup handles given out, among them layout->shortcutMenu and those in the controls'
// menu words. With the handles nulled, a second call finds nothing to destroy. The frame windows
// are only forgotten, not destroyed.
void UI_DestroyChildMenus() {
  if (g_commandMenus != nullptr) DestroyMenu(g_commandMenus);
  if (g_optionMenus != nullptr) DestroyMenu(g_optionMenus);  // its popups with it
  if (g_cmykProfiles != nullptr) DestroyMenu(g_cmykProfiles);
  g_commandMenus = g_optionMenus = g_cmykProfiles = g_higherResolutions = nullptr;
  for (HWND& w : g_frameWindows) w = nullptr;
}

// Works down through submenus. An item that opens a popup keeps its type and text; the others
// become owner-drawn, with a positive id from UI_MenuTextId stored as item data.
void UI_MakeMenuOwnerDrawn(HMENU menu) {
  if (menu == nullptr) return;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(menu, i, TRUE, &item)) continue;
    if (item.hSubMenu != nullptr) {
      UI_MakeMenuOwnerDrawn(item.hSubMenu);
      continue;
    }
    MENUITEMINFOA owner = {};
    owner.cbSize = sizeof owner;
    owner.fMask = MIIM_FTYPE;
    // Keeps the separator bit, so a separator remains one, and drops the other type bits. The mask
    // leaves the item's id and state untouched.
    owner.fType = MFT_OWNERDRAW | (item.fType & MFT_SEPARATOR);
    if (!(item.fType & MFT_SEPARATOR)) {
      const int textId = UI_MenuTextId(static_cast<int>(item.wID));
      if (textId > 0) {
        owner.fMask |= MIIM_DATA;
        owner.dwItemData = static_cast<ULONG_PTR>(textId);
      }
    }
    SetMenuItemInfoA(menu, i, TRUE, &owner);
  }
}
