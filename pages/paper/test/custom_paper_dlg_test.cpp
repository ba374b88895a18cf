// The custom paper dialog on its own (modeless, its template from
// CVPAPR.RDL): naming a free slot, clearing it, the unit switch, the spins
// as the user clicks them, refused values, OK and help.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "pages/paper/custom_paper_dlg.h"
#include "pages/paper/paper_ids.h"
#include "pages/paper/test/paper_test_support.h"
#include "platform/classlib/testing/window_kit.h"

namespace {

using paper_testing::MessageBoxes;
using paper_testing::PaperResources;

PaperRecord UsedSlot(int position, const char* name, WORD width, WORD length, int unit) {
  PaperRecord paper;
  paper.SetDefaults();
  CopyPaperName(paper.szName, name);
  std::strcpy(paper.customPaper.cpName, name);
  paper.customPaper.cpIndex = position + 1;
  paper.wWidth = width;
  paper.wLength = length;
  paper.nUnit = unit;
  return paper;
}

// The dialog made modeless with three slots: slot 0 used (inches), 1 and 2
// free (millimetres).
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(resources.module(), nullptr) << "CVPAPR.RDL";
    dialog.m_papers.resize(3);
    dialog.m_papers[0] = UsedSlot(0, "Poster", 2159, 2794, kUnitInches);
    for (int i = 1; i < 3; ++i) {
      dialog.m_papers[i].SetDefaults();
      dialog.m_papers[i].nUnit = kUnitMillimetres;
    }
    dialog.m_nMinWidth = 762;
    dialog.m_nMinLength = 1270;
    ASSERT_TRUE(dialog.Create(IDD_CUSTOM_PAPER));
    dialog.ShowWindow(SW_SHOWNA);
  }
  void TearDown() override {
    if (dialog.m_hWnd) dialog.DestroyWindow();
  }
  HWND Item(int id) const { return ::GetDlgItem(dialog.m_hWnd, id); }
  std::string Text(int id) const { return wkit::WindowText(Item(id)); }
  void SetText(int id, const char* text) { ::SetWindowTextA(Item(id), text); }
  void PickSlot(int slot) {
    ::SendMessageA(Item(IDC_SLOTS), CB_SETCURSEL, slot, 0);
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SLOTS, CBN_SELCHANGE), (LPARAM)Item(IDC_SLOTS));
  }
  void Type(const char* text) {
    HWND edit = ::FindWindowExA(Item(IDC_SLOTS), nullptr, "Edit", nullptr);
    ::SendMessageA(Item(IDC_SLOTS), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));  // typed over, as after a pick
    for (const char* c = text; *c; ++c) ::SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)*c, 1);
  }
  void Click(int id) { ::SendMessageA(Item(id), BM_CLICK, 0, 0); }
  // A real click on the upper or lower half of a spin.
  void Spin(int id, bool up) {
    RECT r;
    ::GetClientRect(Item(id), &r);
    const LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
    ::SendMessageA(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(Item(id), WM_LBUTTONUP, 0, at);
  }
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
  std::string SlotItem(int slot) const {
    char text[64] = "";
    ::SendMessageA(Item(IDC_SLOTS), CB_GETLBTEXT, slot, (LPARAM)text);
    return text;
  }

  PaperResources resources;
  MessageBoxes boxes;
  CCustomPaperDlg dialog;
};

// Catches: free slots shown without their numbered text, controls of a free
// slot left enabled, a slot loaded in the wrong unit or unrounded.
TEST_F(DialogFixture, OpensOnTheFirstSlot) {
  EXPECT_EQ("Poster", SlotItem(0));
  EXPECT_EQ("<Custom size 2>", SlotItem(1));
  EXPECT_EQ(0, dialog.m_nSelected);
  EXPECT_EQ("8.5", Text(IDC_WIDTH));
  EXPECT_EQ("11", Text(IDC_LENGTH));
  EXPECT_EQ("0.5", Text(IDC_TOP));
  EXPECT_EQ("in", Text(IDC_WIDTH_UNIT));
  EXPECT_EQ(BST_CHECKED, ::SendMessageA(Item(IDC_UNIT_INCHES), BM_GETCHECK, 0, 0));
  EXPECT_TRUE(Enabled(IDC_WIDTH));
  EXPECT_TRUE(Enabled(IDC_CLEAR_SLOT));
  PickSlot(1);
  EXPECT_EQ("215.9", Text(IDC_WIDTH));
  EXPECT_EQ("12.7", Text(IDC_BOTTOM));
  EXPECT_EQ("mm", Text(IDC_RIGHT_UNIT));
  for (int id : {IDC_WIDTH, IDC_WIDTH_SPIN, IDC_RIGHT, IDC_UNIT_MM, IDC_CAPTION_SIZE, IDC_CLEAR_SLOT})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(boxes.Shown().empty());
}

// Catches: a named slot that stays free (controls disabled until the slot
// changes), the caret jumping to the start while typing, the clear button
// leaving the old values.
TEST_F(DialogFixture, NamingAndClearingASlot) {
  PickSlot(2);
  Type("Card");
  EXPECT_EQ("Card", SlotItem(2));
  EXPECT_EQ("Card", Text(IDC_SLOTS)) << "typed at the caret, letter after letter";
  EXPECT_STREQ("Card", dialog.m_papers[2].szName);
  EXPECT_EQ(3u, dialog.m_papers[2].customPaper.cpIndex);
  EXPECT_STREQ("Card", dialog.m_papers[2].customPaper.cpName);
  for (int id : {IDC_WIDTH, IDC_LENGTH_SPIN, IDC_LEFT, IDC_UNIT_INCHES, IDC_CAPTION_MARGINS, IDC_CLEAR_SLOT})
    EXPECT_TRUE(Enabled(id)) << id;

  SetText(IDC_WIDTH, "100");
  PickSlot(0);  // the named slot is stored on the way
  EXPECT_EQ(1000, dialog.m_papers[2].wWidth);
  PickSlot(2);
  Click(IDC_CLEAR_SLOT);
  EXPECT_EQ("<Custom size 3>", SlotItem(2));
  EXPECT_EQ(0u, dialog.m_papers[2].customPaper.cpIndex);
  EXPECT_EQ(2159, dialog.m_papers[2].wWidth);
  EXPECT_FALSE(Enabled(IDC_WIDTH));
  EXPECT_FALSE(Enabled(IDC_CLEAR_SLOT));
  EXPECT_TRUE(boxes.Shown().empty());
}

// Catches: values converted without the new unit's rounding, limits left in
// the old unit, labels not following.
TEST_F(DialogFixture, UnitSwitchConvertsAndRounds) {
  struct Case {
    int radio;
    const char* width;
    const char* shownAfter;
    const char* label;
  } cases[] = {
      {IDC_UNIT_MM, "8.5", "215.9", "mm"},
      {IDC_UNIT_INCHES, "210", "8.275", "in"},
      {IDC_UNIT_MM, "3", "76.2", "mm"},
  };
  for (const Case& c : cases) {
    SetText(IDC_WIDTH, c.width);
    Click(c.radio);
    EXPECT_EQ(c.shownAfter, Text(IDC_WIDTH)) << c.width;
    EXPECT_EQ(c.label, Text(IDC_LENGTH_UNIT));
  }
  EXPECT_TRUE(boxes.Shown().empty());
  // The limits now hold in millimetres: 76.2 is the least width.
  SetText(IDC_WIDTH, "70");
  EXPECT_FALSE(dialog.StoreSlot());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].find("76.2")) << boxes.Shown()[0];
  EXPECT_EQ(2159, dialog.m_papers[0].wWidth) << "a refused value stores nothing";
}

// Catches: spins that step the wrong way, past the range or by the wrong step.
TEST_F(DialogFixture, SpinsStepWithinTheRange) {
  struct Case {
    int edit, spin;
    const char* from;
    bool up;
    const char* to;
  } cases[] = {
      {IDC_TOP, IDC_TOP_SPIN, "1.95", true, "2"},
      {IDC_TOP, IDC_TOP_SPIN, "2", true, "2"},
      {IDC_TOP, IDC_TOP_SPIN, "0.3", false, "0.25"},
      {IDC_WIDTH, IDC_WIDTH_SPIN, "8", true, "8.05"},
      {IDC_WIDTH, IDC_WIDTH_SPIN, "8.5", true, "8.5"},
      {IDC_LENGTH, IDC_LENGTH_SPIN, "5.02", false, "5"},
  };
  for (const Case& c : cases) {
    SetText(c.edit, c.from);
    Spin(c.spin, c.up);
    EXPECT_EQ(c.to, Text(c.edit)) << c.from << (c.up ? " up" : " down");
  }
  PickSlot(1);
  Type("M");
  SetText(IDC_LEFT, "50.5");
  Spin(IDC_LEFT_SPIN, true);
  EXPECT_EQ("50.8", Text(IDC_LEFT)) << "millimetres step by 1 up to 50.8";
}

// Catches: OK ending with a refused value, slots not numbered as the driver
// numbers them, help going to the page's context.
TEST_F(DialogFixture, OkStoresAndNumbersHelpAsksForItsOwnTopic) {
  paper_testing::HelpRequests().clear();
  Click(IDC_HELP_BUTTON);
  HELPINFO info = {sizeof info};
  info.iContextType = HELPINFO_WINDOW;
  info.hItemHandle = dialog.m_hWnd;
  ::SendMessageA(dialog.m_hWnd, WM_HELP, 0, (LPARAM)&info);  // F1
  const auto requests = paper_testing::HelpRequests();
  ASSERT_EQ(2u, requests.size());
  for (const auto& r : requests) {
    EXPECT_EQ(100u, r.command);
    EXPECT_EQ(43u, r.data);
  }

  PickSlot(2);
  Type("Wide");
  SetText(IDC_LENGTH, "2000");
  ::SendMessageA(dialog.m_hWnd, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(1u, boxes.Shown().size()) << "length beyond 431.8 mm";
  EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd)) << "still open";
  SetText(IDC_LENGTH, "400");
  boxes.Shown().clear();
  ::SendMessageA(dialog.m_hWnd, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(::IsWindowVisible(dialog.m_hWnd)) << "ended";
  EXPECT_EQ(4000, dialog.m_papers[2].wLength);
  EXPECT_EQ(385, dialog.m_papers[0].wPaperSize);
  EXPECT_EQ(kFreeSlotPaperCode, dialog.m_papers[1].wPaperSize);
  EXPECT_EQ(386, dialog.m_papers[2].wPaperSize);
}

}  // namespace
