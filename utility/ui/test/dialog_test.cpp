// The settings dialog with its button bar (modeless, so the test drives it
// on its own thread): which page and OK button show, the help line under the
// pointer, the buttons' pictures by state, keys that must not end the
// dialog, and the About box of the system menu with the device's firmware.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "utility/res/resource.h"
#include "utility/services/test/test_device.h"
#include "utility/ui/main_menu_page.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/test/ui_test_support.h"

namespace {

using uitest::LoadText;
using uitest::PumpUntil;
using uitest::Text;

class CUtilityTestApp : public CWinApp {};
CUtilityTestApp theTestApp;

const std::string kFolder = utility::test_support::UseDeviceFolder("k940-utility-dialog-tests");

constexpr COLORREF kNormalFace = RGB(222, 219, 231);
constexpr COLORREF kFocusFace = RGB(255, 226, 140);
constexpr COLORREF kPressedFace = RGB(150, 182, 230);
const POINT kFacePoint = {10, 30};  // inside every button picture's face, clear of the caption

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCursorPos(1000, 740);  // no window of the test lies there
    uitest::ResetDevice(device_);
    ASSERT_TRUE(dialog_.Create(IDD_SETTINGS));
    dialog_.ShowWindow(SW_SHOW);
    uitest::Pump();
    bar_ = dynamic_cast<CMainMenuPage*>(dialog_.page(CSettingsDlg::kMainMenu));
    ASSERT_NE(bar_, nullptr);
    ASSERT_NE(bar_->m_hWnd, nullptr);
  }
  void TearDown() override {
    if (dialog_.m_hWnd) dialog_.DestroyWindow();
    uitest::Pump();
  }
  HWND Item(int id) const { return GetDlgItem(bar_->m_hWnd, id); }
  HWND OkButton() const { return GetDlgItem(dialog_.m_hWnd, IDC_OK_BUTTON); }
  // The page painted, then captured with its dialog.
  WindowCapture Capture() {
    RedrawWindow(dialog_.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    uitest::Pump();
    return CaptureWindow(dialog_.m_hWnd);
  }
  COLORREF Face(const WindowCapture& capture, int id) {
    return capture.PixelOf(dialog_.m_hWnd, Item(id), kFacePoint.x, kFacePoint.y);
  }

  simdevice::Device device_{kFolder};
  simdevice::UtilitySide side_{device_};
  CSettingsDlg dialog_;
  CMainMenuPage* bar_ = nullptr;
};

TEST_F(SettingsDialogTest, ButtonBarShowsWelcomeThenTheHelpOfTheButtonUnderThePointer) {
  EXPECT_EQ(dialog_.currentPage(), CSettingsDlg::kMainMenu);
  EXPECT_TRUE(IsWindowVisible(bar_->m_hWnd));
  EXPECT_FALSE(IsWindowVisible(OkButton())) << "the button bar hides OK";
  EXPECT_FALSE(IsWindowVisible(bar_->focusSink()));

  LOGFONTA font = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(Item(IDC_HELP_LINE), WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_EQ(font.lfHeight, -14);

  const std::string welcome = LoadText(IDS_WELCOME);
  ASSERT_FALSE(welcome.empty());
  EXPECT_TRUE(PumpUntil([&] { return Text(Item(IDC_HELP_LINE)) == welcome; }, 3000));

  SendMessageA(Item(IDC_FAX_BUTTON), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(GetFocus(), Item(IDC_FAX_BUTTON));
  EXPECT_EQ(Text(Item(IDC_HELP_LINE)), LoadText(IDS_HELP_FAX));
  SendMessageA(Item(IDC_SCAN_BUTTON), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Text(Item(IDC_HELP_LINE)), LoadText(IDS_HELP_SCAN));

  // Onto the page's empty area: the button lets go, the help line empties
  // and the welcome text does not come back.
  SendMessageA(bar_->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(GetFocus(), bar_->focusSink());
  EXPECT_EQ(Text(Item(IDC_HELP_LINE)), "");
  PostMessageA(bar_->m_hWnd, WM_TIMER, CMainMenuPage::kWelcomeTimer, 0);
  uitest::Pump();
  EXPECT_EQ(Text(Item(IDC_HELP_LINE)), welcome) << "a late tick still sets it";
}

TEST_F(SettingsDialogTest, ButtonPicturesFollowTheStateAndThePageKeepsItsColours) {
  SendMessageA(Item(IDC_FAX_BUTTON), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessageA(Item(IDC_COPY_BUTTON), BM_SETSTATE, TRUE, 0);
  EnableWindow(Item(IDC_SCAN_BUTTON), FALSE);
  WindowCapture shot = Capture();
  ASSERT_FALSE(shot.empty());
  shot.SaveBmp("settings-buttonbar");

  EXPECT_EQ(Face(shot, IDC_PRINT_BUTTON), kNormalFace);
  EXPECT_EQ(Face(shot, IDC_FAX_BUTTON), kFocusFace);
  EXPECT_EQ(Face(shot, IDC_COPY_BUTTON), kPressedFace);
  // Disabled without a picture of its own: the normal one, an embossed grey caption.
  EXPECT_EQ(Face(shot, IDC_SCAN_BUTTON), kNormalFace);
  HWND scan = Item(IDC_SCAN_BUTTON);
  EXPECT_GT(uitest::CountPixels(shot, dialog_.m_hWnd, scan, RGB(160, 160, 160), 8), 0);
  EXPECT_GT(uitest::CountPixels(shot, dialog_.m_hWnd, scan, RGB(255, 255, 255)), 0);
  EXPECT_EQ(uitest::CountPixels(shot, dialog_.m_hWnd, Item(IDC_PRINT_BUTTON), RGB(160, 160, 160)), 0);

  // Buttons took the size of their picture.
  RECT r;
  GetWindowRect(Item(IDC_CLOSE_BUTTON), &r);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 40);

  // The page's own colour where no control lies.
  EXPECT_EQ(shot.PixelOf(dialog_.m_hWnd, bar_->m_hWnd, 3, 3), utility::kPageColor);
  SendMessageA(Item(IDC_COPY_BUTTON), BM_SETSTATE, FALSE, 0);
  EnableWindow(Item(IDC_SCAN_BUTTON), TRUE);
}

TEST_F(SettingsDialogTest, ButtonsLeadToTheirPagesAndOkGoesBack) {
  SendMessageA(bar_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_COPY_BUTTON, BN_CLICKED), (LPARAM)Item(IDC_COPY_BUTTON));
  EXPECT_FALSE(IsWindowVisible(bar_->m_hWnd));
  EXPECT_TRUE(IsWindowVisible(OkButton()));
  EXPECT_EQ(dialog_.currentPage(), CSettingsDlg::kCopy);
  ASSERT_NE(dialog_.page(CSettingsDlg::kCopy), nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog_.page(CSettingsDlg::kCopy)->m_hWnd));
  EXPECT_EQ(dialog_.returnPage(), CSettingsDlg::kMainMenu);

  SendMessageA(dialog_.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OK_BUTTON, BN_CLICKED), (LPARAM)OkButton());
  EXPECT_TRUE(IsWindowVisible(bar_->m_hWnd));
  EXPECT_FALSE(IsWindowVisible(dialog_.page(CSettingsDlg::kCopy)->m_hWnd));
  EXPECT_FALSE(IsWindowVisible(OkButton()));

  // An index outside the list only hides the page shown; the current index stays.
  for (int outside : {-1, CSettingsDlg::kFaxForm + 1, CSettingsDlg::kMaxPages}) {
    dialog_.SelectPage(outside);
    EXPECT_FALSE(IsWindowVisible(bar_->m_hWnd)) << outside;
    EXPECT_TRUE(IsWindowVisible(OkButton())) << outside;
    EXPECT_EQ(dialog_.currentPage(), CSettingsDlg::kMainMenu) << outside;
    dialog_.SelectPage(CSettingsDlg::kMainMenu);
  }
}

TEST_F(SettingsDialogTest, EnterDoesNotEndTheDialogButCloseDoes) {
  for (int id : {IDC_PRINT_BUTTON, IDC_HELP_LINE}) {
    HWND target = id == IDC_HELP_LINE ? bar_->focusSink() : Item(id);
    SetFocus(target);
    PostMessageA(target, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(target, WM_KEYUP, VK_RETURN, 0xC0000001);
    uitest::Pump();
    EXPECT_TRUE(IsWindowVisible(dialog_.m_hWnd)) << id;
    EXPECT_TRUE(IsWindowVisible(bar_->m_hWnd)) << id;
  }
  PostMessageA(Item(IDC_CLOSE_BUTTON), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(dialog_.m_hWnd); }));
}

// Opens About through the system menu; a helper thread reads its texts,
// takes its picture and presses OK.
struct AboutSeen {
  bool found = false;
  std::string version, firmware;
  int titlePixels = 0;
  LOGFONTA titleFont = {};
};
AboutSeen RunAbout(CSettingsDlg& dialog, const char* picture) {
  AboutSeen seen;
  {
    std::thread driver([&] {
      DWORD start = GetTickCount();
      HWND about = nullptr;
      while (!about && GetTickCount() - start < Patient(10000)) {
        about = FindWindowA("#32770", "About K940 Settings");
        if (!about) Sleep(20);
      }
      if (!about) return;
      seen.found = true;
      WaitUntil(10000, [&] { return IsWindowVisible(about) != FALSE; });  // shown once its texts are set
      seen.version = Text(GetDlgItem(about, IDC_ABOUT_VERSION));
      seen.firmware = Text(GetDlgItem(about, IDC_ABOUT_FIRMWARE));
      auto font = reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(about, IDC_ABOUT_PRODUCT), WM_GETFONT, 0, 0));
      GetObjectA(font, sizeof seen.titleFont, &seen.titleFont);
      if (picture) {
        WindowCapture shot;
        WaitUntil(5000, [&] {  // once painted
          shot = CaptureWindow(about);
          seen.titlePixels = uitest::CountPixels(shot, about, GetDlgItem(about, IDC_ABOUT_PRODUCT), RGB(100, 101, 111));
          return seen.titlePixels > 0;
        });
        shot.SaveBmp(picture);
      }
      PostMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    });
    dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);  // modal until the helper presses OK
    driver.join();
  }
  return seen;
}

TEST_F(SettingsDialogTest, SystemMenuAboutShowsTheVersionsAndNoFirmwareWhenUnplugged) {
  HMENU menu = GetSystemMenu(dialog_.m_hWnd, FALSE);
  char entry[64] = "";
  GetMenuStringA(menu, IDM_ABOUTBOX, entry, sizeof entry, MF_BYCOMMAND);
  EXPECT_STREQ(entry, "&About K940 Settings...");

  side_.SetFirmwareVersion("150");
  AboutSeen plugged = RunAbout(dialog_, "about");
  ASSERT_TRUE(plugged.found);
  EXPECT_EQ(plugged.version, "Version 1.03");
  EXPECT_EQ(plugged.firmware, "Firmware 1.50");
  EXPECT_GT(plugged.titlePixels, 0) << "the product line in the title colour";
  EXPECT_STREQ(plugged.titleFont.lfFaceName, "Arial") << "the control paints with the title's font";
  EXPECT_EQ(plugged.titleFont.lfHeight, -18);
  EXPECT_EQ(plugged.titleFont.lfWeight, 700);
  EXPECT_TRUE(plugged.titleFont.lfItalic);

  device_.Unplug();
  AboutSeen unplugged = RunAbout(dialog_, nullptr);
  device_.Plug();
  ASSERT_TRUE(unplugged.found);
  EXPECT_EQ(unplugged.version, "Version 1.03");
  EXPECT_EQ(unplugged.firmware, "");
  EXPECT_TRUE(IsWindowVisible(dialog_.m_hWnd)) << "About ends, the settings stay";
}

}  // namespace
