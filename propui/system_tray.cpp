// The notification-area icon.
#include "propui/system_tray.h"

#include <cstring>

namespace {

constexpr DWORD kRecordSize = 488;  // the record with a 128-byte tooltip
constexpr UINT kIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

// Shared by every tray icon in the process; null means the real shell call.
PFN_SHELL_NOTIFY_ICON g_shellNotify = nullptr;

// Sent by the shell to top-level windows when the taskbar is created again.
const UINT kTaskbarCreated = RegisterWindowMessageA("TaskbarCreated");

}  // namespace

PFN_SHELL_NOTIFY_ICON SetTrayShellFunction(PFN_SHELL_NOTIFY_ICON function) {
  PFN_SHELL_NOTIFY_ICON previous = g_shellNotify;
  g_shellNotify = function;
  return previous;
}

IMPLEMENT_DYNAMIC(CSystemTray, CWnd)

BEGIN_MESSAGE_MAP(CSystemTray, CWnd)
  ON_REGISTERED_MESSAGE(kTaskbarCreated, OnTaskbarCreated)
END_MESSAGE_MAP()

CSystemTray::CSystemTray() { memset(&m_nid, 0, sizeof m_nid); }

CSystemTray::~CSystemTray() {
  // The shell knows the icon by window handle and identifier, so the icon must go while the window
  // still exists.
  RemoveIcon();
  if (m_hWnd) DestroyWindow();
}

BOOL CSystemTray::Notify(DWORD message) {
  return g_shellNotify ? g_shellNotify(message, &m_nid) : Shell_NotifyIconA(message, &m_nid);
}

BOOL CSystemTray::CreateTrayIcon(CWnd* pParent, UINT uCallbackMessage, LPCSTR szToolTip, HICON icon, UINT uID,
                                 BOOL bHidden) {
  // GetVersion holds the major version in its lowest byte. Below 4 the object stays disabled, and
  // the other calls never reach the shell.
  m_bEnabled = LOBYTE(LOWORD(GetVersion())) >= 4;
  if (!m_bEnabled) return FALSE;
  // A hidden top-level window rather than a message-only one, since the "TaskbarCreated" broadcast
  // reaches only top-level windows. It is made once and reused by later calls.
  if (!m_hWnd) CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);

  memset(&m_nid, 0, sizeof m_nid);
  m_nid.cbSize = kRecordSize;
  // With a parent window the mouse callbacks go to that parent, and WindowProc here does not see
  // them.
  m_nid.hWnd = pParent && pParent->m_hWnd ? pParent->m_hWnd : m_hWnd;
  m_nid.uID = uID;
  m_nid.hIcon = icon;
  m_nid.uFlags = kIconFlags;
  m_nid.uCallbackMessage = uCallbackMessage;
  const char* tip = szToolTip ? szToolTip : "";
  // A tip of up to 127 bytes fits with its NUL. A longer one keeps its first 124 bytes, then three
  // dots and the NUL fill the 128.
  if (strlen(tip) < kMaxTipLength) {
    strncpy(m_nid.szTip, tip, kMaxTipLength - 1);
  } else {
    memcpy(m_nid.szTip, tip, kMaxTipLength - 4);
    strcpy(m_nid.szTip + kMaxTipLength - 4, "...");
  }
  m_nid.szTip[kMaxTipLength - 1] = '\0';

  m_bHidden = bHidden;
  m_nCreationFlags = m_nid.uFlags;
  if (bHidden) return TRUE;
  const BOOL added = Notify(NIM_ADD);
  // One result sets all three flags: a refused add leaves the icon hidden, removed and pending, so
  // OnTaskbarCreated tries again.
  m_bHidden = m_bRemoved = m_bShowPending = !added;
  return added;
}

BOOL CSystemTray::RemoveIcon() {
  // Cleared even when there is nothing to delete, so an icon taken away on purpose does not return
  // with a new taskbar.
  m_bShowPending = FALSE;
  if (!m_bEnabled || m_bRemoved) return TRUE;
  m_nid.uFlags = 0;
  if (Notify(NIM_DELETE)) {
    m_bHidden = m_bRemoved = TRUE;
  } else {
    m_nid.uFlags = m_nCreationFlags;  // still shown
  }
  return m_bRemoved;
}

BOOL CSystemTray::AddIcon() {
  // An icon still shown is removed first, as the shell refuses a second add of the same window and
  // identifier.
  if (!m_bRemoved) RemoveIcon();
  if (m_bEnabled) {
    // RemoveIcon left the flags at 0; without them the shell would ignore the image, tip and
    // callback message.
    m_nid.uFlags = kIconFlags;
    if (Notify(NIM_ADD)) {
      m_bHidden = m_bRemoved = FALSE;
    } else {
      m_bShowPending = TRUE;
    }
  }
  return !m_bRemoved;
}

BOOL CSystemTray::HideIcon() {
  if (m_bEnabled && !m_bRemoved && !m_bHidden) {
    RemoveIcon();
    return m_bHidden;
  }
  return TRUE;
}

BOOL CSystemTray::ShowIcon() {
  if (m_bRemoved) return AddIcon();
  if (m_bHidden) {
    AddIcon();
    return !m_bHidden;
  }
  return TRUE;
}

// On success the caller must destroy *menu, which takes the returned submenu with it; on null
// there is nothing to free.
HMENU CSystemTray::LoadTrayMenu(HMENU* menu) const {
  *menu = ::LoadMenuA(AfxFindResourceHandle(MAKEINTRESOURCEA(m_nid.uID), (LPCSTR)RT_MENU),
                      MAKEINTRESOURCEA(m_nid.uID));
  if (!*menu) return nullptr;
  HMENU sub = ::GetSubMenu(*menu, 0);
  if (!sub) {
    ::DestroyMenu(*menu);
    *menu = nullptr;
  }
  return sub;
}

BOOL CSystemTray::SetMenuDefaultItem(UINT uItem, BOOL bByPos) {
  if (m_nDefaultItem == uItem && m_bDefaultByPos == bByPos) return TRUE;
  // Stored before the menu is loaded, so even when FALSE is returned a double click uses the new
  // default.
  m_nDefaultItem = uItem;
  m_bDefaultByPos = bByPos;
  HMENU menu = nullptr;
  HMENU sub = LoadTrayMenu(&menu);
  if (!sub) return FALSE;
  ::SetMenuDefaultItem(sub, uItem, bByPos);
  ::DestroyMenu(menu);
  return TRUE;
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Before CreateTrayIcon the callback message is 0, the same as WM_NULL; the second test keeps
  // that message out of the icon's handler.
  if (message == m_nid.uCallbackMessage && message != 0) return OnTrayIconEvent((UINT)wParam, lParam);
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CSystemTray::OnTrayIconEvent(UINT nID, LPARAM lParam) {
  if (nID != m_nid.uID) return 0;
  CWnd* target = AfxGetMainWnd();
  if (!target || !target->m_hWnd) return 0;
  const UINT mouse = LOWORD(lParam);
  if (mouse == WM_RBUTTONUP) {
    HMENU menu = nullptr;
    HMENU sub = LoadTrayMenu(&menu);
    if (!sub) return 0;
    // The target must be in the foreground before the menu opens and get a WM_NULL after it, or a
    // click elsewhere may not close the menu.
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::SetForegroundWindow(target->m_hWnd);
    ::TrackPopupMenu(sub, TPM_LEFTBUTTON, cursor.x, cursor.y, 0, target->m_hWnd, nullptr);
    ::PostMessageA(target->m_hWnd, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
    return 1;
  }
  if (mouse == WM_LBUTTONDBLCLK) {
    ::SetForegroundWindow(target->m_hWnd);
    UINT command = m_nDefaultItem;
    // A default given by position is turned into a command identifier through a fresh copy of the
    // menu: position 0 sends the first item's command.
    if (m_bDefaultByPos) {
      HMENU menu = nullptr;
      HMENU sub = LoadTrayMenu(&menu);
      if (!sub) return 0;
      command = ::GetMenuItemID(sub, (int)m_nDefaultItem);
      ::DestroyMenu(menu);
    }
    ::SendMessageA(target->m_hWnd, WM_COMMAND, command, 0);
    return 1;
  }
  return 1;
}

// A new taskbar knows no icons: the icon goes back when it was shown, or when
// an add was refused; a refused re-add stays pending for the next taskbar.
LRESULT CSystemTray::OnTaskbarCreated(WPARAM, LPARAM) {
  const bool shown = !m_bRemoved && !m_bHidden;
  if (!m_bEnabled || (!shown && !m_bShowPending)) return 0;
  m_nid.uFlags = m_nCreationFlags;
  if (Notify(NIM_ADD)) {
    m_bHidden = m_bRemoved = m_bShowPending = FALSE;
  } else {
    // The new taskbar does not have the icon, so it counts as removed even if it was shown before;
    // RemoveIcon then has nothing to delete.
    m_bHidden = m_bRemoved = m_bShowPending = TRUE;
  }
  return 0;
}
