// The data source's state machine in-process: every request through the
// dispatcher as the source manager would make it, the manager's notices
// recorded, the scanner library and the simulated scanner in a private
// Windows folder. And the built library's own exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "scanner/core/source_session.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/core/window_link.h"
#include "scanner/ds/data_source.h"

namespace {

using scannertest::ProgramFolder;
using scannertest::TempFolder;

const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-fotivo32", simdevice::kDeviceDirVariable);
}

std::vector<TW_UINT16> g_notices;
TW_UINT16 WINAPI RecordNotice(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 message, TW_MEMREF) {
  g_notices.push_back(message);
  return TWRC_SUCCESS;
}

TW_IDENTITY App(TW_UINT32 id) {
  TW_IDENTITY app{};
  app.Id = id;
  strcpy(app.ProductName, "Fotivo tests");
  return app;
}

class DataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
    ASSERT_EQ(scannertest::PrepareSourceFolder(windows_), "");
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
      boxes_.push_back(caption + ": " + text);
      return IDOK;
    });
    SetClock(&clock_);
    ResetAttributeStore();
    ResetWindowLink();
    g_session = SessionState{};
    InitDataSource(GetModuleHandleA(nullptr));
    source_ = g_session.dsIdentity;
    source_.Id = 100;
    g_notices.clear();
    SetSourceManagerEntry(RecordNotice);
  }
  void TearDown() override {
    if (g_session.DSState != STATE3) Call(DAT_IDENTITY, MSG_CLOSEDS, &source_);
    FreeCapabilities();
    SetSourceManagerEntry(nullptr);
    SetMessageBoxHandler({});
    SetClock(nullptr);
    SetWindowsDirectoryOverride("");
    SetCurrentDirectoryOverride("");
    scanner_.Reset();
  }

  TW_UINT16 Call(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_IDENTITY* origin = nullptr) {
    const TW_UINT32 group = dat >= DAT_IMAGEINFO ? DG_IMAGE : DG_CONTROL;
    return DispatchRequest(origin ? origin : &app_, group, dat, msg, data);
  }
  TW_UINT16 Status(TW_IDENTITY* origin = nullptr) {
    TW_STATUS status{};
    EXPECT_EQ(Call(DAT_STATUS, MSG_GET, &status, origin), TWRC_SUCCESS);
    return status.ConditionCode;
  }
  void Open() {
    ASSERT_EQ(Call(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_SUCCESS) << Status();
    ASSERT_EQ(g_session.DSState, STATE4);
  }
  TW_UINT16 Enable(BOOL showUi) {
    TW_USERINTERFACE ui{static_cast<TW_BOOL>(showUi), 0, nullptr};
    return Call(DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  TW_UINT16 SetFrame(double left, double top, double right, double bottom) {
    auto fix = [](double v) {
      TW_FIX32 f;
      f.Whole = static_cast<TW_INT16>(v);
      f.Frac = static_cast<TW_UINT16>((v - f.Whole) * 65536);
      return f;
    };
    TW_IMAGELAYOUT layout{};
    layout.Frame = TW_FRAME{fix(left), fix(top), fix(right), fix(bottom)};
    return Call(DAT_IMAGELAYOUT, MSG_SET, &layout);
  }
  std::vector<double> Frame() {
    TW_IMAGELAYOUT layout{};
    EXPECT_EQ(Call(DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    auto in = [](TW_FIX32 f) { return f.Whole + f.Frac / 65536.0; };
    return {in(layout.Frame.Left), in(layout.Frame.Top), in(layout.Frame.Right), in(layout.Frame.Bottom)};
  }

  simdevice::Scanner scanner_{DeviceFolder()};
  TempFolder windows_;
  ManualClock clock_;
  std::vector<std::string> boxes_;
  TW_IDENTITY app_ = App(1);
  TW_IDENTITY source_ = {};  // as the manager hands it over
};

// Sequence errors, the condition handed out once, events before and after
// the enable.
TEST_F(DataSourceTest, RequestsOutOfSequenceFailAndTheStatusTellsOnce) {
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_CLOSEDS, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  EXPECT_EQ(Status(), TWCC_SUCCESS);

  Open();
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  MSG message{};
  TW_EVENT event{&message, MSG_NULL};
  EXPECT_EQ(Call(DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  TW_IMAGEMEMXFER mem{};
  EXPECT_EQ(Call(DAT_IMAGEMEMXFER, MSG_GET, &mem), TWRC_FAILURE);  // not before an image is ready
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  EXPECT_EQ(g_session.DSState, STATE4);
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Call(DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 1);
  EXPECT_EQ(g_session.DSState, STATE4);  // a question changes no state
  EXPECT_EQ(Call(DAT_IMAGEINFO + 0x50, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_BADPROTOCOL);

  // With a user interface but no scanner window the enable fails.
  EXPECT_EQ(Enable(TRUE), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_OPERATIONERROR);
  EXPECT_EQ(g_session.DSState, STATE4);
  EXPECT_TRUE(g_notices.empty());

  EXPECT_EQ(Enable(FALSE), TWRC_SUCCESS);
  EXPECT_EQ(g_session.DSState, STATE6);
  EXPECT_EQ(g_notices, std::vector<TW_UINT16>{MSG_XFERREADY});
  EXPECT_EQ(Enable(FALSE), TWRC_FAILURE);  // only an open source is enabled
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  EXPECT_EQ(Call(DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);  // no window

  EXPECT_EQ(Call(DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(g_session.DSState, STATE5);
  TW_IMAGEINFO info{};
  EXPECT_EQ(Call(DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_SEQERROR);
  TW_USERINTERFACE ui{FALSE, 0, nullptr};
  EXPECT_EQ(Call(DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(g_session.DSState, STATE4);
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_CLOSEDS, nullptr), TWRC_SUCCESS);
  EXPECT_EQ(g_session.DSState, STATE3);
}

// A window that records the commands and key messages it receives.
struct KeyWindow {
  std::vector<WORD> commands;
  std::vector<WORD> altKeys;
  int keys = 0;
  scannertest::RecordingWindow window{[this](UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    if (message == WM_KEYDOWN) ++keys;
    if (message == WM_SYSKEYDOWN) altKeys.push_back(static_cast<WORD>(wParam));
  }};
  HWND hwnd = window.hwnd();
};

// Keys while the source is enabled: a key of the scanner window's table
// (Alt+P, Alt+S, Alt+J, Alt+X) is that window's command, once, whichever of
// its controls has the focus, and nothing more (handed to the dialog
// navigation first, it reached the focused window as well, and the
// scanner window answers these keys itself: one key, two previews or
// scans); nothing is left to translate into a mnemonic. Its other keys go
// to the navigation; keys of the application's own windows stay the
// application's.
TEST_F(DataSourceTest, WindowKeysAreOneCommandAndOtherKeysGoToTheNavigation) {
  Open();
  ASSERT_EQ(Enable(FALSE), TWRC_SUCCESS);
  KeyWindow window, application;
  ASSERT_NE(window.hwnd, nullptr);
  g_store.layout.mainWindow = window.hwnd;
  HWND button = CreateWindowA("BUTTON", "Scan", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, window.hwnd, nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  BYTE state[256] = {};
  state[VK_MENU] = 0x80;
  ASSERT_TRUE(SetKeyboardState(state));
  const struct {
    WORD key, command;
  } table[] = {{'P', 2281}, {'S', 2285}, {'J', 2282}, {'X', 2283}};
  for (const auto& k : table) {
    SCOPED_TRACE(static_cast<char>(k.key));
    window.commands.clear();
    window.altKeys.clear();
    MSG alt{button, WM_SYSKEYDOWN, k.key, 0x20190001};
    TW_EVENT event{&alt, MSG_XFERREADY};
    EXPECT_EQ(Call(DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
    EXPECT_EQ(window.commands, std::vector<WORD>{k.command});
    EXPECT_TRUE(window.altKeys.empty());
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE));
  }
  window.commands.clear();

  MSG appKey{application.hwnd, WM_SYSKEYDOWN, 'P', 0x20190001};
  TW_EVENT event{&appKey, MSG_NULL};
  EXPECT_EQ(Call(DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_TRUE(window.commands.empty());
  EXPECT_TRUE(application.commands.empty());

  MSG other{button, WM_SYSKEYDOWN, 'D', 0x20200001};
  event = TW_EVENT{&other, MSG_NULL};
  EXPECT_EQ(Call(DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);  // through the navigation
  EXPECT_TRUE(window.commands.empty());

  state[VK_MENU] = 0;
  ASSERT_TRUE(SetKeyboardState(state));
  MSG plain{window.hwnd, WM_KEYDOWN, 'A', 0x001E0001};
  event = TW_EVENT{&plain, MSG_NULL};
  EXPECT_EQ(Call(DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(window.keys, 1);  // through the navigation to the window
  EXPECT_TRUE(window.commands.empty());
  MSG pending;
  while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) {
  }
  DestroyWindow(button);
  g_store.layout.mainWindow = nullptr;
}

// One image by the native transfer, from the enable to the end.
TEST_F(DataSourceTest, NativeImageFromEnableToEnd) {
  Open();
  ASSERT_EQ(SetFrame(0, 0, 1, 0.5), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FALSE), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(Call(DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
  TW_HANDLE dib = nullptr;
  ASSERT_EQ(Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE) << Status();
  EXPECT_EQ(g_session.DSState, STATE7);
  ASSERT_NE(dib, nullptr);
  const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(h->biWidth, info.ImageWidth);
  EXPECT_EQ(h->biHeight, info.ImageLength);
  EXPECT_EQ(info.ImageLength * 2, info.ImageWidth);
  GlobalUnlock(dib);
  GlobalFree(dib);
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Call(DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(g_session.DSState, STATE5);

  // Disabling in the middle of a transfer ends the device's scan first.
  TW_USERINTERFACE ui{FALSE, 0, nullptr};
  ASSERT_EQ(Call(DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FALSE), TWRC_SUCCESS);
  ASSERT_EQ(Call(DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  std::vector<BYTE> strip(static_cast<size_t>(info.ImageWidth) * 3 * 4);
  TW_IMAGEMEMXFER mem{};
  mem.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(strip.size()), strip.data()};
  ASSERT_EQ(Call(DAT_IMAGEMEMXFER, MSG_GET, &mem), TWRC_SUCCESS);
  scanner_.ClearScanLog();
  ASSERT_EQ(Call(DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(g_session.DSState, STATE4);
  bool ended = false;
  for (const auto& e : scanner_.ReadScanLog()) ended = ended || e.call == "50";
  EXPECT_TRUE(ended);
}

// The application that needs its transfer ended at the parking step (host
// code 7) gets that from a scan's second parking on; each scan it starts
// begins afresh, so the parking of an earlier scan does not end this one's
// transfer at its first parking, before the application took the image.
TEST_F(DataSourceTest, HostSevensScanStartsWithoutAParkingSeen) {
  strcpy(app_.ProductName, "Micrografx Picture Publisher");
  Open();
  ASSERT_EQ(g_session.HostAppCode, 7);
  scannertest::CountingWindow preview(scannertest::kPreviewTransferEnd);
  g_store.layout.previewWindow = preview.hwnd();
  ParkingSeen = TRUE;  // as an earlier scan leaves it
  ASSERT_EQ(Enable(FALSE), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(Call(DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
  TW_HANDLE dib = nullptr;
  ASSERT_EQ(Call(DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE) << Status();
  GlobalFree(dib);
  EXPECT_TRUE(ParkingSeen);
  EXPECT_EQ(preview.count(), 0) << "the first parking of this scan";
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(Call(DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(preview.count(), 1) << "the application's own end";
  g_store.layout.previewWindow = nullptr;
}

// The frame: nothing stored unless every edge passes, clamping reported,
// fractions answered; the file set-up; the palette.
TEST_F(DataSourceTest, FrameFileNameAndPalette) {
  Open();
  ASSERT_EQ(SetFrame(0.5, 0.25, 1.5, 2.75), TWRC_SUCCESS);
  EXPECT_EQ(Frame(), (std::vector<double>{0.5, 0.25, 1.5, 2.75}));
  EXPECT_EQ(SetFrame(2.5, 0, 1.0, 1), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_BADVALUE);
  EXPECT_EQ(SetFrame(1, 3, 2, 2), TWRC_FAILURE);
  EXPECT_EQ(Frame(), (std::vector<double>{0.5, 0.25, 1.5, 2.75}));  // nothing stored
  EXPECT_EQ(SetFrame(1, 1, 500, 2), TWRC_CHECKSTATUS);
  const double maxX = double(GetAttrInt(ATTR_MAX_WIDTH)) / g_store.info.caps.baseResolution;
  EXPECT_NEAR(Frame()[2], maxX, 1.0 / 1200);

  TW_SETUPFILEXFER file{};
  strcpy(file.FileName, "scan.tif");
  file.Format = TWFF_TIFF;
  EXPECT_EQ(Call(DAT_SETUPFILEXFER, MSG_SET, &file), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_BADVALUE);
  std::memset(file.FileName, 'a', sizeof file.FileName);  // no terminator
  file.Format = TWFF_BMP;
  EXPECT_EQ(Call(DAT_SETUPFILEXFER, MSG_SET, &file), TWRC_FAILURE);
  const std::string longest(255, 'b');
  strcpy(file.FileName, longest.c_str());
  EXPECT_EQ(Call(DAT_SETUPFILEXFER, MSG_SET, &file), TWRC_SUCCESS);
  EXPECT_EQ(std::string(g_session.XferFileName), longest);
  TW_SETUPFILEXFER reset{};
  EXPECT_EQ(Call(DAT_SETUPFILEXFER, MSG_RESET, &reset), TWRC_SUCCESS);
  EXPECT_STREQ(reset.FileName, "NALOXFER.BMP");
  TW_SETUPFILEXFER current{};
  EXPECT_EQ(Call(DAT_SETUPFILEXFER, MSG_GET, &current), TWRC_SUCCESS);
  EXPECT_STREQ(current.FileName, "NALOXFER.BMP");
  EXPECT_EQ(current.Format, TWFF_BMP);

  TW_PALETTE8 palette{};
  ASSERT_EQ(Call(DAT_PALETTE8, MSG_GET, &palette), TWRC_SUCCESS);
  EXPECT_EQ(palette.NumColors, 256);
  const TW_ELEMENT8 red = palette.Colors[0xE0], white = palette.Colors[0xFF];
  EXPECT_EQ(std::vector<int>({red.Channel1, red.Channel2, red.Channel3}), std::vector<int>({255, 0, 0}));
  EXPECT_EQ(std::vector<int>({white.Channel1, white.Channel2, white.Channel3}), std::vector<int>({255, 255, 255}));
}

// One application at a time; a failed open lets the next one in.
TEST_F(DataSourceTest, OtherApplicationsAreKeptOut) {
  TW_IDENTITY other = App(2);
  ASSERT_TRUE(DeleteFileA(windows_.File("DLL32.DLL").c_str()));
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_OPERATIONERROR);
  EXPECT_EQ(g_session.appIdentity.Id, 0u);  // forgotten
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\DLL32.DLL").c_str(), windows_.File("DLL32.DLL").c_str(), FALSE));

  Open();
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_CLOSEDS, nullptr, &other), TWRC_FAILURE);
  EXPECT_EQ(g_session.DSState, STATE4);
  EXPECT_EQ(Status(&other), TWCC_MAXCONNECTIONS);
  TW_IDENTITY seen{};
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_GET, &seen, &other), TWRC_SUCCESS);
  EXPECT_STREQ(seen.ProductName, "Corvane K940 Scanner");
  // The served application's own condition is untouched.
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_FAILURE);
  EXPECT_EQ(Call(DAT_IDENTITY, MSG_GET, &seen, &other), TWRC_SUCCESS);
  EXPECT_EQ(Status(), TWCC_SEQERROR);
}

TEST(Fotivo32LibraryTest, ExportsItsName) {
  HMODULE ds = LoadLibraryA((ProgramFolder() + "\\Fotivo32.ds").c_str());
  ASSERT_NE(ds, nullptr) << GetLastError();
  using NameProc = int(WINAPI*)(char*);
  auto name = reinterpret_cast<NameProc>(reinterpret_cast<void*>(GetProcAddress(ds, "GetDataSourceName")));
  ASSERT_NE(name, nullptr);
  EXPECT_NE(GetProcAddress(ds, "DS_Entry"), nullptr);
  char buffer[21];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(name(buffer), 20);
  EXPECT_STREQ(buffer, "Corvane K940 Scanner");
  FreeLibrary(ds);
}

// The names of the libraries a loaded module imports.
std::vector<std::string> ImportedLibraries(HMODULE module) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  if (!dir.VirtualAddress) return names;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    std::string name = reinterpret_cast<const char*>(base + d->Name);
    for (auto& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  return names;
}

// The library carries the scanner window: its code (the common controls
// come in with it), its menus, keys and pictures; loading it installs the
// window.
TEST(Fotivo32LibraryTest, CarriesTheScannerWindow) {
  HMODULE ds = LoadLibraryA((ProgramFolder() + "\\Fotivo32.ds").c_str());
  ASSERT_NE(ds, nullptr) << GetLastError();
  auto imports = ImportedLibraries(ds);
  EXPECT_NE(std::find(imports.begin(), imports.end(), "comctl32.dll"), imports.end());
  EXPECT_NE(FindResourceA(ds, MAKEINTRESOURCEA(1000), reinterpret_cast<LPCSTR>(RT_MENU)), nullptr);
  EXPECT_NE(FindResourceA(ds, "OPTION_MENU", reinterpret_cast<LPCSTR>(RT_MENU)), nullptr);
  EXPECT_NE(FindResourceA(ds, "NALO_ACCE_KEY", reinterpret_cast<LPCSTR>(RT_ACCELERATOR)), nullptr);
  // The pictures of the window's background and of its owner-drawn controls.
  for (int id : {887, 1821, 824, 1079, 831, 832, 833, 834, 840, 861, 862, 863, 866, 867, 870, 871, 881, 981, 894, 895,
                 896, 897, 898, 899, 900, 901, 902, 905, 1004, 1043, 1044, 1045, 1046, 1049, 1050, 1051, 1066, 1067,
                 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1180}) {
    EXPECT_NE(FindResourceA(ds, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP)), nullptr) << id;
  }
  FreeLibrary(ds);
}

}  // namespace
