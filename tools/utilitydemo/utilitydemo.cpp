// utilitydemo: the main job's look at the settings utility, on the
// simulated device the print demonstration used. It checks the firmware
// against an updater file that knows 1.02, starts COR940SU.exe (a first
// run: the settings key is removed before), reports what the program's
// start-up sent the device, raises a clock event on the panel and shows the
// clock the device got, has the program scan a sheet of the feeder to Scan
// To entry 1 (<folder>\scans) through the scanner's data source, opens the
// settings with "/setup", pictures the button bar and the copy page into
// the folder, and ends the program with "/shutdown". Then it answers the
// panel's Scan To and PC copy itself, as the program does, and prints the
// copy through the print road: a new page picture of the device. Last it
// tells whether every job the device printed reported its ink usage.
// Never shipped.
//
//   utilitydemo <device and picture folder> [dpi of the copy's pages, 300]
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/testing/patience.h"
#include "common/testing/wine_version.h"
#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "device/scanner/scanner.h"
#include "platform/classlib/testing/window_kit.h"
#include "tools/printdemo/ink_levels.h"
#include "tools/twainscan/source_install.h"
#include "tools/utilitydemo/panel_events.h"
#include "tools/utilitydemo/panel_scans.h"
#include "tools/utilitydemo/road_print_target.h"
#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"
#include "utility/services/scan_to_menu.h"

namespace {

using simdevice::Bytes;

constexpr char kMainTitle[] = "Corvane K940 Settings";
constexpr char kDialogTitle[] = "Corvane K940 Settings Utility";
constexpr int kCopyButton = 2125;   // on the button bar
constexpr int kCopyTypeBox = 2203;  // on the copy page
constexpr DWORD kWaitMs = 60000;    // stretched on the slow test machine
constexpr int kScanDpi = 75;        // the panel's colour mode
constexpr char kClockScale[] = "20";  // the program's waits between pages and polls

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What became of a scan the panel asked for: the file and what it shows.
void ReportScan(const char* what, bool saved, const std::string& path, int page) {
  if (!saved) {
    std::printf("  %s: no file (%s expected)\n", what, path.c_str());
    return;
  }
  std::printf("  %s: %s, %s\n", what, path.c_str(), DescribeScan(path, kScanDpi, page).c_str());
}

std::string Text(const Bytes& bytes, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < bytes.size() && bytes[i]; ++i) {
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
  }
  return text;
}

std::string ClockText(const Bytes& clock) {
  char text[40];
  std::snprintf(text, sizeof text, "%02u.%02u.20%02u %02u:%02u:%02u", clock[0], clock[1],
                (clock[2] << 8 | clock[3]) % 100, clock[4], clock[5], clock[6]);
  return text;
}

bool RunToEnd(const std::string& program, const std::string& switches) {
  DWORD exitCode = 0;
  return RunProgram("\"" + program + "\" " + switches, kWaitMs, &exitCode);
}

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK VisitControl(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ControlSearch*>(data);
  if (GetDlgCtrlID(child) != search->id || !IsWindowVisible(child)) return TRUE;
  search->found = child;
  return FALSE;
}

// The control with this identifier anywhere inside the window, if visible.
HWND VisibleControl(HWND window, int id) {
  ControlSearch search{id, nullptr};
  EnumChildWindows(window, &VisitControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The window's picture as <folder>\<name>.bmp; the path, or "" when it failed.
std::string Picture(HWND window, const std::string& folder, const char* name) {
  if (!wkit::CaptureWindow(window, name)) return "";
  std::string path = folder + "\\" + name + ".bmp";
  return CopyFileA((ScreensFolder() + "\\" + name + ".bmp").c_str(), path.c_str(), FALSE) ? path : "";
}

void CheckFirmware() {
  std::string info = utility::MFPServices::GetProgramPath("fwinfo.ini");
  WritePrivateProfileStringA("K940", "File_Ver", "102", info.c_str());
  utility::MFPServices services;
  bool failed = true;
  double device = 0, newest = 0;
  bool older = services.CheckFirmware(failed, &device, &newest);
  if (failed) {
    std::printf("  firmware: the device did not answer\n");
  } else {
    std::printf("  firmware %.2f, newest %.2f%s\n", device, newest, older ? ": an update is offered" : "");
  }
  DeleteFileA(info.c_str());
}

void ReportStart(simdevice::UtilitySide& side) {
  Bytes block = side.SettingsBlock();
  std::printf("  settings block: %u bytes, fax station \"%s\" \"%s\", clock %s\n", static_cast<unsigned>(block.size()),
              Text(block, 0, 20).c_str(), Text(block, 20, 60).c_str(), ClockText(side.DeviceClock()).c_str());
  std::string items;
  for (const simdevice::ScanToItem& item : side.ScanToMenu()) {
    if (!item.present) continue;
    items += (items.empty() ? "" : ", ") + Text(item.text, 0, item.text.size());
  }
  std::printf("  Scan To menu: %s\n", items.empty() ? "empty" : items.c_str());
  auto rows = side.SpeedDial();
  std::printf("  speed dial: %u rows\n", static_cast<unsigned>(rows.size()));
  for (const Bytes& row : rows) std::printf("    %2u %s\n", row[0], Text(row, 1, 21).c_str());
}

// The settings dialog's two pictures; false when the dialog did not open.
bool PictureSettings(const std::string& program, DWORD processId, const std::string& folder) {
  if (!RunToEnd(program, "/setup")) return false;
  HWND dialog = wkit::WaitForWindow(processId, kDialogTitle, "#32770", kWaitMs);
  if (!dialog) return false;
  std::string main = Picture(dialog, folder, "settings-main");
  std::printf("  settings opened with /setup: %s\n", main.empty() ? "no picture" : main.c_str());
  HWND copy = VisibleControl(dialog, kCopyButton);
  if (copy) PostMessageA(copy, BM_CLICK, 0, 0);
  if (copy && WaitUntil(kWaitMs, [&] { return VisibleControl(dialog, kCopyTypeBox) != nullptr; })) {
    std::string page = Picture(dialog, folder, "settings-copy");
    std::printf("  copy page: %s\n", page.empty() ? "no picture" : page.c_str());
  } else {
    std::printf("  copy page: did not open\n");
  }
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  return wkit::WaitForWindowGone(dialog, kWaitMs);
}

// The panel's Scan To and PC copy answered here, as the program answers
// them; the copy is printed through the print road onto the device, which
// pictures it as the next job's page.
bool AnswerThePanel(const std::string& folder, const std::string& scans, int dpi, simdevice::UtilitySide& side,
                    simdevice::Scanner& scanner) {
  utility::MFPServices services;
  PanelEvents events(services);
  if (!events.Start()) {
    std::printf("  this tool's event window or poller did not start\n");
    return false;
  }
  std::string second = utility::MFPServices::MakeImageFileName(scans, utility::kFileBmp);
  scanner.LoadFeeder(1);
  bool scanned = events.Raise(side, ScanToEvent(), kWaitMs) && Exists(second);
  ReportScan("Scan To answered by this tool", scanned, second, 2);

  printroad::Road road;
  std::string error;
  if (!road.Open(folder, 0, &error, true, true)) {
    std::printf("  PC copy: the print road does not open (%s)\n", error.c_str());
    return false;
  }
  CopySettingsPrinter settingsPrinter;
  RoadPrintTarget target(road, dpi);
  utility::SetPrintTarget(&target);
  scanner.LoadFeeder(1);
  bool handled = settingsPrinter.ok() && events.Raise(side, CopyEvent(), kWaitMs);
  utility::SetPrintTarget(nullptr);
  road.Close();
  char page[64] = "";
  if (target.deviceJob() > 0) std::snprintf(page, sizeof page, "job-%04d-page-1.bmp", target.deviceJob());
  bool printed = handled && page[0] && Exists(folder + "\\" + page);
  if (printed) {
    std::printf("  PC copy answered by this tool (80 %%, through the print road at %d dpi): %s\\%s\n", dpi,
                folder.c_str(), page);
  } else {
    std::printf("  PC copy: not printed (%s)\n", !settingsPrinter.ok() ? "the copy's settings printer is missing"
                                               : !handled             ? "the event was not handled"
                                                                      : target.error().c_str());
  }
  return scanned && printed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: utilitydemo <device and picture folder> [dpi of the copy's pages]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int dpi = argc == 3 ? std::atoi(argv[2]) : 300;
  if (dpi < 72 || dpi > 600) {
    std::fprintf(stderr, "utilitydemo: the resolution must be 72 to 600 dpi\n");
    return 2;
  }
  SetEnvironmentVariableA(simdevice::kDeviceDirVariable, folder.c_str());
  SetEnvironmentVariableA("K940_CLOCK_SCALE", kClockScale);
  simdevice::Device device(folder);
  simdevice::UtilitySide side(device);
  simdevice::Scanner scanner(folder);
  scanner.Reset();  // the feeder's sheets count from 1
  std::printf("Settings utility\n");
  if (FindWindowA(nullptr, kMainTitle)) {
    std::fprintf(stderr, "utilitydemo: a settings utility runs already\n");
    return 1;
  }
  CheckFirmware();
  std::string installError;
  if (!InstallDataSource(&installError)) std::printf("  the scanner's data source: %s", installError.c_str());

  SHDeleteKeyA(HKEY_LOCAL_MACHINE, utility::CSettingsKey::GetKeyPath().c_str());
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path);
  program = program.substr(0, program.find_last_of('\\') + 1) + "COR940SU.exe";
  std::string line = "\"" + program + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "utilitydemo: COR940SU.exe does not start (%lu)\n", GetLastError());
    return 1;
  }
  CloseHandle(pi.hThread);
  HWND main = wkit::WaitForWindow(pi.dwProcessId, kMainTitle, nullptr, kWaitMs, false);
  DWORD_PTR answer = 0;
  if (!main || !SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, Patient(kWaitMs), &answer)) {
    std::fprintf(stderr, "utilitydemo: COR940SU.exe did not finish its start\n");
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return 1;
  }
  std::printf("  COR940SU.exe started (first run); it sent the device:\n");
  ReportStart(side);

  device.ClearLog();
  side.RaiseEvent({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  bool read = WaitUntil(kWaitMs, [&] { return side.PendingEvents().empty(); });
  SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, Patient(kWaitMs), &answer);  // its handler is over
  std::printf("  clock event on the panel: %s, device clock %s\n", read ? "handled" : "not handled",
              ClockText(side.DeviceClock()).c_str());

  // Scan To on the panel with a sheet in the feeder: the program scans it
  // through the data source into entry 1's folder.
  const std::string scans = folder + "\\scans";
  bool folderSet = UseScanFolder(scans);
  std::string first = utility::MFPServices::MakeImageFileName(scans, utility::kFileBmp);
  scanner.LoadFeeder(1);
  side.RaiseEvent(ScanToEvent());
  bool programScanned = folderSet && WaitUntil(kWaitMs, [&] { return Exists(first); }) &&
                        WaitUntil(kWaitMs, [&] { return side.PendingEvents().empty(); }) &&
                        SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, Patient(kWaitMs), &answer);
  ReportScan("Scan To through COR940SU.exe (entry 1, colour 75 dpi, a sheet in the feeder)", programScanned, first, 1);

  bool settings = PictureSettings(program, pi.dwProcessId, folder);
  if (!settings) std::printf("  the settings did not open and close\n");

  bool ended = RunToEnd(program, "/shutdown") && WaitForSingleObject(pi.hProcess, Patient(kWaitMs)) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  std::printf("  ended with /shutdown: %s\n", ended ? "yes" : "no (stopped)");

  bool panel = AnswerThePanel(folder, scans, dpi, side, scanner);
  // Every job the device printed reported its ink usage (the copy's too,
  // written before its printer went): its dot counters equal its own tally.
  const std::string usage = printroad::DotCountersAgainstPrintedDots(device);
  std::printf("ink usage of every job on the device: %s\n",
              usage.empty() ? "reported (its dot counters equal the dots it printed)" : ("NOT reported: " + usage).c_str());
  return read && programScanned && settings && ended && panel ? 0 : 1;
}
