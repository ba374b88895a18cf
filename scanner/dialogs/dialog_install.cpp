// Every real dialog of the scanner window, handed to its link. Each dialog's
// file adds its own entries here.
#include "scanner/dialogs/dialog_install.h"

#include "scanner/window/dialog_links.h"

void Dlg_InstallLinks() {
  DialogLinks links = {};
  InstallDialogLinks(links);
}
