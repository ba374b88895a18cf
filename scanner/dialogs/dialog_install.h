// Installs the real dialogs into the scanner window's dialog links
// (scanner/window/dialog_links.h). The data source calls it at load, the
// dialogs' tests before they open one.
#pragma once

void Dlg_InstallLinks();
