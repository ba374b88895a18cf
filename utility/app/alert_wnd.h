// CAlertWnd: the settings utility's hidden main window. It owns the tray
// icon and its animation thread, turns the device events the poller
// broadcasts into device services, follows the device's connection, runs
// the firmware and re-test timers and carries out the tray menu and the
// messages of a second start.
#pragma once

#include "utility/app/alert_links.h"
#include "utility/app/tray_icon.h"

// Registered at program start: device alerts ("Corvane K940 Alert") and the
// suspension of the device channels ("Corvane MDM").
extern const UINT WM_MFPALERT;
extern const UINT WM_MFPMDM;

inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 1000;  // 2024
inline constexpr UINT WM_MFP_SETUP = 0x4C8;
inline constexpr UINT WM_MFP_SHUTDOWN = 0x4C9;
inline constexpr WPARAM ALERT_SYNC_CLOCK = 4103;
inline constexpr WPARAM ALERT_CONNECTION = 4112;
inline constexpr UINT_PTR kFirmwareTimer = 101;
inline constexpr UINT_PTR kRetestTimer = 102;
inline constexpr UINT kRetestDelayMs = 10000;
inline constexpr DWORD kArrivalSettleMs = 4000;

class CAlertWnd : public CWnd {
 public:
  CAlertWnd();
  ~CAlertWnd() override;

  // The two links must outlive the window.
  void SetLinks(utility::AlertServices* services, utility::AlertApp* app);
  BOOL Create();
  void CreateTrayIcon();
  void SetConnected(BOOL connected);
  void AnimateTray(BOOL start);
  // Waits at most `ms` for a running animation thread to end (after a stop).
  bool WaitForAnimation(DWORD ms);

  CTrayIcon* trayIcon() const { return m_pTrayIcon; }
  BOOL busy() const { return m_bBusy; }
  BOOL connected() const { return m_bConnected; }
  BOOL suspended() const { return m_bSuspended; }
  UINT_PTR retestTimer() const { return m_nRetestTimer; }

  // The auto-reset event "AnimTray" the animation waits on.
  static HANDLE AnimationEvent();

  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTraySettings();
  afx_msg void OnTrayShutdown();
  afx_msg void OnTrayProperties();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg BOOL OnQueryEndSession();
  afx_msg LRESULT OnMfpAlert(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMfpMdm(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD dwData);
  afx_msg LRESULT OnMfpSetup(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMfpShutdown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPowerBroadcast(WPARAM wParam, LPARAM lParam);

 protected:
  void OnDeviceEvent();
  DECLARE_MESSAGE_MAP()

 private:
  utility::AlertServices* m_services = nullptr;
  utility::AlertApp* m_app = nullptr;
  BYTE m_bBusy = FALSE;
  CTrayIcon* m_pTrayIcon = nullptr;
  HANDLE m_animation = nullptr;  // the running animation thread, kept to wait for it
  BYTE m_bConnected = TRUE;
  UINT_PTR m_nRetestTimer = 0;
  BYTE m_bSuspended = FALSE;
};
