// The entry and the two exports of a page plug-in. A plug-in keeps one
// PluginModule, calls PluginAttach/PluginDetach from its DllMain and
// PluginCreatePage/PluginDestroyPage from its CreatePropPage/DestroyPropPage
// (exported by ordinal from its .def: CreatePropPage @1, DestroyPropPage @2).
//
// The plug-in's resource-only library is loaded at attach (no library, no
// attach) and held by the attach until detach; each page holds a reference
// of its own, which goes with the page, so pages can be destroyed in any
// number without freeing the library under the others.
#pragma once

#include <new>

#include "pages/framework/ext_prop_page.h"

struct PluginModule {
  AFX_EXTENSION_MODULE extension = {};
  HMODULE resourceLib = nullptr;  // the attach's reference
  const char* resourceName = nullptr;
};

BOOL PluginAttach(PluginModule& module, HINSTANCE hInstance, const char* resourceLibName);
void PluginDetach(PluginModule& module);

// Makes a page with the plug-in's resources current, so its template is
// found there; NULL when it cannot be made.
CExtPropPage* PluginCreatePage(PluginModule& module, CExtPropPage* (*make)());
// NULL does nothing; otherwise the page (and its resource reference) goes.
void PluginDestroyPage(CExtPropPage* page);

// The whole entry of a plug-in with one page, of class PageClass, whose
// resources are in the library resourceLibName: DllMain and the two exports.
#define SINGLE_PAGE_PLUGIN(PageClass, resourceLibName)                                                   \
  namespace {                                                                                           \
  PluginModule g_plugin;                                                                                \
  CExtPropPage* MakePage() { return new (std::nothrow) PageClass; }                                     \
  }                                                                                                     \
  extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {                           \
    if (reason == DLL_PROCESS_ATTACH) return PluginAttach(g_plugin, hInstance, resourceLibName);        \
    if (reason == DLL_PROCESS_DETACH) PluginDetach(g_plugin);                                           \
    return TRUE;                                                                                        \
  }                                                                                                     \
  extern "C" CExtPropPage* CreatePropPage(int index) {                                                  \
    return index == 0 ? PluginCreatePage(g_plugin, &MakePage) : nullptr;                                \
  }                                                                                                     \
  extern "C" void DestroyPropPage(CExtPropPage* page) { PluginDestroyPage(page); }
