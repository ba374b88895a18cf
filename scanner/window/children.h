// The scanner window's controls: every control with its place, text, tip,
// help context, event kind and index, created into the slots of the layout
// block; the four tabs' sets of visible controls; the menus behind the
// command-menu and choice-list buttons, drawn by the window.
#pragma once

#include <windows.h>

struct UiLayout;

// Choice lists (option buttons) by index.
enum OptionButton {
  kOptionOriginal = 0,
  kOptionScanMode = 1,
  kOptionResolution = 2,
  kOptionScale = 3,
  kOptionFilter = 4,
  kOptionDescreen = 5,
  kOptionResolutionUnit = 7,
  kOptionRotation = 8,
  kOptionSavedSetting = 9,
  kOptionImageArea = 10,
};

// Push buttons by index (the index the router receives).
enum PushButton {
  kButtonPreview = 0,
  kButtonScan = 1,
  kButtonMaster = 3,
  kButtonRed = 4,
  kButtonGreen = 5,
  kButtonBlue = 6,
  kButtonDelete = 11,
  kButtonDefaultAll = 12,
  kButtonAdvanced = 13,
  kButtonFlipVerticalOff = 14,
  kButtonFlipVerticalOn = 15,
  kButtonFlipHorizontalOff = 16,
  kButtonFlipHorizontalOn = 17,
  kButtonWebLink = 18,
  kButtonSaveAs = 27,
  kButtonAboutPanel = 29,
  kButtonUnit = 30,
  kButtonHelp = 31,
  kButtonScaleSmaller = 32,
  kButtonScaleLarger = 33,
  kButtonBlankFirst = 69,
  kButtonBlankSecond = 70,
  kButtonInactiveBlue = 71,
  kButtonInactiveRed = 72,
  kButtonInactiveGreen = 73,
  kButtonInactiveSmaller = 74,
  kButtonInactiveLarger = 75,
};

enum Tool { kToolFrame = 0, kToolZoomIn = 3, kToolHighlight = 4, kToolShadow = 5, kToolZoomOut = 8 };
enum Toggle { kToggleFlipRotate = 0, kToggleInvert = 1 };
enum SliderIndex { kSliderHighlight = 0, kSliderShadow = 1, kSliderGamma = 2 };

// Text slots past the read-outs of ui_layout.h (0-11).
enum TextSlot {
  kTextUnit = 12,
  kTextSavedSettingLabel = 13,
  kTextScanModeLabel = 14,
  kTextResolutionLabel = 15,
  kTextImageAreaLabel = 16,
  kTextScaleLabel = 17,
  kTextHighlightLabel = 18,
  kTextShadowLabel = 19,
  kTextMidtoneLabel = 20,
  kTextRotationLabel = 21,
  kTextVerticalLabel = 22,
  kTextHorizontalLabel = 23,
  kTextSharpnessLabel = 24,
  kTextDescreenLabel = 25,
  kTextInvertLabel = 26,
  kTextDriverVersion = 27,
  kTextWebFirst = 28,
  kTextWebSecond = 29,
};

// System windows the window keeps beside the slots: the group boxes and the
// channel labels.
enum FrameWindow {
  kBoxJobType,
  kBoxJobSetting,
  kBoxColorChannel,
  kBoxRange,
  kBoxOrientation,
  kBoxFlip,
  kBoxEffects,
  kLabelGray,
  kLabelRed,
  kLabelGreen,
  kLabelBlue,
  kFrameWindowCount,
};
HWND UI_FrameWindow(int which);

// The tabs.
enum ScannerTab { kTabBasic = 0, kTabImageQuality = 1, kTabFilters = 2, kTabAbout = 3 };
extern int CurrentTab;
// Whether the scale step buttons (not their inactive pair) show on the Basic tab.
extern BOOL ScaleStepsEnabled;

// Creates a control: extended style WS_EX_TRANSPARENT (plus WS_EX_CLIENTEDGE
// for "edit" and UI_POPUP_MENU), shown at once, at `rect` (an empty
// rectangle gives a window that takes no space).
HWND UI_CreateControl(const char* className, const char* caption, DWORD style, const RECT& rect, HWND parent);

// Builds every control of the scanner window into the layout's slots and
// sets the start state (the Basic tab's view). FALSE when a menu resource
// cannot be loaded or a group cannot be created.
BOOL UI_CreateChildren(HINSTANCE instance, UiLayout* layout);
// Shows the controls of CurrentTab and hides the others.
void UI_ShowTabControls();
// Every item of the menu (and of its popups) becomes owner-drawn; the item
// data is the item's localised text identifier.
void UI_MakeMenuOwnerDrawn(HMENU menu);
// The localised text identifier of a command's item (0 when it has none).
int UI_MenuTextId(int command);

// The popup of OPTION_MENU at `position` (OptionMenu of children_table.h);
// null before the window exists.
HMENU UI_OptionMenu(int position);

// The menus the window loaded or made, destroyed at teardown.
void UI_DestroyChildMenus();
