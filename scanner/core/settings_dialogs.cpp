// The settings menu's Load, Save and Save As with the common file dialogs,
// each with a hook that adds the choice of overwriting or appending (load)
// or of saving the current job or all jobs (save).
#include <windows.h>

#include <commdlg.h>

#include <cstring>
#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/settings_file.h"

namespace {

// Lets the user pick a settings file and then has it read or written. RunDialog shows the common
// dialog while ChoiceHook adds two radio buttons to it and stores the answer in a Choice, which
// the hook reaches through g_choice. The load and save functions remember the chosen file as the
// current one before they pass it on with that answer, and SaveSettings uses the remembered name
// to skip the dialog.
constexpr char kFilter[] = "TWAIN Setting (*.TWN)|*.twn|";
constexpr char kInitialName[] = "*.twn";
// Each pair of radio button numbers must stay adjacent and in this order, because CheckRadioButton
// treats them as a range.
constexpr int kLoadGroup = 550, kLoadOverwrite = 551, kLoadAppend = 552;
constexpr int kSaveGroup = 22316, kSaveCurrent = 555, kSaveAll = 556;
constexpr int kKeyLoadGroup = 22322, kKeyOverwrite = 22320, kKeyAppend = 22321;
constexpr int kKeySaveGroup = 22316, kKeySaveCurrent = 22314, kKeySaveAll = 22315;
constexpr int kAddedHeight = 46;  // room the hook adds below the dialog

struct Choice {
  bool load;
  bool second;  // append (load) or all jobs (save)
};

// Set only while a dialog is running. It points to the caller's local Choice, so RunDialog clears
// it as soon as the dialog returns.
Choice* g_choice = nullptr;

// The filter text with its separator (its last character) turned into zeros.
std::string FilterText() {
  std::string filter = kFilter;
  char separator = filter.back();
  for (char& c : filter) {
    if (c == separator) c = '\0';
  }
  // The extra zero ends the list: the dialog expects pairs of zero-terminated strings followed by
  // an empty one.
  return filter + '\0';
}

HWND AddControl(HWND dialog, const char* cls, const std::string& text, DWORD style, const RECT& r, int id) {
  HWND control = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, dialog, reinterpret_cast<HMENU>(id),
                                 GetModuleHandleA(nullptr), nullptr);
  // Without this the new control would use the system font instead of the dialog's.
  SendMessageA(control, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), TRUE);
  return control;
}

void AddChoice(HWND dialog, bool load) {
  RECT window;
  GetWindowRect(dialog, &window);
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + kAddedHeight,
               SWP_NOMOVE | SWP_NOZORDER);
  RECT client;
  GetClientRect(dialog, &client);
  // The client area is measured after the dialog has grown, so its last 46 pixels are the new
  // strip. With a client height of 300 the group box runs from 254 to 294 and the buttons from 272
  // to 288.
  int top = client.bottom - kAddedHeight;
  int width = client.right - 16;
  AddControl(dialog, "BUTTON", LocText(load ? kKeyLoadGroup : kKeySaveGroup), BS_GROUPBOX,
             RECT{8, top, 8 + width, top + kAddedHeight - 6}, load ? kLoadGroup : kSaveGroup);
  int first = load ? kLoadOverwrite : kSaveCurrent, second = load ? kLoadAppend : kSaveAll;
  AddControl(dialog, "BUTTON", LocText(load ? kKeyOverwrite : kKeySaveCurrent), BS_AUTORADIOBUTTON | WS_GROUP,
             RECT{16, top + 18, 16 + width / 2 - 12, top + 34}, first);
  AddControl(dialog, "BUTTON", LocText(load ? kKeyAppend : kKeySaveAll), BS_AUTORADIOBUTTON,
             RECT{16 + width / 2, top + 18, 8 + width - 8, top + 34}, second);
  // With more than one job in the list, appending or saving all jobs is preselected.
  bool several = GetAttrInt(ATTR_JOB_COUNT) > 1;
  CheckRadioButton(dialog, first, second, several ? second : first);
}

UINT_PTR CALLBACK ChoiceHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (g_choice == nullptr) return 0;
  if (message == WM_INITDIALOG) AddChoice(dialog, g_choice->load);
  // WM_DESTROY reaches the dialog before its child windows are destroyed, so the button can still
  // be queried here.
  if (message == WM_DESTROY) {
    g_choice->second = IsDlgButtonChecked(dialog, g_choice->load ? kLoadAppend : kSaveAll) == BST_CHECKED;
  }
  return 0;
}

// Runs the dialog; the chosen path, or empty when it was cancelled.
std::string RunDialog(bool load, Choice* choice) {
  std::string filter = FilterText();
  char file[256];
  lstrcpynA(file, kInitialName, sizeof file);
  char title[256] = {};
  char folder[256] = {};
  UI_PathHead(CurrentSettingsFile(), folder);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetFocus();
  ofn.hInstance = GetModuleHandleA(nullptr);
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
  // OFN_EXPLORER is not among the flags, so the hook receives the dialog box itself and can resize
  // it and add controls directly.
  ofn.lpfnHook = ChoiceHook;
  ofn.Flags = OFN_HIDEREADONLY | OFN_NONETWORKBUTTON | OFN_ENABLEHOOK |
              (load ? OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  g_choice = choice;
  BOOL ok = load ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  g_choice = nullptr;
  return ok ? std::string(file) : std::string();
}

}  // namespace

// "C:\scans\may\a.twn" gives "C:\scans\", and "C:\a.twn" gives "C:\". A null path, or one without
// a drive letter, gives empty text, and RunDialog then passes no initial folder.
void UI_PathHead(const char* path, char* head) {
  head[0] = '\0';
  if (path == nullptr || strlen(path) < 3 || path[1] != ':') return;
  // The drive and the first folder: "C:\" and up to the next backslash.
  const char* next = strchr(path + 3, '\\');
  size_t n = next ? static_cast<size_t>(next - path + 1) : 3;
  memcpy(head, path, n);
  head[n] = '\0';
}

int LoadSettingsDialog() {
  Choice choice = {true, false};
  std::string file = RunDialog(true, &choice);
  if (file.empty()) return 0;
  SetCurrentSettingsFile(file.c_str());
  return ReadSettingsFile(file.c_str(), choice.second, &g_store.session);
}

int SaveSettingsAs() {
  Choice choice = {false, false};
  std::string file = RunDialog(false, &choice);
  if (file.empty()) return 0;
  // Only the part after the last separator is searched for a dot, so "C:\my.dir\scan" still
  // becomes "C:\my.dir\scan.twn".
  std::string name = file.substr(file.find_last_of("\\/") == std::string::npos ? 0 : file.find_last_of("\\/") + 1);
  if (name.find('.') == std::string::npos) file += ".twn";
  SetCurrentSettingsFile(file.c_str());
  return WriteSettingsFile(file.c_str(), choice.second, &g_store.session);
}

int SaveSettings() {
  // A name of three characters or fewer, no longer than "C:\", counts as no file and opens the
  // dialog. A remembered file receives all jobs without asking.
  if (strlen(CurrentSettingsFile()) > 3) return WriteSettingsFile(CurrentSettingsFile(), TRUE, &g_store.session);
  return SaveSettingsAs();
}
