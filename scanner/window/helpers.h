// The scanner window's small helpers beside those of the core
// (scanner/core/ui_helpers.h): numeric text, job sizes and the memory and
// disk read-outs, the watch over the source manager's dialog, memory
// blocks, rectangles, resources and paths.
#pragma once

#include <windows.h>

struct ScanJob;

// An optional leading "-", then decimal digits up to the first other character.
LONG UI_ParseInt(const char* text);
// Rewrites an edit's text in place; FALSE when something had to go.
// Decimal: digits and the first "." stay. Integer: a leading digit or "-",
// then digits up to the first other character, where the text ends. A text
// longer than 31 characters is cut there and is invalid.
BOOL UI_FilterNumericText(char* text, BOOL integer);

// The job's data size in bytes.
float UI_JobBytes(ScanJob* job);
// "%.1fM" from 1 MB up, else "%.1fK".
void UI_FormatBytes(float bytes, char* text, int size);
void UI_FormatJobSize(ScanJob* job, char* text, int size);
void UI_ShowJobSize();
void UI_ShowFreeMemory();

// Free space of drive `drive` (1 = A) in KB, computed in 64 bits and
// saturated at MAXDWORD; five tries, 0 when all fail.
DWORD UI_DriveFreeKB(int drive);
// The first drive (1 = A, in the order A to Z) whose jobs saved to files
// need more than its free space; 0 when all fit.
int UI_FindFullDrive(ScanJob* first);

// The watch over the source manager's dialog ("Twain_32" or "Twain"):
// brought to the top with a beep when it comes; when it goes, or when none
// came within 12 s, the watch ends and the window comes back to life.
void UI_WatchManagerWindow(BOOL on);
BOOL UI_ManagerWatchRunning();

// Zeroed movable memory, locked; 0 (nothing kept) on failure.
int UI_AllocBlock(HGLOBAL* block, void** pointer, DWORD bytes);
void UI_FreeBlock(HGLOBAL* block, void** pointer);

void UI_ClientToScreenRect(HWND window, RECT* rect);
void UI_ScreenToClientRect(HWND window, RECT* rect);
void UI_SetRectXYWH(RECT* rect, int x, int y, int w, int h);
void UI_GetInnerClientRect(HWND window, RECT* rect);
void UI_SetWindowOrigin(HDC dc, int x, int y);

int UI_LoadString(UINT id, char* text, int size);
HCURSOR UI_LoadCursor(UINT id);
void UI_SetClassCursor(HWND window, HCURSOR cursor);
// Empty when the name is; else folder, a backslash unless it ends in one, name.
void UI_JoinPath(const char* folder, const char* name, char* out, int size);
BOOL UI_FileExists(const char* path);

BOOL UI_HasPrefix(const char* text, const char* prefix);
// The display name of a product code of the scanner engine.
void UI_ModelDisplayName(const char* productCode, char* out, int size);
