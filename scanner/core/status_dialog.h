// The scan status dialog: a small modeless window with a percentage bar or a
// status text and an Abort button, shown while the scanner previews, scans,
// calibrates, warms up or hands data over. The scanning code drives it with
// step codes and polls the answer to learn whether the user asked to stop.
// Also the message pump and the two 3-D frame painters other dialogs use.
#pragma once

#include <windows.h>

// Step codes of ShowScanStatus besides the percentages 0 to 100.
inline constexpr int kStatusOpen = 200;
inline constexpr int kStatusParking = 201;
inline constexpr int kStatusProcessing = 202;
inline constexpr int kStatusCalibrating = 204;
inline constexpr int kStatusConnecting = 205;
inline constexpr int kStatusClose = 206;
inline constexpr int kStatusError = 207;
inline constexpr int kStatusWarmUp = 208;
inline constexpr int kStatusPump = 209;
inline constexpr int kStatusDeskewing = 210;

// Private message to the dialog: wParam non-zero, lParam is the percentage;
// wParam 0, lParam points to a status text (the percentage becomes 0).
inline constexpr UINT WM_SCAN_STATUS = 1124;

inline constexpr char kStatusDialogName[] = "STATUS_DIALOG";

// Runs one step; answers 1 when the user asked to stop, 0 otherwise and 0
// for an unknown step.
int ShowScanStatus(int step);

INT_PTR CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Removes, translates and dispatches every message waiting in the thread's
// queue. A WM_QUIT it meets is posted again and ends the pump, so the
// application's own loop still sees it.
void PumpMessages();

// Two-pixel 3-D frames drawn with one-pixel pens; the pen is restored.
void DrawSunkenFrame(HDC dc, int left, int top, int right, int bottom);
void DrawRaisedFrame(HDC dc, int left, int top, int right, int bottom);

// Cleared when a scan or a preview starts (the Scan command, a preview
// scan, an application's own scan without the window), set by the parking
// step; from the second parking of a scan on, the one application that
// needs it gets its transfer ended (EndTransfer).
extern BOOL ParkingSeen;

// For tests: the open dialog (or null) and how often its bar was painted.
HWND ScanStatusWindow();
int ScanStatusPaintCount();
