// Where the pages keep their per-user data files (the layout styles, the
// user papers), and the per-user copy of the layout style file.
#pragma once

#include "platform/classlib/classlib.h"

bool RunningOnWindowsNT();

// On Windows NT the user's application-data folder (created when missing)
// with a backslash, empty when it cannot be found; on Windows 9x the program's
// own folder.
CString FindDataDirectory();

// NT: copies the system folder's CVLayout.dat into the data directory unless a
// copy is there (a copy made gets normal attributes); 9x: a read-only
// CVLayout.dat in the system folder becomes writable.
void PrepareLayoutFile(const CString& dataDirectory);
