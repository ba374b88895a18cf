/*
 * Runs one scanner session from open to close. OpenSource builds it in layers, the localisation
 * texts, the device library, the scanner and then the session data, and a failure part way is
 * undone through OpenFailed in the reverse order. EnableSource and DisableSource only create, show
 * or hide the window of a session already open, while CloseSource takes everything down. The
 * device handle passes from open to close through ATTR_DEVICE_HANDLE, and the reservation and
 * device status live in globals that the calls share.
 */
#include "scanner/core/source_session.h"

#include <string>

#include "common/clock.h"
#include "scanner/core/attributes.h"
#include "scanner/core/capabilities.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/preview_render.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/session_state.h"
#include "scanner/core/settings_file.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

BOOL ScanWindowShown = FALSE;

namespace {

constexpr char kSettingsFileName[] = "bvds32.ini";
constexpr char kHelpSection[] = "FOTIVO_TWAIN";
constexpr char kHelpKey[] = "Help File";
constexpr char kDefaultHelpFile[] = "fotivo.hlp";

BYTE g_cubeIndex[3][256];
HPALETTE g_cubePalette = nullptr;
// True only between a successful netCommand(0) and the next DisconnectNetwork, so a failed
// connection is never given a disconnect command.
bool g_networkConnected = false;

// Must run before FreeDeviceLibrary, because netCommand is an entry of the loaded library. The
// flag is cleared either way, so a second call sends nothing.
void DisconnectNetwork() {
  if (g_networkConnected && g_deviceLibrary.netCommand) g_deviceLibrary.netCommand(1, nullptr);
  g_networkConnected = false;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The format's first %s becomes the path ("%%" a percent sign). The
// localised formats come from a file, so they never reach printf.
std::string Format(const std::string& format, const std::string& path) {
  // With "100%% of %s" and the path "a.ini" the result is "100% of a.ini". A second %s or a lone %
  // is copied as it stands, and the inserted path is not scanned again, so a percent sign in it is
  // harmless.
  std::string text;
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      text += '%';
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && !filled) {
      text += path;
      filled = true;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

void Complain(const std::string& text, const std::string& caption) {
  MessageBeep(static_cast<UINT>(-1));
  ShowMessageBox(GetFocus(), text, caption, MB_OK | MB_ICONSTOP);
}

// A localised box whose text is a format filled with the path.
void ComplainLocalised(int formatId, const std::string& path) {
  char caption[33] = {}, format[257] = {};
  LoadLocString(21002, caption, sizeof caption);
  LoadLocString(formatId, format, sizeof format);
  Complain(Format(format, path), caption);
}

// The stored handle can outlive its window, so it counts only while IsWindow confirms it; callers
// need to test for null alone.
HWND MainWindow() {
  HWND main = nullptr;
  GetAttribute(ATTR_MAIN_WND, &main);
  return main != nullptr && IsWindow(main) ? main : nullptr;
}

// Releases and closes an opened scanner.
void CloseScanner(bool opened, DWORD handle, bool reserved) {
  // The release needs an open handle, so it comes before the close. If the open worked but the
  // reservation failed, only the close is sent.
  if (reserved) DeviceCommand(handle, NDCMD_RELEASE, &g_deviceReservation, nullptr, &g_scannerStatus);
  if (opened) DeviceClose(handle, &g_scannerStatus);
}

// Everything an open loaded before it failed.
TW_UINT16 OpenFailed(bool opened, DWORD handle, bool reserved, bool libraryLoaded) {
  CloseScanner(opened, handle, reserved);
  if (libraryLoaded) {
    DisconnectNetwork();
    FreeDeviceLibrary();
  }
  FreeLocStrings();
  return TWRC_FAILURE;
}

// A description the source cannot scan with: no resolution to work from.
bool UsableInfo(const ScannerInfo& info) {
  return info.caps.baseResolution != 0 && info.caps.maxResolution != 0 && info.caps.opticalX != 0 &&
         info.caps.opticalY != 0;
}

}  // namespace

LONG GetModelCode(const char*) { return 2; }

int ReturnTrue(...) { return 1; }

void BuildColorCube() {
  for (int v = 0; v < 256; ++v) {
    // v / 51 maps a channel to six levels, 0 to 5, and the three table entries add up to one
    // palette index from 0 to 215. Red 255, green 128 and blue 60 give 180 + 12 + 1 = 193.
    g_cubeIndex[0][v] = static_cast<BYTE>(v / 51 * 36);
    g_cubeIndex[1][v] = static_cast<BYTE>(v / 51 * 6);
    g_cubeIndex[2][v] = static_cast<BYTE>(v / 51);
  }
  // The palette is made once and kept for later opens; the tables are simply filled again with the
  // same values.
  if (g_cubePalette == nullptr) g_cubePalette = CreateCubePalette();
}

// A channel outside 0 to 2 gets the red table instead of reading past the array.
const BYTE* CubeIndexTable(int channel) { return g_cubeIndex[channel < 0 || channel > 2 ? 0 : channel]; }

HPALETTE CubePalette() { return g_cubePalette; }

// EnableSource installs this only after the main window has been created, so the redraw has a
// window to work on.
void CALLBACK UI_ToneRefreshTimerProc(HWND, UINT message, UINT_PTR, DWORD) {
  if (message != WM_TIMER) return;
  UI_DeferToneRefresh(static_cast<UINT>(-1));
  Window().UI_RedrawWithTones(FALSE);
  for (const SliderSlot& slider : g_store.layout.sliders) Window().UI_ShowSliderValue(slider.slider);
}

TW_UINT16 OpenSource() {
  // 1-2: the localisation file.
  const std::string locPath = WindowsFilePath(kLocFileName);
  // The texts come first because later failures take their messages from them. Until they are
  // read, the messages here have to be built in, and there is nothing yet for OpenFailed to undo.
  if (!FileExists(locPath)) {
    Complain(Format("Can not found the localization file %s.\nPlease reinstall Brevik TWAIN for Scan.", locPath),
             "Error");
    return TWRC_FAILURE;
  }
  if (!ReadLocFile(locPath.c_str(), LocKeyIds())) {
    Complain(Format("The localization file %s is invalid.\nPlease reinstall Brevik TWAIN for Scan.", locPath),
             "Error");
    FreeLocStrings();
    return TWRC_FAILURE;
  }
  // 3-5: the scanner library, and a network scanner's connection.
  const std::string libraryPath = GetDeviceLibraryPath();
  if (!FileExists(libraryPath)) {
    ComplainLocalised(21089, libraryPath);
    return OpenFailed(false, 0, false, false);
  }
  if (!LoadDeviceLibrary(libraryPath, g_session.NetworkMode)) {
    ComplainLocalised(21217, libraryPath);
    return OpenFailed(false, 0, false, false);
  }
  if (g_session.NetworkMode) {
    char product[kProductNameChars + 1] = {};
    LoadStringA(g_store.instance ? g_store.instance : LocModule(), kStringProductName, product, sizeof product);
    // A refused connection leaves g_networkConnected false, so OpenFailed frees the library but
    // sends no disconnect.
    if (g_deviceLibrary.netCommand == nullptr || g_deviceLibrary.netCommand(0, product) == 0) {
      Complain("Network Access Fail", "Error");
      return OpenFailed(false, 0, false, true);
    }
    g_networkConnected = true;
  }
  // 6-7: the scanner: open (retried for a while), reserve, ready, describe.
  SetDefaultDeviceInfo(&g_store.info);
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const DWORD port = GetPortAddress();
  DWORD handle = 0;
  g_scannerStatus.size = dll32::kStatusSize;
  const DWORD first = ClockNow();
  bool opened;
  // Retries pause on the clock, so a scanner that is off costs the time
  // allowed and no more.
  while (!(opened = DeviceOpen(&handle, port, &g_scannerStatus) == 0)) {
    if (ClockNow() - first >= kOpenRetryMs) break;
    ClockSleep(kOpenRetryPauseMs);
  }
  bool reserved = false, ok = opened;
  // reserved is set apart from ok, so a later failure still knows that a reservation must be
  // released.
  if (ok) ok = reserved = DeviceCommand(handle, NDCMD_RESERVE, nullptr, &g_deviceReservation, &g_scannerStatus) == 0;
  if (ok) ok = WaitDeviceReady(handle, 0, &g_scannerStatus) == 0;
  if (ok) {
    InitScannerInfoRecord(&g_store.info);
    ok = DeviceCommand(handle, NDCMD_GET_INFO, nullptr, &g_store.info.head, &g_scannerStatus) == 0 &&
         UsableInfo(g_store.info);
  }
  SetCursor(cursor);
  // Past this point the scanner is both open and reserved, which is why the tone buffer failure
  // below passes true for each flag.
  if (!ok) return OpenFailed(opened, handle, reserved, true);

  // 8-15: the session.
  SetAttrInt(ATTR_DEVICE_HANDLE, static_cast<LONG>(handle));
  // The model code is read-only through the store.
  g_store.modelCode = GetModelCode(FieldText(g_store.info.ident.product, sizeof g_store.info.ident.product).c_str());
  BuildColorCube();
  // Defaults go in before the settings file is read into the same session record; the other way
  // round they would overwrite the user's stored values.
  SetDefaultSettings(&g_store.info, &g_store.session, &g_store.preferences);
  BuildAllCapabilities(&g_store.info, CurrentJob());
  ReadSettingsFile(kSettingsFileName, FALSE, &g_store.session);
  ReadPreferences();
  if (!UI_AllocToneBuffers()) {
    FreeJobs(TRUE);
    return OpenFailed(true, handle, true, true);
  }
  // Done after the settings are read, so the session starts with toFile at 0 whatever the job held
  // before.
  if (ScanJob* job = CurrentJob()) job->toFile = 0;
  return TWRC_SUCCESS;
}

TW_UINT16 EnableSource(BOOL showUi) {
  ApplyChangedCapabilities(CurrentJob());
  ScanWindowShown = FALSE;
  if (!showUi) return TWRC_SUCCESS;
  // A window left from an earlier enable is only shown again; registering classes, creating it and
  // filling it from the job happen once.
  if (HWND main = MainWindow()) {
    ShowWindow(main, SW_SHOW);
    ScanWindowShown = TRUE;
    return TWRC_SUCCESS;
  }
  const WindowLink& window = Window();
  HINSTANCE instance = g_store.instance ? g_store.instance : LocModule();
  if (!window.UI_RegisterClasses(instance) || !window.UI_CreateMainWindow(instance, &g_store.layout)) {
    g_session.ConditionCode = TWCC_OPERATIONERROR;
    return TWRC_FAILURE;
  }
  SetToneRefreshProc(UI_ToneRefreshTimerProc);
  window.UI_RefreshFromJob();
  RefreshFrameLimits(FALSE);
  SetAttrInt(ATTR_UNIT, GetAttrInt(ATTR_UNIT));
  ScanWindowShown = TRUE;
  return TWRC_SUCCESS;
}

// Nothing is freed here, so the next enable finds the same window and takes its short path.
TW_UINT16 DisableSource(BOOL showUi) {
  HWND main = MainWindow();
  if (!showUi && main != nullptr) ShowWindow(main, SW_HIDE);
  return TWRC_SUCCESS;
}

TW_UINT16 CloseSource() {
  // Messages still queued are dispatched while the windows and session data they refer to exist.
  PumpMessages();
  if (HWND main = MainWindow()) {
    char help[129] = {};
    GetPrivateProfileStringA(kHelpSection, kHelpKey, kDefaultHelpFile, help, sizeof help,
                             WindowsFilePath(kSettingsFileName).c_str());
    // Help is told to quit while the main window still exists, since WinHelp identifies its caller
    // by that handle.
    WinHelpA(main, help, HELP_QUIT, 0);
    Window().UI_DestroyWindows();
    for (HWND w : {g_store.layout.ownerWindow, g_store.layout.previewPane, g_store.layout.helpWindow}) {
      // Destroying one window can take others with it, so each handle is tested again before use.
      if (w != nullptr && IsWindow(w)) DestroyWindow(w);
    }
    // Windows refuses to unregister a class that still has windows, so this follows their
    // destruction.
    Window().UI_UnregisterClasses(g_store.instance ? g_store.instance : LocModule());
  }
  const DWORD handle = static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE));
  // Without a loaded library no device command can be sent. The handle was read above, before the
  // attribute is set to 0.
  if (g_deviceLibrary.module != nullptr) CloseScanner(true, handle, true);
  SetAttrInt(ATTR_DEVICE_HANDLE, 0);
  DisconnectNetwork();
  FreeDeviceLibrary();
  FreeJobs(TRUE);
  UI_FreeToneBuffers();
  FreeLocStrings();
  return TWRC_SUCCESS;
}
