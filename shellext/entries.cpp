// CVVJShEx's entry point and exports. No C++ exception leaves an export.
#include <windows.h>

#include "shellext/registration.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) shellext::SetModule(module);
  return TRUE;
}

HRESULT WINAPI DllRegisterServer() {
  try {
    return shellext::RegisterServer();
  } catch (...) {
    return shellext::kSelfRegClassError;
  }
}

HRESULT WINAPI DllUnregisterServer() {
  try {
    return shellext::UnregisterServer();
  } catch (...) {
    return shellext::kSelfRegClassError;
  }
}

}  // extern "C"
