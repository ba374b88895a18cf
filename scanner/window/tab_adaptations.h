// The data source's steps of the tab kit: the tabbed dialog and its pages
// come from the localised dialog templates, and the tabs show pictures.
#pragma once

#include <windows.h>

#include "outside/tabkit/tabkit.h"

namespace tab_steps {

// A request of 28 bytes: the TABBEDDIALOG resource of its name must exist
// (else the kit's message and 0); the dialog comes from the localised
// template of the same name. 40 bytes: modeless only, from its template.
// Any other size: 0.
INT_PTR Tabs_CreateDialog(const TABKIT_REQUEST* request, BOOL modeless);
// The current page's controls from the request's in-memory template, else
// from the localised template of the page's number.
BOOL Tabs_CreatePageControls(HWND dialog, TABKIT_STATE* state);
// A tab with its picture in place of its caption; greyed when disabled.
void Tabs_DrawTab(TABKIT_STATE* state, HDC dc, int position, int row, int index, const RECT* clip);

}  // namespace tab_steps

// The steps above, for Tabs_RegisterClasses.
const TABKIT_STEPS* UI_TabSteps();
