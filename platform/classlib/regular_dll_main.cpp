// The entry of a regular DLL built on the library (linked as an object into
// the DLL): its application object is started and ended with the DLL.
#include "platform/classlib/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  return AfxRegularDllEntry(hInstance, reason, AfxGetStaticModuleState());
}
