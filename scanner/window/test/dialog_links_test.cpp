// The scanner window's dialog links: "cancelled" until a dialog is
// installed, installing some keeps the others, and the core's save-as
// reaches whichever save-as dialog is installed.
#include <gtest/gtest.h>

#include <algorithm>

#include "scanner/core/window_link.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/frame.h"

namespace {

HWND g_saveOwner = nullptr;
int AcceptSave(HWND owner, ScanJob*) {
  g_saveOwner = owner;
  return 1;
}
int g_pages = 0;
int RecordPage(int page) { return g_pages = page + 100; }

TEST(DialogLinks, CancelledUntilInstalledAndInstallingKeepsTheOthers) {
  ResetDialogLinks();
  EXPECT_EQ(DefaultDialogLinks().size(), 15u);
  EXPECT_EQ(Dialogs().Dlg_Scale(), 0);
  EXPECT_EQ(Dialogs().UI_SaveJobAs(nullptr, nullptr), 0);
  EXPECT_EQ(Dialogs().UI_ShowAbout(nullptr), 0);
  Dialogs().UI_HideHelpTip();
  Dialogs().Prev_SetDocumentFrame(1);

  DialogLinks mine = {};
  mine.Dlg_Enhancement = RecordPage;
  InstallDialogLinks(mine);
  DialogLinks other = {};
  other.UI_SaveJobAs = AcceptSave;
  InstallDialogLinks(other);
  EXPECT_EQ(Dialogs().Dlg_Enhancement(2), 102);  // the first install stays
  auto left = DefaultDialogLinks();
  EXPECT_EQ(left.size(), 13u);
  EXPECT_EQ(std::count(left.begin(), left.end(), "Dlg_Enhancement"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "Dlg_Scale"), 1);

  // The data source core's save-as goes through the window to the link.
  ResetWindowLink();
  UI_InstallWindowLink();
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(Window().UI_SaveJobAs(owner, nullptr), 1);
  EXPECT_EQ(g_saveOwner, owner);

  ResetDialogLinks();
  EXPECT_EQ(Window().UI_SaveJobAs(owner, nullptr), 0);
  EXPECT_EQ(DefaultDialogLinks().size(), 15u);
  ResetWindowLink();
}

}  // namespace
