// The source session over the scanner library stand-in and the simulated
// scanner in a private Windows folder: opening (and every way it fails),
// closing, enabling with and without the scanner window, and capability
// negotiation against the scanner's description and the current job.
#include "scanner/core/source_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/clock.h"
#include "device/scanner/scanner.h"
#include "scanner/core/attributes.h"
#include "scanner/core/capabilities.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_state.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/core/window_link.h"

namespace {

using scannertest::ProgramFolder;
using scannertest::TempFolder;
using simdevice::Scanner;

// Runs the source session against a simulated scanner, from opening through capability negotiation
// and enabling to closing, and compares the scanner's log of calls, the message boxes and the
// shared store with what each step should leave. The fixture copies the needed files into a
// private folder that takes the place of the Windows folder, so a test can delete one to make an
// open fail. Time comes from a manual clock. Capability values set by a test reach the current job
// when the source is enabled, so job settings are checked after EnableSource.
const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-scanner-session", simdevice::kDeviceDirVariable);
}

struct Box {
  std::string text, caption;
};

// A scanner window stand-in: a plain window made once.
int g_windowsMade = 0;
// Reports success without registering anything, since MakeWindow uses the STATIC class that
// Windows already provides.
int RegisterNothing(HINSTANCE) { return 1; }
int MakeWindow(HINSTANCE, UiLayout* layout) {
  // The count lets a test tell a window that is shown again from one that is created again.
  ++g_windowsMade;
  layout->mainWindow = CreateWindowA("STATIC", "scanner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  return layout->mainWindow != nullptr;
}
int DestroyWindowsMade() {
  DestroyWindow(g_store.layout.mainWindow);
  // Clearing the handle keeps the layout from pointing at a destroyed window.
  g_store.layout.mainWindow = nullptr;
  return 1;
}

class SourceSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
    for (const char* file : {"DLL32.DLL", "BvndMSG.loc", "Fotivo.loc"}) {
      // An open needs these files, and fresh copies for each test undo any deletion made by
      // another.
      ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + file).c_str(), windows_.File(file).c_str(), FALSE)) << file;
    }
    SetWindowsDirectoryOverride(windows_.path());
    SetCurrentDirectoryOverride(windows_.path());
    SetLocModule(GetModuleHandleA(nullptr));
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
      boxes_.push_back({text, caption});
      return IDOK;
    });
    SetClock(&clock_);
    ResetAttributeStore();
    ResetWindowLink();
    // One test changes the application code to 15, which alters the transfer count answered, so
    // each test starts from 0.
    g_session.HostAppCode = 0;
    g_session.NetworkMode = FALSE;
    g_session.DSState = STATE3;
    g_windowsMade = 0;
  }
  void TearDown() override {
    // Only a session that still has its library loaded is closed here; tests that closed it or
    // failed to open it skip this.
    if (g_deviceLibrary.module != nullptr) CloseSource();
    FreeCapabilities();
    FreeLocStrings();
    ResetWindowLink();
    SetMessageBoxHandler({});
    SetClock(nullptr);
    SetWindowsDirectoryOverride("");
    SetCurrentDirectoryOverride("");
    scanner_.device().Reset();
    scanner_.Reset();
  }

  // A failed assertion returns from this helper alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well. The state is moved to 4 here, by the test.
  void Open() {
    ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << WhatHappened();
    g_session.DSState = STATE4;
  }
  std::string WhatHappened() {
    std::string text;
    for (const auto& e : scanner_.ReadScanLog()) text += e.line + "\n";
    for (const Box& b : boxes_) text += "box " + b.caption + ": " + b.text + "\n";
    return text;
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    for (const auto& e : scanner_.ReadScanLog()) calls.push_back(e.call);
    return calls;
  }
  bool LibraryLoaded() {
    // The stored handle alone is not enough: the second check finds a library that is still loaded
    // after the store has forgotten it.
    return g_deviceLibrary.module != nullptr || GetModuleHandleA(windows_.File("DLL32.DLL").c_str()) != nullptr;
  }
  // Whether the localised texts are loaded (the loader answers 0 without them).
  static bool TextsLoaded() {
    char text[40];
    return LoadLocString(21002, text, sizeof text) != 0;
  }

  Scanner scanner_{DeviceFolder()};
  TempFolder windows_;
  ManualClock clock_;
  std::vector<Box> boxes_;
};

// ---- capabilities

TW_UINT16 Ask(TW_UINT16 cap, TW_UINT16 message, TW_CAPABILITY* out) {
  *out = TW_CAPABILITY{cap, 0, nullptr};
  // The container starts out null. After a successful get it holds a global handle that the caller
  // has to free.
  return DS_Capability(out, message);
}

// The one value a get message answers, as a number.
double OneValue(TW_UINT16 cap, TW_UINT16 message = MSG_GETCURRENT) {
  TW_CAPABILITY c;
  // This number matches none of the expected values, so a refused request or a different container
  // type shows up as a failed comparison.
  if (Ask(cap, message, &c) != TWRC_SUCCESS || c.ConType != TWON_ONEVALUE) return -12345;
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(c.hContainer));
  // The item is a 32-bit field whatever its type. A 16-bit signed value has to be narrowed first:
  // 0xFFFF is then -1, as the transfer count expects, and not 65535.
  double v = one->ItemType == TWTY_FIX32 ? double(Fix32ToFloat(one->Item))
             : one->ItemType == TWTY_INT16 ? double(static_cast<TW_INT16>(one->Item))
                                           : double(one->Item);
  GlobalUnlock(c.hContainer);
  GlobalFree(c.hContainer);
  return v;
}

std::vector<TW_UINT32> EnumItems(TW_UINT16 cap) {
  TW_CAPABILITY c;
  std::vector<TW_UINT32> items;
  if (Ask(cap, MSG_GET, &c) != TWRC_SUCCESS || c.ConType != TWON_ENUMERATION) return items;
  auto* e = static_cast<TW_ENUMERATION*>(GlobalLock(c.hContainer));
  // The items are read as 16-bit values, so this helper suits only lists with such a type. A
  // failed request gives an empty list.
  for (TW_UINT32 i = 0; i < e->NumItems; ++i) items.push_back(reinterpret_cast<TW_UINT16*>(e->ItemList)[i]);
  GlobalUnlock(c.hContainer);
  GlobalFree(c.hContainer);
  return items;
}

// The item is passed as raw 32 bits, so callers convert fixed-point values first. The container
// stays the caller's and is freed whatever the answer.
TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
  HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  *static_cast<TW_ONEVALUE*>(GlobalLock(h)) = TW_ONEVALUE{type, item};
  GlobalUnlock(h);
  TW_CAPABILITY c{cap, TWON_ONEVALUE, h};
  TW_UINT16 rc = DS_Capability(&c, MSG_SET);
  GlobalFree(h);
  return rc;
}

TW_UINT16 SetRange(TW_UINT16 cap, float min, float max, float current) {
  HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_RANGE));
  *static_cast<TW_RANGE*>(GlobalLock(h)) =
      TW_RANGE{TWTY_FIX32, FloatToFix32(min), FloatToFix32(max), FloatToFix32(1), FloatToFix32(min),
               FloatToFix32(current)};
  GlobalUnlock(h);
  TW_CAPABILITY c{cap, TWON_RANGE, h};
  TW_UINT16 rc = DS_Capability(&c, MSG_SET);
  GlobalFree(h);
  return rc;
}

TEST_F(SourceSessionTest, CapabilitiesFollowTheScannerAndTheJob) {
  simdevice::ScannerValues values;
  values.bedWidth = 9600;  // 8 by 11.8 inches
  values.bedHeight = 14160;
  values.maxResolution = 2400;
  scanner_.SetValues(values);

  TW_CAPABILITY c;
  EXPECT_EQ(Ask(ICAP_PIXELTYPE, MSG_GET, &c), TWRC_FAILURE);  // not open yet
  EXPECT_EQ(g_session.ConditionCode, TWCC_SEQERROR);
  ASSERT_NO_FATAL_FAILURE(Open());

  for (TW_UINT16 cap : {CAP_SUPPORTEDCAPS, ICAP_CONTRAST, CAP_INDICATORS, ICAP_BITDEPTHREDUCTION, TW_UINT16{0x8001}}) {
    g_session.ConditionCode = TWCC_SUCCESS;
    EXPECT_EQ(Ask(cap, MSG_GET, &c), TWRC_FAILURE) << cap;
    EXPECT_EQ(g_session.ConditionCode, TWCC_BADCAP) << cap;
  }
  EXPECT_EQ(Ask(ICAP_PIXELTYPE, 0x0999, &c), TWRC_FAILURE);
  EXPECT_EQ(g_session.ConditionCode, TWCC_BADPROTOCOL);

  EXPECT_EQ(EnumItems(ICAP_SUPPORTEDSIZES), (std::vector<TW_UINT32>{0, 2, 5}));
  EXPECT_EQ(EnumItems(ICAP_PIXELTYPE), (std::vector<TW_UINT32>{0, 1, 2, 3, 5}));
  EXPECT_EQ(OneValue(CAP_XFERCOUNT), -1);
  EXPECT_NEAR(OneValue(ICAP_PHYSICALWIDTH, MSG_GET), 8.0, 0.001);
  EXPECT_EQ(OneValue(ICAP_XNATIVERESOLUTION, MSG_GET), 2400);

  // Resolution past the scanner's maximum: clamped, then applied at enable.
  EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, FloatToFix32(5000)), TWRC_CHECKSTATUS);
  EXPECT_EQ(OneValue(ICAP_XRESOLUTION), 2400);
  // Pixel type 4 is not offered: 3 and 5 are equally near, the first wins.
  EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, 4), TWRC_CHECKSTATUS);
  EXPECT_EQ(OneValue(ICAP_PIXELTYPE), 3);
  EXPECT_EQ(SetOne(ICAP_GAMMA, TWTY_FIX32, FloatToFix32(9.98f)), TWRC_SUCCESS);
  // Read-only and refused ones.
  EXPECT_EQ(SetOne(ICAP_PHYSICALWIDTH, TWTY_FIX32, FloatToFix32(1)), TWRC_FAILURE);
  EXPECT_EQ(SetOne(CAP_UICONTROLLABLE, TWTY_BOOL, 0), TWRC_FAILURE);
  EXPECT_EQ(g_session.ConditionCode, TWCC_BADCAP);
  EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_INT32, 1), TWRC_FAILURE);  // item type of the list differs
  EXPECT_EQ(g_session.ConditionCode, TWCC_LOWMEMORY);
  // A range that does not hold together is refused; a sound one is taken.
  EXPECT_EQ(SetRange(ICAP_BRIGHTNESS, 500, 500, 500), TWRC_FAILURE);
  EXPECT_EQ(g_session.ConditionCode, TWCC_BADVALUE);
  EXPECT_EQ(SetRange(ICAP_BRIGHTNESS, 0, 1000, 1200), TWRC_FAILURE);
  EXPECT_EQ(SetRange(ICAP_BRIGHTNESS, 0, 1000, 750), TWRC_SUCCESS);

  ASSERT_EQ(EnableSource(FALSE), TWRC_SUCCESS);
  const JobSettings& js = CurrentJob()->settings;
  EXPECT_EQ(js.URes[0], kResCustomDpi1);
  EXPECT_EQ(js.UCustomRes[0], 2400);
  EXPECT_EQ(js.UScaleId, kScale100);
  EXPECT_EQ(js.UScMd, 2087);
  EXPECT_EQ(js.UG.v[0], 1000);
  EXPECT_EQ(js.UBrt, 50);

  // Below the gamma range: clamped to 0.1. Grey scans in grey of all three
  // channels (2083), not in the red channel's alone (2088, a job that would
  // also read back as black and white below).
  EXPECT_EQ(SetOne(ICAP_GAMMA, TWTY_FIX32, FloatToFix32(0.05f)), TWRC_CHECKSTATUS);
  EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, 1), TWRC_SUCCESS);
  ASSERT_EQ(EnableSource(FALSE), TWRC_SUCCESS);
  EXPECT_EQ(CurrentJob()->settings.UG.v[0], 10);
  EXPECT_EQ(CurrentJob()->settings.UScMd, 2083);

  // A reset builds the slot again from the job.
  c = TW_CAPABILITY{ICAP_GAMMA, 0, nullptr};
  EXPECT_EQ(DS_Capability(&c, MSG_RESET), TWRC_SUCCESS);
  EXPECT_NEAR(OneValue(ICAP_GAMMA), 0.1, 0.001);
  c = TW_CAPABILITY{ICAP_PIXELTYPE, 0, nullptr};
  EXPECT_EQ(DS_Capability(&c, MSG_RESET), TWRC_SUCCESS);
  EXPECT_EQ(OneValue(ICAP_PIXELTYPE), 1) << "the grey job reads back as grey";

  g_session.HostAppCode = 15;
  EXPECT_EQ(OneValue(CAP_XFERCOUNT), 0);
}

// A capability changed before an enable is applied at that enable and at
// every later one, with its latest value.
TEST_F(SourceSessionTest, ChangedCapabilitiesApplyAtEveryEnable) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(SetOne(ICAP_BRIGHTNESS, TWTY_FIX32, FloatToFix32(750)), TWRC_SUCCESS);
  ASSERT_EQ(EnableSource(FALSE), TWRC_SUCCESS);
  EXPECT_EQ(CurrentJob()->settings.UBrt, 50);
  CurrentJob()->settings.UBrt = 0;  // the user moves the slider
  ASSERT_EQ(EnableSource(FALSE), TWRC_SUCCESS);
  EXPECT_EQ(CurrentJob()->settings.UBrt, 50);
  ASSERT_EQ(SetOne(ICAP_BRIGHTNESS, TWTY_FIX32, FloatToFix32(250)), TWRC_SUCCESS);
  ASSERT_EQ(EnableSource(FALSE), TWRC_SUCCESS);
  EXPECT_EQ(CurrentJob()->settings.UBrt, -50);
}

// ---- open and close

TEST_F(SourceSessionTest, OpenReservesAndDescribesTheScannerAndCloseTakesAllDown) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"84", "open", "1", "3", "4"}));  // the port asks the identity
  EXPECT_TRUE(scanner_.Reserved());
  EXPECT_NE(GetAttrInt(ATTR_DEVICE_HANDLE), 0);
  EXPECT_EQ(GetAttrInt(ATTR_MODEL_CODE), 2);
  EXPECT_EQ(FieldText(g_store.info.ident.vendor, sizeof g_store.info.ident.vendor), "CORVANE");
  ASSERT_NE(CurrentJob(), nullptr);
  EXPECT_EQ(CurrentJob()->toFile, 0);
  EXPECT_NE(g_store.tables[0].table[0], nullptr);
  EXPECT_TRUE(boxes_.empty());

  scanner_.ClearScanLog();
  EXPECT_EQ(CloseSource(), TWRC_SUCCESS);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"65", "close"}));
  EXPECT_FALSE(scanner_.IsOpen());
  EXPECT_FALSE(LibraryLoaded());
  EXPECT_EQ(CurrentJob(), nullptr);
  EXPECT_EQ(g_store.tables[0].table[0], nullptr);
  EXPECT_FALSE(TextsLoaded());
}

TEST_F(SourceSessionTest, MissingFilesStopTheOpenWithTheirMessage) {
  std::string loc = windows_.File("Fotivo.loc");
  ASSERT_TRUE(DeleteFileA(loc.c_str()));
  EXPECT_EQ(OpenSource(), TWRC_FAILURE);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Error");
  EXPECT_EQ(boxes_[0].text, "Can not found the localization file " + loc + ".\nPlease reinstall Brevik TWAIN for Scan.");
  EXPECT_FALSE(LibraryLoaded());
  EXPECT_TRUE(Calls().empty());

  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\Fotivo.loc").c_str(), loc.c_str(), FALSE));
  ASSERT_TRUE(DeleteFileA(windows_.File("DLL32.DLL").c_str()));
  boxes_.clear();
  EXPECT_EQ(OpenSource(), TWRC_FAILURE);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(TextsLoaded());  // the open freed its texts
  ASSERT_TRUE(ReadLocFile(loc.c_str(), LocKeyIds()));
  EXPECT_EQ(boxes_[0].caption, LocText(21002));
  std::string format = LocText(21089);
  ASSERT_NE(format.find("%s"), std::string::npos);
  EXPECT_EQ(boxes_[0].text, format.replace(format.find("%s"), 2, GetDeviceLibraryPath()));
  EXPECT_TRUE(Calls().empty());
}

// A scanner that is off is tried for two seconds of the clock; one that
// never gets ready or describes itself without resolutions is released and
// closed. Each time the library is unloaded again.
TEST_F(SourceSessionTest, ScannerFailuresTakeDownWhatTheOpenSetUp) {
  scanner_.device().Unplug();
  const DWORD start = clock_.NowMs();
  EXPECT_EQ(OpenSource(), TWRC_FAILURE);
  EXPECT_GE(clock_.NowMs() - start, kOpenRetryMs);
  EXPECT_LT(clock_.NowMs() - start, kOpenRetryMs + 2 * kOpenRetryPauseMs);
  EXPECT_FALSE(LibraryLoaded());
  EXPECT_TRUE(boxes_.empty());
  scanner_.device().Plug();

  // The printer side holds the device: 71 busy answers, then the open gives up.
  simdevice::Device& device = scanner_.device();
  DWORD print = 0;
  ASSERT_EQ(device.OpenChannel("USB", "PRINT", "K940", &print), 0u);
  const BYTE lock[8] = {0x1B, 0x50, 0x4C, 0, 0, 0, 0, 0};
  ASSERT_EQ(device.WriteChannel(print, sizeof lock, lock), 0u);
  ASSERT_TRUE(device.locked());
  scanner_.ClearScanLog();
  EXPECT_EQ(OpenSource(), TWRC_FAILURE);
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "3"), 71);
  EXPECT_EQ(calls.back(), "close");
  EXPECT_EQ(calls[calls.size() - 2], "65");
  EXPECT_FALSE(scanner_.Reserved());
  EXPECT_FALSE(LibraryLoaded());
  device.CloseChannel(print);
  device.Reset();

  simdevice::ScannerValues values;
  values.maxResolution = 0;
  scanner_.SetValues(values);
  scanner_.ClearScanLog();
  EXPECT_EQ(OpenSource(), TWRC_FAILURE);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"84", "open", "1", "3", "4", "65", "close"}));
  EXPECT_FALSE(LibraryLoaded());
}

// ---- enable and disable

TEST_F(SourceSessionTest, EnableMakesTheScannerWindowOnceAndDisableHidesIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(EnableSource(TRUE), TWRC_FAILURE);  // no scanner window to show
  EXPECT_EQ(g_session.ConditionCode, TWCC_OPERATIONERROR);
  EXPECT_FALSE(ScanWindowShown);

  WindowLink link{};
  link.UI_RegisterClasses = RegisterNothing;
  link.UI_CreateMainWindow = MakeWindow;
  link.UI_DestroyWindows = DestroyWindowsMade;
  SetWindowLink(link);
  ASSERT_EQ(EnableSource(TRUE), TWRC_SUCCESS);
  EXPECT_TRUE(ScanWindowShown);
  HWND main = reinterpret_cast<HWND>(GetAttrInt(ATTR_MAIN_WND));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(DisableSource(TRUE), TWRC_SUCCESS);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(DisableSource(FALSE), TWRC_SUCCESS);
  EXPECT_FALSE(IsWindowVisible(main));
  ASSERT_EQ(EnableSource(TRUE), TWRC_SUCCESS);
  EXPECT_EQ(g_windowsMade, 1);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(EnableSource(FALSE), TWRC_SUCCESS);
  EXPECT_FALSE(ScanWindowShown);

  EXPECT_EQ(CloseSource(), TWRC_SUCCESS);
  EXPECT_FALSE(IsWindow(main));
}

}  // namespace
