// CVVJShEx's entry point and its four COM server exports. No C++ exception
// leaves an export.
#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <new>

#include "shellext/extension.h"
#include "shellext/registration.h"

using namespace shellext;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetModule(module);
  return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The out pointer is already null here, so a caller that ignores the error finds no stale
  // pointer.
  if (std::memcmp(&classId, &kExtensionClass, sizeof kExtensionClass) != 0) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) PrinterFolderExtensionFactory;
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  HRESULT result = factory->QueryInterface(iid, out);
  // When the interface is refused, no caller holds the new factory, so it is deleted here.
  if (FAILED(result)) delete factory;
  return result;
}

// Objects and factories both count: while either kind is alive, unloading would leave its users
// calling code no longer in memory.
HRESULT WINAPI DllCanUnloadNow() { return LiveObjects() == 0 && LiveFactories() == 0 ? S_OK : S_FALSE; }

HRESULT WINAPI DllRegisterServer() {
  try {
    return RegisterServer();
  } catch (...) {
    return kSelfRegClassError;
  }
}

HRESULT WINAPI DllUnregisterServer() {
  try {
    return UnregisterServer();
  } catch (...) {
    return kSelfRegClassError;
  }
}

}  // extern "C"
