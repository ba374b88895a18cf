// A scan job saved to a file of its own: the save-as dialog in which the
// user picks the job's file kind, name and folder, its hook that keeps the
// typed name's extension in step with the kind, the path splitting it
// uses, and the job list's refresh.
#pragma once

#include <windows.h>

#include <string>

struct ScanJob;

// The common save dialog for the job: the kinds its scan mode may be saved
// as, the job's name and folder. Nonzero when the user chose a file (taken,
// or refused with a message: a name another job has, or a name or folder
// longer than the job can hold); 0 when cancelled or when the mode may be
// saved as no kind at all.
int UI_SaveJobAs(HWND owner, ScanJob* job);

// Up to and including the last backslash (empty without one).
void UI_PathFolder(const char* path, char* out);
// After the last backslash (the whole path without one).
void UI_PathFileName(const char* path, char* out);

// The job-size read-out after the job list changed.
void UI_RefreshJobList(int flag);

// The save dialog's controls: the file-kind list and the name field.
inline constexpr int kSaveKindList = 1136;
inline constexpr int kSaveNameField = 1152;
UINT_PTR CALLBACK Dlg_SaveAsHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The extension of a file-kind entry "TIFF (*.TIF)": "tif" (empty when the
// entry has no "(*.xxx)").
std::string UI_KindExtension(const std::string& entry);
// `name` with the extension of its last component replaced by `extension`
// (appended after a "." when it has none); a dot in a folder is no extension.
std::string UI_ReplaceExtension(const std::string& name, const std::string& extension);

// The JPEG option dialog (template TW_JPEG_OPTION): its result, -1 when
// the module has no such template.
INT_PTR Dlg_JpegOption(HWND owner);
INT_PTR CALLBACK Dlg_JpegOptionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
