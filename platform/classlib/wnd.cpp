// Window objects: the handle map, the creation hook, the window procedure
// every library window runs through, message dispatch with reflection to the
// control's own object, and the thin wrappers.
#include "platform/classlib/wnd.h"

#include <mutex>
#include <unordered_map>

#include "platform/classlib/menu.h"
#include "platform/classlib/thread_state.h"

namespace {

// Never destroyed: static window objects are destroyed after any function's
// statics and still look themselves up.
std::mutex& MapLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Permanent window objects of the whole process, by handle.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}

void ReleaseTempWnd(CObject* object) {
  auto* wnd = static_cast<CWnd*>(object);
  // A temporary wrapper does not own its window; with the handle cleared, the destructor leaves
  // the window alone.
  wnd->m_hWnd = nullptr;
  delete wnd;
}

// The system may create input method windows of its own on the thread while the wanted window is
// being created; the hook must not bind the waiting object to one of them.
bool IsImeWindow(HWND hWnd) {
  char name[32] = {};
  GetClassNameA(hWnd, name, sizeof name);
  return lstrcmpiA(name, "IME") == 0 || lstrcmpiA(name, "MSCTFIME UI") == 0;
}

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  AfxThreadState* s = AfxGetThreadState();
  // This notice comes before the window's first message, so the object is attached in time for
  // WM_NCCREATE and WM_CREATE.
  if (code == HCBT_CREATEWND && s->wndInit && !IsImeWindow(reinterpret_cast<HWND>(wParam))) {
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    CWnd* wnd = s->wndInit;
    // Cleared before anything else can be created: child windows made during WM_CREATE pass
    // through this hook too and must not take the same object.
    s->wndInit = nullptr;
    wnd->Attach(hWnd);
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A class registered with AfxWndProc itself has no previous procedure; storing it would make
    // DefWindowProc call back into AfxWndProc without end.
    if (old != &AfxWndProc) wnd->m_pfnSuper = old;
  }
  return CallNextHookEx(s->cbtHook, code, wParam, lParam);
}

// NULL-safe access through a pointer that may be NULL (GetSafeHwnd and kin).
template <class T>
bool IsNull(const T* p) {
  const volatile void* v = p;
  return v == nullptr;
}

}  // namespace

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  // Messages can still arrive once the object is detached; they get the system's default handling.
  if (!wnd) return DefWindowProcA(hWnd, message, wParam, lParam);
  AfxThreadState* s = AfxGetThreadState();
  // Handlers often send further messages, which come through here again. Putting the saved message
  // back afterwards lets Default() in the outer handler still find its own message.
  MSG saved = s->lastMsg;
  s->lastMsg.hwnd = hWnd;
  s->lastMsg.message = message;
  s->lastMsg.wParam = wParam;
  s->lastMsg.lParam = lParam;
  ++s->dispatchDepth;
  LRESULT result = 0;
  try {
    result = wnd->WindowProc(message, wParam, lParam);  // the object may be gone afterwards
  } catch (...) {
    // Nothing may unwind through the system's frames.
    result = 0;
  }
  --s->dispatchDepth;
  s->lastMsg = saved;
  // Only the outermost message frees the temporary wrappers; a nested one would take away those
  // that the outer handlers are still using.
  if (s->dispatchDepth == 0) AfxDeleteDispatchTemps();
  return result;
}

void AfxHookWindowCreate(CWnd* pWnd) {
  AfxThreadState* s = AfxGetThreadState();
  // One hook serves the whole thread, and hookUsers counts the creations in progress, so a nested
  // creation does not remove the hook too early.
  if (!s->cbtHook) s->cbtHook = SetWindowsHookExA(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
  ++s->hookUsers;
  s->wndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
  AfxThreadState* s = AfxGetThreadState();
  // wndInit is empty only if the hook has handed the object to a window, so FALSE means that
  // creation failed before that point.
  BOOL taken = s->wndInit == nullptr;
  // An object left waiting would otherwise be bound to the next window this thread creates.
  s->wndInit = nullptr;
  if (s->hookUsers > 0 && --s->hookUsers == 0 && s->cbtHook) {
    UnhookWindowsHookEx(s->cbtHook);
    s->cbtHook = nullptr;
  }
  return taken;
}

const MSG* AfxGetCurrentMessage() { return &AfxGetThreadState()->lastMsg; }

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_DRAWITEM()
  ON_WM_CTLCOLOR()
  ON_WM_HELPINFO()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // Only the object registered for the handle destroys the window; a temporary wrapper fails this
  // test.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // The object goes first: the window must not outlive it bound to it.
    HWND hWnd = m_hWnd;
    // With the old procedure back and the object detached, the messages of the destruction no
    // longer reach this half-destroyed object, so neither its message handlers nor PostNcDestroy
    // run from here.
    if (m_pfnSuper) SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    Detach();
    ::DestroyWindow(hWnd);
  }
}

HWND CWnd::GetSafeHwnd() const { return IsNull(this) ? nullptr : m_hWnd; }

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  std::lock_guard<std::mutex> hold(MapLock());
  auto found = PermanentMap().find(hWnd);
  return found == PermanentMap().end() ? nullptr : found->second;
}

// Looks for the permanent object, then for a wrapper this thread already has, and only then makes
// a temporary one. A wrapper made during message handling is freed when the outermost message
// ends, so the pointer must not be kept; keep the HWND instead.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(hWnd)) return wnd;
  if (CObject* temp = AfxFindTemp(kTempWnd, hWnd)) return static_cast<CWnd*>(temp);
  auto* wnd = new CWnd;
  wnd->m_hWnd = hWnd;
  AfxAddTemp(kTempWnd, hWnd, wnd, &ReleaseTempWnd);
  return wnd;
}

BOOL CWnd::Attach(HWND hWnd) {
  // An object stands for one window at a time: it must be detached before it can take another.
  if (!hWnd || m_hWnd) return FALSE;
  std::lock_guard<std::mutex> hold(MapLock());
  PermanentMap()[hWnd] = this;
  m_hWnd = hWnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd) {
    std::lock_guard<std::mutex> hold(MapLock());
    auto found = PermanentMap().find(hWnd);
    // The entry is removed only if it is still this object's, since another object may have
    // attached to the handle in the meantime.
    if (found != PermanentMap().end() && found->second == this) PermanentMap().erase(found);
  }
  m_hWnd = nullptr;
  return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attached before the procedure is swapped: from the swap on, AfxWndProc looks the object up,
  // and without an entry the control's messages would go to DefWindowProcA and miss its own
  // procedure.
  if (!hWnd || !::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // No previous procedure means the swap failed, so the attachment is undone.
  if (!old) {
    Detach();
    return FALSE;
  }
  // Whatever ran before (the class's procedure or another subclass) runs after us.
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent) return FALSE;
  return SubclassWindow(::GetDlgItem(pParent->m_hWnd, nID));
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// The last chance for a derived class to change the creation data; returning FALSE stops CreateEx
// before the hook is set. The background is a system colour index plus one, the form Win32 asks
// for so that no colour becomes a null brush.
BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!cs.lpszClass) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  return cs.lpszClass != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  CREATESTRUCTA cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = dwStyle;
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) return FALSE;
  // The hook must enclose just the creation call: it attaches this object while CreateWindowExA is
  // still running, so m_hWnd is already set when the first messages arrive.
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  AfxUnhookWindowCreate();
  // Judged by the local handle, not by m_hWnd: if creation fails late, WM_NCDESTROY has already
  // run and PostNcDestroy may have deleted the object.
  return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Turns the rectangle into a position and size: left 10 and right 110 give a width of 100. For a
  // child window the menu argument carries the control id.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND hWnd = m_hWnd;
  // Asked beforehand, because after the call this object may no longer exist and its members must
  // not be read.
  bool permanent = FromHandlePermanent(hWnd) == this;
  BOOL ok = ::DestroyWindow(hWnd);
  // A permanent object was detached at WM_NCDESTROY (and may be deleted).
  if (!permanent) m_hWnd = nullptr;
  return ok;
}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Passes the message on just as it arrived, from lastMsg, so it makes sense only while a message
// is being handled.
LRESULT CWnd::Default() {
  const MSG& m = AfxGetThreadState()->lastMsg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// FALSE means that nobody handled the message; *pResult is then left alone and WindowProc goes on
// to DefWindowProc. A handled WM_COMMAND gives the result 0.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
  } else if (message == WM_NOTIFY) {
    if (!OnNotify(wParam, lParam, &result)) return FALSE;
  } else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_CTLCOLOR_ANY, 0, 0);
    if (!e) return FALSE;
    // The seven colour messages are numbered in a row and share one map entry, so the difference
    // tells the kind of control: WM_CTLCOLOREDIT gives 1, WM_CTLCOLORSTATIC 6. The structure lives
    // only for the duration of the call.
    AFX_CTLCOLOR ctl = {reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
    result = e->pfn(this, 0, reinterpret_cast<LPARAM>(&ctl));
  } else {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
    if (!e) return FALSE;
    result = e->pfn(this, wParam, lParam);
  }
  if (pResult) *pResult = result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  // An accelerator has 1 in the high word, which would otherwise pass for notification code 1.
  int code = control ? HIWORD(wParam) : 0;  // menus and accelerators are plain commands
  if (control) {
    // The control's own object has the first word.
    CWnd* child = FromHandlePermanent(control);
    LRESULT ignored = 0;
    if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
  }
  if (OnCmdMsg(id, code, nullptr, nullptr)) return TRUE;
  // A top-level window hands what it does not handle to the application (help).
  if (!(GetStyle() & WS_CHILD)) {
    CWinApp* app = AfxGetApp();
    if (app && app->OnCmdMsg(id, code, nullptr, nullptr)) return TRUE;
  }
  return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
  if (!nmhdr) return FALSE;
  if (CWnd* child = FromHandlePermanent(nmhdr->hwndFrom)) {
    if (child != this && child->OnChildNotify(WM_NOTIFY, 0, lParam, pResult)) return TRUE;
  }
  // The return value only tells whether the notification was handled; the handler's answer travels
  // through pResult in this structure, and the real notification code stays in the NMHDR.
  AFX_NOTIFY notify = {pResult, nmhdr};
  return OnCmdMsg((UINT)nmhdr->idFrom, MAKELONG(0, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_COMMAND:
      // The control is asking its own map, so the id is 0. The shifted message number in the high
      // word keeps a reflected notification apart from a command that the control receives itself.
      return OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr);
    case WM_NOTIFY: {
      AFX_NOTIFY notify = {pResult, reinterpret_cast<NMHDR*>(lParam)};
      return OnCmdMsg(0, MAKELONG(0, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_CTLCOLOR_ANY, 0, 0);
      if (!e) return FALSE;
      AFX_CTLCOLOR ctl = {reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
      LRESULT brush = e->pfn(this, 0, reinterpret_cast<LPARAM>(&ctl));
      if (!brush) return FALSE;  // no brush of its own: the parent decides
      if (pResult) *pResult = brush;
      return TRUE;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Runs as an ordinary message under a shifted number, so a control can tell a reflected
      // WM_HSCROLL from one sent for its own scroll bar.
      return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    default:
      return FALSE;
  }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // Climbs from the message's window up to and including hWndStop; windows without an object are
  // passed over. A thread message has no window, so the result is FALSE at once.
  for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
    CWnd* wnd = FromHandlePermanent(hWnd);
    if (wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

void CWnd::WinHelp(DWORD dwData, UINT nCmd) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(dwData, nCmd);
}

// Default handlers: the message goes on to the previous window procedure,
// except where the parent answers for a control (drawing and colours) and
// where help turns into the help command.

void CWnd::OnPaint() { Default(); }
// Here and in the handlers alike below, the arguments are not used: Default() takes the stored
// message, so a derived class that calls the base with changed arguments does not change what is
// passed on.
void CWnd::OnTimer(UINT) { Default(); }
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  // A scroll bar or slider with an object of its own sees it first.
  const MSG& m = AfxGetThreadState()->lastMsg;
  CWnd* bar = reinterpret_cast<CWnd*>(pScrollBar);
  LRESULT result = 0;
  // The pointer may be null, for the window's own scroll bars, or a temporary wrapper; only the
  // registered object of a control is asked.
  if (bar && bar->m_hWnd && FromHandlePermanent(bar->m_hWnd) == bar &&
      bar->OnChildNotify(m.message, m.wParam, m.lParam, &result)) {
    return;
  }
  Default();
}
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnEndSession(BOOL) { Default(); }
BOOL CWnd::OnQueryEndSession() { return (BOOL)Default(); }
BOOL CWnd::OnDeviceChange(UINT, DWORD) { return (BOOL)Default(); }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  const MSG& m = AfxGetThreadState()->lastMsg;
  if (pWnd && pWnd->m_hWnd) {
    // pWnd may be a temporary wrapper without handlers of its own, so the registered object is
    // looked up by handle. It answers TRUE only with a brush; otherwise the default colours apply.
    CWnd* child = FromHandlePermanent(pWnd->m_hWnd);
    LRESULT brush = 0;
    if (child && child != this && child->OnChildNotify(m.message, m.wParam, m.lParam, &brush)) {
      return reinterpret_cast<HBRUSH>(brush);
    }
  }
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const MSG& m = AfxGetThreadState()->lastMsg;
  // For a menu item hwndItem holds a menu handle, not a window, so there is no control to look up.
  if (lpDrawItemStruct && lpDrawItemStruct->CtlType != ODT_MENU) {
    CWnd* child = FromHandlePermanent(lpDrawItemStruct->hwndItem);
    LRESULT result = 0;
    if (child && child != this && child->OnChildNotify(m.message, m.wParam, m.lParam, &result)) return;
  }
  Default();
}

BOOL CWnd::OnHelpInfo(HELPINFO*) {
  if (!(GetStyle() & WS_CHILD)) {
    // The command takes the usual way through OnCommand and so can reach the application. A child
    // goes to Default() instead, and the system's default handling passes WM_HELP up to its parent
    // until a top-level window gets it.
    SendMessage(WM_COMMAND, ID_HELP);
    return TRUE;
  }
  return (BOOL)Default();
}

void CWnd::OnNcDestroy() {
  HWND hWnd = m_hWnd;
  // Read before Default(), because an earlier subclass may take itself out while it handles this
  // last message; the procedure is put back only if AfxWndProc was in place both before and after.
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
  Default();
  // Put back what was there before, unless someone subclassed after us.
  if (m_pfnSuper && current == &AfxWndProc && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC)) == current) {
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  // The main window going away ends the program's message loop.
  AFX_MODULE_STATE* state = AfxGetModuleState();
  CWinApp* app = state->m_pCurrentWinApp;
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    // In a DLL the message loop belongs to the host program, so losing the main window must not
    // end it.
    if (!state->m_bDLL) PostQuitMessage(0);
  }
  AfxThreadState* t = AfxGetThreadState();
  // A thread with a main window of its own only forgets it here; no quit message is posted.
  if (t->thread && t->thread != app && t->thread->m_pMainWnd == this) t->thread->m_pMainWnd = nullptr;
  Detach();
  // Must stay the last step: an override may delete the object, so no member can be touched after
  // it.
  PostNcDestroy();
}

// Thin wrappers.

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }

CWnd* CWnd::GetTopLevelParent() const {
  // Stops at the first window without WS_CHILD, so it does not climb on from a dialog to its
  // owner, as ::GetParent would.
  HWND hWnd = m_hWnd;
  while (hWnd && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  return FromHandle(hWnd);
}

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }

void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLengthA(m_hWnd);
  LPSTR buffer = text.GetBuffer(length);
  if (!buffer) return;
  int got = ::GetWindowTextA(m_hWnd, buffer, length + 1);
  // The length asked for beforehand can be larger than the text, so the count really copied
  // decides. With 0 the old content, which GetBuffer kept, is dropped.
  text.ReleaseBuffer(got > 0 ? got : 0);
}

int CWnd::GetDlgItemText(int nID, CString& text) const {
  text.Empty();
  HWND item = ::GetDlgItem(m_hWnd, nID);
  // A missing control gives an empty text and 0, the same as an empty control.
  if (!item) return 0;
  FromHandle(item)->GetWindowText(text);
  return text.GetLength();
}

// A RECT is two POINTs in a row, so a count of 2 converts both corners in one call.
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }

namespace {
BOOL ModifyLong(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = (DWORD)::GetWindowLongA(hWnd, index);
  // Removal comes first, so a bit named in both masks ends up set: 5 with 1 removed and 2 added
  // gives 6.
  DWORD updated = (style & ~dwRemove) | dwAdd;
  if (style == updated) return FALSE;
  ::SetWindowLongA(hWnd, index, (LONG)updated);
  // The system keeps frame data cached, so a changed border shows only after a call with
  // SWP_FRAMECHANGED; the fixed flags keep size, place and order.
  if (nFlags) {
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  }
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // A null pointer has the same value as HWND_TOP, so without SWP_NOZORDER the window goes to the
  // top.
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  // Goes straight to the system: a handler set with AfxSetMessageBoxHandler does not see this box.
  return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  // WM_SETFONT does not hand over ownership, so the font must live as long as the window uses it;
  // a null font selects the system font.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  HWND around = pAlternateOwner ? pAlternateOwner->m_hWnd
                                : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  RECT area;
  // A hidden or minimized window gives no useful place to centre on, so the work area of the
  // primary screen is taken instead.
  if (around && ::IsWindowVisible(around) && !::IsIconic(around)) {
    ::GetWindowRect(around, &area);
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT mine;
  ::GetWindowRect(m_hWnd, &mine);
  // Middle of the area less half the window: an area from 100 to 900 and a width of 300 give x =
  // 500 - 150 = 350.
  int x = (area.left + area.right) / 2 - (mine.right - mine.left) / 2;
  int y = (area.top + area.bottom) / 2 - (mine.bottom - mine.top) / 2;
  if (GetStyle() & WS_CHILD) {
    // Both rectangles are in screen coordinates, but a child is placed relative to its parent's
    // client area.
    POINT p = {x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
