// Property pages and sheets: page records with the template's module found
// at construction, binding of pages and sheet to their objects, page
// notifications to the page's virtuals, and the sheet run modeless with the
// library's modal loop, child sheets, and the end of a modeless sheet.
#include "platform/classlib/propsheet.h"

#include "platform/classlib/thread_state.h"

namespace {
// The sheet whose window is being made on this thread (the sheet callback has
// no context of its own).
thread_local CPropertySheet* t_sheetInit = nullptr;

// Includes WS_VISIBLE, so a child sheet stays hidden until Create shows it. WS_MAXIMIZEBOX and
// WS_TABSTOP share one bit, which is why these bits must be cleared before the child styles are
// added.
constexpr DWORD kTopLevelOnlyStyles =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_DLGFRAME | WS_BORDER | WS_THICKFRAME | DS_CONTEXTHELP |
    WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr int kStandardButtons[] = {IDOK, IDCANCEL, (int)ID_APPLY_NOW, IDHELP};

// Turns the sheet's dialog template into a child control's.
void MakeChildTemplate(void* tmpl) {
  auto* words = static_cast<WORD*>(tmpl);
  DWORD* style;
  DWORD* exStyle;
  // Word 1 holds the signature 0xFFFF only in an extended template; in a plain one it is the upper
  // half of the style.
  if (words[1] == 0xFFFF) {  // extended template: version, signature, help id, ex style, style
    exStyle = reinterpret_cast<DWORD*>(words + 4);
    style = reinterpret_cast<DWORD*>(words + 6);
  } else {
    // A plain template begins with the style and then the extended style, the reverse of the
    // extended layout.
    style = reinterpret_cast<DWORD*>(words);
    exStyle = reinterpret_cast<DWORD*>(words + 2);
  }
  *style = (*style & ~kTopLevelOnlyStyles) | WS_CHILD | WS_TABSTOP | DS_CONTROL;
  *exStyle = (*exStyle & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTEXTHELP)) | WS_EX_CONTROLPARENT;
}
}  // namespace

// Pages.

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
  ON_MESSAGE(WM_INITDIALOG, HandlePageInit)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) {
  Construct(MAKEINTRESOURCEA(nIDTemplate), nIDCaption);
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) { Construct(lpszTemplateName, nIDCaption); }

CPropertyPage::~CPropertyPage() = default;

// Fills the record that CreateSheet later copies for the system. The record holds this object's
// address and the template name as a bare pointer, so a name that is a string must outlive the
// page.
void CPropertyPage::Construct(LPCSTR lpszTemplateName, UINT nIDCaption) {
  m_lpszTemplateName = lpszTemplateName;
  // A template known by a string name has no number to serve as help id, so m_nIDHelp is left
  // alone.
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = LOWORD(lpszTemplateName);
  ZeroMemory(&m_psp, sizeof m_psp);
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_USECALLBACK | PSP_HASHELP;
  // Looked up now because another module state or resource handle may be current by the time the
  // sheet is shown.
  m_psp.hInstance = AfxFindResourceHandle(lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
  m_psp.pszTemplate = lpszTemplateName;
  m_psp.pfnDlgProc = &PageDlgProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_psp.pfnCallback = &PageCallback;
  // Without a loaded caption the flag stays off and the tab takes its text from the dialog
  // template. The title points into m_strCaption, which must therefore stay unchanged while the
  // record is in use.
  if (nIDCaption && m_strCaption.LoadString(nIDCaption)) {
    m_psp.pszTitle = m_strCaption;
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT message, LPPROPSHEETPAGEA ppsp) {
  if (message == PSPCB_CREATE && ppsp) {
    // Bind the page's window to its object before its first message.
    auto* page = reinterpret_cast<CPropertyPage*>(ppsp->lParam);
    // A page that already has a window or a pending hook is skipped, because HandlePageInit
    // removes just one hook.
    if (page && !page->m_hWnd && !page->m_bHookPending) {
      AfxHookWindowCreate(page);
      page->m_bHookPending = TRUE;
    }
  }
  // A nonzero answer to PSPCB_CREATE lets the page be created; zero would prevent it.
  return TRUE;
}

INT_PTR CALLBACK CPropertyPage::PageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Reached only by a page the creation hook missed: bind it now.
  if (message != WM_INITDIALOG || !lParam) return FALSE;
  // For a property page, the lParam of WM_INITDIALOG is its PROPSHEETPAGE, whose own lParam
  // Construct set to the object.
  auto* page = reinterpret_cast<CPropertyPage*>(reinterpret_cast<LPPROPSHEETPAGEA>(lParam)->lParam);
  // A page that has its window already gets WM_INITDIALOG through its message map, so going on
  // here would initialise it twice.
  if (!page || page->m_hWnd || !page->SubclassWindow(hWnd)) return FALSE;
  // Called directly, since the message now being handled was dispatched before the object was
  // attached.
  return page->HandlePageInit(wParam, lParam);
}

LRESULT CPropertyPage::HandlePageInit(WPARAM, LPARAM) {
  // The hook comes off before OnInitDialog, which may create windows of its own.
  if (m_bHookPending) {
    m_bHookPending = FALSE;
    AfxUnhookWindowCreate();
  }
  // If the parent is not bound to a sheet object, m_pSheet keeps the value from AddPage or
  // CreateSheet.
  CWnd* parent = FromHandlePermanent(::GetParent(m_hWnd));
  if (parent && parent->IsKindOf(RUNTIME_CLASS(CPropertySheet))) m_pSheet = static_cast<CPropertySheet*>(parent);
  m_bFirstSetActive = TRUE;
  return OnInitDialog();
}

BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive) {
    m_bFirstSetActive = FALSE;  // OnInitDialog has just loaded the controls
  } else {
    // Coming back to the page refreshes its controls from the members, which other pages may have
    // changed meanwhile.
    UpdateData(FALSE);
  }
  return TRUE;
}

// A failed transfer or validation returns FALSE, which OnNotify turns into staying on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// No data transfer is needed here: the system sends PSN_KILLACTIVE to the active page before
// PSN_APPLY, so OnKillActive has already stored its controls.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

BOOL CPropertyPage::OnQueryCancel() { return TRUE; }

// A page ends nothing by itself: the sheet does.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// Has an effect only while the page has a window; a call made earlier is dropped and not
// remembered.
void CPropertyPage::SetModified(BOOL bChanged) {
  if (!m_hWnd) return;
  ::SendMessageA(::GetParent(m_hWnd), bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

CPropertySheet* CPropertyPage::GetSheet() const { return m_pSheet; }

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  // Page notifications come from the sheet, which is the page's parent. Those from the page's own
  // controls take the normal dialog route.
  if (!nm || nm->hwndFrom != ::GetParent(m_hWnd)) return CDialog::OnNotify(wParam, lParam, pResult);
  LRESULT result = 0;
  switch (nm->code) {
    case PSN_SETACTIVE:
      // -1 refuses activation and makes the sheet move on to another page.
      result = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      result = OnKillActive() ? FALSE : TRUE;  // TRUE keeps this page
      break;
    case PSN_APPLY:
      // The lParam of PSHNOTIFY is TRUE for OK and FALSE for Apply, so pressing Apply leaves the
      // modal result as it was.
      if (m_pSheet && reinterpret_cast<PSHNOTIFY*>(lParam)->lParam) m_pSheet->m_nModalResult = IDOK;
      // The refusal keeps the sheet open on the current page.
      result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      break;
    case PSN_RESET:
      if (m_pSheet) m_pSheet->m_nModalResult = IDCANCEL;
      OnReset();
      break;
    case PSN_QUERYCANCEL:
      result = OnQueryCancel() ? FALSE : TRUE;
      break;
    case PSN_HELP:
      SendMessage(WM_COMMAND, ID_HELP);
      break;
    default:
      return CDialog::OnNotify(wParam, lParam, pResult);
  }
  // The sheet reads the answer from DWLP_MSGRESULT, and the TRUE returned below marks the
  // notification as handled.
  if (pResult) *pResult = result;
  ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}

// Sheets.

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() { Construct(0, nullptr, nullptr, 0); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(nIDCaption, nullptr, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  Construct(0, pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::Construct(UINT nIDCaption, LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  ZeroMemory(&m_psh, sizeof m_psh);
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_HASHELP;
  m_psh.pfnCallback = &SheetCallback;
  m_psh.nStartPage = iSelectPage;
  m_pParentWnd = pParentWnd;
  if (nIDCaption) m_strCaption.LoadString(nIDCaption);
  if (pszCaption) m_strCaption = pszCaption;
}

// The sheet keeps the bare pointer and does not delete it, so the page must outlive its use by the
// sheet. While the sheet is open the page is also handed to the system at once.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage) return;
  m_pages.push_back(pPage);
  pPage->m_pSheet = this;
  if (m_hWnd) {
    HPROPSHEETPAGE h = ::CreatePropertySheetPageA(&pPage->m_psp);
    if (h) ::SendMessageA(m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(h));
  }
}

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  // Sent before the erase, while nPage still means the same page in both lists.
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_REMOVEPAGE, nPage, 0);
  m_pages.erase(m_pages.begin() + nPage);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[nPage] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (m_pages[i] == pPage) return i;
  }
  return -1;
}

// Before creation this is the requested start page. Afterwards the system reports the current
// page's window, which is matched against the page objects; -1 means no match.
int CPropertySheet::GetActiveIndex() const {
  if (!m_hWnd) return (int)m_psh.nStartPage;
  auto current = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  for (int i = 0; i < GetPageCount(); ++i) {
    if (current && m_pages[i]->m_hWnd == current) return i;
  }
  return -1;
}

// The range check in GetPage turns an index of -1 into null.
CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    // Only remembered here; CreateSheet passes it to the system.
    m_psh.nStartPage = nPage;
    return TRUE;
  }
  return (BOOL)::SendMessageA(m_hWnd, PSM_SETCURSEL, nPage, 0);
}

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText;
  // Set again after each change, since the assignment may have moved the string's buffer.
  m_psh.pszCaption = m_strCaption;
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETTITLEA, nStyle, reinterpret_cast<LPARAM>(lpszText));
}

CWnd* CPropertySheet::GetTabControl() const {
  return FromHandle(reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0)));
}

int CALLBACK CPropertySheet::SheetCallback(HWND hWnd, UINT message, LPARAM lParam) {
  // Set only while CreateSheet runs, so later callbacks for a finished sheet fall through here.
  CPropertySheet* sheet = t_sheetInit;
  if (!sheet) return 0;
  if (message == PSCB_PRECREATE && sheet->m_bChild && lParam) MakeChildTemplate(reinterpret_cast<void*>(lParam));
  if (message == PSCB_INITIALIZED && hWnd && !sheet->m_hWnd) sheet->SubclassWindow(hWnd);  // the hook missed it
  return 0;
}

// Shared by Create and DoModal. Fails if the sheet already has a window or has no pages.
BOOL CPropertySheet::CreateSheet(HWND hWndParent, BOOL bChild) {
  if (m_hWnd || m_pages.empty()) return FALSE;
  m_bChild = bChild;
  m_bEnded = FALSE;
  // A sheet that closes without OK thus counts as cancelled.
  m_nModalResult = IDCANCEL;
  m_pageRecords.clear();
  for (CPropertyPage* page : m_pages) {
    page->m_pSheet = this;
    // The system wants the records as one contiguous array, so each page's record is copied into
    // it.
    m_pageRecords.push_back(page->m_psp);
  }
  m_psh.hwndParent = hWndParent;
  m_psh.hInstance = AfxGetResourceHandle();
  m_psh.pszCaption = m_strCaption;
  m_psh.nPages = (UINT)m_pageRecords.size();
  // Taken only once the vector is full, because push_back may move its storage.
  m_psh.ppsp = m_pageRecords.data();
  // With three pages, a start index of 5 falls back to 0.
  if (m_psh.nStartPage >= m_psh.nPages) m_psh.nStartPage = 0;
  // Used for modal sheets as well: PropertySheetA then returns the window handle at once and
  // DoModal runs its own loop.
  m_psh.dwFlags |= PSH_MODELESS;

  // Saved and restored because a page may create a nested sheet while this one is being built.
  CPropertySheet* outer = t_sheetInit;
  t_sheetInit = this;
  AfxHookWindowCreate(this);
  auto hWnd = reinterpret_cast<HWND>(::PropertySheetA(&m_psh));
  AfxUnhookWindowCreate();
  t_sheetInit = outer;
  if (!hWnd) return FALSE;
  // Last chance to bind the window, if neither the creation hook nor SheetCallback did.
  if (!m_hWnd && !SubclassWindow(hWnd)) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) {
  LRESULT result = Default();  // the system builds the tabs and the first page
  if (m_bChild) {
    // A child sheet is its tabs and pages only.
    for (int id : kStandardButtons) {
      if (HWND button = ::GetDlgItem(m_hWnd, id)) {
        ::ShowWindow(button, SW_HIDE);
        ::EnableWindow(button, FALSE);
      }
    }
    if (HWND tab = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0))) {
      RECT r;
      ::GetWindowRect(tab, &r);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
      // The right and bottom margins are made equal to the left and top ones. A tab control from
      // (7,7) to (207,157) gives a client area of 214 by 164, to which the window frame is then
      // added.
      RECT frame = {0, 0, r.right + r.left, r.bottom + r.top};
      ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (!m_bStacked) {
    if (HWND tab = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0))) {
      DWORD style = (DWORD)::GetWindowLongA(tab, GWL_STYLE);
      ::SetWindowLongA(tab, GWL_STYLE, (LONG)(style & ~TCS_MULTILINE));  // one row that scrolls
      ::SetWindowPos(tab, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
  }
  // Runs after the layout is final, so an override sees the real sizes. Its return value is not
  // used; the system's result is passed on.
  OnInitDialog();
  return result;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // Keys for windows outside this sheet are left to others.
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  // TRUE means the sheet has used the key, such as Tab, Enter or Esc, and the message must not be
  // dispatched again.
  return (BOOL)::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(pMsg));
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  bool ending = false;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    m_nModalResult = LOWORD(wParam);
    // Marks only a possible end, since a page may still refuse; CheckEnded decides after the
    // system has handled the message.
    ending = true;
  } else if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
    // The low four bits of a WM_SYSCOMMAND are used by the system, hence the mask: 0xF063 becomes
    // 0xF060, which is SC_CLOSE.
    m_nModalResult = IDCANCEL;
    ending = true;
  } else if (message == PSM_PRESSBUTTON) {
    if (wParam == PSBTN_OK) m_nModalResult = IDOK;
    if (wParam == PSBTN_CANCEL) m_nModalResult = IDCANCEL;
    // Set for Apply too; the sheet then still has a current page, so CheckEnded leaves it open.
    ending = true;
  }
  // The base call may destroy the window, so the handle is compared afterwards before the sheet is
  // touched again.
  HWND self = m_hWnd;
  LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  if (ending && m_hWnd == self) CheckEnded();
  return result;
}

void CPropertySheet::CheckEnded() {
  if (!m_hWnd || m_bChild || m_bEnded) return;
  // A modeless sheet has no current page once OK or Cancel has ended it.
  if (::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0)) return;
  m_bEnded = TRUE;
  // DoModal destroys the window itself. The empty message wakes GetMessageA, so that its loop sees
  // m_bEnded.
  if (m_bInModalLoop) {
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  } else {
    DestroyWindow();
  }
}

// Ends the sheet without asking the pages: no apply or reset notification is sent from here. A
// child sheet is only marked as ended and keeps its window.
void CPropertySheet::EndDialog(int nEndID) {
  m_nModalResult = nEndID;
  m_bEnded = TRUE;
  if (m_bInModalLoop) {
    if (m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  } else if (m_hWnd && !m_bChild) {
    DestroyWindow();
  }
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD) {
  // Of these bits, only WS_CHILD and WS_VISIBLE steer the work below; the whole value is kept in
  // m_dwCreateStyle.
  if (dwStyle == (DWORD)-1) dwStyle = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  m_dwCreateStyle = dwStyle;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  BOOL child = (dwStyle & WS_CHILD) != 0;
  if (!CreateSheet(m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr, child)) return FALSE;
  if (child) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A child is shown without being activated, so the focus stays where it was.
  if (dwStyle & WS_VISIBLE) ShowWindow(child ? SW_SHOWNA : SW_SHOW);
  return TRUE;
}

// Returns the id that ended the sheet, or -1 if it could not be created or WM_QUIT arrived.
INT_PTR CPropertySheet::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main && main != this ? main->GetSafeHwnd() : nullptr;
  }
  while (owner && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
  // Remembered so that an owner disabled beforehand, perhaps by another modal window, is not
  // enabled at the end.
  BOOL ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  if (!CreateSheet(owner, FALSE)) {
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
    return -1;
  }
  ShowWindow(SW_SHOW);
  m_bInModalLoop = TRUE;
  MSG msg;
  while (m_hWnd && !m_bEnded) {
    BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      ::PostQuitMessage((int)msg.wParam);  // for the outer loop
      m_nModalResult = -1;
      break;
    }
    if (got == -1) break;
    // Gives PreTranslateMessage its turn, without which dialog keys would not work in this loop.
    if (!CWnd::WalkPreTranslateTree(m_hWnd, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    // Catches an end that did not pass through the cases WindowProc watches.
    if (m_hWnd && !m_bEnded && !::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0)) m_bEnded = TRUE;
  }
  m_bInModalLoop = FALSE;
  // The owner is enabled before the sheet is destroyed; otherwise Windows could not activate it
  // and might bring another program's window to the front.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
  if (m_hWnd) DestroyWindow();
  return m_nModalResult;
}
