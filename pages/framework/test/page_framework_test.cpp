// The page framework seen from the host: plug-ins enumerated and their pages
// destroyed per variant without freeing the resource library under others,
// read-only controls, defaults, the resource scope of an active page, the
// item-data combo box, and the numeric edit with its spin control.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/framework/ext_prop_page.h"
#include "pages/framework/num_edit.h"
#include "pages/framework/test/test_ids.h"

namespace {

// Runs the page base, the combo box and the numeric controls against real windows and plug-in DLLs
// loaded by name. Plugin looks up a DLL's two exports and holds the pages made through them until
// DestroyAll or its destructor, so pages go before their code is unloaded. Two page tests build a
// property sheet around a plug-in page, watch its controls or the string a shared id yields, and
// put the resource handle back afterwards. NumericTest gives its tests a fresh parent, edit and
// spin control, and sends clicks as notifications through the parent.
class CFrameworkTestApp : public CWinApp {};
CFrameworkTestApp theFrameworkTestApp;

using CreateFn = CExtPropPage* (*)(int);
using DestroyFn = void (*)(CExtPropPage*);

template <class T>
T Export(HMODULE module, const char* name) {
  // A missing export gives null, which the callers take as a function the plug-in does not offer.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A plug-in loaded for one test; its pages go before it is unloaded.
struct Plugin {
  explicit Plugin(const char* name) : module(LoadLibraryA(name)) {
    // With no module both exports stay null, so CreateAll makes no pages and DestroyAll has none
    // to walk.
    if (!module) return;
    create = Export<CreateFn>(module, "CreatePropPage");
    destroy = Export<DestroyFn>(module, "DestroyPropPage");
  }
  ~Plugin() {
    // The pages' virtual functions live in the plug-in, so deleting a page after FreeLibrary could
    // call code that is no longer mapped.
    DestroyAll();
    if (module) FreeLibrary(module);
  }
  void CreateAll() {
    // Page indexes run from 0 without gaps, so the first null ends the walk; the limit of ten
    // stops it for a plug-in that never returns null.
    for (int i = 0; create && i < 10; ++i) {
      CExtPropPage* page = create(i);
      if (!page) break;
      pages.push_back(page);
    }
  }
  void DestroyAll() {
    for (CExtPropPage* page : pages) {
      if (destroy) {
        destroy(page);
      } else {
        delete page;  // through the virtual destructor, as the host does
      }
    }
    pages.clear();
  }
  HMODULE module;
  CreateFn create = nullptr;
  DestroyFn destroy = nullptr;
  std::vector<CExtPropPage*> pages;
};

TEST(PluginTest, EnumerationAndDestructionPerVariant) {
  struct Case {
    const char* dll;
    bool loads;
    int pages;
    bool hasDestroy;
  };
  const Case cases[] = {
      {"k940testpage.dll", true, 1, true},
      {"k940testpage2.dll", true, 2, true},
      {"k940testpage_nodestroy.dll", true, 1, false},
      {"k940testpage_nordl.dll", false, 0, false},  // no resource library, no attach
  };
  for (const auto& c : cases) {
    {
      // The inner block unloads the plug-in before the check after it that the resource library
      // has gone. For the DLL that does not load, continue skips that check.
      Plugin plugin(c.dll);
      ASSERT_EQ(plugin.module != nullptr, c.loads) << c.dll;
      if (!plugin.module) continue;
      ASSERT_NE(plugin.create, nullptr);
      EXPECT_EQ(plugin.destroy != nullptr, c.hasDestroy) << c.dll;
      plugin.CreateAll();
      EXPECT_EQ((int)plugin.pages.size(), c.pages) << c.dll;
      HMODULE rdl = GetModuleHandleA("K940TEST.RDL");
      ASSERT_NE(rdl, nullptr);
      for (CExtPropPage* page : plugin.pages) {
        // Loading a module again gives the same handle, so a page's own reference compares equal
        // to the one found by name.
        EXPECT_EQ(page->m_hResourceLib, rdl);
        EXPECT_EQ(page->m_psp.hInstance, rdl) << "the template is found in the plug-in's resources";
        EXPECT_FALSE(page->m_bReadOnly);
        EXPECT_EQ(page->m_pDevMode, nullptr);
      }
      plugin.DestroyAll();
      // Every page gone, the plug-in still holds its resource library.
      EXPECT_EQ(GetModuleHandleA("K940TEST.RDL"), rdl) << c.dll;
      // A null page must be accepted; it ends in a delete of null, which does nothing.
      if (plugin.destroy) plugin.destroy(nullptr);
    }
    EXPECT_EQ(GetModuleHandleA("K940TEST.RDL"), nullptr) << c.dll << ": the library goes with the plug-in";
  }
}

TEST(PageTest, ReadOnlyControlsStayDisabledThroughUpdateControls) {
  // The FALSE round shows that the disabling comes from the flag and not from the dialog template.
  for (BOOL readOnly : {TRUE, FALSE}) {
    Plugin plugin("k940testpage.dll");
    ASSERT_NE(plugin.module, nullptr);
    plugin.CreateAll();
    ASSERT_EQ(plugin.pages.size(), 1u);
    CExtPropPage* page = plugin.pages[0];
    // The page only borrows this structure. Its base destructor frees the default copy but not
    // m_pDevMode, so a local variable will do.
    EXTDEVMODE working = {};
    page->m_pDevMode = &working;
    page->m_bReadOnly = readOnly;
    // Creating the sheet activates the page, which enters its resource scope, so the handle must
    // be saved before that.
    HINSTANCE saved = AfxGetResourceHandle();
    {
      // The sheet sits in a block of its own so that it is gone before plugin deletes the page it
      // refers to.
      CPropertySheet sheet("Read-only sheet");
      sheet.AddPage(page);
      ASSERT_TRUE(sheet.Create());
      // OnInitDialog has made this call once already; repeating it must not turn the listed
      // controls back on.
      page->UpdateControls();
      for (int id : {IDC_TP_EDIT, IDC_TP_CHECK}) {
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(page->m_hWnd, id)), !readOnly) << id << " read-only " << readOnly;
      }
      EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page->m_hWnd, IDC_TP_NUM))) << "not listed: left alone";
      sheet.DestroyWindow();
    }
    // The sheet went with the page still active: putting the program's
    // resources back is the host's business.
    AfxSetResourceHandle(saved);
  }
}

TEST(PageTest, RestoreDefaultsCopiesTheWholeDefaultOnlyWhenThereIsOne) {
  Plugin plugin("k940testpage.dll");
  plugin.CreateAll();
  ASSERT_EQ(plugin.pages.size(), 1u);
  CExtPropPage* page = plugin.pages[0];
  EXTDEVMODE working, defaults, before;
  // Each fill byte tells where a copy came from: 0x11 is the working mode, 0x22 the default and
  // 0x33 what the caller writes later. A copy that stopped short would leave 0x11 at the end and
  // fail memcmp.
  memset(&working, 0x11, sizeof working);
  memset(&defaults, 0x22, sizeof defaults);
  before = working;
  page->m_pDevMode = &working;
  page->RestoreDefaults();
  EXPECT_EQ(memcmp(&working, &before, sizeof working), 0) << "no default device mode: nothing changes";
  page->SetDefaultDevMode(&defaults);
  // Saved before the caller's structure is overwritten. Had the page kept only the pointer,
  // RestoreDefaults would bring 0x33 here.
  EXTDEVMODE expected = defaults;
  memset(&defaults, 0x33, sizeof defaults);  // the page keeps its own copy
  page->RestoreDefaults();
  EXPECT_EQ(memcmp(&working, &expected, sizeof working), 0);
}

// Answers the page's reload with success, so activation goes through the callback without a real
// host.
BOOL ReloadFromHost(CExtPropPage*) { return TRUE; }

TEST(PageTest, PluginStringsComeFirstOnlyWhileItsPageIsActive) {
  Plugin plugin("k940testpage.dll");
  plugin.CreateAll();
  ASSERT_EQ(plugin.pages.size(), 1u);
  CExtPropPage* page = plugin.pages[0];
  EXTDEVMODE working = {};
  page->m_pDevMode = &working;
  page->m_pfnReloadFromHost = &ReloadFromHost;
  HINSTANCE saved = AfxGetResourceHandle();
  // The test program becomes the starting source, so the shared id first resolves to its own
  // string.
  AfxSetResourceHandle(GetModuleHandleA(nullptr));
  // The same id is loaded each time, so the text shows which module's strings are found first.
  auto shared = [] {
    CString text;
    text.LoadString(IDS_SHARED);
    return std::string(text);
  };
  EXPECT_EQ(shared(), "host");
  CPropertyPage hostPage(IDD_HOST_PAGE);
  CPropertySheet sheet("Scope sheet");
  sheet.AddPage(page);
  sheet.AddPage(&hostPage);
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(shared(), "plugin") << "the plug-in's page is active";
  // Leaving page 0 runs its OnKillActive, where OnPageDeactivate puts the saved handle back;
  // returning to it enters the scope again.
  ASSERT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(shared(), "host") << "the host's page is active";
  ASSERT_TRUE(sheet.SetActivePage(0));
  EXPECT_EQ(shared(), "plugin");
  sheet.DestroyWindow();
  AfxSetResourceHandle(saved);
}

TEST(ComboTest, SelectByItemData) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "combo host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                              nullptr));
  CItemDataComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &parent, 1));
  const DWORD data[] = {10, 20, 20, 30};
  // The box has no sort style, so the items keep the order of the array and the expected indexes
  // can be read from it.
  for (DWORD d : data) combo.SetItemData(combo.AddString("item"), d);
  // Starting on index 3 means the first case has to move the selection. The order of the cases
  // matters too: the row for 99 expects the index 1 left by the row before it.
  combo.SetCurSel(3);
  struct Case {
    DWORD value;
    BOOL found;
    int selection;
  };
  const Case cases[] = {
      {20, TRUE, 1},   // the first of two in list order
      {99, FALSE, 1},  // none: the selection stays
      {10, TRUE, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(combo.SelectByItemData(c.value), c.found) << c.value;
    EXPECT_EQ(combo.GetCurSel(), c.selection) << c.value;
  }
  parent.DestroyWindow();
}

class NumericTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The up-down window class must be registered before spin can be created from it.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "numeric host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr));
    ASSERT_TRUE(edit.Create(WS_CHILD | ES_AUTOHSCROLL, CRect(0, 0, 80, 20), &parent, 10));
    ASSERT_TRUE(spin.Create(UPDOWN_CLASSA, nullptr, WS_CHILD, CRect(80, 0, 95, 20), &parent, 11));
  }
  // Destroying the parent takes the edit and the spin control with it.
  void TearDown() override { parent.DestroyWindow(); }
  std::string Text(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return (LPCSTR)s;
  }
  // One spin click as the control reports it; the position it leaves.
  int Click(int pos, int delta) {
    // The header carries the spin control's handle, by which the parent reflects the message back
    // to OnDeltaPos. The 0 expected from SendMessage is the result that handler stores.
    NMUPDOWN nm = {{spin.m_hWnd, 11, (UINT)UDN_DELTAPOS}, pos, delta};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 11, reinterpret_cast<LPARAM>(&nm)), 0);
    // The handler changes the structure in place, so a moved position shows up here.
    return nm.iPos;
  }
  CWnd parent;
  CNumEdit edit;
  CNumSpinCtrl spin;
};

TEST_F(NumericTest, NewEditAcceptsOnlyPositiveValues) {
  // The initial lower bound is a tiny positive number, so 0.0 lies below it and SetValue returns
  // before writing any text.
  EXPECT_FALSE(edit.SetValue(0.0));
  EXPECT_FALSE(edit.SetValue(-1.0));
  EXPECT_EQ(Text(edit), "");
  EXPECT_TRUE(edit.SetValue(1.0));
  EXPECT_EQ(Text(edit), "1");
}

TEST_F(NumericTest, SpinStepsTheEditWithinItsRange) {
  spin.SetBuddy(&edit);
  EXPECT_EQ(Text(edit), "");  // 0 is outside the default range
  spin.SetRange(0.0, 1.0);
  spin.SetDelta(0.05);
  // 0.95 brings in two decimals, and they stay, so the next click shows 1.00 and not 1.
  spin.SetPos(0.95);
  EXPECT_EQ(Text(edit), "0.95");
  EXPECT_EQ(Click(500, 1), 500);
  EXPECT_EQ(Text(edit), "1.00");
  Click(500, 1);
  EXPECT_EQ(Text(edit), "1.00") << "clamped at the upper bound";
  Click(500, -1);
  EXPECT_EQ(Text(edit), "0.95");
  // The carrier position goes back to the middle near its ends.
  struct Case {
    int pos, delta, after;
  };
  // With delta 1, position 1 is not above the delta and 999 reaches 1000 - 1, so both go to 500.
  // With delta -1 the lower test is pos <= -1, which catches -1 but lets 0 stand.
  for (const Case& c : {Case{1, 1, 500}, Case{999, 1, 500}, Case{2, 1, 2}, Case{-1, -1, 500}, Case{0, -1, 0}}) {
    EXPECT_EQ(Click(c.pos, c.delta), c.after) << c.pos << " " << c.delta;
  }
  double low = 0, high = 0;
  spin.GetRange(low, high);
  EXPECT_DOUBLE_EQ(high, 1.0);
  EXPECT_DOUBLE_EQ(spin.GetDelta(), 0.05);
}

TEST_F(NumericTest, ValidityAndValueOfTextsOutOfRangeOrNoNumber) {
  struct Case {
    double low, high;
    const char* text;
    BOOL valid;
    BOOL belowMin;  // checked when not valid
    double value;
  };
  const Case cases[] = {
      {-5, 10, "abc", TRUE, FALSE, -5},  // no number counts as 0, but the value is the lower bound
      {0, 10, "50", FALSE, FALSE, 0},    // above
      {0, 10, "-3", FALSE, TRUE, 0},     // below
      {0, 10, "7.5", TRUE, FALSE, 7.5},
  };
  for (const auto& c : cases) {
    edit.SetRange(c.low, c.high);
    edit.SetWindowText(c.text);
    EXPECT_EQ(edit.IsValid(), c.valid) << c.text;
    // A valid text leaves m_bBelowMin as it was, so the flag means something only after a failure.
    if (!c.valid) {
      EXPECT_EQ(edit.m_bBelowMin, c.belowMin) << c.text;
    }
    EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.text;
  }
}

TEST_F(NumericTest, DecimalsOnlyGrow) {
  edit.SetRange(150, 400);
  EXPECT_TRUE(edit.SetValue(150));
  EXPECT_EQ(Text(edit), "150");
  // The lower bound has to drop first, since 0.3 is below 150 and would be refused.
  edit.SetRange(0, 400);
  EXPECT_TRUE(edit.SetValue(0.30000000000000004));
  EXPECT_EQ(Text(edit), "0.3");
  // 0.05 raises the count to two decimals, and the 1 after it is shown with both.
  EXPECT_TRUE(edit.SetValue(0.05));
  EXPECT_TRUE(edit.SetValue(1));
  EXPECT_EQ(Text(edit), "1.00");
}

TEST_F(NumericTest, APlainEditBuddyIsLeftAlone) {
  // This is a system edit box but not a CNumEdit object, so the class check in NumBuddy fails. The
  // setters and the click then change no text, and the getters give 0.0.
  CWnd plain;
  ASSERT_TRUE(plain.Create("EDIT", "keep", WS_CHILD, CRect(0, 30, 80, 50), &parent, 12));
  spin.SetBuddy(&plain);
  spin.SetRange(0, 10);
  spin.SetDelta(2);
  spin.SetPos(3);
  Click(500, 1);
  EXPECT_EQ(Text(plain), "keep");
  EXPECT_DOUBLE_EQ(spin.GetPos(), 0.0);
  EXPECT_DOUBLE_EQ(spin.GetDelta(), 0.0);
}

}  // namespace
