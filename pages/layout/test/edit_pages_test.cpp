// The layout edit pages in a sheet of their own, with the layout plug-in's
// resource library current: each control writes its field with the right
// value, the layout rules follow, texts and angles are brought into range.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/layout/edit_pages.h"
#include "pages/layout/layout_ids.h"
#include "pages/layout/layout_rules.h"
#include "pages/layout/test/layout_resources.h"

namespace {

class CEditPagesTestApp : public CWinApp {};
CEditPagesTestApp theEditPagesTestApp;

std::vector<UINT> g_messages;  // the help ids of the message boxes shown
// Answers IDOK at once instead of showing a box, so a refused value cannot hold up the run.
int RecordMessage(LPCSTR, UINT, UINT helpId) {
  g_messages.push_back(helpId);
  return IDOK;
}

struct PreviewCounter : LayoutPreviewOwner {
  int updates = 0;
  void UpdatePreview() override { ++updates; }
};

// The values index pages_, the sheet's pages and the tabs alike, so their order has to be the
// order in which Open lists the pages.
enum PageIndex { kWatermark, kHeader, kFooter, kArrangement, kDuplex, kBooklet, kPoster, kBanner };

// The eight pages in the edit dialog's order on one style, in a modeless sheet.
class EditPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(resources_.library(), nullptr);
    previous_ = AfxSetMessageBoxHandler(&RecordMessage);
    g_messages.clear();
  }
  // The sheet's window goes first, since its pages' windows still use the page objects. The sheet
  // does not own the pages, so they are deleted here. sheet_ is null when a test ended before Open
  // made it.
  void TearDown() override {
    if (sheet_) {
      sheet_->DestroyWindow();
      delete sheet_;
    }
    for (CLayoutEditPage* page : pages_) delete page;
    AfxSetMessageBoxHandler(previous_);
  }

  // Builds the sheet on style_. Header and footer are the same class and differ by the block
  // SetBlock gives them. A test that wants a starting state fills style_ before calling this. A
  // failed ASSERT_TRUE leaves this function, not the test that called it.
  void Open() {
    auto* header = new CDLayoutEditHFPage;
    auto* footer = new CDLayoutEditHFPage;
    header->SetBlock(&style_.Header, IDS_HEADER_CAPTION);
    footer->SetBlock(&style_.Footer, IDS_FOOTER_CAPTION);
    pages_ = {new CDLayoutEditWatermarkPage, header, footer, new CDLayoutEditArrangementPage,
              new CDLayoutEditDuplexPage, new CDLayoutEditBookletPage, new CDLayoutEditPosterPage,
              new CDLayoutEditBannerPage};
    sheet_ = new CPropertySheet("Layout edit pages");
    for (CLayoutEditPage* page : pages_) {
      page->SetStyle(&style_, &preview_);
      sheet_->AddPage(page);
    }
    ASSERT_TRUE(sheet_->Create());
  }

  // Activates the page (its window is made at its first activation).
  CLayoutEditPage* Page(PageIndex index) {
    // Activation runs OnSetActive, where a page reads the style again. A page already active is
    // left alone, so its controls are checked as the last action left them.
    if (sheet_->GetActiveIndex() != index) sheet_->SetActivePage(index);
    return pages_[index];
  }
  HWND Control(PageIndex index, int id) { return GetDlgItem(Page(index)->GetSafeHwnd(), id); }

  // Chooses the line carrying the item data, as the user does.
  void Choose(PageIndex index, int id, DWORD data) {
    HWND box = Control(index, id);
    const int count = (int)SendMessageA(box, CB_GETCOUNT, 0, 0);
    int line = -1;
    for (int i = 0; i < count; ++i) {
      if ((DWORD)SendMessageA(box, CB_GETITEMDATA, i, 0) == data) line = i;
    }
    ASSERT_GE(line, 0) << "no line for " << data << " in " << id;
    SendMessageA(box, CB_SETCURSEL, line, 0);
    // CB_SETCURSEL sends no notification, so the message the page reacts to is sent by hand.
    SendMessageA(pages_[index]->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)box);
  }
  // Clicks a radio button of a group or toggles a check box.
  void Click(PageIndex index, int id, int first = 0, int last = 0) {
    // first and last name a radio group; left at 0 they mean a check box, which is toggled.
    // CheckRadioButton wants the lower id first, hence the swap, and clears the rest of the group.
    // Neither call sends BN_CLICKED, so it follows by hand.
    HWND page = Page(index)->GetSafeHwnd();
    if (first) {
      CheckRadioButton(page, first < last ? first : last, first < last ? last : first, id);
    } else {
      CheckDlgButton(page, id, IsDlgButtonChecked(page, id) ? BST_UNCHECKED : BST_CHECKED);
    }
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
  }
  std::string Text(PageIndex index, int id) {
    char text[256] = {};
    GetWindowTextA(Control(index, id), text, sizeof text);
    return text;
  }
  void Type(PageIndex index, int id, const char* text) {
    HWND edit = Control(index, id);
    SetWindowTextA(edit, text);
    // Sent in addition to whatever the edit control reports itself when its text is set, so the
    // page's handler may run twice for one text.
    SendMessageA(pages_[index]->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)edit);
  }
  std::vector<DWORD> ItemData(PageIndex index, int id) {
    HWND box = Control(index, id);
    std::vector<DWORD> data;
    const int count = (int)SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) data.push_back((DWORD)SendMessageA(box, CB_GETITEMDATA, i, 0));
    return data;
  }

  LayoutStyle style_;
  PreviewCounter preview_;
  std::vector<CLayoutEditPage*> pages_;
  CPropertySheet* sheet_ = nullptr;
  // Outlives the sheet and the pages, because TearDown runs before the fixture's members are
  // destroyed.
  LayoutResources resources_;
  AfxMessageBoxHandler previous_ = nullptr;
};

TEST_F(EditPagesTest, ListsCarryTheFieldValuesInOrder) {
  Open();
  const struct {
    PageIndex page;
    int id;
    std::vector<DWORD> data;
  } lists[] = {
      {kArrangement, IDC_BORDER, {0, 1, 2}},
      {kArrangement, IDC_PAGES_PER_SHEET, {1, 2, 4, 6, 9}},
      {kArrangement, IDC_GAP, {0, 1, 2, 3, 4}},
      {kBooklet, IDC_BOOKLET_PAPER, {0, 323}},
      {kBooklet, IDC_SHEETS_PER_BUNDLE, {1, 2, 4, 8, 16, 32}},
      {kPoster, IDC_POSTER_MODE, {0, 2, 3, 4}},
      {kBanner, IDC_BANNER_PAPER, {0, 336, 337}},
  };
  // ItemData activates the list's page first, since a page's window, and so its list, is not made
  // before that.
  for (const auto& list : lists) EXPECT_EQ(ItemData(list.page, list.id), list.data) << list.id;
  EXPECT_EQ(Text(kArrangement, IDC_PAGES_PER_SHEET), "1 (normal)");
  char caption[64] = {};
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = caption;
  item.cchTextMax = sizeof caption;
  // kFooter is also the tab's number. Header and footer share a class, so this shows that the
  // caption id given to SetBlock reached the right tab.
  SendMessageA(sheet_->GetTabControl()->GetSafeHwnd(), TCM_GETITEMA, kFooter, (LPARAM)&item);
  EXPECT_STREQ(caption, "Footer");
}

// Each choice and what the style holds after it and the rules.
TEST_F(EditPagesTest, ChoicesStoreTheirFieldsAndTheRulesFollow) {
  Open();
  // A booklet: two-sided on the short edge, instructions ticked, the plain arrangement.
  Choose(kArrangement, IDC_PAGES_PER_SHEET, 4);
  EXPECT_EQ(style_.Arrangement.dwPagesPerSheet, 4u);
  EXPECT_EQ(style_.Arrangement.dwBorderStyle, 1u) << "several pages start with thin borders";
  // StoreToStyle sets the paper, layout type 1 and short-edge duplex; the 4 pages and thin border
  // chosen before go back to 1 and 0 through the layout rules.
  Choose(kBooklet, IDC_BOOKLET_PAPER, 323);
  EXPECT_EQ(style_.Arrangement.dwBookletPaper, 323u);
  EXPECT_EQ(style_.Arrangement.dwLayoutType, 1u);
  EXPECT_EQ(style_.Arrangement.dwDuplex, (DWORD)DMDUP_HORIZONTAL);
  EXPECT_EQ(style_.Arrangement.dwDuplexInstructions, 1u);
  EXPECT_EQ(style_.Arrangement.dwPagesPerSheet, 1u);
  EXPECT_EQ(style_.Arrangement.dwBorderStyle, 0u);
  EXPECT_TRUE(IsWindowEnabled(Control(kBooklet, IDC_SHEETS_PER_BUNDLE)));
  Choose(kBooklet, IDC_SHEETS_PER_BUNDLE, 16);
  Click(kBooklet, IDC_BOOKLET_RIGHT_TO_LEFT);
  EXPECT_EQ(style_.Arrangement.dwSheetsPerBundle, 16u);
  EXPECT_EQ(style_.Arrangement.dwOrderFlags, 2u);
  // The duplex page shows the booklet's short edge; one-sided cancels the booklet.
  EXPECT_EQ(IsDlgButtonChecked(Page(kDuplex)->GetSafeHwnd(), IDC_DUPLEX_SHORT), (UINT)BST_CHECKED);
  Click(kDuplex, IDC_DUPLEX_NONE, IDC_DUPLEX_NONE, IDC_DUPLEX_SHORT);
  EXPECT_EQ(style_.Arrangement.dwLayoutType, 0u);
  EXPECT_EQ(style_.Arrangement.dwBookletPaper, 0u);
  // 16 was chosen above; ending the booklet puts the bundle back to 8.
  EXPECT_EQ(style_.Arrangement.dwSheetsPerBundle, 8u);
  // The click on one-sided stored the tick that was still set from the booklet; the rules then
  // cleared it.
  EXPECT_EQ(style_.Arrangement.dwDuplexInstructions, 0u);
  EXPECT_FALSE(IsWindowEnabled(Control(kDuplex, IDC_DUPLEX_INSTRUCTIONS)));

  // 4 pages per sheet on a booklet ends the booklet.
  Choose(kBooklet, IDC_BOOKLET_PAPER, 323);
  // A count other than 1 sets the layout type to 0, and the rules then take the booklet paper
  // away.
  Choose(kArrangement, IDC_PAGES_PER_SHEET, 4);
  EXPECT_EQ(style_.Arrangement.dwLayoutType, 0u);
  EXPECT_EQ(style_.Arrangement.dwBookletPaper, 0u);
  EXPECT_EQ(style_.Arrangement.dwSheetsPerBundle, 8u);
  EXPECT_TRUE(IsWindowEnabled(Control(kArrangement, IDC_ORDER_ACROSS)));
  Click(kArrangement, IDC_ORDER_ACROSS, IDC_ORDER_DOWN, IDC_ORDER_ACROSS);
  Choose(kArrangement, IDC_GAP, 3);
  // The border comes after the page count, which would set it back to 1 (thin). For the same
  // reason its value is checked before the next page count is chosen.
  Choose(kArrangement, IDC_BORDER, 2);
  EXPECT_EQ(style_.Arrangement.dwOrderFlags, 1u);
  EXPECT_EQ(style_.Arrangement.dwPageGap, 3u);
  EXPECT_EQ(style_.Arrangement.dwBorderStyle, 2u);
  Choose(kArrangement, IDC_PAGES_PER_SHEET, 2);
  EXPECT_FALSE(IsWindowEnabled(Control(kArrangement, IDC_ORDER_ACROSS)));

  // A poster prints one-sided; long-edge duplex afterwards cancels it.
  Choose(kPoster, IDC_POSTER_MODE, 3);
  EXPECT_EQ(style_.Arrangement.dwPosterMode, 3u);
  EXPECT_EQ(style_.Arrangement.dwLayoutType, 3u);
  EXPECT_EQ(style_.Arrangement.dwDuplex, (DWORD)DMDUP_SIMPLEX);
  EXPECT_EQ(style_.Arrangement.dwPagesPerSheet, 1u);
  EXPECT_TRUE(IsWindowEnabled(Control(kPoster, IDC_OVERLAP)));
  EXPECT_FALSE(IsWindowVisible(Control(kPoster, IDC_PERCENT)));
  // The duplex page itself writes just dwDuplex and the instructions, so ending the poster is the
  // work of the rules.
  Click(kDuplex, IDC_DUPLEX_LONG, IDC_DUPLEX_NONE, IDC_DUPLEX_SHORT);
  EXPECT_EQ(style_.Arrangement.dwDuplex, (DWORD)DMDUP_VERTICAL);
  EXPECT_EQ(style_.Arrangement.dwPosterMode, 0u);
  EXPECT_EQ(style_.Arrangement.dwLayoutType, 0u);
  EXPECT_FALSE(IsWindowEnabled(Control(kPoster, IDC_OVERLAP))) << "the poster page refreshes when shown";

  // A banner keeps its paper; the first line ends it.
  Choose(kBanner, IDC_BANNER_PAPER, 336);
  EXPECT_EQ(style_.Arrangement.dwLayoutType, 4u);
  EXPECT_EQ(style_.Arrangement.dwBannerPaper, 336u);
  EXPECT_EQ(style_.Arrangement.dwDuplex, (DWORD)DMDUP_SIMPLEX);
  Choose(kBanner, IDC_BANNER_PAPER, 0);
  EXPECT_EQ(style_.Arrangement.dwLayoutType, 0u);
  EXPECT_EQ(style_.Arrangement.dwBannerPaper, 0u);
  // Fifteen choices and clicks come before this; a lower bound keeps the check independent of how
  // often a page updates the preview for one of them.
  EXPECT_GT(preview_.updates, 10);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(EditPagesTest, PosterByPercentShowsItsControlsOnlyForAStoredStyle) {
  // Mode 5 is not among the list's lines (0, 2, 3, 4), so the box shows no choice, which
  // CB_GETCURSEL reports as CB_ERR.
  style_.Arrangement.dwLayoutType = 3;
  style_.Arrangement.dwPosterMode = 5;
  style_.Arrangement.dwPosterPercent = 250;
  Open();
  EXPECT_TRUE(IsWindowVisible(Control(kPoster, IDC_PERCENT)));
  EXPECT_EQ(Text(kPoster, IDC_PERCENT), "250");
  EXPECT_EQ(SendMessageA(Control(kPoster, IDC_POSTER_MODE), CB_GETCURSEL, 0, 0), CB_ERR);
  // Storing without a line chosen leaves the mode as it was.
  SendMessageA(Page(kPoster)->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_OVERLAP, EN_KILLFOCUS),
               (LPARAM)Control(kPoster, IDC_OVERLAP));
  EXPECT_EQ(style_.Arrangement.dwPosterMode, 5u);
  EXPECT_EQ(style_.Arrangement.dwPosterPercent, 250u);
}

// The overlap in the user's unit: 25 mm is stored as 250, 0.25 in as 63 and
// shown again as 0.25; a value beyond the unit's range is refused.
TEST_F(EditPagesTest, PosterOverlapInTheUsersUnit) {
  style_.Arrangement.dwLayoutType = 3;
  style_.Arrangement.dwPosterMode = 2;
  Open();
  // The unit follows the user's settings, so the test asks which one applies and can run with
  // either.
  const bool metric = UserUnitsMetric();
  EXPECT_EQ(Text(kPoster, IDC_OVERLAP_UNIT), metric ? "mm" : "inches");
  HWND page = Page(kPoster)->GetSafeHwnd();
  auto leave = [&] {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_OVERLAP, EN_KILLFOCUS), (LPARAM)Control(kPoster, IDC_OVERLAP));
  };
  SetWindowTextA(Control(kPoster, IDC_OVERLAP), metric ? "25" : "0.25");
  leave();
  // The field holds tenths of a millimetre: 25 mm is 250; 0.25 in is 6.35 mm, so 63.5, kept as 63.
  EXPECT_EQ(style_.Arrangement.dwPosterOverlap, metric ? 250u : 63u);
  // 63 tenths of a millimetre are about 0.248 in, so the value has to be shown rounded to give
  // 0.25 again.
  EXPECT_DOUBLE_EQ(atof(Text(kPoster, IDC_OVERLAP).c_str()), metric ? 25.0 : 0.25);
  EXPECT_TRUE(g_messages.empty());

  SetWindowTextA(Control(kPoster, IDC_OVERLAP), metric ? "30" : "1.5");
  leave();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], (UINT)AFX_IDP_PARSE_REAL_RANGE);
  EXPECT_EQ(style_.Arrangement.dwPosterOverlap, metric ? 250u : 63u) << "the remembered value comes back";
  EXPECT_DOUBLE_EQ(atof(Text(kPoster, IDC_OVERLAP).c_str()), metric ? 25.0 : 0.25);
}

TEST_F(EditPagesTest, WatermarkAngleAndTextAreBroughtIntoRange) {
  strcpy(style_.Watermark.szText, "Draft");
  style_.Watermark.wAngle = 45;
  Open();
  EXPECT_EQ(Text(kWatermark, IDC_WM_TEXT), "Draft");
  EXPECT_EQ(Text(kWatermark, IDC_WM_ANGLE), "45");
  // 400 is above the end of the range, 360: the page reports it and puts 360 in both the field and
  // the style. The number of messages is left open, since Type can make the handler run more than
  // once.
  Type(kWatermark, IDC_WM_ANGLE, "400");
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages[0], (UINT)AFX_IDP_PARSE_INT_RANGE);
  EXPECT_EQ(style_.Watermark.wAngle, 360);
  EXPECT_EQ(Text(kWatermark, IDC_WM_ANGLE), "360");
  Type(kWatermark, IDC_WM_ANGLE, "90");
  EXPECT_EQ(style_.Watermark.wAngle, 90);

  Type(kWatermark, IDC_WM_TEXT, "A watermark text of forty characters ...");
  EXPECT_EQ(std::string(style_.Watermark.szText), "A watermark text of forty chara");
  EXPECT_EQ(Text(kWatermark, IDC_WM_TEXT), "A watermark text of forty chara");
}

TEST_F(EditPagesTest, HeaderFieldsAreInsertedAtTheCaretAndCut) {
  strcpy(style_.Header.szText, "Header text of 28 characters");
  ASSERT_EQ(strlen(style_.Header.szText), 28u);
  style_.Header.dwAlignment = kAlignRight;
  style_.Footer.dwAlignment = 7;  // no button
  Open();
  HWND header = Page(kHeader)->GetSafeHwnd();
  EXPECT_EQ(IsDlgButtonChecked(header, IDC_HF_RIGHT), (UINT)BST_CHECKED);
  // At the end: 28 + 9 characters, cut to 31.
  SendMessageA(Control(kHeader, IDC_HF_TEXT), EM_SETSEL, 28, 28);
  // The job name placeholder has 9 characters, and 31 - 28 leaves room for its first 3.
  SendMessageA(header, WM_COMMAND, ID_FIELD_JOB_NAME, 0);
  EXPECT_EQ(std::string(style_.Header.szText), "Header text of 28 characters<JO");
  // In the middle, a selection is not replaced.
  SetWindowTextA(Control(kHeader, IDC_HF_TEXT), "Page  of all");
  // Positions 5 to 7 cover the second blank and the "o". The placeholder goes in at 5 and both
  // characters stay behind it; its own 7 characters put the caret at 12.
  SendMessageA(Control(kHeader, IDC_HF_TEXT), EM_SETSEL, 5, 7);
  SendMessageA(header, WM_COMMAND, ID_FIELD_PAGE_NUMBER, 0);
  EXPECT_EQ(std::string(style_.Header.szText), "Page <PAGE#> of all");
  DWORD start = 0, end = 0;
  SendMessageA(Control(kHeader, IDC_HF_TEXT), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(start, 12u);
  EXPECT_EQ(end, 12u);
  Click(kHeader, IDC_HF_LEFT, IDC_HF_LEFT, IDC_HF_RIGHT);
  EXPECT_EQ(style_.Header.dwAlignment, (DWORD)kAlignLeft);
  Click(kHeader, IDC_HF_CENTRE, IDC_HF_LEFT, IDC_HF_RIGHT);
  EXPECT_EQ(style_.Header.dwAlignment, (DWORD)kAlignCentre);
  // The footer page edits the footer only, and keeps an alignment it has no button for.
  HWND footer = Page(kFooter)->GetSafeHwnd();
  // BST_UNCHECKED is 0, so the three states joined by | give 0 when no button is set.
  EXPECT_EQ(IsDlgButtonChecked(footer, IDC_HF_LEFT) | IsDlgButtonChecked(footer, IDC_HF_CENTRE) |
                IsDlgButtonChecked(footer, IDC_HF_RIGHT),
            (UINT)BST_UNCHECKED);
  // Typing makes the page store its values; the alignment 7 has to survive that although no button
  // stands for it.
  Type(kFooter, IDC_HF_TEXT, "Footer");
  EXPECT_EQ(std::string(style_.Footer.szText), "Footer");
  EXPECT_EQ(style_.Footer.dwAlignment, 7u);
  EXPECT_EQ(std::string(style_.Header.szText), "Page <PAGE#> of all");
}

// The field menu's five commands insert the five placeholders the renderer expands.
TEST_F(EditPagesTest, FieldCommandsInsertTheRenderersPlaceholders) {
  Open();
  HWND page = Page(kWatermark)->GetSafeHwnd();
  const struct {
    UINT command;
    const char* text;
  } fields[] = {{ID_FIELD_DATE, "<DATE>"},
                {ID_FIELD_TIME, "<TIME>"},
                {ID_FIELD_PAGE_COUNT, "<#PAGES>"},
                {ID_FIELD_PAGE_NUMBER, "<PAGE#>"},
                {ID_FIELD_JOB_NAME, "<JOBNAME>"}};
  for (const auto& field : fields) {
    // Empties the text first, so that the field ends up holding the placeholder alone, neither
    // joined to the previous one nor cut.
    Type(kWatermark, IDC_WM_TEXT, "");
    SendMessageA(page, WM_COMMAND, field.command, 0);
    EXPECT_STREQ(style_.Watermark.szText, field.text);
  }
  HMENU menu = LoadMenuA(resources_.library(), MAKEINTRESOURCEA(IDM_LAYOUT_FIELDS));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  // An ASSERT, because the loop uses the item's position as an index into fields, whose five
  // entries stand in the menu's order.
  ASSERT_EQ(GetMenuItemCount(popup), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetMenuItemID(popup, i), fields[i].command);
  DestroyMenu(menu);
}

}  // namespace
