// Dialogs: data exchange per control kind, validation failures with the
// library's messages, loads that fire no change notification, the modal loop's
// ends, the order in which a dialog's pages go; and the common dialogs and a
// popup menu driven by the window test kit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/classlib/classlib.h"
#include "platform/classlib/test/dialogs.h"
#include "platform/classlib/testing/window_kit.h"

namespace {

class CDialogTestApp : public CWinApp {};
// Constructed before any test body runs, being at namespace scope. The help test sets its help
// file path and calls OnHelp on it directly.
CDialogTestApp theDialogTestApp;

struct Box {
  std::string text;
  UINT type;
};
std::vector<Box> g_boxes;
// Takes the place of the message box: it shows nothing and answers IDOK at once, so a refused
// value cannot block the test. Entries pile up in g_boxes until a test clears it.
int RecordBox(LPCSTR text, UINT type, UINT) {
  g_boxes.push_back({text, type});
  return IDOK;
}

// Filled by the child page's handlers as their window messages arrive, so the order of entries is
// the order of the messages. A test clears it before its run.
std::vector<std::string> g_log;

// The initial values are what the first test expects to find in the controls. They also satisfy
// the checks in DoDataExchange: 5 characters of at most 12, 7 within 1 to 14, 2.5 within 0 to 25.
class CExchangeDlg : public CDialog {
 public:
  CExchangeDlg() : CDialog(IDD_EXCHANGE) {}
  CString m_text = "hello";
  int m_int = 7;
  UINT m_uint = 40000;
  short m_short = -12;
  double m_double = 2.5;
  int m_check = 1;
  int m_radio = 1;
  int m_combo = 2;
  int m_slider = 30;
  int m_changes = 0;
  CEdit m_edit;

  BOOL OnInitDialog() override {
    // The items and the slider's range must be in place before the base class runs, since its
    // OnInitDialog loads the members into the controls. Index 2 could select nothing in a list
    // that is still empty.
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO));
    for (const char* item : {"zero", "one", "two"}) combo->AddString(item);
    SendDlgItemMessage(IDC_SLIDER, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* pDX) override {
    // Binds m_edit to the control, so a lookup of that window then gives m_edit itself. The line
    // runs again with each UpdateData, and the repeated call must leave the binding as it is.
    DDX_Control(pDX, IDC_TEXT, m_edit);
    DDX_Text(pDX, IDC_TEXT, m_text);
    // A check follows the exchange of the same member, so on a store it sees the value just read,
    // and its refusal goes to that control.
    DDV_MaxChars(pDX, m_text, 12);
    DDX_Text(pDX, IDC_INT, m_int);
    // Both ends belong to the range: 14 is accepted, 0 and 15 are refused.
    DDV_MinMaxInt(pDX, m_int, 1, 14);
    DDX_Text(pDX, IDC_UINT, m_uint);
    DDX_Text(pDX, IDC_SHORT, m_short);
    DDX_Text(pDX, IDC_DOUBLE, m_double);
    DDV_MinMaxDouble(pDX, m_double, 0.0, 25.0);
    DDX_Check(pDX, IDC_CHECK, m_check);
    DDX_Radio(pDX, IDC_RADIO_A, m_radio);
    DDX_CBIndex(pDX, IDC_COMBO, m_combo);
    DDX_Slider(pDX, IDC_SLIDER, m_slider);
  }
  // Counts notifications from any source, a program's text change as well as typing. That makes
  // the count usable for telling whether a load touched the control.
  afx_msg void OnTextChange() { ++m_changes; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CExchangeDlg, CDialog)
  ON_EN_CHANGE(IDC_TEXT, OnTextChange)
END_MESSAGE_MAP()

std::string Text(CWnd& dlg, int id) {
  CString s;
  dlg.GetDlgItemText(id, s);
  return (LPCSTR)s;
}

TEST(ExchangeTest, LoadAndStoreEachControlKind) {
  CExchangeDlg dlg;
  // Create returns after WM_INITDIALOG has been handled, so the controls can be read at once and
  // no message loop is needed.
  ASSERT_TRUE(dlg.Create(IDD_EXCHANGE));
  // Loaded by OnInitDialog.
  EXPECT_EQ(Text(dlg, IDC_TEXT), "hello");
  EXPECT_EQ(Text(dlg, IDC_INT), "7");
  EXPECT_EQ(Text(dlg, IDC_UINT), "40000");
  EXPECT_EQ(Text(dlg, IDC_SHORT), "-12");
  EXPECT_EQ(Text(dlg, IDC_DOUBLE), "2.5");
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK), 1u);
  // The member counts from the first button of the group, so 1 stands for IDC_RADIO_B.
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_RADIO_B), 1u);
  EXPECT_EQ(dlg.SendDlgItemMessage(IDC_COMBO, CB_GETCURSEL), 2);
  EXPECT_EQ(dlg.SendDlgItemMessage(IDC_SLIDER, TBM_GETPOS), 30);
  EXPECT_EQ(dlg.SendDlgItemMessage(IDC_TEXT, EM_GETLIMITTEXT), 12);  // the length limit goes on at load
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.GetDlgItem(IDC_TEXT)->m_hWnd), &dlg.m_edit);

  struct Store {
    int id;
    const char* text;
  };
  // Each text is one that the exchange must still accept: exactly 12 characters, the upper limit
  // 14 with spaces around it, an unsigned value above 2147483647, the lowest short, and an
  // exponent form that reads as 10.
  for (const Store& s : {Store{IDC_TEXT, "twelve chars"}, Store{IDC_INT, " 14 "}, Store{IDC_UINT, "4000000000"},
                         Store{IDC_SHORT, "-32768"}, Store{IDC_DOUBLE, "1e1"}}) {
    dlg.SetDlgItemText(s.id, s.text);
  }
  dlg.CheckDlgButton(IDC_CHECK, BST_UNCHECKED);
  // Clears the other buttons from A to C and checks C, which the store turns into index 2.
  dlg.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_C, IDC_RADIO_C);
  dlg.SendDlgItemMessage(IDC_COMBO, CB_SETCURSEL, 0);
  dlg.SendDlgItemMessage(IDC_SLIDER, TBM_SETPOS, TRUE, 77);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_STREQ(dlg.m_text, "twelve chars");
  EXPECT_EQ(dlg.m_int, 14);
  EXPECT_EQ(dlg.m_uint, 4000000000u);
  EXPECT_EQ(dlg.m_short, -32768);
  EXPECT_DOUBLE_EQ(dlg.m_double, 10.0);
  EXPECT_EQ(dlg.m_check, 0);
  EXPECT_EQ(dlg.m_radio, 2);
  EXPECT_EQ(dlg.m_combo, 0);
  EXPECT_EQ(dlg.m_slider, 77);

  // No radio button checked stores -1, and -1 loads as none checked.
  dlg.CheckDlgButton(IDC_RADIO_C, BST_UNCHECKED);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_radio, -1);
  // Checked by hand to give the load something to clear. With the group already empty, the
  // expectation below would hold even if the load did nothing.
  dlg.CheckDlgButton(IDC_RADIO_A, BST_CHECKED);
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_RADIO_A), 0u);
  dlg.DestroyWindow();
}

// The exchange stores a value and the range check after it refuses it, so a
// number outside its range stays in the member (pages clamp it and write it
// back); a text that is no number is never stored.
TEST(ExchangeTest, FailuresShowTheStandardTextAndFocusTheControl) {
  struct Case {
    int id;
    const char* typed;
    const char* message;
    int intAfter;  // m_int after the refusal
  };
  // The rows with "-1" and "40000" hold whole numbers that do not fit a UINT and a short, so they
  // get the text for a bad integer, not one that names a range. "3x" shows that a number followed
  // by other characters is refused as a whole.
  const Case cases[] = {
      {IDC_TEXT, "thirteen char", "Please enter no more than 12 characters.", 7},
      {IDC_INT, "0", "Please enter an integer between 1 and 14.", 0},
      {IDC_INT, "15", "Please enter an integer between 1 and 14.", 15},
      {IDC_INT, "abc", "Please enter an integer.", 7},
      {IDC_INT, "3x", "Please enter an integer.", 7},
      {IDC_UINT, "-1", "Please enter an integer.", 7},
      {IDC_SHORT, "40000", "Please enter an integer.", 7},
      {IDC_DOUBLE, "many", "Please enter a number.", 7},
      {IDC_DOUBLE, "25.5", "Please enter a number between 0 and 25.", 7},
  };
  // From here each refusal goes to RecordBox. The setter returns the handler it replaces, which is
  // put back after the loop for the tests that follow.
  AfxMessageBoxHandler previous = AfxSetMessageBoxHandler(&RecordBox);
  for (const auto& c : cases) {
    // A new dialog for each case, because a refused value may stay in its member: after "0", m_int
    // would no longer start at 7.
    CExchangeDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_EXCHANGE));
    dlg.ShowWindow(SW_SHOW);
    // The edit control's length limit holds for typing but not for text set by the program. That
    // is how 13 characters get into a control limited to 12 and reach the check.
    dlg.SetDlgItemText(c.id, c.typed);
    // Emptied for each case, so that the size of 1 below means one message for this refusal and
    // not a sum.
    g_boxes.clear();
    EXPECT_FALSE(dlg.UpdateData(TRUE)) << c.typed;
    ASSERT_EQ(g_boxes.size(), 1u) << c.typed;
    EXPECT_EQ(g_boxes[0].text, c.message);
    // The mask leaves only the icon bits, so the choice of buttons is not part of the expectation.
    EXPECT_EQ(g_boxes[0].type & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION) << c.typed;
    HWND control = ::GetDlgItem(dlg.m_hWnd, c.id);
    EXPECT_EQ(::GetFocus(), control) << c.typed;
    // The whole text must be selected, so that the next key typed replaces it: for "abc" the
    // selection runs from 0 to 3.
    DWORD start = 0, end = 0;
    ::SendMessageA(control, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 0u) << c.typed;
    EXPECT_EQ(end, strlen(c.typed)) << c.typed;
    // Members as they stand after the refusal.
    EXPECT_EQ(dlg.m_int, c.intAfter) << c.typed;
    EXPECT_EQ(dlg.m_uint, 40000u) << c.typed;
    EXPECT_EQ(dlg.m_short, -12) << c.typed;
    // "25.5" reads as a number and is stored before the range check refuses it; "many" does not,
    // so the member keeps 2.5.
    EXPECT_DOUBLE_EQ(dlg.m_double, strcmp(c.typed, "25.5") == 0 ? 25.5 : 2.5) << c.typed;
    // The text follows the same rule: its 13 characters are already in the member when the length
    // check refuses them.
    EXPECT_STREQ(dlg.m_text, c.id == IDC_TEXT ? c.typed : "hello") << c.typed;
    dlg.DestroyWindow();
  }
  AfxSetMessageBoxHandler(previous);
}

TEST(ExchangeTest, LoadingTheSameTextAgainFiresNoChange) {
  CExchangeDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_EXCHANGE));
  // The count starts from here because the first load, from an empty control to "hello", may
  // notify in its own right.
  int afterFirstLoad = dlg.m_changes;
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(dlg.m_changes, afterFirstLoad);
  // The counterpart to the two loads above: a text that differs must reach the control and notify
  // exactly once. Without it, a handler that is never called would pass too.
  dlg.m_text = "changed";
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(dlg.m_changes, afterFirstLoad + 1);
  dlg.DestroyWindow();
}

// A child page that records when it is hidden.
class CChildPage : public CDialog {
 public:
  CChildPage() : CDialog(IDD_CHILD) {}
  afx_msg void OnShowWindow(BOOL show, UINT) { g_log.push_back(show ? "child shown" : "child hidden"); }
  afx_msg void OnDestroy() { g_log.push_back("child destroyed"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CChildPage, CDialog)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// A modal dialog that posts itself a script when it starts.
class CScriptedDlg : public CDialog {
 public:
  CScriptedDlg() : CDialog(IDD_EXCHANGE) {}
  std::vector<MSG> m_script;
  // When set, OnOK returns without ending the dialog, so Enter alone cannot close it.
  bool m_emptyOK = false;
  bool m_withChild = false;
  int m_okCalls = 0;
  CChildPage m_child;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_withChild) m_child.Create(IDD_CHILD, this);
    // Posted messages wait in the queue until the modal loop takes them, so the whole script is in
    // place before the first one acts. They go to this dialog whatever window the entry names.
    // WM_QUIT belongs to the thread, not to a window, so it is requested through PostQuitMessage
    // with wParam as the exit code.
    for (const MSG& m : m_script) {
      if (m.message == WM_QUIT) {
        PostQuitMessage((int)m.wParam);
      } else {
        PostMessage(m.message, m.wParam, m.lParam);
      }
    }
    return TRUE;
  }
  void OnOK() override {
    // Counted before the choice, so a call that keeps the dialog open is still seen.
    ++m_okCalls;
    if (!m_emptyOK) CDialog::OnOK();
  }
  BOOL DestroyWindow() override {
    // Pages first, while they are still visible.
    if (m_child.m_hWnd) m_child.DestroyWindow();
    return CDialog::DestroyWindow();
  }
};

TEST(ModalTest, EachWayOutGivesItsResult) {
  struct Case {
    const char* what;
    std::vector<MSG> script;
    bool emptyOK;
    INT_PTR result;
    int okCalls;
  };
  // An lParam of 1 is a repeat count of one. The modal loop's dialog key handling turns Enter into
  // IDOK and Escape into IDCANCEL, so no real keyboard input is needed.
  auto key = [](WORD vk) { return MSG{nullptr, WM_KEYDOWN, vk, 1}; };
  const MSG close = {nullptr, WM_CLOSE, 0, 0};
  // In the second case OnOK swallows Enter and the WM_CLOSE queued behind it ends the dialog,
  // hence one OK call but IDCANCEL. WM_QUIT gives -1, which is no button's identifier, so a caller
  // can tell it apart.
  const Case cases[] = {
      {"Enter", {key(VK_RETURN)}, false, IDOK, 1},
      {"Enter with an empty OnOK stays open", {key(VK_RETURN), close}, true, IDCANCEL, 1},
      {"Escape", {key(VK_ESCAPE)}, false, IDCANCEL, 0},
      {"close box", {close}, false, IDCANCEL, 0},
      {"WM_QUIT", {MSG{nullptr, WM_QUIT, 5, 0}}, false, -1, 0},
  };
  for (const auto& c : cases) {
    CScriptedDlg dlg;
    dlg.m_script = c.script;
    dlg.m_emptyOK = c.emptyOK;
    EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
    EXPECT_EQ(dlg.m_okCalls, c.okCalls) << c.what;
    EXPECT_EQ(dlg.m_hWnd, nullptr) << c.what;
    MSG quit;
    // PM_REMOVE also takes the message out of the queue; left there, it would end the loop of the
    // next dialog that runs on this thread.
    bool quitLeft = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(quitLeft, c.result == -1) << c.what << ": the WM_QUIT is posted again for the outer loop";
    if (quitLeft) {
      EXPECT_EQ(quit.wParam, 5u);
    }
  }
}

TEST(ModalTest, OwnerIsDisabledWhileTheDialogRuns) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr));
  class CProbeDlg : public CScriptedDlg {
   public:
    HWND m_owner = nullptr;
    // Starts as TRUE, so the test fails if OnInitDialog never runs.
    BOOL m_ownerEnabled = TRUE;
    HWND m_seenOwner = nullptr;
    BOOL OnInitDialog() override {
      // Read while the dialog is starting, because the owner is enabled again by the time DoModal
      // returns.
      m_ownerEnabled = ::IsWindowEnabled(m_owner);
      m_seenOwner = ::GetWindow(m_hWnd, GW_OWNER);
      return CScriptedDlg::OnInitDialog();
    }
  } dlg;
  // The constructor takes no parent, so the owner is set here, before DoModal creates the window.
  dlg.m_pParentWnd = &owner;
  dlg.m_owner = owner.m_hWnd;
  dlg.m_script = {MSG{nullptr, WM_KEYDOWN, VK_ESCAPE, 1}};
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(dlg.m_ownerEnabled);
  EXPECT_EQ(dlg.m_seenOwner, owner.m_hWnd);
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
}

TEST(ModalTest, AnOverriddenDestroyWindowLetsAVisiblePageSeeItsHiding) {
  CScriptedDlg dlg;
  dlg.m_withChild = true;
  dlg.m_script = {MSG{nullptr, WM_KEYDOWN, VK_ESCAPE, 1}};
  g_log.clear();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // (It was shown with the dialog; the end is what matters.)
  ASSERT_GE(g_log.size(), 2u);
  // Compares just the last two entries, whatever was logged before them. The size check above
  // keeps end() - 2 inside the vector.
  EXPECT_EQ(std::vector<std::string>(g_log.end() - 2, g_log.end()),
            (std::vector<std::string>{"child hidden", "child destroyed"}));
}

std::string TempFile(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  // GetTempPathA ends its result with a backslash, so the name can follow directly.
  return std::string(folder) + name;
}

TEST(CommonDialogTest, FileFontAndColourDialogsDrivenByTheKit) {
  const DWORD self = GetCurrentProcessId();
  std::string path = TempFile("classlib_save_test.txt");
  // A file left by an earlier run would bring up the overwrite question when the dialog is
  // accepted.
  DeleteFileA(path.c_str());
  {
    // The filter is a row of name and pattern pairs divided by single bars and ended by two.
    CFileDialog save(FALSE, "txt", nullptr, OFN_OVERWRITEPROMPT, "Text files (*.txt)|*.txt|All files|*.*||");
    wkit::ClosedDialog closed;
    INT_PTR result;
    {
      // The driver must exist before DoModal, which returns only once the dialog has been closed.
      // Its function writes to closed by reference, so the inner scope ends the driver before
      // closed is read.
      wkit::ModalDriver driver([&] {
        closed = wkit::CloseFileDialog(self, path.c_str());
        return closed.gone;
      });
      result = save.DoModal();
    }
    EXPECT_TRUE(closed.found && closed.gone) << "\"" << closed.caption << "\", name box \"" << closed.text << "\"";
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(save.GetPathName(), path.c_str());
    EXPECT_STREQ(save.GetFileExt(), "txt");
  }
  {
    CFileDialog open(TRUE);
    wkit::ClosedDialog closed;
    INT_PTR result;
    {
      wkit::ModalDriver driver([&] {
        // No path is given here, and the expected result is IDCANCEL.
        closed = wkit::CloseFileDialog(self, nullptr);
        return closed.gone;
      });
      result = open.DoModal();
    }
    EXPECT_TRUE(closed.found && closed.gone) << closed.caption;
    EXPECT_EQ(result, IDCANCEL);
  }
  {
    LOGFONTA initial = {};
    // A negative height asks for a character height of 13 units; a positive one would mean the
    // height of the cell.
    initial.lfHeight = -13;
    lstrcpyA(initial.lfFaceName, "Tahoma");
    CFontDialog font(&initial);
    wkit::ClosedDialog closed;
    INT_PTR result;
    {
      wkit::ModalDriver driver([&] {
        closed = wkit::CloseDialog(self, "Font", IDOK);
        return closed.gone;
      });
      result = font.DoModal();
    }
    EXPECT_TRUE(closed.found);
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(font.GetFaceName().IsEmpty());
  }
  {
    CColorDialog colour(RGB(10, 20, 30));
    INT_PTR result;
    {
      wkit::ModalDriver driver([&] { return wkit::CloseDialog(self, "Color", IDOK).gone; });
      result = colour.DoModal();
    }
    EXPECT_EQ(result, IDOK);
    // OK with nothing changed must give back the colour the dialog was opened with.
    EXPECT_EQ(colour.GetColor(), RGB(10, 20, 30));
  }
}

TEST(PopupMenuTest, KeysChooseAnItemAndEndMenuChoosesNone) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "menu owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                             100, nullptr, nullptr));
  // A popup menu's owner should be the foreground window, or the menu may not close as it should.
  owner.SetForegroundWindow();
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 71, "First");
  menu.AppendMenu(MF_STRING, 72, "Second");
  BOOL chosen;
  {
    // The first Down selects "First" and the second Down "Second", so Return chooses 72.
    wkit::ModalDriver driver(
        [&] { return wkit::DriveMenu(GetCurrentProcessId(), owner.m_hWnd, {VK_DOWN, VK_DOWN, VK_RETURN}); });
    // TPM_RETURNCMD makes the call return the chosen identifier and not a plain success flag; 0
    // means that nothing was chosen.
    chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 20, 20, &owner);
  }
  EXPECT_EQ(chosen, 72);
  // Has to be arranged beforehand, because TrackPopupMenu does not return until its menu has
  // ended.
  wkit::EndMenuAfter(200);
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 20, 20, &owner), 0);
  owner.DestroyWindow();
}

TEST(HelpTest, TheApplicationsHelpReachesTheHelpViewer) {
  // In place before OnHelp is called, so that the request has somewhere to arrive.
  wkit::HelpCatcher catcher;
  theDialogTestApp.m_pszHelpFilePath = "CLASSLIB.HLP";
  theDialogTestApp.OnHelp();
  ASSERT_TRUE(catcher.WaitForRequest());
  auto requests = catcher.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].command, (UINT)HELP_CONTEXT);
  EXPECT_EQ(requests[0].data, 0u);
  // Looks for the name inside the string, so a folder in front of it is allowed.
  EXPECT_NE(requests[0].file.find("CLASSLIB.HLP"), std::string::npos) << requests[0].file;
}

}  // namespace
