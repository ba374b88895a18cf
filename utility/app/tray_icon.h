// CTrayIcon: the settings utility's icon in the notification area: one
// notification record, added with the first icon, changed with the next,
// removed with icon 0; clicks on it open the settings or the tray menu.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "platform/classlib/classlib.h"

inline constexpr DWORD kTrayRecordSize = 488;  // the record of Windows 2000 and later

class CTrayIcon : public CCmdTarget {
  DECLARE_DYNCREATE(CTrayIcon)

 public:
  CTrayIcon();
  // uID = id; the tip is string `id` (at most 128 characters).
  explicit CTrayIcon(UINT id);
  ~CTrayIcon() override;  // removes the icon

  void SetNotificationWnd(CWnd* pWnd, UINT message);
  // Icon resource `id` (0: none, which removes the icon).
  BOOL SetIcon(UINT id);
  BOOL SetIconAndTip(HICON icon, LPCSTR tip);
  // Clicks on the icon; 1 when handled.
  virtual LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);

  const NOTIFYICONDATAA& record() const { return m_nid; }
  // The system call, replaceable by tests.
  static BOOL (*s_notify)(DWORD message, PNOTIFYICONDATAA data);

 protected:
  DECLARE_MESSAGE_MAP()
  NOTIFYICONDATAA m_nid;
};

// The tray animation: frames 201 to 238 every 100 ms until "AnimTray" is
// signalled, then icon 200. The parameter is the tray icon object.
UINT AnimTrayThreadProc(LPVOID pParam);
