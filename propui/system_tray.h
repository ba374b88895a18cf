// One icon with a tooltip in the taskbar's notification area. A right-button
// release shows the icon's menu (the menu resource with the icon's
// identifier), a double click sends the menu's default command; both go to
// the program's main window. The icon can be removed and added again with its
// settings kept, and comes back when the taskbar is created again.
#pragma once

#include "platform/classlib/classlib.h"

#include <shellapi.h>

// The shell call the tray makes (Shell_NotifyIconA unless a test replaces it).
typedef BOOL(WINAPI* PFN_SHELL_NOTIFY_ICON)(DWORD message, PNOTIFYICONDATAA data);
PFN_SHELL_NOTIFY_ICON SetTrayShellFunction(PFN_SHELL_NOTIFY_ICON function);  // null: the shell's own

class CSystemTray : public CWnd {
  DECLARE_DYNAMIC(CSystemTray)

 public:
  static constexpr int kMaxTipLength = 128;  // bytes, with the NUL

  CSystemTray();
  ~CSystemTray() override;  // removes the icon, then the window

  BOOL CreateTrayIcon(CWnd* pParent, UINT uCallbackMessage, LPCSTR szToolTip, HICON icon, UINT uID,
                      BOOL bHidden = FALSE);
  BOOL AddIcon();
  BOOL RemoveIcon();
  BOOL HideIcon();
  BOOL ShowIcon();
  BOOL SetMenuDefaultItem(UINT uItem, BOOL bByPos);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT OnTrayIconEvent(UINT nID, LPARAM lParam);

  NOTIFYICONDATAA m_nid;
  BOOL m_bEnabled = FALSE;
  BOOL m_bHidden = TRUE;
  BOOL m_bRemoved = TRUE;
  BOOL m_bShowPending = FALSE;
  UINT m_nDefaultItem = 0;
  BOOL m_bDefaultByPos = TRUE;
  UINT m_nCreationFlags = 0;

 protected:
  afx_msg LRESULT OnTaskbarCreated(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL Notify(DWORD message);
  // The first submenu of the icon's menu; the loaded menu goes to *menu.
  HMENU LoadTrayMenu(HMENU* menu) const;
};
