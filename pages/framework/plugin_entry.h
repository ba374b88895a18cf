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
