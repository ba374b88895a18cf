// A regular DLL for the tests: its own application object and resources,
// reached through an export that switches to the DLL's module state. Built
// twice; with FAIL_INIT its InitInstance refuses, so the DLL must not load.
#include "platform/classlib/classlib.h"
#include "platform/classlib/test/modules/regular_probe.h"

class CRegularApp : public CWinApp {
 public:
  BOOL InitInstance() override {
#ifdef FAIL_INIT
    return FALSE;
#else
    return TRUE;
#endif
  }
  int ExitInstance() override {
    #ifdef FAIL_INIT
    SetEnvironmentVariableA("K940_FAILING_EXIT", "exited");
#else
    SetEnvironmentVariableA("K940_REGULAR_EXIT", "exited");
#endif
    return CWinApp::ExitInstance();
  }
};

CRegularApp theRegularApp;


extern "C" __declspec(dllexport) BOOL ProbeRegularState(RegularProbe* probe) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  probe->resourceHandle = AfxGetResourceHandle();
  probe->app = AfxGetApp();
  probe->ownApp = &theRegularApp;
  CString text;
  text.LoadString(100);
  lstrcpynA(probe->text, text, sizeof probe->text);
  lstrcpynA(probe->appName, AfxGetAppName(), sizeof probe->appName);
  return TRUE;
}
