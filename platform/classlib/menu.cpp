// Menus: loading through the resource search order, sub-menus as temporary
// wrappers, popup tracking.
#include "platform/classlib/menu.h"

#include "platform/classlib/module_state.h"
#include "platform/classlib/thread_state.h"
#include "platform/classlib/wnd.h"

namespace {
// Clears the handle so that ~CMenu doesn't destroy a menu the wrapper never owned.
void ReleaseTempMenu(CObject* object) {
  auto* menu = static_cast<CMenu*>(object);
  menu->m_hMenu = nullptr;
  delete menu;
}
}  // namespace

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

HMENU CMenu::GetSafeHmenu() const {
  const volatile void* self = this;
  return self ? m_hMenu : nullptr;
}

// Reuses a temporary wrapper already registered for the handle, else registers a new one with
// ReleaseTempMenu as its release function.
CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  if (CObject* temp = AfxFindTemp(kTempMenu, hMenu)) return static_cast<CMenu*>(temp);
  auto* menu = new CMenu;
  menu->m_hMenu = hMenu;
  AfxAddTemp(kTempMenu, hMenu, menu, &ReleaseTempMenu);
  return menu;
}

// Fails when a menu is already held; call DestroyMenu or Detach before loading or creating
// another.
BOOL CMenu::Attach(HMENU hMenu) {
  if (!hMenu || m_hMenu) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
  HINSTANCE module = AfxFindResourceHandle(lpszResourceName, reinterpret_cast<LPCSTR>(RT_MENU));
  return Attach(::LoadMenuA(module, lpszResourceName));
}

BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEA(nIDResource)); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  return ::DestroyMenu(Detach());
}

// The sub-menu still belongs to its parent menu, so a temporary wrapper fits. The result is null
// when the item at nPos opens no sub-menu.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

// With TPM_RETURNCMD in nFlags the result is the chosen command, not just success or failure.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
