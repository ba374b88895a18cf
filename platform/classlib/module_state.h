// Module states: each program and each regular DLL has its own application
// object, instance handle, current resource handle and list of extension
// modules. Extension modules (plug-ins) join the state that is current when
// they load. A thread's current state is the program's unless an export
// switched it with AFX_MANAGE_STATE.
#pragma once

#include "platform/classlib/cmdtarget.h"
#include "platform/classlib/text.h"

class CDynLinkLibrary;

struct CLASSLIB_API AFX_MODULE_STATE {
  HMODULE m_hModule = nullptr;  // the module the state belongs to
  BOOL m_bDLL = FALSE;
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  LPCSTR m_lpszCurrentAppName = nullptr;
  CDynLinkLibrary* m_libraryList = nullptr;  // extension modules in load order
  BOOL m_bInitialized = FALSE;               // regular DLL: InitInstance ran
  BOOL m_bExited = FALSE;                    // regular DLL: ExitInstance ran
};

// The state of the module that holds the given address (created on first use).
CLASSLIB_API AFX_MODULE_STATE* AfxModuleStateOf(const void* addressInModule);
CLASSLIB_API AFX_MODULE_STATE* AfxGetModuleState();
CLASSLIB_API AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// The state of the module this call is compiled into.
inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static const char tag = 0;
  return AfxModuleStateOf(&tag);
}

// Makes a module state current for a scope on this thread.
class CLASSLIB_API AFX_MAINTAIN_STATE {
 public:
  explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state);
  ~AFX_MAINTAIN_STATE();

 private:
  AFX_MODULE_STATE* m_pPrevious;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE _ctlState(p)

CLASSLIB_API CWinApp* AfxGetApp();
CLASSLIB_API CWnd* AfxGetMainWnd();
CLASSLIB_API HINSTANCE AfxGetInstanceHandle();
CLASSLIB_API HINSTANCE AfxGetResourceHandle();
CLASSLIB_API void AfxSetResourceHandle(HINSTANCE resources);
CLASSLIB_API LPCSTR AfxGetAppName();

// Where a resource is taken from: the current resource handle, then the
// extension modules in load order, then the program (or regular DLL) itself.
// Returns the current resource handle when none has it.
CLASSLIB_API HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type);
// A string resource searched in the same order, string by string.
CLASSLIB_API BOOL AfxLoadStringFromResources(UINT id, CString& out);

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
};

CLASSLIB_API BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& module, HMODULE hModule);
CLASSLIB_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& module, BOOL bAll = FALSE);

// An extension module's entry in the current module state's library list.
class CLASSLIB_API CDynLinkLibrary : public CCmdTarget {
  DECLARE_DYNAMIC(CDynLinkLibrary)

 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& module, BOOL bSystem = FALSE);
  ~CDynLinkLibrary() override;

  HMODULE m_hModule;
  HMODULE m_hResource;
  CDynLinkLibrary* m_pNextDLL = nullptr;

 private:
  AFX_MODULE_STATE* m_pState;
};

// Entry of a regular DLL (k940_classlib_dllmain supplies the DllMain that
// calls it): at attach the module's application gets its handles and
// InitInstance, whose FALSE fails the load; at detach ExitInstance.
CLASSLIB_API BOOL AfxRegularDllEntry(HINSTANCE hInstance, DWORD reason, AFX_MODULE_STATE* state);

// Window class registration with the library's window procedure chain.
CLASSLIB_API LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                        HICON hIcon = nullptr);
