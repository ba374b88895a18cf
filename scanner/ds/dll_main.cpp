// Fotivo32.ds: the library's load-time set-up and its two exports.
#include <windows.h>

#include "scanner/dialogs/dialog_install.h"
#include "scanner/ds/data_source.h"
#include "scanner/window/frame.h"

namespace {
HINSTANCE g_module = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    DisableThreadLibraryCalls(module);
    try {
      InitDataSource(module);
      // The scanner window and its dialogs: an enable with a user
      // interface opens the window.
      UI_InstallWindowLink();
      Dlg_InstallLinks();
    } catch (...) {
      // Nothing is thrown on purpose; a failed allocation leaves the
      // defaults, and the open reports what is missing.
    }
  }
  return TRUE;
}

extern "C" TW_UINT16 WINAPI DS_Entry(TW_IDENTITY* origin, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                                     TW_MEMREF data) {
  try {
    return DispatchRequest(origin, group, dat, msg, data);
  } catch (...) {
    return TWRC_FAILURE;
  }
}

extern "C" int WINAPI GetDataSourceName(char* buffer) { return CopyDataSourceName(g_module, buffer); }
