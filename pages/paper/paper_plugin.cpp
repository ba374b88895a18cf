// CVVJpapr.dll: the paper plug-in's entry and exports. Its resources (page
// and dialog templates, texts, icons, pictures) live in CVPAPR.RDL.
#include <new>

#include "pages/framework/plugin_entry.h"
#include "pages/paper/paper_page.h"

namespace {

PluginModule g_plugin;

CExtPropPage* MakePage() { return new (std::nothrow) CPaperPage; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return PluginAttach(g_plugin, hInstance, "CVPAPR.RDL");
  if (reason == DLL_PROCESS_DETACH) PluginDetach(g_plugin);
  return TRUE;
}

extern "C" CExtPropPage* CreatePropPage(int index) { return index == 0 ? PluginCreatePage(g_plugin, &MakePage) : nullptr; }

extern "C" void DestroyPropPage(CExtPropPage* page) { PluginDestroyPage(page); }
