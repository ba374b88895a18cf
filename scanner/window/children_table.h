// The table of the scanner window's controls (children.cpp builds it).
#pragma once

#include <windows.h>

#include <span>

// The localised texts' identifiers by key name (kDlgButtonScan, ...).
#define LOC_KEY(id, name) k##name = id,
enum LocKey : int {
#include "scanner/core/loc_key_list.inc"
};
#undef LOC_KEY

inline constexpr int kTextPopResolutionHigher = kPopResolutionHigher;
inline constexpr int kTextDriverVersionKey = kDlgTestDriverVer;

enum ControlGroup {
  kGroupMenu,     // UI_MENU, command-menu buttons
  kGroupOption,   // UI_POPUP_MENU, choice lists
  kGroupPush,     // UI_PUSH_BUTTON
  kGroupSystem,   // "button" push buttons 9001-9007 (push button slots)
  kGroupBitmap,   // UI_BMP_BUTTON
  kGroupToggle,   // UI_TOG_BUTTON
  kGroupCheck,    // UI_CHECK
  kGroupTool,     // UI_TOOL
  kGroupSlider,   // UI_SCROLL
  kGroupEdit,     // "edit" beside a slider (slider slots)
  kGroupText,     // UI_TEXT
  kGroupBox,      // "button" group boxes (frame windows)
  kGroupLabel,    // "static" channel labels (frame windows)
};

// The order the groups are created in.
enum ControlGroupStep { kStepMenus, kStepSliders, kStepButtons, kStepTools, kStepTexts };

// Where a control is visible: on every tab, on one, or never (no place).
enum ControlTab { kOnEveryTab = -1, kOnBasic = 0, kOnImageQuality = 1, kOnFilters = 2, kOnAbout = 3, kNowhere = 9 };

enum ControlParent { kInMain, kInPane };

// Popups of OPTION_MENU by position, and the two of menu 1000.
enum OptionMenu {
  kMenuOriginal = 0,
  kMenuScanMode = 1,
  kMenuDpi = 2,
  kMenuLpi = 3,
  kMenuResolutionUnit = 4,
  kMenuScale = 5,
  kMenuFilter = 6,
  kMenuDescreen = 7,
  kMenuShortcut = 8,
  kMenuRgbProfile = 9,
  kMenuCmykProfile = 10,
  kMenuLineartDpi = 11,
  kMenuFlipRotate = 12,
  kMenuNewsave = 13,
  kMenuImageArea = 14,
  kCommandMenuSettings = 100,
  kCommandMenuInfo = 101,
  kNoMenu = -1,
};

struct ControlEntry {
  ControlGroup group;
  int index;           // slot (texts, boxes, labels) or index within the group
  ControlGroupStep step;
  ControlTab tab;
  const char* className;
  int textKey;         // localised caption (0 none)
  const char* literal; // caption as it stands (wins over textKey)
  int x, y, w, h;
  ControlParent parent;
  int tip, help, kind, eventIndex;
  int picture = 0, picture2 = 0, states = 0;
  int menu = kNoMenu, checked = 0;
  int controlId = 0;
  DWORD style = 0;
  bool disabled = false, hidden = false;
};

std::span<const ControlEntry> ControlTable();
