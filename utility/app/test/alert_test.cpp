// The alert window and the tray icon in the test program, on recorders of
// the device services and the application: device events by type, the busy
// flag, connection, device changes, power, session, the timers, the tray
// record's calls and clicks, and an end right after an alert.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "platform/classlib/testing/window_kit.h"
#include "utility/app/alert_wnd.h"
#include "utility/res/resource.h"

namespace {

class CAlertTestApp : public CWinApp {};
CAlertTestApp theAlertTestApp;

// Both recorders write into this one log, so a test can check the order of calls across the
// services and the application.
std::vector<std::string> g_calls;
void Note(const std::string& call) { g_calls.push_back(call); }

struct NotifyCall {
  DWORD message;
  UINT flags;
  HICON icon;
  std::string tip;
};
std::vector<NotifyCall> g_notify;
// The answer the replaced shell call gives; a test sets it to FALSE to play a failed call.
BOOL g_notifyResult = TRUE;
// The fields are copied at the time of the call, since the caller may change its record
// afterwards.
BOOL RecordNotify(DWORD message, PNOTIFYICONDATAA data) {
  g_notify.push_back({message, data->uFlags, data->hIcon, data->szTip});
  return g_notifyResult;
}

// Lets DoCopy send messages back to the window under test; null outside a test.
CAlertWnd* g_window = nullptr;

class RecordedServices : public utility::AlertServices {
 public:
  utility::MFPEVENT event = {};
  DWORD readResult = 0;
  DWORD scanResult = 0;
  int scannedPages = 2;
  bool connected = true;
  int osKind = 7;
  bool reenter = false;  // a second alert arrives while one is handled

  DWORD ReadEvent(utility::MFPEVENT& e) override {
    Note("ReadEvent");
    // A failed read leaves the caller's event untouched, so a test can tell whether the window
    // acts on an event it never got.
    if (readResult == 0) e = event;
    return readResult;
  }
  DWORD DoCopy(const utility::COPYSETTINGS& r, int copies) override {
    Note("DoCopy mode " + std::to_string(r.Mode) + " scale " + std::to_string(r.Scale) + " collate " +
         std::to_string(r.Collate) + " order " + std::to_string(r.Order) + " contrast " + std::to_string(r.Contrast) +
         " copies " + std::to_string(copies));
    // These messages are sent from inside the service call, while the window is still busy with
    // the first alert. The alert and the menu command should add nothing to the log; the question
    // about the session's end logs its answer.
    if (reenter && g_window) {
      g_window->SendMessage(WM_MFPALERT, 4096, 0);
      g_window->SendMessage(WM_COMMAND, IDM_TRAY_SETTINGS, 0);
      Note(g_window->SendMessage(WM_QUERYENDSESSION) ? "end allowed" : "end refused");
    }
    return 0;
  }
  DWORD DoScanTo(int entry, int fileType, int mode, int contrast, int quality) override {
    Note("DoScanTo entry " + std::to_string(entry) + " type " + std::to_string(fileType) + " mode " +
         std::to_string(mode) + " contrast " + std::to_string(contrast) + " quality " + std::to_string(quality));
    return 0;
  }
  DWORD ScanPages(int fileType, int mode, int contrast, int quality, int& pages,
                  std::vector<std::string>& files) override {
    // pages goes both ways: the incoming value is the most pages wanted and is logged before the
    // next line replaces it with the number scanned.
    Note("ScanPages type " + std::to_string(fileType) + " mode " + std::to_string(mode) + " contrast " +
         std::to_string(contrast) + " quality " + std::to_string(quality) + " most " + std::to_string(pages));
    pages = scannedPages;
    // The files are filled in even when scanResult reports a failure, so the window has to look at
    // the result and not just at the list.
    files.assign(scannedPages, "page.jpg");
    return scanResult;
  }
  DWORD DoFaxSend(DWORD number, int kind, BYTE b8, BYTE b9, int contrast, const std::vector<std::string>& files) override {
    Note("DoFaxSend " + std::to_string(number) + " kind " + std::to_string(kind) + " " + std::to_string(b8) + " " +
         std::to_string(b9) + " contrast " + std::to_string(contrast) + " files " + std::to_string(files.size()));
    return 0;
  }
  DWORD SetDeviceClock() override {
    Note("SetDeviceClock");
    return 0;
  }
  bool TestConnection() override {
    Note("TestConnection");
    return connected;
  }
  void Refresh(bool force) override { Note(force ? "Refresh forced" : "Refresh"); }
  DWORD SuspendEvents(bool suspend) override {
    Note(suspend ? "Suspend" : "Resume");
    return 0;
  }
  void ShowPrinterProperties() override { Note("ShowPrinterProperties"); }
  int GetOSKind() override { return osKind; }
};

class RecordedApp : public utility::AlertApp {
 public:
  BOOL firmwarePending = FALSE;
  void ShowSettings() override { Note("ShowSettings"); }
  void PostQuit() override { Note("PostQuit"); }
  void BringToFront() override { Note("BringToFront"); }
  BOOL CheckFirmwarePrompt() override {
    Note("CheckFirmwarePrompt");
    return firmwarePending;
  }
};

// Time that runs 100 times faster: the 4-second wait after an arrival and
// the animation's frames pass at once.
class AlertTest : public ::testing::Test {
 protected:
  // The clock and the shell call are replaced before the window is created, so nothing it does
  // reaches the real ones. Both logs are emptied after Create, and a test sees only what it causes
  // itself.
  void SetUp() override {
    SetClock(&clock_);
    CTrayIcon::s_notify = RecordNotify;
    g_notifyResult = TRUE;
    window_ = std::make_unique<CAlertWnd>();
    g_window = window_.get();
    window_->SetLinks(&services_, &app_);
    ASSERT_TRUE(window_->Create());
    g_calls.clear();
    g_notify.clear();
  }
  // The order matters: g_window is cleared first so the recorder cannot reach a dying window, and
  // the window goes while the services, the application and the scaled clock still exist, since
  // its animation thread may still be using the clock.
  void TearDown() override {
    g_window = nullptr;
    window_.reset();
    SetClock(nullptr);
  }
  // Takes at most 11 bytes, the size of the raw event; those not given stay zero. SendMessage
  // returns only after the handler has finished, so g_calls is complete when this returns.
  void SendEvent(std::initializer_list<BYTE> bytes) {
    BYTE raw[11] = {};
    int i = 0;
    for (BYTE b : bytes) raw[i++] = b;
    memcpy(&services_.event, raw, sizeof raw);
    g_calls.clear();
    window_->SendMessage(WM_MFPALERT, 4096, 0);
  }
  // The icon ids the tray record was given, in order (0 for a removal).
  std::vector<HICON> Icons() {
    std::vector<HICON> icons;
    for (auto& n : g_notify) icons.push_back(n.message == NIM_DELETE ? nullptr : n.icon);
    return icons;
  }

  // At a factor of 100 the 4000 ms settling time takes about 40 ms of real time.
  ScaledClock clock_{100};
  RecordedServices services_;
  RecordedApp app_;
  std::unique_ptr<CAlertWnd> window_;
};

TEST_F(AlertTest, DeviceEventsGoToTheirServicesWithTheirBytes) {
  // In the copy row, byte 2 gives 3 copies, byte 3 mode 1, byte 4 is 0 and so contrast 4 - 0 = 4,
  // byte 5 collate 1, byte 6 order 7 and byte 7 scale 90. In the first Scan To row, byte 2 gives
  // entry 100 - 99 = 1, byte 4 contrast 4 - 1 = 3 and byte 10 file type 2.
  struct Case {
    const char* what;
    std::initializer_list<BYTE> bytes;
    std::vector<std::string> calls;
  } cases[] = {
      {"copy: contrast 4 - b4", {2, 0, 3, 1, 0, 1, 7, 90}, {"DoCopy mode 1 scale 90 collate 1 order 7 contrast 4 copies 3"}},
      {"Scan To: entry b2 - 99", {3, 0, 100, 4, 1, 0, 0, 0, 0, 0, 2}, {"DoScanTo entry 1 type 2 mode 4 contrast 3 quality -1"}},
      {"Scan To e-mail", {3, 0, 101, 0, 4}, {"DoScanTo entry 2 type 0 mode 0 contrast 0 quality -1"}},
      {"fax: contrast b4 unchanged",
       {8, 0, 12, 2, 0, 0, 0, 0, 5, 6},
       {"ScanPages type 1 mode 2 contrast 0 quality -1 most 42", "DoFaxSend 12 kind 0 5 6 contrast 0 files 2"}},
      {"clock", {9, 0}, {"SetDeviceClock"}},
      {"byte 1 set", {2, 1, 3}, {}},
      {"unknown type", {5, 0}, {}},
  };
  for (const Case& c : cases) {
    SendEvent(c.bytes);
    // These two calls come first for every event, even one that is then ignored for its type or
    // because byte 1 is set.
    std::vector<std::string> expected = {"BringToFront", "ReadEvent"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(g_calls, expected) << c.what;
  }

  services_.readResult = ERROR_IO_DEVICE;
  SendEvent({9, 0});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"BringToFront", "ReadEvent"})) << "a failed read does nothing";
  services_.readResult = 0;

  // The pairs test the two conditions apart: a failed scan that still delivered 2 pages, then a
  // successful one with none. The three calls left are BringToFront, ReadEvent and ScanPages.
  for (auto [result, pages] : {std::pair<DWORD, int>{1, 2}, {0, 0}}) {
    services_.scanResult = result;
    services_.scannedPages = pages;
    SendEvent({8, 0, 12, 2, 0});
    EXPECT_EQ(g_calls.size(), 3u) << "no fax after a failed or empty scan";
  }
}

TEST_F(AlertTest, AnAlertWhileOneIsHandledIsDroppedAndTheSessionMayNotEnd) {
  services_.reenter = true;
  SendEvent({2, 0, 1});
  // A nested alert that got through would add a second BringToFront, and the menu command a
  // ShowSettings, so the count of 4 shows that both were dropped.
  EXPECT_EQ(g_calls.size(), 4u) << "BringToFront, ReadEvent, DoCopy, the refusal";
  EXPECT_EQ(g_calls.back(), "end refused");
  // The flag must fall again after the alert, or later alerts would be dropped and the session
  // could not end.
  EXPECT_FALSE(window_->busy());
  EXPECT_TRUE(window_->SendMessage(WM_QUERYENDSESSION));
  // The animation ran and ended on the connected picture.
  EXPECT_TRUE(window_->WaitForAnimation(Patient(5000)));
}

TEST_F(AlertTest, ConnectionAlertsSetThePictureWithoutAnimating) {
  HICON connected = nullptr;
  // lParam 1 reports the connection as lost and 0 as restored, the reverse of what connected()
  // then returns.
  window_->SendMessage(WM_MFPALERT, ALERT_CONNECTION, 1);
  ASSERT_FALSE(g_notify.empty());
  EXPECT_FALSE(window_->connected());
  HICON offline = g_notify.back().icon;
  window_->SendMessage(WM_MFPALERT, ALERT_CONNECTION, 0);
  connected = g_notify.back().icon;
  EXPECT_NE(connected, offline);
  EXPECT_TRUE(window_->connected());
  EXPECT_EQ(g_notify.size(), 2u) << "no frames";
  // Each alert brings the program to the front, but only the restored connection refreshes and
  // sets the clock. TestConnection is missing because the alert itself tells the state.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"BringToFront", "BringToFront", "Refresh", "SetDeviceClock"}));
}

TEST_F(AlertTest, TrayRecordAddsModifiesAndRemoves) {
  CTrayIcon tray(IDR_TRAY);
  HICON a = LoadIconA(nullptr, IDI_APPLICATION), b = LoadIconA(nullptr, IDI_ASTERISK);
  // The steps share one tray object, so each starts from the icon the step before left: a second
  // icon modifies, a null icon deletes, and an icon after a deletion or a failed add is added
  // anew.
  struct Step {
    HICON icon;
    LPCSTR tip;
    BOOL result;
    bool call;  // the shell is called
    DWORD message;
    UINT flags;
  } steps[] = {
      {a, nullptr, TRUE, true, NIM_ADD, NIF_ICON | NIF_TIP},
      {b, nullptr, TRUE, true, NIM_MODIFY, NIF_ICON | NIF_TIP},
      {nullptr, nullptr, TRUE, true, NIM_DELETE, NIF_TIP},
      {nullptr, nullptr, TRUE, false, 0, 0},  // nothing to remove
      {a, "", FALSE, true, NIM_ADD, NIF_ICON},
      {a, nullptr, TRUE, true, NIM_ADD, NIF_ICON},  // the failed add left no icon
  };
  for (const Step& s : steps) {
    g_notify.clear();
    g_notifyResult = s.result;
    BOOL result = tray.SetIconAndTip(s.icon, s.tip);
    // Removing an icon that is not shown counts as success without asking the shell.
    if (!s.call) {
      EXPECT_TRUE(result);
      EXPECT_TRUE(g_notify.empty());
      continue;
    }
    EXPECT_EQ(result, s.result);
    ASSERT_EQ(g_notify.size(), 1u);
    EXPECT_EQ(g_notify[0].message, s.message);
    EXPECT_EQ(g_notify[0].flags, s.flags);
  }
  // cbSize tells the shell which layout of the record it gets, so a change to the structure's size
  // shows up here.
  EXPECT_EQ(tray.record().cbSize, 488u);
  EXPECT_STREQ(tray.record().szTip, "");
  g_notifyResult = TRUE;
  CTrayIcon withTip(IDR_TRAY);
  // Once a window is set to be notified, the next call carries NIF_MESSAGE as well; the null tip
  // below keeps the text the object already has.
  withTip.SetNotificationWnd(window_.get(), WM_TRAY_NOTIFY);
  g_notify.clear();
  withTip.SetIconAndTip(a, nullptr);
  ASSERT_EQ(g_notify.size(), 1u);
  EXPECT_EQ(g_notify[0].flags, (UINT)(NIF_ICON | NIF_TIP | NIF_MESSAGE));
  EXPECT_EQ(g_notify[0].tip, "Corvane K940");
}

TEST_F(AlertTest, TrayClicksAndCommands) {
  // The shell's callback carries the icon's id in wParam and the mouse message in lParam. A left
  // press tests the connection first, and the refresh and clock calls follow because the recorder
  // answers that the device is connected.
  EXPECT_EQ(window_->SendMessage(WM_TRAY_NOTIFY, IDR_TRAY, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"TestConnection", "Refresh", "SetDeviceClock", "ShowSettings"}));
  g_calls.clear();
  // Another icon's id and a mere mouse move are both answered with 0 and leave no call in the log.
  EXPECT_EQ(window_->SendMessage(WM_TRAY_NOTIFY, IDR_TRAY + 1, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(window_->SendMessage(WM_TRAY_NOTIFY, IDR_TRAY, WM_MOUSEMOVE), 0);
  window_->SendMessage(WM_COMMAND, IDM_TRAY_SHUTDOWN, 0);
  window_->SendMessage(WM_COMMAND, IDM_TRAY_PROPERTIES, 0);
  window_->SendMessage(WM_MFP_SHUTDOWN, 0, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PostQuit", "ShowPrinterProperties", "PostQuit"}));
}

// What a timer of the test's thread saw of the tray menu while it was open.
struct TrayMenuSeen {
  bool read = false;
  int items = 0;
  // GetMenuDefaultItem also returns -1 when a menu has no default, so a menu that was never read
  // and one without a default fail the same check.
  UINT defaultItem = static_cast<UINT>(-1);
  bool captured = false;
};
TrayMenuSeen g_menu;
// Runs on the test's own thread, called by the menu's modal message loop while the test is still
// inside SendMessage.
void CALLBACK ReadTrayMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer repeats until it is killed, and one reading is enough.
  KillTimer(nullptr, timer);
  HWND menuWindow = wkit::WaitForWindow(GetCurrentProcessId(), nullptr, "#32768", 0);
  if (menuWindow) {
    // MN_GETHMENU asks the popup window, whose system class is #32768, for the menu it shows.
    auto menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
    g_menu.items = menu ? GetMenuItemCount(menu) : 0;
    if (menu) g_menu.defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
    g_menu.captured = wkit::CaptureWindow(menuWindow, "tray-menu");
  }
  g_menu.read = true;
  // Closes the menu without choosing an item, which lets the test's SendMessage return.
  EndMenu();
}

TEST_F(AlertTest, RightPressAndReleaseOpenTheMenuWithTheSettingsAsDefault) {
  g_menu = {};
  // Armed before the click, because the call that opens the menu does not return until the menu is
  // closed. Without a window the system picks the timer's id, hence the returned value is kept.
  UINT_PTR timer = SetTimer(nullptr, 0, Patient(200), &ReadTrayMenu);
  {
    // Should the timer not end the menu, the driver cancels it.
    wkit::ModalDriver guard([] {
      // Looks every 20 ms and gives up after the patient limit; false is the answer when the menu
      // was never read.
      for (DWORD waited = 0; waited < Patient(10000); waited += 20) {
        if (g_menu.read) return true;
        Sleep(20);
      }
      return false;
    });
    EXPECT_EQ(window_->SendMessage(WM_TRAY_NOTIFY, IDR_TRAY, WM_RBUTTONDOWN), 1);
    EXPECT_EQ(window_->SendMessage(WM_TRAY_NOTIFY, IDR_TRAY, WM_RBUTTONUP), 1);
  }
  // Needed if the timer never fired; if the callback has already killed it, this call merely
  // fails.
  KillTimer(nullptr, timer);
  ASSERT_TRUE(g_menu.read) << "the menu was not open";
  EXPECT_EQ(g_menu.items, 5) << "settings, properties, shutdown and two separators";
  EXPECT_EQ(g_menu.defaultItem, static_cast<UINT>(IDM_TRAY_SETTINGS));
  EXPECT_TRUE(g_menu.captured);
  EXPECT_TRUE(g_calls.empty()) << "the menu was ended without a command";
}

TEST_F(AlertTest, DeviceChangesPowerSessionAndSuspension) {
  struct Case {
    const char* what;
    int os;
    UINT event;
    std::vector<std::string> calls;
  } cases[] = {
      {"tree change on XP", 7, DBT_DEVNODES_CHANGED, {"Suspend"}},
      {"second tree change: one re-test", 7, DBT_DEVNODES_CHANGED, {}},
      {"arrival", 7, DBT_DEVICEARRIVAL, {"TestConnection", "Refresh", "SetDeviceClock"}},
      {"removal", 7, DBT_DEVICEREMOVECOMPLETE, {"TestConnection", "Refresh", "SetDeviceClock"}},
  };
  // The cases build on each other: the first tree change suspends and arms the re-test, so the
  // second finds it armed and calls nothing. The arrival and the removal test the connection at
  // once and leave the re-test armed.
  for (const Case& c : cases) {
    services_.osKind = c.os;
    g_calls.clear();
    EXPECT_TRUE(window_->SendMessage(WM_DEVICECHANGE, c.event, 0)) << c.what;
    EXPECT_EQ(g_calls, c.calls) << c.what;
  }
  EXPECT_EQ(window_->retestTimer(), kRetestTimer);
  g_calls.clear();
  // Sent directly, so the test need not wait the 10 seconds. The handler also disarms the timer,
  // which is why the id reads 0 afterwards.
  window_->SendMessage(WM_TIMER, kRetestTimer, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"TestConnection", "Refresh", "SetDeviceClock"}));
  EXPECT_EQ(window_->retestTimer(), 0u);

  // No re-test is armed any more, so the silence that follows comes from the system kind and not
  // from a pending timer.
  services_.osKind = 3;  // Windows 98
  g_calls.clear();
  window_->SendMessage(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  EXPECT_TRUE(g_calls.empty());

  // wParam 0 suspends the device channels and 1 resumes them.
  window_->SendMessage(WM_MFPMDM, 0, 0);
  EXPECT_TRUE(window_->suspended());
  g_calls.clear();
  window_->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  EXPECT_TRUE(g_calls.empty()) << "suspended: plugging in changes nothing";
  window_->SendMessage(WM_MFPMDM, 1, 0);
  EXPECT_FALSE(window_->suspended());
  EXPECT_EQ(g_calls, std::vector<std::string>{"Resume"});

  struct Power {
    WPARAM event;
    LRESULT answer;
    const char* call;
  } power[] = {{PBT_APMQUERYSUSPEND, TRUE, "Suspend"}, {PBT_APMSUSPEND, TRUE, "Suspend"},
               {PBT_APMRESUMESUSPEND, 0, "Resume"}, {PBT_APMRESUMEAUTOMATIC, 0, "Resume"}, {10, 0, nullptr}};
  // Only the first call is compared, so work that follows a resume is not checked here. A null
  // call in the table means that nothing may be called.
  for (const Power& p : power) {
    g_calls.clear();
    EXPECT_EQ(window_->SendMessage(WM_POWERBROADCAST, p.event, 0), p.answer) << p.event;
    EXPECT_EQ(g_calls.empty() ? std::string() : g_calls[0], p.call ? p.call : "") << p.event;
  }
  g_calls.clear();
  // TRUE means the session really ends; FALSE means the end was called off, so the device events
  // must come back.
  window_->SendMessage(WM_ENDSESSION, TRUE, 0);
  window_->SendMessage(WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Suspend", "Resume"}));
}

TEST_F(AlertTest, FirmwareTimerStopsWhenTheCheckIsSettled) {
  app_.firmwarePending = TRUE;
  // The interval is far longer than the test, so the ticks come only from the messages sent by
  // hand.
  window_->SetTimer(kFirmwareTimer, 300000);
  window_->SendMessage(WM_TIMER, kFirmwareTimer, 0);
  // KillTimer succeeds only for a timer that exists, which makes it the probe here. It also
  // disarms the timer, so the next line has to set it again.
  EXPECT_TRUE(window_->KillTimer(kFirmwareTimer)) << "still armed";
  window_->SetTimer(kFirmwareTimer, 300000);
  app_.firmwarePending = FALSE;
  window_->SendMessage(WM_TIMER, kFirmwareTimer, 0);
  EXPECT_FALSE(window_->KillTimer(kFirmwareTimer)) << "killed";
}

TEST_F(AlertTest, EndingRightAfterAnAlertWaitsForTheAnimation) {
  // The alert starts the animation thread, and its handler returns without waiting for that thread
  // to end.
  SendEvent({9, 0});
  window_.reset();  // the animation may still be at its last icon
  g_window = nullptr;
  SUCCEED();
}

}  // namespace
