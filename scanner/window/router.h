// The control-event router of the scanner window: every owner-drawn
// control's and system button's event turned into settings of the current
// job, previews and scans, dialogs and help; the tone edit fields beside
// the sliders; the preview's tool cursors; the automatic tones of a frame.
#pragma once

#include <windows.h>

// 1 when the event was handled (also kinds without an effect); 0 for any
// other kind or button.
int UI_OnControlEvent(int kind, int index, HWND window);

// The typed value of a tone edit field (slider 0 highlight, 1 shadow,
// 2 gamma) onto its slider and the job; 0 when the text was not valid
// (beep, the filtered text put back).
int UI_CommitSliderEdit(HWND edit, int slider);
void UI_CommitEditByWindow(HWND edit);
// A change typed into a tone edit field that has the focus switches the
// automatic adjustment off.
void UI_OnToneEditChanged(HWND edit);
// What the scanner window does on a change in an edit field: commit, then
// the change above.
void UI_OnEditChanged(HWND edit);

// The next job of a scan batch (the scanner window's UIM_NEXT_JOB).
void UI_NextScanJob();

// The preview's cursor for a tool (2-8; a value above 8 is a cursor).
void UI_SetToolCursor(LONG tool);

// Automatic highlight, shadow and gamma (or the lineart threshold) of a
// frame (1/1200 inch) from the preview image; 0 without an image.
int UI_AutoToneFromPreview(LONG left, LONG top, LONG right, LONG bottom);
// The same when the auto box is switched: on, the job's values are kept as
// the manual ones first; off, the manual ones come back.
int UI_AutoToneOnToggle(LONG left, LONG top, LONG right, LONG bottom);

// The channel button `index` (3 master .. 6 blue) selected and its values
// shown on the sliders and edit fields.
void UI_SelectChannelButton(int index);
// The frame tool pressed (the other tools released) and ATTR_TOOL 0.
void UI_PressFrameTool();
// WinHelp's contents of bvds32.ini's help file (default: the Windows
// directory's Fotivo.hlp).
void UI_HelpContents();

// The quick-settings slot in use (1-5; 0 none).
extern LONG SettingSlot;
