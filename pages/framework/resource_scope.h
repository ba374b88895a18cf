// Makes a page's resource library the resource source for the life of the
// scope and puts the previous source back at its end, however the scopes
// nest (the page base's own scope keeps one saved source only).
#pragma once

#include "platform/classlib/classlib.h"

class CResourceScope {
 public:
  explicit CResourceScope(HMODULE library) : m_saved(AfxGetResourceHandle()) {
    if (library) AfxSetResourceHandle(library);
  }
  ~CResourceScope() { AfxSetResourceHandle(m_saved); }
  CResourceScope(const CResourceScope&) = delete;
  CResourceScope& operator=(const CResourceScope&) = delete;

 private:
  HINSTANCE m_saved;
};
