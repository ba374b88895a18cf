#include "tools/printdemo/printing_preferences.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlwapi.h>
#include <winddiui.h>
#include <winspool.h>

#include <functional>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "pages/paper/paper_ids.h"
#include "pages/quality/quality_ids.h"
#include "platform/classlib/testing/window_kit.h"
#include "propui/resource_ids.h"
#include "tools/printdemo/driver_printer.h"
#include "tools/printdemo/demo_files.h"

namespace printroad {

namespace {

// Where the driver's connection event registers the page plug-ins: under the
// driver's name as the product installs it.
constexpr char kPluginRoot[] = "Software\\Corvane\\";
constexpr char kInstalledDriver[] = "Corvane K940";
constexpr char kDocumentPages[] = "\\Document Properties";
constexpr char kStatusKey[] = "Software\\Corvane\\Corvane K940\\Status";
constexpr char kCloseEvent[] = "Global\\CVTSYCloseUI";
// The properties program's start is slow on the test machine (Patient).
constexpr DWORD kProgramDeadlineMs = 30000;

std::string InstalledKey() {
  std::string key = kPluginRoot;
  key += kInstalledDriver;
  return key;
}

// Polls until done or the (patient) deadline; through the clock, so a
// stopped clock cannot make it spin.
bool Until(DWORD deadlineMs, const std::function<bool()>& done) {
  const DWORD start = ClockNow(), limit = Patient(deadlineMs);
  while (!done()) {
    if (ClockNow() - start > limit) return false;
    ClockSleep(50);
  }
  return true;
}

// The page plug-ins as the driver registers them when a printer connection
// is made (the printer event PRINTER_EVENT_ADD_CONNECTION, sent here as the
// spooler sends it): under the installed driver's name, with the suite's
// files copied into the system folder where missing. What the event added
// that was not there before goes again when this ends.
class ConnectionRegistration {
 public:
  ConnectionRegistration(const std::string& library, const std::wstring& printer) {
    HKEY key = nullptr;
    keyWasThere_ = RegOpenKeyExA(HKEY_CLASSES_ROOT, InstalledKey().c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    for (const char* name : kSystemFolderFiles) {
      const std::string path = std::string(system) + "\\" + name;
      if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) missingFiles_.push_back(path);
    }
    HMODULE driver = LoadLibraryA(library.c_str());  // loaded already by the printer's set-up
    using Event = BOOL(WINAPI*)(LPWSTR, int, DWORD, LPARAM);
    auto event = driver ? reinterpret_cast<Event>(reinterpret_cast<void*>(GetProcAddress(driver, "DrvPrinterEvent")))
                        : nullptr;
    std::wstring name = printer;
    ok_ = event && event(name.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0);
    if (driver) FreeLibrary(driver);
  }
  ~ConnectionRegistration() {
    if (!keyWasThere_) SHDeleteKeyA(HKEY_CLASSES_ROOT, InstalledKey().c_str());
    for (const std::string& path : missingFiles_) DeleteFileA(path.c_str());
  }
  ConnectionRegistration(const ConnectionRegistration&) = delete;
  ConnectionRegistration& operator=(const ConnectionRegistration&) = delete;
  bool ok() const { return ok_; }

 private:
  // The files the connection event copies into the system folder.
  static constexpr const char* kSystemFolderFiles[] = {
      "CVTsyStr.DLL", "CVInkUtl.DLL", "CVVJLAY.DLL", "CVVJQLTY.DLL", "CVVJPAPR.DLL",
      "CVVJMNT.DLL",  "CVTSYUI.exe",  "CVLAYOUT.DLL", "CVGETST.DLL", "CVTSYUI.RDL",
      "CVLAY.RDL",    "CVLayout.dat", "CVQLTY.RDL",   "CVPAPR.RDL",  "CVMNT.RDL",
  };
  bool keyWasThere_ = false, ok_ = false;
  std::vector<std::string> missingFiles_;
};

// The launcher looks for the plug-ins under the printer's driver name; the
// driver registers them under the installed driver's. The demonstration's
// driver has a name of its own, so the registered "Document Properties"
// plug-ins are given to it too while this lives.
class PluginsForDriver {
 public:
  explicit PluginsForDriver(const std::wstring& driver) : key_(kPluginRoot + Narrow(driver)) {
    HKEY from = nullptr;
    std::string pages = InstalledKey();
    pages += kDocumentPages;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, pages.c_str(), 0, KEY_READ, &from) != ERROR_SUCCESS) return;
    char name[32];
    for (DWORD i = 0; RegEnumKeyA(from, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
      char dll[MAX_PATH] = "";
      LONG size = sizeof dll;
      const std::string sub = std::string(name) + "\\DllName";
      if (RegQueryValueA(from, sub.c_str(), dll, &size) != ERROR_SUCCESS || !dll[0]) continue;
      const std::string to = key_ + kDocumentPages + "\\" + sub;
      if (RegSetValueA(HKEY_CLASSES_ROOT, to.c_str(), REG_SZ, dll, static_cast<DWORD>(strlen(dll))) == ERROR_SUCCESS)
        ++count_;
    }
    RegCloseKey(from);
  }
  ~PluginsForDriver() { SHDeleteKeyA(HKEY_CLASSES_ROOT, key_.c_str()); }
  PluginsForDriver(const PluginsForDriver&) = delete;
  PluginsForDriver& operator=(const PluginsForDriver&) = delete;
  int count() const { return count_; }

 private:
  std::string key_;
  int count_ = 0;
};

HWND CurrentPage(HWND sheet) {
  DWORD_PTR page = 0;
  if (!SendMessageTimeoutA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0, SMTO_ABORTIFHUNG, Patient(2000), &page)) return nullptr;
  return reinterpret_cast<HWND>(page);
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, Patient(2000), &answer);
  return static_cast<LRESULT>(answer);
}

// The sheet's page at index once it is shown and holds the control.
HWND ShowPage(HWND sheet, int index, int control) {
  HWND page = nullptr;
  if (!wkit::SelectSheetPage(sheet, index)) return nullptr;
  Until(wkit::kDeadlineMs, [&] {
    page = CurrentPage(sheet);
    return page && GetDlgItem(page, control) && IsWindowVisible(page);
  });
  return page && GetDlgItem(page, control) ? page : nullptr;
}

// The user's part, on the helper thread: false with the reason when a step
// fails, after pressing the sheet's Cancel when there is one.
bool PlayTheUser(const std::string& caption, const std::string& folder, PreferencesRun* run, std::string* error) {
  HWND sheet = wkit::WaitForWindow(0, caption.c_str(), "#32770", kProgramDeadlineMs);
  if (!sheet) return *error = "the properties program's sheet \"" + caption + "\" did not come", false;
  auto fail = [&](const std::string& why) {
    *error = why;
    wkit::ClickButton(sheet, IDCANCEL);
    return false;
  };
  auto capture = [&](const char* name) {
    const std::string path = folder + "\\" + name;
    if (!wkit::CaptureWindowToFile(sheet, path)) return false;
    run->pictures.push_back(path);
    return true;
  };

  // The paper page: landscape.
  HWND paper = ShowPage(sheet, 0, IDC_ORIENT_LANDSCAPE);
  if (!paper) return fail("the paper page did not show");
  wkit::ClickButton(paper, IDC_ORIENT_LANDSCAPE);
  if (!Until(wkit::kDeadlineMs,
             [&] { return Ask(GetDlgItem(paper, IDC_ORIENT_LANDSCAPE), BM_GETCHECK) == BST_CHECKED; }))
    return fail("landscape was not chosen on the paper page");
  if (!capture("properties-paper.bmp")) return fail("no picture of the paper page");

  // The quality page: the slider's draft end, then monochrome, the first
  // colour type of the list, by keys as a user may choose them.
  HWND quality = ShowPage(sheet, 1, IDC_QUALITY_SLIDER);
  if (!quality) return fail("the quality page did not show");
  HWND slider = GetDlgItem(quality, IDC_QUALITY_SLIDER), colours = GetDlgItem(quality, IDC_QUALITY_COLOR_LIST);
  wkit::PostKeys(slider, {VK_HOME});
  if (!Until(wkit::kDeadlineMs, [&] { return Ask(slider, TBM_GETPOS) == 0; }))
    return fail("the quality slider did not move to draft");
  if (!Until(wkit::kDeadlineMs, [&] { return Ask(colours, LVM_GETITEMCOUNT) > 0; }))
    return fail("the quality page lists no colour types");
  wkit::PostKeys(colours, {VK_HOME});
  if (!Until(wkit::kDeadlineMs, [&] { return Ask(colours, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0; }))
    return fail("monochrome was not chosen on the quality page");
  if (!capture("properties-quality.bmp")) return fail("no picture of the quality page");

  // The layout page, as it stands.
  if (!ShowPage(sheet, 2, 2394)) return fail("the layout page did not show");
  if (!capture("properties-layout.bmp")) return fail("no picture of the layout page");

  wkit::ClickButton(sheet, IDOK);
  if (!wkit::WaitForWindowGone(sheet, kProgramDeadlineMs)) return fail("the sheet stayed after OK");
  return true;
}

}  // namespace

bool HoldsTheChoices(const DEVMODEW& dm) {
  // Draft: DMRES_DRAFT, or the resolution the driver turned it into (below
  // its 600 dots an inch across).
  const bool draft = dm.dmPrintQuality == DMRES_DRAFT || (dm.dmPrintQuality > 0 && dm.dmPrintQuality < 600);
  return dm.dmOrientation == DMORIENT_LANDSCAPE && draft && dm.dmColor == DMCOLOR_MONOCHROME;
}

std::string DescribeChoices(const DEVMODEW& dm) {
  std::string quality;
  if (dm.dmPrintQuality == DMRES_DRAFT || (dm.dmPrintQuality > 0 && dm.dmPrintQuality < 600))
    quality = "draft";
  else if (dm.dmPrintQuality < 0)
    quality = "quality " + std::to_string(dm.dmPrintQuality);
  else
    quality = std::to_string(dm.dmPrintQuality) + "x" + std::to_string(dm.dmYResolution);
  return std::string(dm.dmOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait") + ", " + quality + ", " +
         (dm.dmColor == DMCOLOR_MONOCHROME ? "monochrome" : "colour");
}

bool ChoosePrintingPreferences(const std::string& pictureFolder, PreferencesRun* run, std::string* error) {
  *run = {};
  constexpr char kLibrary[] = "TsyUiNT.dll";
  DriverPrinterSetUp printer(kLibrary);
  if (!printer.ok()) return *error = printer.error(), false;
  ConnectionRegistration registration(ProgramFolder() + kLibrary, printer.name());
  if (!registration.ok()) return *error = "the driver refuses the printer connection event", false;
  PluginsForDriver plugins(printer.driver());
  if (plugins.count() == 0) return *error = "the printer connection event registered no page plug-ins", false;
  std::vector<BYTE> in = printer.DefaultDevMode();
  if (in.empty()) return *error = "the driver gives no default device mode", false;
  std::vector<BYTE> out(in.size());
  HANDLE handle = nullptr;
  std::wstring name = printer.name();
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return *error = "the driver's printer does not open", false;

  const std::string caption = Narrow(name) + " Properties";
  std::string helperError;
  LONG answer = 0;
  {
    wkit::ModalDriver user([&] { return PlayTheUser(caption, pictureFolder, run, &helperError); });
    answer = DocumentPropertiesW(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                 reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  }
  ClosePrinter(handle);
  if (!helperError.empty()) return *error = helperError, false;
  if (answer != IDOK) return *error = "the preferences ended with " + std::to_string(answer) + ", not OK", false;
  run->devmode = out;
  return true;
}

StatusWindowProgram::StatusWindowProgram(const std::string& printer) {
  // A window the user hid into the tray starts there again: shown for this run.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kStatusKey, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) {
    DWORD state = 1, size = sizeof state;
    if (RegQueryValueExA(key, "SmallUiStatus", nullptr, nullptr, reinterpret_cast<BYTE*>(&state), &size) ==
            ERROR_SUCCESS &&
        state == 0) {
      const DWORD shown = 1;
      restoreShown_ = RegSetValueExA(key, "SmallUiStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&shown),
                                     sizeof shown) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
  }
  closeEvent_ = CreateEventA(nullptr, TRUE, FALSE, kCloseEvent);
  const std::string folder = ProgramFolder();
  std::string line = "\"" + folder + "CVTSYUI.exe\" /PRINTER \"" + printer + "\" /EXTPAGE CVVJsts.dll /STSONLY";
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (!closeEvent_ ||
      !CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process_))
    process_ = {};
}

StatusWindowProgram::~StatusWindowProgram() {
  if (process_.hProcess) {
    if (ClockWait(process_.hProcess, 0) != WAIT_OBJECT_0) {
      SetEvent(closeEvent_);
      if (ClockWait(process_.hProcess, Patient(5000)) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  if (closeEvent_) CloseHandle(closeEvent_);
  if (restoreShown_) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kStatusKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
      const DWORD hidden = 0;
      RegSetValueExA(key, "SmallUiStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&hidden), sizeof hidden);
      RegCloseKey(key);
    }
  }
}

HWND StatusWindowProgram::Window(DWORD deadlineMs) {
  if (!window_ && process_.hProcess)
    window_ = wkit::WaitForWindow(process_.dwProcessId, nullptr, "#32770", deadlineMs);
  return window_ && GetDlgItem(window_, IDC_STATUS_TEXT) ? window_ : nullptr;
}

std::string StatusWindowProgram::Text() {
  return window_ ? wkit::WindowText(GetDlgItem(window_, IDC_STATUS_TEXT)) : std::string();
}

std::string StatusWindowProgram::WaitForText(const std::string& other, DWORD deadlineMs) {
  std::string text;
  if (!Window(kProgramDeadlineMs)) return text;
  Until(deadlineMs, [&] {
    text = Text();
    return !text.empty() && text != other;
  });
  return !text.empty() && text != other ? text : std::string();
}

bool StatusWindowProgram::Capture(const std::string& path, std::string* text) {
  if (!Window(kProgramDeadlineMs)) return false;
  const bool captured = wkit::CaptureWindowToFile(window_, path);
  *text = Text();
  return captured;
}

int StatusWindowProgram::Progress() {
  DWORD_PTR position = 0;
  if (!window_ || !SendMessageTimeoutA(GetDlgItem(window_, IDC_STATUS_PROGRESS), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG,
                                       Patient(5000), &position))
    return -1;
  return static_cast<int>(position);
}

bool StatusWindowProgram::CaptureProgress(const std::string& path) {
  if (!Window(kProgramDeadlineMs)) return false;
  // The window on top, so the screen shows its bar.
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
  const bool captured = wkit::CaptureWindowToFile(GetDlgItem(window_, IDC_STATUS_PROGRESS), path);
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
  return captured;
}

bool StatusWindowProgram::Close(DWORD deadlineMs) {
  if (!process_.hProcess || !closeEvent_) return false;
  SetEvent(closeEvent_);
  return ClockWait(process_.hProcess, Patient(deadlineMs)) == WAIT_OBJECT_0;
}

}  // namespace printroad
