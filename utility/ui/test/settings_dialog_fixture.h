// The fixture of the page tests: the settings dialog shown modeless on a
// simulated device and a settings key as from the factory, message boxes
// answered OK and their texts kept in g_boxes, and the moves a user makes
// on a page's controls.
#pragma once

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "utility/res/resource.h"
#include "utility/services/registry_store.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/test/ui_test_support.h"

namespace uitest {

// The texts of the message boxes shown since the case began.
inline std::vector<std::string> g_boxes;

inline int RecordBox(LPCSTR text, UINT, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}

class SettingsDialogFixture : public ::testing::Test {
 protected:
  // `deviceFolder`: the simulated device's folder (UseDeviceFolder).
  explicit SettingsDialogFixture(const std::string& deviceFolder) : device_{deviceFolder} {}

  static void SetUpTestSuite() { AfxSetMessageBoxHandler(RecordBox); }
  void SetUp() override {
    SetCursorPos(1000, 740);
    ResetDevice(device_);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, utility::CSettingsKey::GetKeyPath().c_str());
    g_boxes.clear();
    ASSERT_TRUE(dialog_.Create(IDD_SETTINGS));
    dialog_.ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    if (dialog_.m_hWnd) dialog_.DestroyWindow();
    Pump();
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, utility::CSettingsKey::GetKeyPath().c_str());
  }

  // Back to the button bar: the page shown before is left.
  void Leave() {
    dialog_.SelectPage(CSettingsDlg::kMainMenu);
    Pump();
  }
  HWND Item(int page, int id) { return GetDlgItem(dialog_.page(page)->m_hWnd, id); }
  // Moves a slider as the user would: the position, then the scroll notice.
  void MoveSlider(int page, int id, int position) {
    HWND slider = Item(page, id);
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    SendMessageA(dialog_.page(page)->m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)slider);
  }
  void Type(int page, int id, const char* text) { SetWindowTextA(Item(page, id), text); }
  // Writes on "STATUS" of command 0xC2 with the sub-command (0: any).
  int Writes(char sub) {
    int count = 0;
    for (auto& e : device_.ReadLog()) {
      if (e.kind == simdevice::LogKind::HostWrite && e.channel == "STATUS" && e.result == 0 && e.bytes.size() > 7 &&
          e.bytes[6] == 0xC2 && (!sub || e.bytes[7] == sub)) {
        ++count;
      }
    }
    return count;
  }

  simdevice::Device device_;
  simdevice::UtilitySide side_{device_};
  CSettingsDlg dialog_;
};

}  // namespace uitest
