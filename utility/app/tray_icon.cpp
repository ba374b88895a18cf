// The notification-area record and its calls, the tray menu, and the
// animation thread.
#include "utility/app/tray_icon.h"

#include <cstring>

#include "common/clock.h"
#include "utility/app/alert_wnd.h"
#include "utility/res/resource.h"

namespace {

// Keeps one notification record and turns icon changes into shell calls, with the record's hIcon
// telling whether an icon is up. SetIcon loads a picture and hands it to SetIconAndTip, which
// picks the operation. SetNotificationWnd only fills the record, so the window and its message
// reach the shell with the next icon call. Clicks come back through OnTrayNotification, which
// works from the menu that shares the icon's id. AnimTrayThreadProc drives SetIcon until its stop
// event is signalled.
constexpr UINT kFirstFrame = IDI_TRAY_FRAME_FIRST, kLastFrame = IDI_TRAY_FRAME_LAST;
constexpr DWORD kFrameMs = 100;

// Process-wide: a popup is being tracked; a right press waits for its release.
BYTE g_menuTracking = FALSE;
BYTE g_rightArmed = FALSE;

BOOL CallShell(DWORD message, PNOTIFYICONDATAA data) { return Shell_NotifyIconA(message, data); }

}  // namespace

BOOL (*CTrayIcon::s_notify)(DWORD, PNOTIFYICONDATAA) = CallShell;

IMPLEMENT_DYNCREATE(CTrayIcon, CCmdTarget)

BEGIN_MESSAGE_MAP(CTrayIcon, CCmdTarget)
END_MESSAGE_MAP()

CTrayIcon::CTrayIcon() {
  std::memset(&m_nid, 0, sizeof m_nid);
  m_nid.cbSize = kTrayRecordSize;
}

CTrayIcon::CTrayIcon(UINT id) : CTrayIcon() {
  m_nid.uID = id;
  CString tip;
  tip.LoadString(id);
  lstrcpynA(m_nid.szTip, tip, sizeof m_nid.szTip);
}

// Sends nothing when no icon is up, because SetIconAndTip returns early for an empty record.
CTrayIcon::~CTrayIcon() { SetIcon(0); }

void CTrayIcon::SetNotificationWnd(CWnd* pWnd, UINT message) {
  m_nid.hWnd = pWnd ? pWnd->m_hWnd : nullptr;
  m_nid.uCallbackMessage = message;
}

BOOL CTrayIcon::SetIcon(UINT id) {
  HICON icon = nullptr;
  if (id) {
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    // Shared: the animation asks for its frames ten times a second.
    icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR | LR_SHARED));
  }
  return SetIconAndTip(icon, nullptr);
}

BOOL CTrayIcon::SetIconAndTip(HICON icon, LPCSTR tip) {
  m_nid.uFlags = 0;
  DWORD operation = NIM_DELETE;
  if (icon) {
    // The earlier hIcon decides the call: the icons 200, 201 and then 0 give NIM_ADD, NIM_MODIFY
    // and NIM_DELETE.
    bool had = m_nid.hIcon != nullptr;
    m_nid.hIcon = icon;
    m_nid.uFlags = NIF_ICON;
    operation = had ? NIM_MODIFY : NIM_ADD;
  } else if (!m_nid.hIcon) {
    return TRUE;  // nothing to remove
  }
  if (tip) lstrcpynA(m_nid.szTip, tip, sizeof m_nid.szTip);
  // The flags are rebuilt on each call, so a null tip sends the stored text again.
  if (m_nid.szTip[0]) m_nid.uFlags |= NIF_TIP;
  if (m_nid.uCallbackMessage && m_nid.hWnd) m_nid.uFlags |= NIF_MESSAGE;
  BOOL done = s_notify(operation, &m_nid);
  // After a removal or a failed call the next icon is added anew.
  if (operation == NIM_DELETE || !done) m_nid.hIcon = nullptr;
  return done;
}

LRESULT CTrayIcon::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
  if (wParam != m_nid.uID) return 0;
  if (lParam != WM_LBUTTONDOWN && lParam != WM_LBUTTONUP && lParam != WM_LBUTTONDBLCLK && lParam != WM_RBUTTONDOWN &&
      lParam != WM_RBUTTONUP) {
    return 0;
  }
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(m_nid.uID), reinterpret_cast<LPCSTR>(RT_MENU));
  HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(m_nid.uID));
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) {
    if (menu) DestroyMenu(menu);
    return 0;
  }
  if (lParam == WM_RBUTTONUP && g_rightArmed) {
    // Disarmed before tracking, because TrackPopupMenu runs a message loop in which further clicks
    // can arrive here.
    g_rightArmed = FALSE;
    // Position 0 is also the command that a left press sends, so the bold item matches the click.
    SetMenuDefaultItem(popup, 0, TRUE);
    POINT at;
    GetCursorPos(&at);
    ::SetForegroundWindow(m_nid.hWnd);
    g_menuTracking = TRUE;
    TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, m_nid.hWnd, nullptr);
    g_menuTracking = FALSE;
  } else if (lParam == WM_RBUTTONDOWN) {
    g_rightArmed = !g_menuTracking;  // a press while a popup is open opens no other
  } else if (lParam == WM_LBUTTONDOWN) {
    ::SendMessageA(m_nid.hWnd, WM_COMMAND, GetMenuItemID(popup, 0), 0);
  }
  DestroyMenu(menu);
  return 1;
}

UINT AnimTrayThreadProc(LPVOID pParam) {
  auto* object = static_cast<CObject*>(pParam);
  CTrayIcon* tray = object && object->IsKindOf(RUNTIME_CLASS(CTrayIcon)) ? static_cast<CTrayIcon*>(object) : nullptr;
  if (tray) {
    HANDLE stop = CAlertWnd::AnimationEvent();
    // The frame steps before it is shown, so the first picture is 202, and 238 is followed by 201.
    // If the event is already signalled, the loop shows no frame.
    UINT frame = kFirstFrame;
    while (ClockWait(stop, kFrameMs) == WAIT_TIMEOUT) {
      frame = frame == kLastFrame ? kFirstFrame : frame + 1;
      tray->SetIcon(frame);
    }
    tray->SetIcon(IDI_TRAY_CONNECTED);
  }
  return 0;
}
