// The scanner window's owner-drawn controls: tools, picture push buttons,
// check boxes, picture buttons, toggles, sliders, command-menu buttons,
// choice lists and static texts. Each class draws itself, tracks the mouse
// and reports a finished click to the control-event router
// (UI_OnControlEvent of the window link); menus post WM_COMMAND to the
// control's parent. The scanner window registers the classes and creates
// the windows with their window words.
#pragma once

#include <windows.h>

// Window words (32-bit, numbered from 0) common to every class.
enum ControlWord {
  kWordTip = 0,
  kWordHelp = 1,
  kWordKind = 2,
  kWordIndex = 3,
  kWordState = 4,        // tools and buttons
  kWordPicture = 5,      // tools, picture buttons
  kWordStates = 5,       // toggles: number of states
  kWordFirstPicture = 6, // toggles
  kWordMenu = 4,         // menu buttons and choice lists
  kWordChoice = 5,       // choice lists: command of the current choice
  kWordRightEnd = 4,     // sliders
  kWordLeftEnd = 5,
  kWordMaximum = 6,
  kWordMinimum = 7,
  kWordValue = 8,
};

// Event kinds of the router.
enum ControlEventKind {
  kEventTool = 1,
  kEventCheck = 3,
  kEventSlider = 4,
  kEventPushButton = 5,
  kEventChoice = 6,
  kEventPictureButton = 9,
  kEventText = 10,
  kEventToggle = 21,
};

// Push buttons whose index is 3 to 6 are the channel buttons (one stays set).
constexpr int kFirstChannelButton = 3;
constexpr int kLastChannelButton = 6;
constexpr int kSliderRepeatTimer = 299;
// To the magnifier (UI_MICRO_WND): lParam a point of the preview's client area.
constexpr UINT kMagnifyAt = 1041;

// Registers the classes UI_MICRO_WND, UI_SCROLL, UI_PUSH_BUTTON, UI_RADIO,
// UI_CHECK, UI_BMP_BUTTON, UI_ICON_BUTTON, UI_TOG_BUTTON, UI_TOOL, UI_TEXT,
// UI_MENU and UI_POPUP_MENU with the window's sizes of their words;
// registration stops at the first class that fails (FALSE), those before
// it stay registered.
BOOL UI_RegisterControlClasses(HINSTANCE instance);
void UI_UnregisterControlClasses(HINSTANCE instance);

LONG UI_GetWord(HWND control, int word);
void UI_SetWord(HWND control, int word, LONG value);

// The selected tool (null when none).
HWND UI_SelectedTool();

// Sliders.
LONG UI_SetSliderValue(HWND slider, LONG value, BOOL repaint);  // the old value
void UI_SetSliderRange(HWND slider, LONG minimum, LONG maximum, BOOL repaint);
LONG UI_GetSliderValue(HWND slider);
void UI_GetSliderRange(HWND slider, LONG* minimum, LONG* maximum);
// Applies scroll code `code` (0 one less, 1 one more, 2 five less, 3 five
// more, 4/5 the position in the high word, 6 minimum, 7 maximum) to
// `*value` within minimum and maximum; the highlight slider stays above the
// shadow value of the channel shown (unless lineart), the shadow slider
// below the highlight value.
void UI_ScrollLimit(LONG* value, LONG minimum, LONG maximum, WPARAM code, HWND slider);
// The same for a standard scroll-bar control; the new position.
LONG UI_StepScrollBar(WPARAM code, HWND scrollBar);
// Writes the slider's value into its edit field ("%d"; gamma "%.2f" of
// value / 100) and selects the text.
void UI_ShowSliderValue(HWND slider);
// Applies a press at (x, y) of the slider's client area.
void UI_SliderTrack(HWND slider, int x, int y, BOOL thumbDrag);

// Fills a control's face the way its class does (kind 1 tools, kind 5 push
// buttons) for `state` (1 selected or pressed).
void UI_PaintControlFace(HWND control, HDC dc, int kind, int state);

// Drops the command menu of a menu button / the choice menu of a list.
void UI_DropCommandMenu(HWND button);
void UI_DropChoiceMenu(HWND list);
// The caption a choice list shows for command `id`, cut with "..." when
// wider than the list's client width less 25 pixels.
void UI_ChoiceCaption(HWND list, HDC dc, int id, char* text, int size);
