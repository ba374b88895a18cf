// Every control of the scanner window, and which of them each tab shows.
#include <array>

#include "scanner/core/attributes.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/window/children.h"
#include "scanner/window/children_table.h"
#include "scanner/window/controls.h"

namespace {

// Group index and event index are both taken from index, so a press reports the slot its window
// lives in. System and Push entries share the pushButtons slots, so an index may be used by one of
// the two builders, not both.
ControlEntry System(int index, int id, int key, int x, int y, int w, int h, ControlTab tab) {
  // The braces fill ControlEntry by position: after the rectangle come parent, tip, help, kind and
  // eventIndex. A new int field put in the middle of the struct would shift these values without a
  // compile error.
  ControlEntry s{kGroupSystem, index, kStepButtons, tab, "button", key, nullptr, x, y, w, h, kInMain, 0, 0,
                kEventPushButton, index};
  s.controlId = id;
  return s;
}

// Textkey and literal stay empty, so a Push entry carries no caption. Tip and help default to 0
// for buttons that have neither, such as the inactive scale steps.
ControlEntry Push(int index, int x, int y, int w, int h, ControlTab tab, int tip = 0, int help = 0,
                 ControlParent parent = kInMain) {
  return {kGroupPush, index, kStepButtons, tab, "UI_PUSH_BUTTON", 0, nullptr, x, y, w, h, parent, tip, help,
          kEventPushButton, index};
}

// Works on a copy, so it can wrap another builder call inside the table. The one entry that uses
// it is also kNowhere, so UI_ShowTabControls never touches its visibility.
ControlEntry Hidden(ControlEntry s) {
  s.hidden = true;
  return s;
}

// The index is a FrameWindow value, not a layout slot. The initialiser stops at the parent, which
// leaves tip, help, kind and eventIndex at 0.
ControlEntry Box(int which, int key, int x, int y, int w, int h, ControlTab tab) {
  return {kGroupBox, which, kStepButtons, tab, "button", key, nullptr, x, y, w, h, kInMain};
}

// Labels are numbered in the same FrameWindow enum as the boxes, so WindowOf can find both through
// one call. The tab is fixed because the channel labels belong to the image quality view alone.
ControlEntry Label(int which, int key, int x, int y, int w, int h) {
  return {kGroupLabel, which, kStepButtons, kOnImageQuality, "static", key, nullptr, x, y, w, h, kInMain};
}

// Fixed labels take the default disabled mark, while the read-outs pass false. A literal wins over
// the key, so entries such as "X:" pass key 0 and give their caption as it stands.
ControlEntry Text(int slot, int key, int x, int y, int w, int h, ControlTab tab, bool disabled = true, int tip = 0,
                 int help = 0, ControlParent parent = kInMain, const char* literal = nullptr) {
  ControlEntry s{kGroupText, slot, kStepTexts, tab, "UI_TEXT", key, literal, x, y, w, h, parent, tip, help,
                kEventText, slot};
  s.disabled = disabled;
  return s;
}

// The menu is a popup position and checked is the command id that starts out chosen. The id must
// be one that RunCase in commands.cpp handles for this list: scan mode starts at 2081, inside its
// range 2081 to 2098.
ControlEntry Option(int index, int key, int x, int y, int w, int h, ControlTab tab, int menu, int checked, int tip = 0,
                   int help = 0, int picture = 0) {
  ControlEntry s{kGroupOption, index, kStepMenus, tab, "UI_POPUP_MENU", key, nullptr, x, y, w, h, kInMain, tip,
                help, kEventChoice, index};
  s.menu = menu;
  s.checked = checked;
  s.picture = picture;
  return s;
}

// Captions here are fixed text rather than keys. The two zoom tools share caption, tip and help,
// and differ only in index, picture and place.
ControlEntry Tool(int index, const char* caption, int picture, int x, int y, int w, int h, ControlTab tab, int tip,
                 int help, ControlParent parent) {
  ControlEntry s{kGroupTool, index, kStepTools, tab, "UI_TOOL", 0, caption, x, y, w, h, parent, tip, help,
                kEventTool, index};
  s.picture = picture;
  return s;
}

// All sliders are 168 by 15, a width that Edit repeats in its own sum. The gamma slider passes its
// two end pictures the other way round from the others: 862 then 861, not 861 then 862.
ControlEntry Slider(int index, int x, int y, int right, int left) {
  ControlEntry s{kGroupSlider, index, kStepSliders, kOnImageQuality, "UI_SCROLL", 0, nullptr, x, y, 168, 15, kInMain,
                0, 0, kEventSlider, index};
  s.picture = right;
  s.picture2 = left;
  return s;
}

// The edit field beside a slider: 38 by 22, its right edge at the slider's
// right edge, its top 22 pixels above the slider's top.
ControlEntry Edit(int index, int sliderX, int sliderY) {
  // For the highlight slider at 317, 210 this gives x = 317 + 168 - 38 = 447 and y = 210 - 22 =
  // 188, so the field ends at x 485 and its bottom touches the slider's top. The index is the
  // slider's own, as both windows share one layout slot.
  return {kGroupEdit, index, kStepSliders, kOnImageQuality, "edit", 0, "", sliderX + 168 - 38, sliderY - 22, 38,
          22, kInMain};
}

ControlEntry WithTip(ControlEntry s, int tip, int help) {
  s.tip = tip;
  s.help = help;
  return s;
}

constexpr ControlTab kAll = kOnEveryTab;

// The array's size is deduced from the rows, so a new row needs no count, but every row must have
// the type ControlEntry. Some rows of one tab lie on the same rectangle on purpose, such as the
// active and inactive scale steps at 490, 306; the switch in UI_ShowTabControls picks which of
// them is seen.
const std::array kTable = {
    // Every tab.
    System(kButtonDefaultAll, 9003, kDlgButtonDefaultAll, 9, 380, 75, 26, kAll),
    System(kButtonScan, 9002, kDlgButtonScan, 250, 380, 75, 26, kAll),
    System(kButtonPreview, 9001, kDlgButtonPreview, 350, 380, 75, 26, kAll),
    System(kButtonHelp, 9007, kDlgButtonHelpMain, 450, 380, 75, 26, kAll),
    Tool(kToolFrame, "Create/Move/Resize Frame", 1821, 0, 10, 20, 20, kAll, kTipToolFrame, 5010, kInPane),
    Tool(kToolZoomIn, "Zoom In/Out", 824, 22, 10, 20, 20, kAll, kTipToolZoom, 5040, kInPane),
    Tool(kToolZoomOut, "Zoom In/Out", 1079, 44, 10, 20, 20, kAll, kTipToolZoom, 5040, kInPane),
    Push(kButtonBlankFirst, 20, 10, 22, 22, kAll, 0, 0, kInPane),
    Push(kButtonBlankSecond, 42, 10, 22, 22, kAll, 0, 0, kInPane),
    Text(kTextFrameWidth, kDlgTxtWidth, 102, 11, 50, 18, kAll, false, kTipTextWidthHeight, 9020, kInPane),
    Text(kTextFrameHeight, kDlgTxtHeight, 157, 11, 50, 18, kAll, false, kTipTextWidthHeight, 9020, kInPane),
    Text(kTextImageSize, 0, 212, 11, 50, 18, kAll, false, kTipTextImageSize, 9010, kInPane),

    // Basic.
    Box(kBoxJobType, kDlgTxtJobType, 283, 47, 236, 103, kOnBasic),
    Text(kTextSavedSettingLabel, kDlgTxtSavedSetting, 294, 80, 120, 22, kOnBasic),
    Option(kOptionSavedSetting, kPopNewsave, 389, 80, 120, 22, kOnBasic, kMenuNewsave, 2261),
    System(kButtonDelete, 9006, kDlgButtonDelete, 356, 111, 75, 26, kOnBasic),
    System(kButtonSaveAs, 9005, kDlgButtonSaveAs, 434, 111, 75, 26, kOnBasic),
    Box(kBoxJobSetting, kDlgTxtJobSetting, 283, 160, 236, 190, kOnBasic),
    Text(kTextScanModeLabel, kDlgTxtImageType, 294, 180, 120, 22, kOnBasic),
    Option(kOptionScanMode, kPopScanMode, 389, 180, 120, 22, kOnBasic, kMenuScanMode, 2081, kTipPopOriginal, 1010),
    Text(kTextResolutionLabel, kDlgTxtResolution, 294, 222, 120, 22, kOnBasic),
    Option(kOptionResolution, kPopResolution, 389, 222, 120, 22, kOnBasic, kMenuDpi, 2139, kTipPopResolution, 1020),
    Hidden(Option(kOptionResolutionUnit, kPopResolutionUnit, 514, 222, 43, 22, kNowhere, kMenuResolutionUnit, 2206,
                  kTipPopResolutionUnit, 1020)),
    Text(kTextImageAreaLabel, kDlgTxtImageArea, 294, 266, 120, 22, kOnBasic),
    Option(kOptionImageArea, kPopImageArea, 389, 264, 120, 22, kOnBasic, kMenuImageArea, 2277),
    Text(kTextScaleLabel, kDlgTxtReduceEnlarge, 294, 306, 120, 22, kOnBasic),
    Option(kOptionScale, kPopScaling, 389, 306, 102, 22, kOnBasic, kMenuScale, 2245, kTipPopScaling, 1030),
    Push(kButtonScaleLarger, 490, 306, 21, 13, kOnBasic, kTipPopScaling, 1030),
    Push(kButtonScaleSmaller, 490, 317, 21, 13, kOnBasic, kTipPopScaling, 1030),
    Push(kButtonInactiveLarger, 490, 306, 21, 13, kOnBasic),
    Push(kButtonInactiveSmaller, 490, 317, 21, 13, kOnBasic),

    // Image quality.
    Box(kBoxColorChannel, kDlgTxtColorChannel, 283, 48, 236, 116, kOnImageQuality),
    Push(kButtonMaster, 317, 62, 80, 23, kOnImageQuality, kTipChannelSelector, 4000),
    Push(kButtonRed, 317, 87, 80, 23, kOnImageQuality, kTipChannelSelector, 4000),
    Push(kButtonGreen, 317, 112, 80, 23, kOnImageQuality, kTipChannelSelector, 4000),
    Push(kButtonBlue, 317, 137, 80, 23, kOnImageQuality, kTipChannelSelector, 4000),
    Push(kButtonInactiveRed, 317, 87, 80, 23, kOnImageQuality, kTipChannelSelector, 4000),
    Push(kButtonInactiveGreen, 317, 112, 80, 23, kOnImageQuality, kTipChannelSelector, 4000),
    Push(kButtonInactiveBlue, 317, 137, 80, 23, kOnImageQuality, kTipChannelSelector, 4000),
    Label(kLabelGray, kDlgTxtGray, 355, 67, 80, 23),
    Label(kLabelRed, kDlgTxtRed, 355, 92, 80, 23),
    Label(kLabelGreen, kDlgTxtGreen, 355, 117, 80, 23),
    Label(kLabelBlue, kDlgTxtBlue, 355, 142, 80, 23),
    Box(kBoxRange, kDlgTxtRange, 283, 172, 236, 153, kOnImageQuality),
    Text(kTextHighlightLabel, kDlgTxtHighlight, 317, 188, 170, 15, kOnImageQuality),
    Text(kTextShadowLabel, kDlgTxtShadow, 317, 233, 168, 15, kOnImageQuality),
    Text(kTextMidtoneLabel, kDlgTxtMidtone, 317, 280, 168, 15, kOnImageQuality),
    WithTip(Slider(kSliderHighlight, 317, 210, 861, 862), kTipScrollHighlight, 2000),
    WithTip(Slider(kSliderShadow, 317, 255, 861, 862), kTipScrollShadow, 2010),
    WithTip(Slider(kSliderGamma, 317, 300, 862, 861), kTipScrollGamma, 2020),
    Edit(kSliderHighlight, 317, 210),
    Edit(kSliderShadow, 317, 255),
    Edit(kSliderGamma, 317, 300),
    System(kButtonAdvanced, 9004, kDlgButtonAdvanced, 400, 335, 103, 26, kOnImageQuality),

    // Filters.
    Box(kBoxOrientation, kDlgTxtOrientation, 283, 53, 236, 122, kOnFilters),
    Text(kTextRotationLabel, kDlgTxtRotateImage, 300, 80, 80, 22, kOnFilters),
    Option(kOptionRotation, kPopFliprotate, 380, 80, 120, 22, kOnFilters, kMenuFlipRotate, 2251, kTipToolFlipRotate,
           5110),
    Box(kBoxFlip, kDlgTxtFlipImage, 302, 125, 185, 40, kOnFilters),
    Push(kButtonFlipVerticalOff, 310, 140, 15, 22, kOnFilters, kTipToolFlipRotate, 5110),
    Push(kButtonFlipVerticalOn, 310, 140, 15, 22, kOnFilters, kTipToolFlipRotate, 5110),
    Text(kTextVerticalLabel, kDlgTxtVertical, 330, 140, 50, 22, kOnFilters),
    Push(kButtonFlipHorizontalOff, 400, 140, 15, 22, kOnFilters, kTipToolFlipRotate, 5110),
    Push(kButtonFlipHorizontalOn, 400, 140, 15, 22, kOnFilters, kTipToolFlipRotate, 5110),
    Text(kTextHorizontalLabel, kDlgTxtHorizontal, 420, 140, 55, 22, kOnFilters),
    Box(kBoxEffects, kDlgTxtEffects, 283, 195, 236, 153, kOnFilters),
    Text(kTextSharpnessLabel, kDlgTxtSharpness, 300, 229, 60, 22, kOnFilters),
    Option(kOptionFilter, kPopFilter, 380, 229, 120, 22, kOnFilters, kMenuFilter, 2223, kTipPopFilter, 1040, 805),
    Text(kTextDescreenLabel, kDlgTxtDescreen, 300, 265, 60, 22, kOnFilters),
    Option(kOptionDescreen, kPopDescreen, 380, 265, 120, 22, kOnFilters, kMenuDescreen, 2211, kTipPopDescreen, 1050,
           806),
    [] {
      // Toggles have no builder, and picture and states lie behind defaulted fields. A lambda
      // called on the spot sets them by name and still lets the table be const.
      ControlEntry s{kGroupToggle, kToggleInvert, kStepButtons, kOnFilters, "UI_TOG_BUTTON", 0, nullptr, 297, 305, 22,
                    22, kInMain, kTipToolInvert, 5120, kEventToggle, kToggleInvert};
      s.picture = 831;
      s.states = 2;
      return s;
    }(),
    Text(kTextInvertLabel, kDlgTxtInvertImage, 320, 305, 120, 22, kOnFilters),

    // About.
    Push(kButtonAboutPanel, 284, 45, 233, 318, kOnAbout),
    Text(kTextDriverVersion, kDlgTestDriverVer, 365, 215, 120, 22, kOnAbout),
    Push(kButtonWebLink, 380, 290, 90, 34, kOnAbout, kTipButtonNet),
    Text(kTextWebFirst, kDlgTestLinkWeb, 295, 328, 220, 22, kOnAbout),
    Text(kTextWebSecond, kDlgTestLinkWeb02, 296, 341, 220, 22, kOnAbout),

    // Never seen (no place): their states and menus stay reachable.
    [] {
      // The event kind is 0, unlike the visible buttons, and the rectangle is empty.
      // UI_ShowTabControls passes over kNowhere entries, so a tab change leaves this one as it was
      // created.
      ControlEntry s{kGroupMenu, 0, kStepMenus, kNowhere, "UI_MENU", 0, nullptr, 0, 0, 0, 0, kInMain, kTipMenuSetting,
                    6010, 0, 0};
      // The command menus are numbered 100 and 101, well past the OPTION_MENU positions 0 to 14,
      // so the two kinds can share this field. The third menu button sets none and keeps kNoMenu.
      s.menu = kCommandMenuSettings;
      return s;
    }(),
    [] {
      ControlEntry s{kGroupMenu, 1, kStepMenus, kNowhere, "UI_MENU", 0, nullptr, 0, 0, 0, 0, kInMain, kTipMenuFrame,
                    6160, 0, 1};
      s.menu = kCommandMenuInfo;
      return s;
    }(),
    ControlEntry{kGroupMenu, 2, kStepMenus, kNowhere, "UI_MENU", 0, nullptr, 0, 0, 0, 0, kInMain, kTipMenuInfo, 6200,
                0, 2},
    Option(kOptionOriginal, kPopOriginal, 0, 0, 0, 0, kNowhere, kMenuOriginal, 2101, kTipPopScanMode, 1000),
    Tool(kToolHighlight, "Highlight Picker", 811, 0, 0, 0, 0, kNowhere, kTipToolHighlight, 5050, kInMain),
    Tool(kToolShadow, "Shadow Picker", 812, 0, 0, 0, 0, kNowhere, kTipToolShadow, 5060, kInMain),
    [] {
      // What the user sees for turning and mirroring is the rotation list and the flip buttons of
      // the Filters tab. This entry only keeps its toggle slot filled, with eight states against
      // the two of the invert toggle.
      ControlEntry s{kGroupToggle, kToggleFlipRotate, kStepButtons, kNowhere, "UI_TOG_BUTTON", 0, "Flip and Rotation",
                    0, 0, 0, 0, kInMain, kTipToolFlipRotate, 5110, kEventToggle, kToggleFlipRotate};
      s.picture = 833;
      s.states = 8;
      return s;
    }(),
    ControlEntry{kGroupCheck, 0, kStepButtons, kNowhere, "UI_CHECK", 0, nullptr, 0, 0, 0, 0, kInMain,
                kTipCheckAutoAdjust, 3020, kEventCheck, 0},
    [] {
      ControlEntry s{kGroupBitmap, 0, kStepButtons, kNowhere, "UI_BMP_BUTTON", 0, "Level Adjustment", 0, 0, 0, 0,
                    kInMain, kTipToolLevel, 5070, kEventPictureButton, 0};
      s.picture = 816;
      return s;
    }(),
    [] {
      ControlEntry s{kGroupBitmap, 1, kStepButtons, kNowhere, "UI_BMP_BUTTON", 0, "Tonal Map", 0, 0, 0, 0, kInMain,
                    kTipToolCurve, 5080, kEventPictureButton, 1};
      s.picture = 817;
      return s;
    }(),
    Push(kButtonUnit, 0, 0, 0, 0, kNowhere, kTipButtonUnit, 0, kInPane),
    Text(kTextLabelRed, kDlgTextChannelRed, 0, 0, 0, 0, kNowhere, false),
    Text(kTextLabelRed + 1, kDlgTextChannelGreen, 0, 0, 0, 0, kNowhere, false),
    Text(kTextLabelRed + 2, kDlgTextChannelBlue, 0, 0, 0, 0, kNowhere, false),
    Text(kTextValueRed, 0, 0, 0, 0, 0, kNowhere, false, kTipTextPixelValue, 9020, kInMain, ":0/0"),
    Text(kTextValueRed + 1, 0, 0, 0, 0, 0, kNowhere, false, kTipTextPixelValue, 9020, kInMain, ":0/0"),
    Text(kTextValueRed + 2, 0, 0, 0, 0, 0, kNowhere, false, kTipTextPixelValue, 9020, kInMain, ":0/0"),
    Text(kTextPositionX, 0, 0, 0, 0, 0, kNowhere, false, kTipTextPosition, 9020, kInMain, "X:"),
    Text(kTextPositionY, 0, 0, 0, 0, 0, kNowhere, false, kTipTextPosition, 9020, kInMain, "Y:"),
    Text(kTextUnit, 0, 0, 0, 0, 0, kNowhere, false, kTipTextWidthHeight, 9020, kInMain, "UNIT"),
    Text(kTextFreeSpace, 0, 0, 0, 0, 0, kNowhere, false, kTipTextFreeSpace, 9010),
};

// Handles are looked up in the layout at each call, as the table itself holds none. The index is
// not checked, so each entry's index must fit the slot array of its group.
HWND WindowOf(const ControlEntry& entry) {
  const UiLayout& l = g_store.layout;
  switch (entry.group) {
    case kGroupMenu: return l.commandMenuButtons[entry.index].window;
    case kGroupOption: return l.optionButtons[entry.index].window;
    case kGroupPush:
    case kGroupSystem: return l.pushButtons[entry.index].window;
    case kGroupBitmap: return l.bitmapButtons[entry.index].window;
    case kGroupToggle: return l.toggles[entry.index].window;
    case kGroupCheck: return l.checkBoxes[entry.index].window;
    case kGroupTool: return l.tools[entry.index].window;
    // A slider and its edit field sit in the same slot, so the group, not the index, decides which
    // of the two windows is meant.
    case kGroupSlider: return l.sliders[entry.index].slider;
    case kGroupEdit: return l.sliders[entry.index].edit;
    case kGroupText: return l.texts[entry.index].window;
    case kGroupBox:
    case kGroupLabel: return UI_FrameWindow(entry.index);
  }
  // Each group of the enum returns above; this covers a value outside it, which Show then ignores.
  return nullptr;
}

// A null window is skipped, so one control that was not created does not disturb the rest of a tab
// change.
void Show(HWND w, bool show) {
  if (w != nullptr) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

HWND PushWindow(int index) { return g_store.layout.pushButtons[index].window; }

}  // namespace

// The span views the file's own static array, so it stays valid while the program runs and nobody
// has to free it. The rows are filled during static initialisation, so another file's static
// initialiser must not rely on them.
std::span<const ControlEntry> ControlTable() { return kTable; }

// Works in two passes, and their order matters: the table pass shows both halves of each stacked
// pair, then the switch hides the half that does not apply. Set CurrentTab first. Since mode and
// flags are read only here, a change to them needs another call to be seen.
void UI_ShowTabControls() {
  const int tab = CurrentTab;
  const bool lineart = UI_IsLineart();
  // Every control of a tab shows on that tab and hides on the others; the
  // controls that depend on the mode and flags are settled below.
  for (const ControlEntry& entry : kTable) {
    // Controls of every tab are left alone rather than shown again, and those without a place must
    // not be brought up by any tab.
    if (entry.tab == kOnEveryTab || entry.tab == kNowhere) continue;
    // This compares a ControlTab with a ScannerTab number, so the two enums must keep the same
    // values 0 to 3.
    Show(WindowOf(entry), entry.tab == tab);
  }
  switch (tab) {
    case kTabBasic: {
      // Line art overrides the flag. ChangeResolution in commands.cpp keeps the flag: after 2146
      // is chosen on this tab it is FALSE, and coming back from another tab shows the inactive
      // pair.
      const bool steps = !lineart && ScaleStepsEnabled;
      Show(PushWindow(kButtonScaleLarger), steps);
      Show(PushWindow(kButtonScaleSmaller), steps);
      Show(PushWindow(kButtonInactiveLarger), !steps);
      Show(PushWindow(kButtonInactiveSmaller), !steps);
      break;
    }
    case kTabImageQuality: {
      // Both conditions must hold: the scanner reports kColorOnePass and the current mode is a
      // colour mode. Otherwise the inactive buttons take the places of the three channel buttons.
      const bool colour = (g_store.info.caps.colorFlags & kColorOnePass) && UI_IsColorMode();
      for (int i : {kButtonRed, kButtonGreen, kButtonBlue}) Show(PushWindow(i), colour);
      for (int i : {kButtonInactiveRed, kButtonInactiveGreen, kButtonInactiveBlue}) Show(PushWindow(i), !colour);
      // The labels stay visible and are only greyed, because they name the inactive buttons too.
      // The gray label and the master button are not touched, as they apply in either case.
      for (int i : {kLabelRed, kLabelGreen, kLabelBlue}) EnableWindow(UI_FrameWindow(i), colour);
      Show(PushWindow(kButtonAdvanced), !lineart);
      break;
    }
    case kTabFilters: {
      // Comparing with FALSE lets any non-zero flag count as set.
      const bool vertical = g_store.flipVertical != FALSE, horizontal = g_store.flipHorizontal != FALSE;
      // At most one button of each pair remains. With vertical set and no line art, the On button
      // shows at 310, 140 and the Off button there is hidden; in line art all four are hidden.
      Show(PushWindow(kButtonFlipVerticalOn), !lineart && vertical);
      Show(PushWindow(kButtonFlipVerticalOff), !lineart && !vertical);
      Show(PushWindow(kButtonFlipHorizontalOn), !lineart && horizontal);
      Show(PushWindow(kButtonFlipHorizontalOff), !lineart && !horizontal);
      break;
    }
    // The About tab has nothing that depends on mode or flags, so the table pass alone settles it.
    default: break;
  }
}
