// Dialogs: template lookup, binding before the first message, the modal loop
// (owner disabled, dialog keys, WM_QUIT passed on) and the end through the
// virtual DestroyWindow, so a class can take its child pages down first.
#include "platform/classlib/dialog.h"

#include "platform/classlib/thread_state.h"

namespace {

void RegisterControlClasses() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  done = true;
}

LPCDLGTEMPLATEA LoadTemplate(LPCSTR name, HINSTANCE* module) {
  HINSTANCE h = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_DIALOG));
  HRSRC found = FindResourceA(h, name, reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(h, found);
  if (!loaded) return nullptr;
  *module = h;
  return static_cast<LPCDLGTEMPLATEA>(LockResource(loaded));
}

}  // namespace

INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) m_nIDHelp = LOWORD(lpszTemplateName);
  HINSTANCE module = nullptr;
  LPCDLGTEMPLATEA tmpl = LoadTemplate(lpszTemplateName, &module);
  if (!tmpl) return FALSE;
  return CreateIndirect(tmpl, pParentWnd, module);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  RegisterControlClasses();
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  AfxHookWindowCreate(this);
  HWND hWnd = CreateDialogIndirectParamA(hInst ? hInst : AfxGetResourceHandle(), lpDialogTemplate, parent, &AfxDlgProc, 0);
  BOOL bound = AfxUnhookWindowCreate();
  if (!hWnd) return FALSE;
  if (!bound || m_hWnd != hWnd) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;  // the system puts the focus on the first control
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;  // the failing control has the focus
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl && pWndCtrl->m_hWnd) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, TRUE);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Keyboard input for this dialog or its controls: tab, arrows, Enter, Escape.
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Plain commands the dialog leaves go to its parent's object, then the
  // application (help from a page reaches the program this way).
  if (nCode != 0 || nID >= 0xF000) return FALSE;
  if (GetStyle() & WS_CHILD) {
    CWnd* parent = FromHandlePermanent(::GetParent(m_hWnd));
    if (parent && parent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  }
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDialog::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_bContinueModal) {
    m_bContinueModal = FALSE;
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wake the loop
  }
}

void CDialog::EndDialog(int nResult) {
  if (m_bInModalLoop) {
    EndModalLoop(nResult);
    return;
  }
  m_nModalResult = nResult;
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::IsModalDialogMessage(MSG* pMsg) { return CWnd::WalkPreTranslateTree(m_hWnd, pMsg); }

int CDialog::RunModalLoop() {
  m_bContinueModal = TRUE;
  m_bInModalLoop = TRUE;
  if (!(GetStyle() & WS_VISIBLE)) {
    ShowWindow(SW_SHOWNORMAL);
    UpdateWindow();
  }
  MSG msg;
  while (m_bContinueModal) {
    BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: end the dialog, leave the WM_QUIT for the outer loop.
      ::PostQuitMessage((int)msg.wParam);
      m_nModalResult = -1;
      break;
    }
    if (got == -1) break;
    if (!IsModalDialogMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (!m_hWnd) break;  // destroyed under us
  }
  m_bInModalLoop = FALSE;
  m_bContinueModal = FALSE;
  return m_nModalResult;
}

HWND CDialog::PreModal() {
  HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!parent) {
    CWnd* main = AfxGetMainWnd();
    parent = main && main != this ? main->GetSafeHwnd() : nullptr;
  }
  // The owner of a modal dialog is a top-level window.
  while (parent && (::GetWindowLongA(parent, GWL_STYLE) & WS_CHILD)) parent = ::GetParent(parent);
  return parent;
}

void CDialog::PostModal(HWND hWndOwner, BOOL bOwnerWasEnabled) {
  if (hWndOwner && bOwnerWasEnabled) ::EnableWindow(hWndOwner, TRUE);
  if (hWndOwner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndOwner);
}

INT_PTR CDialog::DoModal() {
  HINSTANCE module = nullptr;
  LPCDLGTEMPLATEA tmpl = m_lpszTemplateName ? LoadTemplate(m_lpszTemplateName, &module) : nullptr;
  if (!tmpl) return -1;
  HWND owner = PreModal();
  BOOL ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  m_nModalResult = -1;
  CWnd* savedParent = m_pParentWnd;
  m_pParentWnd = owner ? FromHandle(owner) : nullptr;
  BOOL created = CreateIndirect(tmpl, nullptr, module);
  m_pParentWnd = savedParent;
  if (created) RunModalLoop();
  PostModal(owner, ownerWasEnabled);
  if (m_hWnd) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    DestroyWindow();  // virtual: the class may close its pages first
  }
  return m_nModalResult;
}
