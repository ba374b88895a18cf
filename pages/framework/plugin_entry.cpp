// Attach and detach of a page plug-in, and the making and destroying of its pages.
#include "pages/framework/plugin_entry.h"

BOOL PluginAttach(PluginModule& module, HINSTANCE hInstance, const char* resourceLibName) {
  if (!AfxInitExtensionModule(module.extension, hInstance)) return FALSE;
  // The program's resource and class lookups now include this library.
  new CDynLinkLibrary(module.extension);
  module.resourceName = resourceLibName;
  module.resourceLib = LoadLibraryA(resourceLibName);
  if (!module.resourceLib) {
    AfxTermExtensionModule(module.extension);
    return FALSE;
  }
  return TRUE;
}

void PluginDetach(PluginModule& module) {
  if (module.resourceLib) FreeLibrary(module.resourceLib);
  module.resourceLib = nullptr;
  AfxTermExtensionModule(module.extension);
}

CExtPropPage* PluginCreatePage(PluginModule& module, CExtPropPage* (*make)()) {
  if (!module.resourceLib || !make) return nullptr;
  HMODULE own = LoadLibraryA(module.resourceName);  // the page's own reference
  if (!own) return nullptr;
  HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(own);
  CExtPropPage* page = make();
  AfxSetResourceHandle(saved);
  if (!page) {
    FreeLibrary(own);
    return nullptr;
  }
  page->m_hResourceLib = own;
  return page;
}

void PluginDestroyPage(CExtPropPage* page) { delete page; }
