#include <windows.h>

#include "inkutil/dll/ink_library.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_hInkModule = instance;
      DisableThreadLibraryCalls(instance);
      break;
    case DLL_PROCESS_DETACH:
      // At process end other threads and the RPC run time may be gone:
      // free memory only. On FreeLibrary end the selection properly.
      InkLibraryDetach(reserved != nullptr);
      break;
    default:
      break;
  }
  return TRUE;
}
