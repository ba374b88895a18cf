// What the kit's files share: the registered steps, the property atoms, the
// layout reader and the strip's geometry.
#pragma once

#include <windows.h>

#include <string>

#include "outside/tabkit/tabkit.h"

namespace tabkit {

const TABKIT_STEPS& Steps();
HINSTANCE KitModule();
ATOM StateAtom();   // property of the tabbed dialog: its TABKIT_STATE
ATOM StripAtom();   // property of the strip: the dialog's TABKIT_STATE
const char* StripClass();

// Reads a TABBEDDIALOG block into the state's tab list. The initial tab it
// names (or the INI file's "Entry") is returned in `initialTab`.
bool ReadTabLayout(const BYTE* data, size_t size, TABKIT_STATE* state, int* initialTab);

// A kit text as a string (empty when the module lacks it).
std::string KitText(UINT id);
// The kit's own way of telling: a message box owned by the dialog.
void ReportWithMessageBox(HWND dialog, const char* text);

// Lays out the strip window over control 405 and the page area below it.
void PlaceStrip(TABKIT_STATE* state);
// The tab (or -1) under a point of the strip.
int TabAt(const TABKIT_STATE* state, POINT point);
// Switches pages: the old page's controls go, then its WM_DESTROY; the new
// page's controls come, then its WM_INITDIALOG.
void SwitchTo(TABKIT_STATE* state, int index);

LRESULT CALLBACK StripProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PageFrameProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace tabkit
