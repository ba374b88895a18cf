// The alert window: device alerts and events, the tray, connection, power
// and session, the two timers.
#include "utility/app/alert_wnd.h"

#include <windows.h>

#include <dbt.h>

#include "common/clock.h"
#include "utility/res/resource.h"

namespace {

constexpr WPARAM kDeviceEvent = 4096;
constexpr BYTE kCopyEvent = 2, kScanToEvent = 3, kFaxEvent = 8, kClockEvent = 9;
// Subtracted from the event's byte 2 to get the Scan To entry: 100 gives entry 1.
constexpr int kMenuItemBase = 99;
constexpr int kDefaultQuality = -1;
constexpr int kMostPages = 42;
constexpr int kFaxFileType = 1;
constexpr int kEmailDelivery = 0;
// Copy and Scan To turn the panel's contrast around by subtracting it from this: 0 becomes 4, 1
// becomes 3.
constexpr BYTE kContrastTop = 4;
constexpr DWORD kAnimationStopWaitMs = 2000;
constexpr int kSmallIcon = 16;

HANDLE g_animationEvent = nullptr;

}  // namespace

// Registered messages get their numbers at run time, so the map below needs ON_REGISTERED_MESSAGE
// with these variables instead of ON_MESSAGE with a constant.
const UINT WM_MFPALERT = utility::AlertMessage();
const UINT WM_MFPMDM = RegisterWindowMessageA("Corvane MDM");

BEGIN_MESSAGE_MAP(CAlertWnd, CWnd)
  ON_WM_TIMER()
  ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
  ON_COMMAND(IDM_TRAY_SETTINGS, OnTraySettings)
  ON_COMMAND(IDM_TRAY_SHUTDOWN, OnTrayShutdown)
  ON_COMMAND(IDM_TRAY_PROPERTIES, OnTrayProperties)
  ON_WM_ENDSESSION()
  ON_WM_QUERYENDSESSION()
  ON_REGISTERED_MESSAGE(WM_MFPALERT, OnMfpAlert)
  ON_REGISTERED_MESSAGE(WM_MFPMDM, OnMfpMdm)
  ON_WM_DEVICECHANGE()
  ON_MESSAGE(WM_MFP_SETUP, OnMfpSetup)
  ON_MESSAGE(WM_MFP_SHUTDOWN, OnMfpShutdown)
  ON_MESSAGE(WM_POWERBROADCAST, OnPowerBroadcast)
END_MESSAGE_MAP()

HANDLE CAlertWnd::AnimationEvent() { return g_animationEvent; }

CAlertWnd::CAlertWnd() {
  // Auto-reset and initially unset: one SetEvent ends one wait and the event then clears itself.
  if (!g_animationEvent) g_animationEvent = CreateEventA(nullptr, FALSE, FALSE, "AnimTray");
}

CAlertWnd::~CAlertWnd() {
  // A running animation is stopped and waited for before its icon object goes.
  if (m_animation) {
    SetEvent(g_animationEvent);
    WaitForAnimation(kAnimationStopWaitMs);
  }
  delete m_pTrayIcon;
  m_pTrayIcon = nullptr;
  if (m_hWnd) DestroyWindow();
  if (g_animationEvent) CloseHandle(g_animationEvent);
  g_animationEvent = nullptr;
}

// Both pointers are borrowed and may be null, so the handlers test them before use. Set them
// before Create, whose first connection test otherwise counts as not connected.
void CAlertWnd::SetLinks(utility::AlertServices* services, utility::AlertApp* app) {
  m_services = services;
  m_app = app;
}

BOOL CAlertWnd::Create() {
  LPCSTR windowClass = AfxRegisterWndClass(0);
  // The window has no size and no visible style; it exists to receive messages and to own the tray
  // icon's notifications.
  if (!CreateEx(0, windowClass, "MFPAlert", 0, 100, 100, 0, 0, nullptr, nullptr)) return FALSE;
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(IDI_PROGRAM), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  auto icon = static_cast<HICON>(
      LoadImageA(module, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, kSmallIcon, kSmallIcon, LR_DEFAULTCOLOR));
  if (icon) SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  CreateTrayIcon();
  SetConnected(m_services && m_services->TestConnection());
  return TRUE;
}

void CAlertWnd::CreateTrayIcon() {
  if (!m_pTrayIcon) m_pTrayIcon = new CTrayIcon(IDR_TRAY);
  m_pTrayIcon->SetNotificationWnd(this, WM_TRAY_NOTIFY);
  m_pTrayIcon->SetIcon(IDI_TRAY_CONNECTED);
}

// Each call with a true value refreshes the services and sets the device clock again, even if the
// state was already connected. A false value only changes the state and the icon.
void CAlertWnd::SetConnected(BOOL connected) {
  m_bConnected = connected ? TRUE : FALSE;
  if (connected) {
    if (m_pTrayIcon) m_pTrayIcon->SetIcon(IDI_TRAY_CONNECTED);
    if (m_services) {
      m_services->Refresh(false);
      m_services->SetDeviceClock();
    }
  } else if (m_pTrayIcon) {
    m_pTrayIcon->SetIcon(IDI_TRAY_NOT_CONNECTED);
  }
}

// True means that no animation thread is left. On a timeout the handle is kept, so a later call
// can wait for the same thread again.
bool CAlertWnd::WaitForAnimation(DWORD ms) {
  if (!m_animation) return true;
  bool ended = WaitForSingleObject(m_animation, ms) == WAIT_OBJECT_0;
  if (ended) {
    CloseHandle(m_animation);
    m_animation = nullptr;
  }
  return ended;
}

void CAlertWnd::AnimateTray(BOOL start) {
  if (!start) {
    // Only signals the thread. Its handle is collected by the next start or by the destructor.
    SetEvent(g_animationEvent);
    return;
  }
  // The thread of the last alert was told to stop; it ends at its next wait.
  if (m_animation) WaitForAnimation(kAnimationStopWaitMs);
  // If the old thread outlasted the wait, m_animation is still set and no second thread is started
  // on the same icon.
  if (m_animation || !m_pTrayIcon) return;
  // Started suspended so that its handle can be duplicated first. MFC deletes the CWinThread and
  // closes its handle when the thread ends; the duplicate stays valid for waiting.
  CWinThread* thread = AfxBeginThread(AnimTrayThreadProc, m_pTrayIcon, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread) return;
  DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &m_animation, SYNCHRONIZE, FALSE, 0);
  thread->ResumeThread();
}

// Handles one alert at a time. m_bBusy covers alerts that arrive while a handler is still at work
// and dispatches messages; it also blocks the settings and the end of the session, so every path
// after setting it must reach the reset.
LRESULT CAlertWnd::OnMfpAlert(WPARAM wParam, LPARAM lParam) {
  if (m_bBusy) return 0;  // dropped, not queued
  m_bBusy = TRUE;
  if (m_app) m_app->BringToFront();
  // A connection alert runs without the animation, because SetConnected chooses the icon itself.
  // An lParam of 0 means connected.
  bool connection = wParam == ALERT_CONNECTION;
  if (!connection) AnimateTray(TRUE);
  if (wParam == kDeviceEvent) {
    OnDeviceEvent();
  } else if (wParam == ALERT_SYNC_CLOCK) {
    if (m_services) m_services->SetDeviceClock();
  } else if (connection) {
    SetConnected(lParam == 0);
  }
  if (!connection) AnimateTray(FALSE);
  m_bBusy = FALSE;
  return 0;
}

void CAlertWnd::OnDeviceEvent() {
  if (!m_services) return;
  utility::MFPEVENT event = {};
  // Zero is ReadEvent's success. An event whose Zero field is set is ignored, as are types the
  // switch does not know.
  if (m_services->ReadEvent(event) != 0 || event.Zero != 0) return;
  // The fields are taken by byte offset from here on, so the layout of MFPEVENT must not change.
  // The same offset can differ in meaning by type: byte 2 is the number of copies, the Scan To
  // item or the fax number.
  const BYTE* b = reinterpret_cast<const BYTE*>(&event);
  switch (event.Type) {
    case kCopyEvent: {
      utility::COPYSETTINGS request;
      request.Mode = b[3];
      request.Scale = b[7];
      request.Collate = b[5];
      request.Order = b[6];
      request.Contrast = static_cast<BYTE>(kContrastTop - b[4]);
      m_services->DoCopy(request, b[2]);
      break;
    }
    case kScanToEvent:
      m_services->DoScanTo(b[2] - kMenuItemBase, b[10], b[3], kContrastTop - b[4], kDefaultQuality);
      break;
    case kFaxEvent: {
      // Goes in as the limit of 42 pages and comes back as the number scanned. Nothing is sent
      // when the scan fails or yields no page.
      int pages = kMostPages;
      std::vector<std::string> files;
      if (m_services->ScanPages(kFaxFileType, b[3], b[4], kDefaultQuality, pages, files) == 0 && pages > 0) {
        m_services->DoFaxSend(b[2], kEmailDelivery, b[8], b[9], b[4], files);
      }
      break;
    }
    case kClockEvent:
      m_services->SetDeviceClock();
      break;
    default:
      break;
  }
}

// The firmware timer repeats until the application returns zero or is absent. The retest timer
// fires once: it is killed here, and clearing m_nRetestTimer lets the next device change arm it
// again. While suspended, the test is skipped but the timer still ends.
void CAlertWnd::OnTimer(UINT nIDEvent) {
  if (nIDEvent == kFirmwareTimer) {
    if (!m_app || !m_app->CheckFirmwarePrompt()) KillTimer(kFirmwareTimer);
    return;
  }
  if (nIDEvent == kRetestTimer) {
    if (!m_bSuspended && m_services) SetConnected(m_services->TestConnection());
    KillTimer(kRetestTimer);
    m_nRetestTimer = 0;
    return;
  }
  Default();
}

LRESULT CAlertWnd::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
  return m_pTrayIcon ? m_pTrayIcon->OnTrayNotification(wParam, lParam) : 0;
}

void CAlertWnd::OnTraySettings() {
  // OnMfpSetup comes through here too, so a setup request during an alert is dropped as well.
  if (m_bBusy) return;
  if (m_services) SetConnected(m_services->TestConnection());
  if (m_app) m_app->ShowSettings();
}

void CAlertWnd::OnTrayShutdown() {
  if (m_app) m_app->PostQuit();
}

void CAlertWnd::OnTrayProperties() {
  if (m_services) m_services->ShowPrinterProperties();
}

void CAlertWnd::OnEndSession(BOOL bEnding) {
  Default();
  // A session end that was called off arrives with FALSE and resumes the events.
  if (m_services) m_services->SuspendEvents(bEnding != FALSE);
}

BOOL CAlertWnd::OnQueryEndSession() {
  BOOL answer = (BOOL)Default();
  // Refuses to end the session while an alert is being handled, whatever the default answer was.
  return m_bBusy ? FALSE : answer;
}

// A nonzero wParam resumes and zero suspends. Unlike the power messages, this also sets
// m_bSuspended, which makes device changes and the retest stand still.
LRESULT CAlertWnd::OnMfpMdm(WPARAM wParam, LPARAM) {
  if (wParam) {
    if (m_services) m_services->SuspendEvents(false);
    m_bSuspended = FALSE;
  } else {
    if (m_services) m_services->SuspendEvents(true);
    m_bSuspended = TRUE;
  }
  return 0;
}

BOOL CAlertWnd::OnDeviceChange(UINT nEventType, DWORD) {
  if (m_bSuspended || !m_services) return TRUE;
  switch (nEventType) {
    case DBT_DEVNODES_CHANGED: {
      int os = m_services->GetOSKind();
      // Such changes tend to come in bursts. The first one suspends the events and arms the timer,
      // and the others find m_nRetestTimer set and do nothing.
      if ((os == 6 || os == 7) && !m_nRetestTimer) {
        m_services->SuspendEvents(true);
        m_nRetestTimer = SetTimer(kRetestTimer, kRetestDelayMs);
      }
      break;
    }
    case DBT_DEVICEARRIVAL:
      // The pause comes before the test, so a device that was just plugged in is not asked at
      // once.
      ClockSleep(kArrivalSettleMs);
      SetConnected(m_services->TestConnection());
      break;
    case DBT_DEVICEREMOVECOMPLETE:
      // The handler does not look at which device went, so it tests the connection instead of
      // assuming that it is lost.
      SetConnected(m_services->TestConnection());
      break;
    default:
      break;
  }
  return TRUE;
}

LRESULT CAlertWnd::OnMfpSetup(WPARAM, LPARAM) {
  OnTraySettings();
  return 0;
}

LRESULT CAlertWnd::OnMfpShutdown(WPARAM, LPARAM) {
  if (m_app) m_app->PostQuit();
  return 0;
}

LRESULT CAlertWnd::OnPowerBroadcast(WPARAM wParam, LPARAM) {
  switch (wParam) {
    case PBT_APMQUERYSUSPEND:
    case PBT_APMSUSPEND:
      if (m_services) m_services->SuspendEvents(true);
      // TRUE grants a suspend query.
      return TRUE;
    case PBT_APMQUERYSUSPENDFAILED:
    case PBT_APMRESUMECRITICAL:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMEAUTOMATIC:
      // Windows can send more than one resume message for a single wake-up, so this may run twice
      // in a row.
      if (m_services) m_services->SuspendEvents(false);
      return 0;
    default:
      return 0;
  }
}
