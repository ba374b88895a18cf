// Dialogs of the data source, built from the module's templates with the
// localised font and the localised texts of their buttons and labels.
#pragma once

#include <windows.h>

// A copy of dialog template `name` in movable global memory with the
// localised font (DS_SETFONT added when missing) and, for every button and
// static control whose id has a localised text, that text as its title.
// Null when the template is missing or memory fails; the caller frees it.
HGLOBAL LoadLocDialogTemplate(HINSTANCE instance, LPCSTR name);

// A modal dialog; its result, or -1 when the template cannot be had.
INT_PTR LocDialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure);
INT_PTR LocDialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param);
// A modeless dialog, or null.
HWND LocCreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure);
HWND LocCreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param);
