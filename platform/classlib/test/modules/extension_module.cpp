// An extension module for the tests: joins the loading program's resource
// search, and hands out objects of its own making.
#include "platform/classlib/classlib.h"
#include "platform/classlib/test/modules/shared_thing.h"

namespace {
AFX_EXTENSION_MODULE g_module = {};
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_module, hInstance)) return FALSE;
    new CDynLinkLibrary(g_module);
  } else if (reason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(g_module);
  }
  return TRUE;
}

class CModuleButton : public CButton {
  DECLARE_DYNAMIC(CModuleButton)
};
IMPLEMENT_DYNAMIC(CModuleButton, CButton)

extern "C" __declspec(dllexport) CObject* MakeSharedThing() { return new CSharedThing; }
extern "C" __declspec(dllexport) CObject* MakeModuleButton() { return new CModuleButton; }
extern "C" __declspec(dllexport) CRuntimeClass* SharedThingClass() { return RUNTIME_CLASS(CSharedThing); }
