// The scanner window's layout block: its fonts and pens, its windows, and a
// slot (handle and rectangle) for every control. Filled by the scanner
// window while it exists; read and written whole through ATTR_UI_LAYOUT.
#pragma once

#include <windows.h>

struct ControlSlot {
  HWND window;
  RECT rect;
};

struct SliderSlot {
  HWND slider;
  HWND edit;
  RECT rect;
};

struct UiLayout {
  HFONT controlFont;   // ATTR_UI_FONT
  HFONT tipFont;
  HFONT boldFont;      // ATTR_BUTTON_FONT
  HPEN lightPen;
  HPEN darkPen;
  HMENU shortcutMenu;
  HWND helpWindow;     // ATTR_HELP_WND
  HWND ownerWindow;    // ATTR_OWNER_WND
  HWND mainWindow;     // ATTR_MAIN_WND
  HWND previewWindow;  // ATTR_PREVIEW_WND
  HWND previewPane;    // ATTR_PREVIEW_PANE_WND
  HWND xRuler;         // ATTR_X_RULER_WND
  HWND yRuler;         // ATTR_Y_RULER_WND
  HWND magnifier;      // ATTR_MAGNIFIER_WND
  ControlSlot commandMenuButtons[3];
  ControlSlot optionButtons[11];
  ControlSlot pushButtons[100];
  ControlSlot bitmapButtons[4];
  ControlSlot toggles[5];
  ControlSlot checkBoxes[3];
  ControlSlot tools[9];
  SliderSlot sliders[3];   // 0 highlight, 1 shadow, 2 gamma
  ControlSlot texts[46];
};

// Text slots of the read-outs the core writes (the scanner window creates
// the controls in these slots).
inline constexpr int kTextFrameWidth = 0;
inline constexpr int kTextFrameHeight = 1;
inline constexpr int kTextImageSize = 2;
inline constexpr int kTextFreeSpace = 3;
inline constexpr int kTextPositionX = 4;
inline constexpr int kTextPositionY = 5;
inline constexpr int kTextValueRed = 6;    // then green, blue
inline constexpr int kTextLabelRed = 9;    // then green, blue
