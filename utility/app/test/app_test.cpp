// COR940SU.exe as the user starts it: the switches of a first and of a
// second start, the hidden main window, the settings dialog on request,
// the scanning window that keeps it closed, and the five-minute firmware
// prompt with the updater it starts.
#include <string>

#include "common/testing/test_files.h"
#include "utility/app/test/program_fixture.h"

namespace utility::program_test {
namespace {

const std::string kFolder = UseDeviceFolder("utility-app-tests");

class AppTest : public ProgramTest {
 protected:
  AppTest() : ProgramTest(kFolder) {}
  void TearDown() override {
    DeleteFileA(FirmwareInfo().c_str());
    ProgramTest::TearDown();
  }
  static std::string FirmwareInfo() { return ProgramFolder() + "fwinfo.ini"; }
  // A second start must end by itself without a window of its own.
  static void ExpectEndsAtOnce(const std::string& switches) {
    EXPECT_TRUE(RunToEnd(switches)) << "\"" << switches << "\" did not end";
  }
};

TEST_F(AppTest, WithoutARunningInstanceShutdownAndRegisterStartNothing) {
  for (const char* switches : {"/shutdown", "/register", "/REGISTER /setup"}) {
    ExpectEndsAtOnce(switches);
    EXPECT_EQ(FindWindowA(nullptr, kMainTitle), nullptr) << switches;
    EXPECT_EQ(FindWindowA(nullptr, kDialogTitle), nullptr) << switches;
  }
}

TEST_F(AppTest, ASecondStartHandsItsSwitchToTheFirst) {
  Instance first;
  ASSERT_TRUE(first.Start("/setup"));
  HWND main = first.WaitForMainWindow();
  ASSERT_NE(main, nullptr) << wkit::ProcessWindows(first.id());
  // The title comes before the style in the start-up: read it once the start-up is over.
  ASSERT_TRUE(first.Send(WM_NULL)) << "its start-up does not end";
  LONG style = GetWindowLongA(main, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  ASSERT_NE(first.WaitForDialog(), nullptr) << "\"/setup\" on a first start opens the dialog once started";
  ASSERT_TRUE(first.CloseDialog());
  EXPECT_TRUE(WaitUntil(10000, [&] { return !IsWindowVisible(main); })) << "the main window is hidden again";

  struct Case {
    const char* switches;
    bool opensDialog;
  } cases[] = {
      {"", false},           {"/register", false},       {"/setup", true},
      {"/SETUP", true},      {"x/setupy", true},         {"/shutdown /setup", true},  // "/setup" wins
  };
  for (const Case& c : cases) {
    ExpectEndsAtOnce(c.switches);
    ASSERT_TRUE(first.Running()) << c.switches;
    if (c.opensDialog) {
      EXPECT_NE(first.WaitForDialog(), nullptr) << c.switches;
      EXPECT_TRUE(first.CloseDialog()) << c.switches;
    } else {
      EXPECT_TRUE(StaysFalseFor(kNegativeWaitMs, [&] { return first.Dialog() != nullptr; })) << c.switches;
    }
  }

  // While the scanning window is open, a request for the settings opens nothing.
  HWND scanner = CreateWindowA("STATIC", "Corvane K940 Scanner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(scanner, nullptr);
  EXPECT_TRUE(first.Send(kSetupMessage)) << "handled without a dialog";
  EXPECT_EQ(first.Dialog(), nullptr);
  DestroyWindow(scanner);

  // "/shutdown" with the dialog open ends the first instance.
  ExpectEndsAtOnce("/setup");
  ASSERT_NE(first.WaitForDialog(), nullptr);
  ExpectEndsAtOnce("/shutdown");
  EXPECT_TRUE(first.WaitForEnd());
  EXPECT_EQ(FindWindowA(nullptr, kMainTitle), nullptr);
}

TEST_F(AppTest, FirmwarePromptAtTheTimerUntilTheDeviceAnswersOnce) {
  side_.SetFirmwareVersion("102");
  ASSERT_TRUE(WritePrivateProfileStringA("K940", "File_Ver", "103", FirmwareInfo().c_str()));
  Instance utility;
  ASSERT_TRUE(utility.Start());
  ASSERT_NE(utility.WaitForMainWindow(), nullptr);

  // Unplugged: no box, and the check stays pending.
  device_.Unplug();
  EXPECT_TRUE(utility.Send(WM_TIMER, kFirmwareTimer)) << "no box at the tick";
  device_.Plug();

  PostMessageA(utility.main(), WM_TIMER, kFirmwareTimer, 0);
  HWND box = nullptr;
  std::string text;
  WaitUntil(30000, [&] {
    box = wkit::WaitForWindow(utility.id(), nullptr, "#32770", 0);
    HWND message = box ? GetDlgItem(box, 0xFFFF) : nullptr;
    text = message ? wkit::WindowText(message) : std::string();
    return !text.empty();
  });
  ASSERT_FALSE(text.empty()) << "asked again once the device answers; " << wkit::ProcessWindows(utility.id());
  EXPECT_NE(text.find("from v1.02 to v1.03?"), std::string::npos) << text;
  EXPECT_EQ(GetDlgItem(box, IDNO) != nullptr, true) << "Yes and No";
  EXPECT_TRUE(wkit::ClickButton(box, IDYES));
  EXPECT_TRUE(wkit::WaitForWindowGone(box));

  std::string log = kFolder + "\\updater.log";
  for (DWORD waited = 0; waited < Patient(20000) && ReadText(log).find('\n') == std::string::npos; waited += 50) {
    Sleep(50);
  }
  std::string expected = "\"" + ProgramFolder() + "Tarnel32.exe\" /silent";
  EXPECT_EQ(ReadText(log).substr(0, expected.size()), expected);

  EXPECT_TRUE(utility.Send(WM_TIMER, kFirmwareTimer)) << "prompted once a run";
  EXPECT_FALSE(wkit::CloseMessageBox(utility.id(), IDNO, 0).found);
}

}  // namespace
}  // namespace utility::program_test
