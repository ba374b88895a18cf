// What the frame's files share.
#pragma once

#include <windows.h>

#include <string>

// The Korean tab font, made when the system language is Korean (deleted at
// teardown).
extern HFONT g_koreanTabFont;

// The owner-drawn items of the command and choice menus.
void UI_MeasureMenuItem(HWND window, MEASUREITEMSTRUCT* item);
void UI_DrawMenuItem(const DRAWITEMSTRUCT* item);
// The text an owner-drawn item shows: the live custom value, else the
// localised text `textId`, else for a printer profile its printer's name;
// a leading "&" removed.
std::string UI_MenuItemText(UINT id, ULONG_PTR textId);
