// The scanner window's frame: its window classes, the invisible owner, the
// scanner window with its tab control, preview pane, preview window,
// rulers, magnifier and help-tip window, the scanner window's procedure,
// bringing the controls in line with the job, and the teardown.
#pragma once

#include <windows.h>

#include "scanner/core/scan_jobs.h"  // UIM_NEXT_JOB, the scanner window's next job of a batch

struct UiLayout;
struct WindowLink;

// Registers the frame's classes, the control classes and the tab kit's
// classes; stops at the first class that fails (FALSE), those before it
// stay registered. Then sets the remembered manual tone values.
int UI_RegisterClasses(HINSTANCE instance);
void UI_UnregisterClasses(HINSTANCE instance);

// Builds every window and fills the layout block; 0 when a window, a menu
// or a group of controls cannot be made.
int UI_CreateMainWindow(HINSTANCE instance, UiLayout* layout);
// Menus, fonts, pens and brush, the kept preview (written when asked and
// taken in this session), the preview images and block, the windows. 0.
int UI_DestroyWindows();

// Replays the job's commands and settles every control; 0 before the
// scanner window and the vertical ruler exist.
int UI_RefreshFromJob();
// The preview's display resolution D (20 at least) from the pane and the
// scanner's bed; the rulers made anew. 0 when a window is missing.
int UI_LayoutRulers();
// Flag 1 repaints the preview, 0x10 the horizontal and 0x20 the vertical
// ruler (while the rulers are shown).
void UI_InvalidatePreview(int flags, BOOL erase);
void UI_RedrawWithTones(BOOL erase);
HBRUSH UI_ButtonBrush(HDC dc);

LRESULT CALLBACK UI_MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WinHelp on the help file of bvds32.ini for a control (its context word)
// or, without a window, for the context (contents when 0). 1.
int UI_ShowHelp(HWND window, int context);
// The help context of each tab (F1 on the scanner window).
inline constexpr int kTabHelpContext[4] = {100, 110, 120, 130};

// The scanner window's place: width 542, height H = s + 420; centred less
// half the caption height, 5 pixels higher on a screen below 800 x 600.
struct WindowPlacement {
  int left, top, width, height;
};
WindowPlacement UI_MainWindowPlacement(int screenWidth, int screenHeight, int captionHeight, int scrollBarHeight);
// s: the system's horizontal scroll bar height limited to 15..21.
int UI_ScrollBarSize();

// The tone values remembered for the automatic adjustment (channel 0
// master, 1-3 red, green, blue; gamma times 100).
struct ManualTones {
  LONG highlight[4], shadow[4], gamma[4];
};
extern ManualTones ManualToneValues;

// The tab control and the accelerator table NALO_ACCE_KEY of the scanner
// window (null without one).
HWND UI_TabControl();
HACCEL UI_Accelerators();

// What the scanner window hands on to the parts that serve it: a change in
// an edit field (the tone edits) and the next job of a scan batch. A null
// entry does nothing.
struct FrameHandlers {
  void (*editChanged)(HWND edit);
  void (*nextJob)();
};
void SetFrameHandlers(const FrameHandlers& handlers);

// The scanner window's entries of the window link for the data source core
// (the others stay empty), and installing them.
WindowLink UI_WindowEntries();
void UI_InstallWindowLink();

