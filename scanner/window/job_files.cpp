// The job's save-as dialog: file kinds by scan mode, the old-style common
// save dialog with its hook, taking or refusing the chosen name, and the
// path splitting around it.
#include "scanner/window/job_files.h"

#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/window/helpers.h"
#include "scanner/window/ui_seams.h"

namespace {

// The filter entries of the kinds 0 BMP, 1 TIF, 2 PCX, 3 PSD, 4 TGA, 5 JPG.
constexpr const char* kKindFilters[] = {
    "Bitmap (*.BMP)|*.bmp|",      "TIFF (*.TIF)|*.tif|",   "PCX (*.PCX)|*.pcx|",
    "Photoshop 2.5 (*.PSD)|*.psd|", "Targa (*.TGA)|*.tga|", "JPEG (*.JPG)|*.jpg|",
};
constexpr int kKindCount = 6;
constexpr int kJpegKindIndex = 5;

// The size of the save dialog's structure the dialog is run with (the
// layout without the later fields).
constexpr DWORD kOpenFileNameSize = 76;
constexpr DWORD kSaveFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLEHOOK;

// What the job can hold.
constexpr size_t kMaxNameChars = 31;
constexpr size_t kMaxFolderChars = 259;

constexpr int kMsgError = 21002;
constexpr int kMsgJobNameExist = 21076;
constexpr int kMsgErrorOpenFile = 21291;

// The name the hook writes back once the dialog has put the kind's pattern
// into the name field after a kind change.
constexpr UINT kRewriteName = WM_APP + 60;
std::string g_pendingName;

// JPEG option dialog.
constexpr int kTextJpegOption = 22270;
constexpr int kButtonOk = 22000;
constexpr int kButtonCancel = 22001;
constexpr int kFirstJpegChoice = 400;
LONG g_jpegChoice = 3;

size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/:"); }

void Refuse(int textId) {
  UI_Beep();
  UI_MessageBox(GetFocus(), textId, kMsgError, MB_OK | MB_ICONSTOP);
}

}  // namespace

void UI_PathFolder(const char* path, char* out) {
  const char* last = strrchr(path, '\\');
  const size_t n = last != nullptr ? static_cast<size_t>(last - path + 1) : 0;
  memmove(out, path, n);
  out[n] = '\0';
}

void UI_PathFileName(const char* path, char* out) {
  const char* last = strrchr(path, '\\');
  memmove(out, last != nullptr ? last + 1 : path, strlen(last != nullptr ? last + 1 : path) + 1);
}

void UI_RefreshJobList(int) { UI_ShowJobSize(); }

std::string UI_KindExtension(const std::string& entry) {
  const size_t open = entry.find('(');
  const size_t close = entry.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open + 3) return {};
  std::string extension = entry.substr(open + 3, close - open - 3);
  for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::string UI_ReplaceExtension(const std::string& name, const std::string& extension) {
  const size_t dot = name.rfind('.');
  const size_t separator = LastSeparator(name);
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
    return name + "." + extension;
  }
  return name.substr(0, dot + 1) + extension;
}

int UI_SaveJobAs(HWND owner, ScanJob* job) {
  if (job == nullptr) return 0;
  std::string filter;
  std::vector<LONG> kinds;
  for (LONG kind = 0; kind < kKindCount; ++kind) {
    if (!UI_ModeAllowsFormat(job->settings.UScMd, kind)) continue;
    filter += kKindFilters[kind];
    kinds.push_back(kind);
  }
  // A mode no file can hold: nothing to choose from.
  if (kinds.empty()) return 0;
  std::replace(filter.begin(), filter.end(), '|', '\0');
  const auto current = std::find(kinds.begin(), kinds.end(), job->fileFormat);
  const DWORD index = current != kinds.end() ? static_cast<DWORD>(current - kinds.begin()) + 1 : 1;

  char file[256] = {};
  lstrcpynA(file, job->fileName, sizeof file - 4);
  if (kinds[index - 1] != job->fileFormat) SetJobFileExtension(file, kinds[index - 1]);
  char title[256] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = kOpenFileNameSize;
  ofn.hwndOwner = owner;
  ofn.hInstance = LocModule();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = index;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrInitialDir = job->folder[0] != '\0' ? job->folder : nullptr;
  ofn.Flags = kSaveFlags;
  ofn.lpfnHook = Dlg_SaveAsHook;
  if (!GetSaveFileNameA(&ofn)) return 0;

  const DWORD chosen = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= kinds.size() ? ofn.nFilterIndex : index;
  job->fileFormat = kinds[chosen - 1];
  char folder[256], name[256];
  UI_PathFolder(file, folder);
  UI_PathFileName(file, name);
  // A name or folder the job cannot hold would be cut to another file's
  // name: refused, as a name another job has.
  if (strlen(name) > kMaxNameChars || strlen(folder) > kMaxFolderChars) {
    Refuse(kMsgErrorOpenFile);
  } else if (IsJobFileTaken(job->number, folder, name)) {
    Refuse(kMsgJobNameExist);
  } else {
    strcpy(job->folder, folder);
    strcpy(job->fileName, name);
  }
  return 1;
}

UINT_PTR CALLBACK Dlg_SaveAsHook(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return 1;
  if (message == kRewriteName) {
    SetDlgItemTextA(dialog, kSaveNameField, g_pendingName.c_str());
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int id = LOWORD(wParam);
  if (id == kSaveKindList && HIWORD(wParam) == CBN_SELCHANGE) {
    HWND list = GetDlgItem(dialog, kSaveKindList);
    const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    const LRESULT length = selected >= 0 ? SendMessageA(list, CB_GETLBTEXTLEN, selected, 0) : CB_ERR;
    if (length == CB_ERR) return 0;
    std::string entry(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(strlen(entry.c_str()));
    const std::string extension = UI_KindExtension(entry);
    if (extension.empty()) return 0;
    char name[256] = {};
    GetDlgItemTextA(dialog, kSaveNameField, name, sizeof name);
    // The dialog writes the kind's pattern into the name field after this
    // returns: the new name goes in after that, from a posted message.
    g_pendingName = UI_ReplaceExtension(name, extension);
    PostMessageA(dialog, kRewriteName, 0, 0);
    return 0;
  }
  if (id == IDOK) {
    const LRESULT selected = SendDlgItemMessageA(dialog, kSaveKindList, CB_GETCURSEL, 0, 0);
    if (selected == kJpegKindIndex && Dlg_JpegOption(dialog) == 2) return 1;
  }
  return 0;
}

INT_PTR Dlg_JpegOption(HWND owner) {
  return LocDialogBox(LocModule(), "TW_JPEG_OPTION", owner, Dlg_JpegOptionProc);
}

INT_PTR CALLBACK Dlg_JpegOptionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetLocWindowText(dialog, kTextJpegOption);
      RECT own, main = {};
      GetWindowRect(dialog, &own);
      if (g_store.layout.mainWindow != nullptr) GetWindowRect(g_store.layout.mainWindow, &main);
      SetWindowPos(dialog, nullptr, (main.left + main.right + own.left - own.right) / 2,
                   (main.top + main.bottom + own.top - own.bottom) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      g_jpegChoice = GetAttrInt(ATTR_JPEG_OPTION);
      CheckDlgButton(dialog, kFirstJpegChoice + g_jpegChoice, BST_CHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id > kFirstJpegChoice && id <= kFirstJpegChoice + 5) {
        g_jpegChoice = id - kFirstJpegChoice;
      } else if (id == kButtonOk) {
        SetAttrInt(ATTR_JPEG_OPTION, g_jpegChoice);
        EndDialog(dialog, 1);
      } else if (id == kButtonCancel) {
        EndDialog(dialog, 2);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}
