// CSettingsApp: the settings utility's application object. It reads the
// command line, hands a switch to an instance that already runs, starts the
// device services, makes the hidden alert window with the tray icon, arms
// the five-minute firmware check and opens the settings dialog on request.
#pragma once

#include "utility/app/alert_wnd.h"
#include "utility/app/program_hooks.h"
#include "utility/formmodel/form_model.h"

class CSettingsDlg;

inline constexpr UINT kFirmwareCheckMs = 300000;

class CSettingsApp : public CWinApp, public utility::AlertApp {
 public:
  CSettingsApp();

  BOOL InitInstance() override;
  int ExitInstance() override;

  void ParseSwitches();
  BOOL FindRunningInstance(HWND& window);
  void BringToFront() override;
  void ShowSettings() override;
  BOOL CheckFirmwarePrompt() override;
  void PostQuit() override;

  CSettingsDlg* m_pSettingsDlg = nullptr;
  CAlertWnd m_alertWnd;
  CFaxFormProcessor* m_pFormProcessor = nullptr;
  BYTE m_bRegister = FALSE, m_bShutdown = FALSE, m_bSetup = FALSE;
  BYTE m_bFirmwareCheckPending = TRUE;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  utility::ServicesAdapter m_servicesLink;
  CProgramHooks m_servicesHooks{*this};  // bound from start-up to exit
};
