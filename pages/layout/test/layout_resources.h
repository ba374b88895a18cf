// The layout plug-in's resource library made the current resource source
// for one test, as it is while the layout page is active.
#pragma once

#include <windows.h>

#include "platform/classlib/classlib.h"

class LayoutResources {
 public:
  LayoutResources() : library_(LoadLibraryA("CVLAY.RDL")), saved_(AfxGetResourceHandle()) {
    if (library_) AfxSetResourceHandle(library_);
  }
  ~LayoutResources() {
    AfxSetResourceHandle(saved_);
    if (library_) FreeLibrary(library_);
  }
  LayoutResources(const LayoutResources&) = delete;
  LayoutResources& operator=(const LayoutResources&) = delete;
  HMODULE library() const { return library_; }

 private:
  HMODULE library_;
  HINSTANCE saved_;
};
