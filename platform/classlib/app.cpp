// The application and thread objects: message loop with idle time, worker
// threads, command-line parsing, help, and the program entry.
#include "platform/classlib/app.h"

#include <process.h>

#include <cstdlib>
#include <cstring>

#include "platform/classlib/thread_state.h"
#include "platform/classlib/wnd.h"

// Runs a program's main thread and its workers. The CWinApp object enters itself in the module
// state when constructed, so it must exist before AfxWinMain, which fills it in, calls
// InitInstance and then Run, or ExitInstance directly if InitInstance fails. Run alternates
// between OnIdle and PumpMessage until WM_QUIT arrives. Workers take another path: AfxBeginThread
// creates the object and a suspended thread, and WorkerEntry calls the thread function without any
// message loop.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  // Closing the handle does not stop the thread. Code that waits on m_hThread must keep this
  // object alive or hold a duplicate handle.
  if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::InitInstance() { return FALSE; }

// After WM_QUIT, wParam is the code given to PostQuitMessage, as PumpMessage leaves that message
// in m_msgCur.
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

BOOL CWinThread::PumpMessage() {
  if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // A nonzero result means the message has been used up, so it is neither translated nor
  // dispatched.
  if (!PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  CWnd* main = GetMainWnd();
  return CWnd::WalkPreTranslateTree(main ? main->GetSafeHwnd() : nullptr, pMsg);
}

BOOL CWinThread::OnIdle(LONG lCount) {
  // Count 0 is the first call of an idle round. Pointers to temporary objects must therefore not
  // be kept across messages.
  if (lCount <= 0) AfxDeleteTempObjects();
  return FALSE;
}

namespace {
// Messages that do not start a new idle round (they come by themselves).
bool IsIdleMessage(const MSG& msg) {
  // If these counted, an OnIdle that invalidates a window would cause a WM_PAINT, which would
  // start the next idle round, without end.
  return msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE && msg.message != WM_PAINT &&
         msg.message != WM_TIMER && msg.message != 0x0118 /* caret blink */;
}
}  // namespace

int CWinThread::Run() {
  bool idle = true;
  LONG idleCount = 0;
  MSG peek;
  for (;;) {
    // Idle calls go on while the queue is empty and OnIdle returns nonzero. Peeking leaves the
    // message queued, since PumpMessage has to fetch it itself to see WM_QUIT.
    while (idle && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    // Once idle work is done, PumpMessage blocks here until a message comes. The queue is then
    // emptied before the next idle round.
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

namespace {
unsigned __stdcall WorkerEntry(void* param) {
  auto* thread = static_cast<CWinThread*>(param);
  AfxThreadState* state = AfxGetThreadState();
  state->thread = thread;
  UINT result = thread->m_pfnThreadProc ? thread->m_pfnThreadProc(thread->m_pThreadParams) : 0;
  AfxTermThreadState();
  // The flag is read only now, so a creator may still change it while the thread is suspended. The
  // result sits in a local because the object may be gone before the return.
  if (thread->m_bAutoDelete) delete thread;
  return result;
}
}  // namespace

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  unsigned id = 0;
  // The thread always starts suspended, whatever the caller asked. Otherwise a short worker could
  // delete this object before the handle and id are stored below.
  uintptr_t h = _beginthreadex(lpSecurityAttrs, nStackSize, &WorkerEntry, this,
                               (dwCreateFlags & CREATE_SUSPENDED) | CREATE_SUSPENDED, &id);
  if (!h) return FALSE;
  m_hThread = reinterpret_cast<HANDLE>(h);
  m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return nullptr;
  auto* thread = new CWinThread(pfnThreadProc, pParam);
  // Suspended again, so that the priority is set before the thread function runs.
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    // The thread never started, so WorkerEntry cannot delete the object as well.
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  // From here a worker with m_bAutoDelete set may finish and delete itself, leaving the returned
  // pointer dangling. A caller that needs the object passes CREATE_SUSPENDED and clears the flag
  // before resuming.
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL) {
  // The first argument that is not a flag wins: "/s a.txt b.txt" gives a.txt. Flags are dropped
  // here, so an override has to handle them.
  if (!bFlag && m_strFileName.IsEmpty()) m_strFileName = pszParam;
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pModuleState(AfxModuleStateOf(this)) {
  m_pModuleState->m_pCurrentWinApp = this;
  if (lpszAppName) {
    m_pszOwnedAppName = _strdup(lpszAppName);
    m_pszAppName = m_pszOwnedAppName;
  }
}

CWinApp::~CWinApp() {
  if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
  // The module state shares this pointer rather than a copy, so it is cleared before the name is
  // freed.
  if (m_pModuleState->m_lpszCurrentAppName == m_pszAppName) m_pModuleState->m_lpszCurrentAppName = nullptr;
  free(m_pszOwnedAppName);
  free(m_pszOwnedExeName);
  free(m_pszOwnedHelpPath);
}

// Only names still unset are filled in. C:\Apps\view.exe gives the program name view and the help
// file C:\Apps\view.HLP. The program name comes first because the application name falls back to
// it.
void CWinApp::SetModuleNames(HINSTANCE hInstance) {
  m_hInstance = hInstance;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(hInstance, path, MAX_PATH);
  const char* base = strrchr(path, '\\');
  base = base ? base + 1 : path;
  if (!m_pszOwnedExeName) {
    m_pszOwnedExeName = _strdup(base);
    if (char* dot = strrchr(m_pszOwnedExeName, '.')) *dot = 0;
    m_pszExeName = m_pszOwnedExeName;
  }
  if (!m_pszAppName) m_pszAppName = m_pszExeName;
  if (!m_pszHelpFilePath) {
    char help[MAX_PATH + 4];
    strcpy(help, path);
    char* dot = strrchr(help, '.');
    char* slash = strrchr(help, '\\');
    // Only a dot after the last backslash starts an extension; in C:\my.dir\view the path stays
    // whole.
    if (dot && (!slash || dot > slash)) *dot = 0;
    strcat(help, ".HLP");
    m_pszOwnedHelpPath = _strdup(help);
    m_pszHelpFilePath = m_pszOwnedHelpPath;
  }
  m_pModuleState->m_lpszCurrentAppName = m_pszAppName;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  // Nothing to show: end the loop at once, ExitInstance still runs.
  if (!m_pMainWnd) PostQuitMessage(0);
  return CWinThread::Run();
}

void AfxParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    LPCSTR param = argv[i] ? argv[i] : "";
    BOOL flag = FALSE;
    // Just one leading character is removed: "--x" arrives as the flag "-x", and a lone "-" as an
    // empty flag.
    if (param[0] == '/' || param[0] == '-') {
      flag = TRUE;
      ++param;
    }
    rCmdInfo.ParseParam(param, flag, i == argc - 1);
  }
}

// The C run time has split the command line already (quotes, blanks).
void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) { AfxParseCommandLine(rCmdInfo, __argc, __argv); }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  LPCSTR name = MAKEINTRESOURCEA(nIDResource);
  return ::LoadIconA(AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)), name);
}

HICON CWinApp::LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  LPCSTR name = MAKEINTRESOURCEA(nIDResource);
  return ::LoadCursorA(AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_CURSOR)), name);
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }

void CWinApp::WinHelp(DWORD dwData, UINT nCmd) {
  CWnd* main = m_pMainWnd;
  ::WinHelpA(main ? main->GetSafeHwnd() : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::OnHelp() { WinHelp(0, HELP_CONTEXT); }

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_hCurrentInstanceHandle = hInstance;
  // A resource module chosen earlier, such as one with translated texts, is kept.
  if (!state->m_hCurrentResourceHandle) state->m_hCurrentResourceHandle = hInstance;
  CWinApp* app = state->m_pCurrentWinApp;
  if (!app) return -1;
  app->m_hPrevInstance = hPrevInstance;
  app->m_lpCmdLine = lpCmdLine;
  app->m_nCmdShow = nCmdShow;
  // Names and the thread's entry are set before InitInstance, so that it can use them.
  app->SetModuleNames(hInstance);
  AfxGetThreadState()->thread = app;
  int code;
  if (!app->InitInstance()) {
    // InitInstance may fail after creating its window, which is then destroyed before ExitInstance
    // runs.
    if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd()) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    // CWinThread::Run calls ExitInstance itself, so it is not called again here.
    code = app->Run();
  }
  AfxDeleteTempObjects();
  return code;
}
