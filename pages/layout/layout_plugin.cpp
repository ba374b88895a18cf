// CVVJlay.dll, the layout plug-in: one page, its resources in CVLAY.RDL.
#include "pages/framework/plugin_entry.h"
#include "pages/layout/layout_page.h"

namespace {

PluginModule g_plugin;

CExtPropPage* MakePage() { return new (std::nothrow) CLayoutPage; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return PluginAttach(g_plugin, hInstance, "CVLAY.RDL");
  if (reason == DLL_PROCESS_DETACH) PluginDetach(g_plugin);
  return TRUE;
}

extern "C" CExtPropPage* CreatePropPage(int index) { return index == 0 ? PluginCreatePage(g_plugin, &MakePage) : nullptr; }

extern "C" void DestroyPropPage(CExtPropPage* page) { PluginDestroyPage(page); }
