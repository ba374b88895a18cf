// The stand-in dialogs: each answers as a cancelled dialog would.
#include "scanner/window/dialog_links.h"

namespace {

int Cancelled() { return 0; }
int CancelledPage(int) { return 0; }
int CancelledSave(HWND, ScanJob*) { return 0; }
int NotShown(HWND) { return 0; }
void Nothing() {}
void NoFrame(int) {}

// The initialisers are positional and must follow the member order of DialogLinks; two entries of
// the same type could be swapped without a compile error.
const DialogLinks kCancelled = {
    Cancelled,     Cancelled, Cancelled, Cancelled, Cancelled, CancelledSave, Cancelled, NotShown,
    CancelledPage, Cancelled, Cancelled, Cancelled, Cancelled, Nothing,       NoFrame};

DialogLinks g_links = kCancelled;

// Every entry with its name: the slot of `target`, the same entry of
// `given` and its stand-in.
template <class Visit>
void ForEachEntry(DialogLinks& target, const DialogLinks& given, Visit visit) {
#define K940_DIALOG_ENTRY(name) visit(#name, target.name, given.name, kCancelled.name)
  K940_DIALOG_ENTRY(Dlg_MonitorGamma);
  K940_DIALOG_ENTRY(Dlg_Preferences);
  K940_DIALOG_ENTRY(Dlg_CustomPreview);
  K940_DIALOG_ENTRY(Dlg_CustomDpi);
  K940_DIALOG_ENTRY(Dlg_Scale);
  K940_DIALOG_ENTRY(UI_SaveJobAs);
  K940_DIALOG_ENTRY(Dlg_ScannerInfo);
  K940_DIALOG_ENTRY(UI_ShowAbout);
  K940_DIALOG_ENTRY(Dlg_Enhancement);
  K940_DIALOG_ENTRY(Dlg_RotateFlip);
  K940_DIALOG_ENTRY(Dlg_CustomUnit);
  K940_DIALOG_ENTRY(Dlg_Histogram);
  K940_DIALOG_ENTRY(UI_OpenWebLink);
  K940_DIALOG_ENTRY(UI_HideHelpTip);
  K940_DIALOG_ENTRY(Prev_SetDocumentFrame);
#undef K940_DIALOG_ENTRY
}

}  // namespace

const DialogLinks& Dialogs() { return g_links; }

void InstallDialogLinks(const DialogLinks& links) {
  ForEachEntry(g_links, links, [](const char*, auto& slot, auto entry, auto) {
    if (entry) slot = entry;
  });
}

void ResetDialogLinks() { g_links = kCancelled; }

std::vector<std::string> DefaultDialogLinks() {
  std::vector<std::string> names;
  ForEachEntry(g_links, g_links, [&names](const char* name, auto& slot, auto, auto standIn) {
    if (slot == standIn) names.push_back(name);
  });
  return names;
}
