// CVVJsts.dll: the status page plug-in, with its resource library CVSTS.RDL.
#include <new>

#include "pages/framework/plugin_entry.h"
#include "pages/status/status_page.h"

namespace {

PluginModule g_plugin;

CExtPropPage* MakePage() { return new (std::nothrow) CStatusPage; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return PluginAttach(g_plugin, hInstance, "CVSTS.RDL");
  if (reason == DLL_PROCESS_DETACH) PluginDetach(g_plugin);
  return TRUE;
}

extern "C" CExtPropPage* CreatePropPage(int index) { return index == 0 ? PluginCreatePage(g_plugin, &MakePage) : nullptr; }

extern "C" void DestroyPropPage(CExtPropPage* page) { PluginDestroyPage(page); }
