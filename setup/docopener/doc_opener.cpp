// DocOpener: opens the document named on its command line with the program
// the shell associates with it. When Acrobat Reader 5.0 or later is missing,
// or the shell knows no program for the document, the reader's installer
// lying beside DocOpener ("ar50*.exe") is run first and waited for.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kReaderKey[] = "Software\\Adobe\\Acrobat Reader";
constexpr char kReaderProgram[] = "\\AcroRd32.exe";
constexpr char kInstallerPattern[] = "ar50*.exe";
constexpr char kInstallerClass[] = "InstallShield_Win";
constexpr char kInstallerTitlePart[] = "Acrobat";
constexpr int kMinimumMajor = 5;
constexpr int kMinimumMinor = 0;
constexpr DWORD kWaitStepMs = 1000;
constexpr int kNameChars = 260;
constexpr INT_PTR kBadFormat = 11;        // ERROR_BAD_FORMAT
constexpr INT_PTR kAssocIncomplete = 27;  // SE_ERR_ASSOCINCOMPLETE
constexpr INT_PTR kNoAssoc = 31;          // SE_ERR_NOASSOC

// The document: everything after the program name, unchanged.
std::string DocumentOf(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// A version key's name as major.minor; false when it is not a number.
bool ParseVersion(const char* name, int* major, int* minor) {
  char* end = nullptr;
  long high = std::strtol(name, &end, 10);
  if (end == name) return false;
  long low = 0;
  if (*end == '.') low = std::strtol(end + 1, nullptr, 10);
  *major = static_cast<int>(high);
  *minor = static_cast<int>(low);
  return true;
}

bool FileExists(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Acrobat Reader 5.0 or later with its program present. Versions compare
// as numbers (10.0 is later than 5.0).
bool ReaderInstalled() {
  HKEY versions = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kReaderKey, 0, KEY_READ, &versions) != ERROR_SUCCESS) return false;
  bool found = false;
  char name[kNameChars + 1];
  for (DWORD index = 0; !found; ++index) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(versions, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    int major = 0, minor = 0;
    if (!ParseVersion(name, &major, &minor) || major < kMinimumMajor ||
        (major == kMinimumMajor && minor < kMinimumMinor)) {
      continue;
    }
    OutputDebugStringA(name);
    OutputDebugStringA("\n");
    HKEY installPath = nullptr;
    if (RegOpenKeyExA(versions, (std::string(name) + "\\InstallPath").c_str(), 0, KEY_READ, &installPath) !=
        ERROR_SUCCESS) {
      continue;
    }
    char folder[kNameChars + 1] = {};
    DWORD bytes = kNameChars;
    if (RegQueryValueExA(installPath, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &bytes) ==
        ERROR_SUCCESS) {
      found = FileExists(std::string(folder) + kReaderProgram);
    }
    RegCloseKey(installPath);
  }
  RegCloseKey(versions);
  return found;
}

HWND FindInstallerWindow() {
  for (HWND window = FindWindowA(nullptr, nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
    if (GetParent(window)) continue;
    char className[kNameChars + 1] = {}, title[kNameChars + 1] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    if (lstrcmpiA(className, kInstallerClass) == 0 && std::strstr(title, kInstallerTitlePart)) return window;
  }
  return nullptr;
}

// Runs the first "ar50*.exe" of the folder, by its full path, and waits
// until it ends or its window, once seen, is gone.
void RunInstaller(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + kInstallerPattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  std::string program = folder + found.cFileName;
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return;
  }
  HWND window = nullptr;
  while (WaitForSingleObject(process.hProcess, kWaitStepMs) == WAIT_TIMEOUT) {
    if (!window) {
      window = FindInstallerWindow();
    } else if (!IsWindow(window)) {
      break;
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

INT_PTR Open(const std::string& document, const std::string& folder) {
  return reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", document.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string document = DocumentOf(GetCommandLineA());
  if (document.empty()) return 0;
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0;
  std::string folder = path;
  folder.resize(folder.find_last_of('\\') + 1);

  INT_PTR result = 0;
  if (ReaderInstalled()) {
    result = Open(document, folder);
    if (result != kBadFormat && result != kAssocIncomplete && result != kNoAssoc) return result == 0 ? 1 : 0;
  }
  RunInstaller(folder);
  result = Open(document, folder);
  return result == 0 ? 1 : 0;
}
