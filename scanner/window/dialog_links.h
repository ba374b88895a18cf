// The dialogs and the other windows' entries that the scanner window's
// control router and command dispatcher open. Each entry starts as a
// stand-in that answers as if the user had cancelled (nothing changed);
// the code that builds the real dialog installs it with InstallDialogLinks
// from its own install function (see scanner/dialogs/dialog_install.h), so
// the window never links against the dialogs' code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ScanJob;

struct DialogLinks {
  // Settings menu.
  int (*Dlg_MonitorGamma)();   // result ignored
  int (*Dlg_Preferences)();    // result ignored
  int (*Dlg_CustomPreview)();  // custom preview size; result ignored
  int (*Dlg_CustomDpi)();      // custom resolutions of the current unit; 1
  int (*Dlg_Scale)();          // custom scale: 1 when ended with OK, else 0
  // Frame and information menus.
  int (*UI_SaveJobAs)(HWND owner, ScanJob* job);  // nonzero when a file was chosen, 0 cancelled
  int (*Dlg_ScannerInfo)();                       // 1
  int (*UI_ShowAbout)(HWND owner);                // 1
  // Buttons and toggles of the scanner window.
  int (*Dlg_Enhancement)(int page);  // result ignored
  int (*Dlg_RotateFlip)();           // the choice is read back from ATTR_ORIENTATION
  int (*Dlg_CustomUnit)();           // also the horizontal ruler's corner
  int (*Dlg_Histogram)();            // the Enhancement dialog's Histogram button
  int (*UI_OpenWebLink)();
  // The help tip, hidden before every command.
  void (*UI_HideHelpTip)();
  // The preview: the current frame becomes a document size (0 Letter, 1 A4,
  // 2 A5, 3 B5, 4 B6).
  void (*Prev_SetDocumentFrame)(int type);
};

// The current entries (the "cancelled" stand-ins until the real ones are in).
const DialogLinks& Dialogs();
// Installs every non-null entry of `links`; the others stay as they are.
void InstallDialogLinks(const DialogLinks& links);
// Back to the stand-ins (tests).
void ResetDialogLinks();
// The names of the entries that are still stand-ins.
std::vector<std::string> DefaultDialogLinks();
