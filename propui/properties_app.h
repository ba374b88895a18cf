// The properties program: its command line picks one road (the property
// sheet, the small status window, or one dialog of a resource library); the
// sheet's device mode travels to and from the caller in a file, and the
// result goes to the caller's window as a message.
#pragma once

#include <atomic>

#include "propui/command_line.h"
#include "propui/property_sheet.h"
#include "propui/small_status.h"

// Sent to the caller's window: wParam 3 OK, 4 Apply, 5 Cancel.
constexpr UINT WM_PROPERTIES_RESULT = WM_USER + 113;
enum PropertiesResult : WPARAM { kResultOK = 3, kResultApply = 4, kResultCancel = 5 };

class CPrinterPropertiesApp : public CWinApp, public CPropertiesHost {
 public:
  CPrinterPropertiesApp();

  BOOL InitInstance() override;  // runs the chosen road, then FALSE: the program ends
  int ExitInstance() override;
  void WinHelp(DWORD dwData, UINT nCmd = HELP_CONTEXT) override;

  void RunPropertySheet();
  BOOL CreateModelessSheet();
  void RunStatusOnly();

  // CPropertiesHost
  EXTDEVMODE* WorkingDevMode() override { return &m_workingDevMode; }
  CString PrinterName() override { return m_options.strPrinterName; }
  HWND OwnerWindow() override { return m_options.hOwnerWnd; }
  BOOL DisableControls() override { return m_options.bDisableControls; }
  HINSTANCE UiResources() override { return m_hUiResources ? m_hUiResources : AfxGetInstanceHandle(); }
  BOOL ApplyChanges() override;
  void HideStatusToTray(BOOL hide) override;
  void EndStatusWindow() override;
  // A sheet whose window has gone is replaced by a new one.
  void ShowFullSheet() override;
  // The status window comes back, so the program never stays unreachable.
  void ModelessSheetEnded() override;

  // A close request that came before the window was named is delivered now.
  void PublishCloseTarget(HWND window) override;

  EXTDEVMODE m_workingDevMode;
  PropertiesOptions m_options;
  CPrinterPropertySheet* m_pSheet = nullptr;
  CSmallStatusDlg* m_pStatusDlg = nullptr;
  char m_szHelpPath[MAX_PATH] = "";
  HMODULE m_hUiResources = nullptr;
  // CVTSYUI.RDL in the library's resource search, so the program's own
  // texts and menus are found while a page's resources are current.
  AFX_EXTENSION_MODULE m_uiResourceModule = {};
  CDynLinkLibrary* m_pUiResourceLink = nullptr;

 private:
  // Steps 1 to 7 of a sheet road: FALSE (after the message) when no page came.
  BOOL PrepareSheet(BOOL modal);
  void SendResult(WPARAM result);
  void StartCloseEventThread();
  static DWORD WINAPI CloseEventThread(LPVOID app);

  std::atomic<HWND> m_hCloseTarget{nullptr};
  std::atomic<bool> m_bCloseRequested{false};
  BOOL m_bEndingStatusRoad = FALSE;
};
