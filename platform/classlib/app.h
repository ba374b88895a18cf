// The application and thread objects, the command-line parser and the
// program entry. One CWinApp lives in each program or regular DLL.
#pragma once

#include "platform/classlib/module_state.h"

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CLASSLIB_API CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  CWnd* m_pMainWnd = nullptr;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;  // the worker deletes this object when it ends

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();  // the message loop; ends with ExitInstance's result
  virtual BOOL PumpMessage();  // FALSE at WM_QUIT
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual CWnd* GetMainWnd();

  MSG m_msgCur = {};
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
};

CLASSLIB_API CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                        int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                        DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

class CLASSLIB_API CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo() = default;
  ~CCommandLineInfo() override;
  // Called once for each argument after the program name, a leading "/" or
  // "-" removed and bFlag TRUE; bLast for the final one. The base keeps the
  // first plain argument as a file name.
  virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

  CString m_strFileName;
};

class CLASSLIB_API CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hPrevInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  LPCSTR m_pszAppName = nullptr;       // given, else the module's base name
  LPCSTR m_pszExeName = nullptr;       // the module's base name
  LPCSTR m_pszHelpFilePath = nullptr;  // module path with ".HLP"; a program may point it elsewhere

  BOOL InitInstance() override;
  int Run() override;

  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  BOOL Enable3dControls() { return TRUE; }  // the look is the system's
  BOOL Enable3dControlsStatic() { return TRUE; }
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCSTR lpszIconName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;

  virtual void WinHelp(DWORD dwData, UINT nCmd = HELP_CONTEXT);

  // Library start-up of the module: handles, names, help path.
  void SetModuleNames(HINSTANCE hInstance);

  afx_msg void OnHelp();

  AFX_MODULE_STATE* m_pModuleState;

 private:
  char* m_pszOwnedAppName = nullptr;
  char* m_pszOwnedExeName = nullptr;
  char* m_pszOwnedHelpPath = nullptr;

  DECLARE_MESSAGE_MAP()
};

// Hands argv[1..argc-1] to rCmdInfo.ParseParam (what ParseCommandLine does
// with the program's own arguments).
CLASSLIB_API void AfxParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, char* const* argv);

// The library's program entry: InitInstance; FALSE -> ExitInstance and end;
// else Run, which ends with ExitInstance.
CLASSLIB_API int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
