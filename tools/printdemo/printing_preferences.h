// The printing preferences as an application opens them: DocumentPropertiesW
// with a prompt on a printer of the driver's user-interface library TsyUiNT,
// whose page starts the properties program CVTSYUI.exe with the page
// plug-ins the driver's printer connection event registered. A helper thread plays
// the user: landscape on the paper page, the draft end of the quality slider
// and monochrome on the quality page, a picture of each page, then OK.
// Beside it, the status-only properties program watching a printer. Never
// shipped.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace printroad {

struct PreferencesRun {
  std::vector<BYTE> devmode;         // what DocumentPropertiesW handed back
  std::vector<std::string> pictures;  // files written, one a page
};

// Opens the preferences, chooses landscape, draft and monochrome, captures
// each page into "<folder>\properties-paper.bmp", "-quality.bmp",
// "-layout.bmp" and presses OK. False with the reason when a step fails
// (the helper then cancels what it opened, so nothing is left waiting).
bool ChoosePrintingPreferences(const std::string& pictureFolder, PreferencesRun* run, std::string* error);

// "landscape, draft, monochrome" when the device mode holds those three;
// otherwise what it holds instead ("portrait, 600x600, colour").
std::string DescribeChoices(const DEVMODEW& dm);
bool HoldsTheChoices(const DEVMODEW& dm);

// The status-only properties program for a printer, started with the close
// event already there (the program looks for it once, when it starts): it
// shows its small status window; Close sets "Global\CVTSYCloseUI" and tells
// whether the program ended by it.
class StatusWindowProgram {
 public:
  explicit StatusWindowProgram(const std::string& printer);
  ~StatusWindowProgram();
  StatusWindowProgram(const StatusWindowProgram&) = delete;
  StatusWindowProgram& operator=(const StatusWindowProgram&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  // The status window, waiting for it up to the deadline; nullptr when none.
  HWND Window(DWORD deadlineMs);
  // The status line it shows now.
  std::string Text();
  // Waits until the status line is neither empty nor `other` (the window
  // asks once a second); the line then, or "" at the deadline.
  std::string WaitForText(const std::string& other, DWORD deadlineMs);
  // Captures the window into the file, with its status line as it was then.
  bool Capture(const std::string& path, std::string* text);
  // The progress bar's position (0 to 100), -1 without the window; and a
  // picture of the bar alone.
  int Progress();
  bool CaptureProgress(const std::string& path);
  // Sets the close event; true when the program ended by it before the deadline.
  bool Close(DWORD deadlineMs);

 private:
  PROCESS_INFORMATION process_ = {};
  HANDLE closeEvent_ = nullptr;
  HWND window_ = nullptr;
  bool restoreShown_ = false;
};

}  // namespace printroad
