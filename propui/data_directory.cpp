// The per-user data directory and the layout style file's copy in it.
#include "propui/data_directory.h"

#include <shlobj.h>

namespace {

// Finds the folder for the pages' data files and readies the layout style file, one way on the NT
// platform and another on Windows 9x; the folder text ends in a backslash, which PrepareLayoutFile
// relies on when it appends the file name.
constexpr char kLayoutFile[] = "CVLayout.dat";
constexpr int kAppDataCreate = 0x801A;  // the application-data folder, created when missing

typedef HRESULT(WINAPI* GetFolderPathFn)(HWND, int, HANDLE, DWORD, LPSTR);

CString SystemFile(const char* name) {
  char path[MAX_PATH] = "";
  GetSystemDirectoryA(path, MAX_PATH);
  CString full = path;
  full += "\\";
  full += name;
  return full;
}

}  // namespace

bool RunningOnWindowsNT() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

CString FindDataDirectory() {
  CString directory;
  if (RunningOnWindowsNT()) {
    HMODULE shfolder = LoadLibraryA("shfolder.dll");
    if (!shfolder) return directory;
    auto getFolderPath = reinterpret_cast<GetFolderPathFn>(reinterpret_cast<void*>(GetProcAddress(shfolder, "SHGetFolderPathA")));
    char path[MAX_PATH] = "";
    if (getFolderPath && SUCCEEDED(getFolderPath(nullptr, kAppDataCreate, nullptr, 0, path))) {
      directory = path;
      directory += "\\";
    }
    FreeLibrary(shfolder);
    return directory;
  }
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A filled buffer means a cut-off path, so it counts as not found.
  if (length == 0 || length >= MAX_PATH) return directory;
  char* slash = strrchr(path, '\\');
  // The backslash itself stays: "C:\Dir\app.exe" becomes "C:\Dir\".
  if (slash) slash[1] = '\0';
  directory = path;
  return directory;
}

void PrepareLayoutFile(const CString& dataDirectory) {
  const CString source = SystemFile(kLayoutFile);
  if (RunningOnWindowsNT()) {
    // With an empty folder the bare file name would land in the current directory.
    if (dataDirectory.IsEmpty()) return;
    CString copy = dataDirectory + kLayoutFile;
    // TRUE makes the copy fail when the file exists, so a user's own copy is never overwritten.
    if (CopyFileA(source, copy, TRUE)) SetFileAttributesA(copy, FILE_ATTRIBUTE_NORMAL);
    return;
  }
  DWORD attributes = GetFileAttributesA(source);
  // The failure value has all bits set and would pass the read-only test alone.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesA(source, FILE_ATTRIBUTE_NORMAL);
  }
}
