// What explains the scanner window: the About window, the help tip that
// names the control under the pointer after a second of hovering, and the
// vendor's web page. (WinHelp for a control is UI_ShowHelp of frame.h.)
#pragma once

#include <windows.h>

// The About window's picture and the class it is made of.
inline constexpr int kAboutPicture = 702;
inline constexpr char kAboutClass[] = "ABOUT";

// Opens the About window owned by `owner` (one at a time: an open one is
// brought to the top). 1.
int UI_ShowAbout(HWND owner);
// The open About window, or null.
HWND UI_AboutWindow();
// Closes an open About window the way the source's enable does: a left
// press at its client point (5, 5).
void UI_CloseAboutAtEnable();
void UI_UnregisterAboutClass(HINSTANCE instance);
LRESULT CALLBACK UI_AboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The help tip.
inline constexpr UINT_PTR kHelpTipTimer = 4938;
inline constexpr UINT kHelpTipTickMs = 1000;
// The window under the pointer: a control starts the tip's timer anew, the
// same control keeps a shown tip up longer, anything else (null, the
// scanner window, the preview, its pane) hides the tip.
void UI_HelpTipHover(HWND window);
// Hides the tip and stops its timer.
void UI_HideHelpTip();
// The control's tip text (its tip word's localised text; empty without one).
void UI_HelpTipText(HWND window, char* buffer, int size);
// The hovered control (null when none).
HWND UI_HelpTipHovered();
LRESULT CALLBACK UI_HelpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The vendor's web page (localised text TxtWeb, else the built-in
// address) opened by the shell. 1.
int UI_OpenWebLink();
inline constexpr char kDefaultWebAddress[] = "http://www.corvane.com";
