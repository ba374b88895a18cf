// Every real dialog of the scanner window, handed to its link. Each dialog's
// file adds its own entries here.
#include "scanner/dialogs/dialog_install.h"

#include "scanner/dialogs/enhancement.h"
#include "scanner/dialogs/scanner_info.h"
#include "scanner/window/about_help.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/job_files.h"

void Dlg_InstallLinks() {
  DialogLinks links = {};
  links.UI_SaveJobAs = UI_SaveJobAs;
  links.Dlg_ScannerInfo = Dlg_ScannerInfo;
  links.UI_ShowAbout = UI_ShowAbout;
  links.UI_OpenWebLink = UI_OpenWebLink;
  links.UI_HideHelpTip = UI_HideHelpTip;
  links.Dlg_Enhancement = Dlg_Enhancement;
  InstallDialogLinks(links);
}
