// Start-up, the switches of a second start, the settings dialog and the
// firmware prompt.
#include "utility/app/settings_app.h"

#include <cstdio>

#include "utility/look/flat_look_hook.h"
#include "utility/res/resource.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace {

constexpr char kScannerWindowTitle[] = "Corvane K940 Scanner";
constexpr int kSmallIcon = 16;
BYTE g_showingSettings = FALSE;  // ShowSettings is not entered twice

}  // namespace

BEGIN_MESSAGE_MAP(CSettingsApp, CWinApp)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CSettingsApp::CSettingsApp() = default;

// CharLowerA changes the command line in place, which is why /SETUP matches. strstr finds a switch
// anywhere in it, so x/setupy sets m_bSetup too, and several flags can be set at once.
void CSettingsApp::ParseSwitches() {
  if (!m_lpCmdLine) return;
  CharLowerA(m_lpCmdLine);
  m_bRegister = strstr(m_lpCmdLine, "/register") != nullptr;
  m_bShutdown = strstr(m_lpCmdLine, "/shutdown") != nullptr;
  m_bSetup = strstr(m_lpCmdLine, "/setup") != nullptr;
}

BOOL CSettingsApp::FindRunningInstance(HWND& window) {
  CString title;
  title.LoadString(IDS_MAIN_WINDOW_TITLE);
  window = FindWindowA(nullptr, title);
  return window && IsWindow(window);
}

BOOL CSettingsApp::InitInstance() {
  // The services use this application (its main window, pump and idle
  // work) from the first call on; ExitInstance unbinds it.
  utility::SetAppHooks(&m_servicesHooks);
  AfxOleInit();  // a failure is ignored
  ParseSwitches();
  // Registering comes before the search for a running instance, so it is done even while one runs,
  // and it wins over the other switches.
  if (m_bRegister) {
    COleObjectFactory::UpdateRegistryAll(TRUE);
    return FALSE;
  }
  HWND running = nullptr;
  if (FindRunningInstance(running)) {
    // The setup request is posted, because its handler can keep a modal dialog open and this start
    // would wait for it; the shutdown is sent, so this start ends after it was handled.
    if (m_bSetup) {
      ::PostMessageA(running, WM_MFP_SETUP, 0, 0);
    } else if (m_bShutdown) {
      ::SendMessageA(running, WM_MFP_SHUTDOWN, 0, 0);
    }
    return FALSE;
  }
  if (m_bShutdown) return FALSE;
  COleObjectFactory::UpdateRegistryAll(TRUE);
  COleObjectFactory::RegisterAll();
  CFlatLookHook::Install(CFlatLookHook::kCurrentThread, CFlatLookHook::kDialogMode);
  utility::TheServices().Initialize();

  // The links go in before the window exists, so a handler that runs from creation on finds them
  // set.
  m_alertWnd.SetLinks(&m_servicesLink, this);
  if (!m_alertWnd.Create()) return FALSE;
  m_pMainWnd = &m_alertWnd;
  m_alertWnd.CreateTrayIcon();
  m_pFormProcessor = new CFaxFormProcessor;

  CString title;
  title.LoadString(IDS_MAIN_WINDOW_TITLE);
  m_alertWnd.SetWindowText(title);
  m_alertWnd.ModifyStyle(0, WS_CAPTION | WS_SYSMENU, SWP_FRAMECHANGED);
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(IDI_PROGRAM), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  auto icon = static_cast<HICON>(
      LoadImageA(module, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, kSmallIcon, kSmallIcon, LR_DEFAULTCOLOR));
  if (icon) m_alertWnd.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  utility::TheServices().Refresh(false);
  utility::TheServices().SetDeviceClock();
  // Posted, so the dialog opens from the message loop after InitInstance has returned, not in the
  // middle of start-up.
  if (m_bSetup) m_alertWnd.PostMessage(WM_MFP_SETUP);
  m_alertWnd.SetTimer(kFirmwareTimer, kFirmwareCheckMs);
  return TRUE;
}

int CSettingsApp::ExitInstance() {
  // The processor is still null when InitInstance ended early; delete accepts that.
  delete m_pFormProcessor;
  m_pFormProcessor = nullptr;
  utility::SetAppHooks(nullptr);
  return CWinApp::ExitInstance();
}

void CSettingsApp::BringToFront() {
  if (!m_alertWnd.m_hWnd) return;
  m_alertWnd.SetForegroundWindow();
  m_alertWnd.BringWindowToTop();
}

void CSettingsApp::ShowSettings() {
  if (FindWindowA(nullptr, kScannerWindowTitle)) return;
  BringToFront();
  // DoModal runs a message loop of its own, so another request can arrive here while the dialog is
  // open; it then only brings the program to the front.
  if (g_showingSettings) return;
  g_showingSettings = TRUE;
  if (m_alertWnd.m_hWnd) {
    m_pSettingsDlg = new CSettingsDlg;
    m_alertWnd.ShowWindow(SW_MINIMIZE);
    m_pSettingsDlg->DoModal();
    m_alertWnd.ShowWindow(SW_HIDE);
    delete m_pSettingsDlg;
    m_pSettingsDlg = nullptr;
  }
  g_showingSettings = FALSE;
}

BOOL CSettingsApp::CheckFirmwarePrompt() {
  if (!m_bFirmwareCheckPending) return FALSE;
  // Cleared before the check, because the message box below pumps messages: a timer tick while it
  // is open must find nothing pending, or it would open a second box.
  m_bFirmwareCheckPending = FALSE;
  bool communicationFailed = true;
  double device = 0, newest = 0;
  if (utility::TheServices().CheckFirmware(communicationFailed, &device, &newest)) {
    char deviceText[32], newestText[32];
    snprintf(deviceText, sizeof deviceText, "%.2f", device);
    snprintf(newestText, sizeof newestText, "%.2f", newest);
    CString prompt;
    AfxFormatString2(prompt, IDS_FIRMWARE_PROMPT, deviceText, newestText);
    if (AfxMessageBox(prompt, MB_YESNO) == IDYES) utility::TheServices().UpdateFirmware();
  } else if (communicationFailed) {
    m_bFirmwareCheckPending = TRUE;  // asked again at the next tick
  }
  return m_bFirmwareCheckPending;
}

// The message is queued, so the handler that asked for the quit returns before the message loop
// sees it.
void CSettingsApp::PostQuit() {
  if (m_alertWnd.m_hWnd) m_alertWnd.PostMessage(WM_QUIT);
}
