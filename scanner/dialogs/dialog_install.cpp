// Every real dialog of the scanner window, handed to its link. Each dialog's
// file adds its own entries here.
#include "scanner/dialogs/dialog_install.h"

#include "scanner/dialogs/enhancement.h"
#include "scanner/dialogs/gamma_prefs.h"
#include "scanner/dialogs/preview_rotate.h"
#include "scanner/dialogs/scale.h"
#include "scanner/dialogs/scanner_info.h"
#include "scanner/dialogs/small_dialogs.h"
#include "scanner/window/about_help.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/job_files.h"
#include "scanner/window/preview.h"

// Fills a zeroed table with the window's dialogs and related functions, then hands it over in a
// single InstallDialogLinks call. An entry not assigned here is passed as null, and an assignment
// has to come before that call to be part of it. Callers go through the links instead of naming
// the function, as the Enhancement dialog's histogram button does with Dialogs().Dlg_Histogram.
void Dlg_InstallLinks() {
  DialogLinks links = {};
  links.UI_SaveJobAs = UI_SaveJobAs;
  links.Dlg_ScannerInfo = Dlg_ScannerInfo;
  links.UI_ShowAbout = UI_ShowAbout;
  links.UI_OpenWebLink = UI_OpenWebLink;
  links.UI_HideHelpTip = UI_HideHelpTip;
  links.Dlg_Enhancement = Dlg_Enhancement;
  links.Dlg_MonitorGamma = Dlg_MonitorGamma;
  links.Dlg_Preferences = Dlg_Preferences;
  links.Dlg_CustomPreview = Dlg_CustomPreview;
  links.Dlg_CustomDpi = Dlg_CustomDpi;
  links.Dlg_Scale = Dlg_Scale;
  links.Dlg_RotateFlip = Dlg_RotateFlip;
  links.Dlg_CustomUnit = Dlg_CustomUnit;
  links.Dlg_Histogram = Dlg_Histogram;
  links.Prev_SetDocumentFrame = Prev_SetDocumentFrame;
  InstallDialogLinks(links);
}
