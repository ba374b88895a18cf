// The launcher object and the start of the properties program: the device
// mode goes over in a temporary exchange file, the page plug-ins registered
// for the requested groups go on the command line, and the program starts in
// the console user's session when the caller runs as the system account.
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "launcher/launcher_internal.h"

namespace {

// The command line of the properties program, at most this many characters.
constexpr int kCommandLineChars = 519;
constexpr DWORD kInputIdleMs = 5000;
constexpr int kRegistryNameChars = 32;  // names and plug-in files of at most 31 characters
constexpr char kPluginRoot[] = "Software\\Corvane\\";
constexpr char kTempPrefix[] = "CV";

// Ties a bit of the requested groups to the registry subkey, below the driver's own key, that
// lists the page plug-ins of that group.
struct PageGroup {
  DWORD bit;
  const char* subkey;
};
// The order here is the order in which the groups' plug-ins reach the command line, and so decides
// which are left out when room runs short.
constexpr PageGroup kPageGroups[] = {
    {kPageGroupDocumentProperties, "\\Document Properties"},
    {kPageGroupPrinterProperties, "\\PrinterProperties"},
    {kPageGroupControl, "\\Control"},
    {kPageGroupStatus, "\\Status"},
};

// The string library and the count of launcher objects alive in the process.
HMODULE g_stringLibrary = nullptr;
LONG g_references = 0;
bool g_severalLowTextFlag = false;

// An empty path means no file, so calling this again does nothing.
void DeleteAndClear(char* path) {
  if (path[0]) DeleteFileA(path);
  path[0] = 0;
}

// Creates a unique exchange file in the folder, writes the devmode and keeps
// its path; false (and no file) when that cannot be done.
bool WriteExchangeFile(const char* folder, const EXTDEVMODE& devMode, char* path) {
  path[0] = 0;
  // With 0 as the number, GetTempFileName picks an unused name and creates the empty file itself.
  // That is why the failures below must delete it.
  if (!GetTempFileNameA(folder, kTempPrefix, 0, path)) {
    path[0] = 0;
    return false;
  }
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteAndClear(path);
    return false;
  }
  DWORD written = 0;
  // A short write, as on a full disk, counts as failure too, so no partial devmode is handed over.
  BOOL ok = WriteFile(file, &devMode, sizeof devMode, &written, nullptr) && written == sizeof devMode;
  // The file is open without sharing, so it must be closed before it can be deleted or read by the
  // properties program.
  CloseHandle(file);
  if (!ok) DeleteAndClear(path);
  return ok != FALSE;
}

// Stands in when the caller has no devmode: all zero except the device name and the two sizes, 156
// + 462 = 618 bytes together.
void DefaultExchangeDevMode(const char* printerName, EXTDEVMODE* devMode) {
  ZeroMemory(devMode, sizeof *devMode);
  auto* bytes = reinterpret_cast<BYTE*>(devMode);
  lstrcpynA(reinterpret_cast<char*>(bytes), printerName, 32);  // dmDeviceName: 31 characters and the NUL
  *reinterpret_cast<WORD*>(bytes + 36) = 156;                   // dmSize
  *reinterpret_cast<WORD*>(bytes + 38) = 462;                   // dmDriverExtra
}

}  // namespace

namespace launcher {
// Null when the library couldn't be loaded or no launcher object is alive, so users must check it.
HMODULE StringLibrary() { return g_stringLibrary; }
// Gives out a reference because CheckLowInk flips the flag in place.
bool& SeveralLowTextFlag() { return g_severalLowTextFlag; }
}  // namespace launcher

using namespace launcher;

CDPrintProcessorUI::CDPrintProcessorUI() {
  tempFile_[0] = 0;
  defaultTempFile_[0] = 0;
  if (!g_stringLibrary) {
    // Mapped as a data file: strings and dialog templates can be read, but no code of the library
    // runs.
    g_stringLibrary = LoadLibraryExA("CVtsystr.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    g_references = 0;
    g_severalLowTextFlag = false;
  }
  ++g_references;
}

// Removes the exchange files still on disk, so an object must outlive a program that may still
// read them. The last object also frees the library.
CDPrintProcessorUI::~CDPrintProcessorUI() {
  DeleteAndClear(tempFile_);
  DeleteAndClear(defaultTempFile_);
  if (--g_references <= 0) {
    g_references = 0;
    if (g_stringLibrary) FreeLibrary(g_stringLibrary);
    g_stringLibrary = nullptr;
  }
}

CDPrintProcessorUI& CDPrintProcessorUI::operator=(const CDPrintProcessorUI& other) {
  if (this != &other) {
    lstrcpynA(tempFile_, other.tempFile_, MAX_PATH);
    lstrcpynA(defaultTempFile_, other.defaultTempFile_, MAX_PATH);
  }
  return *this;
}

// Points into the object, so it is valid as long as the object is. The path is empty when there is
// no exchange file.
LPSTR CDPrintProcessorUI::GetTempFile() { return tempFile_; }

// Returns the number of characters copied. On failure it is 0 and a usable buffer holds an empty
// string.
int CDPrintProcessorUI::LoadText(UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!g_stringLibrary) return 0;
  return LoadStringA(g_stringLibrary, id, buffer, size);
}

#if K940_LAUNCHER_HAS_WIDE
// As LoadText, but size counts wide characters, not bytes.
int CDPrintProcessorUI::LoadTextW(UINT id, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!g_stringLibrary) return 0;
  return LoadStringW(g_stringLibrary, id, buffer, size);
}
#endif

// Adds one /EXTPAGE switch per plug-in registered below the key and returns how many were added.
// The command line must already be a terminated string; size is its limit with the NUL. A missing
// key simply gives 0.
int AppendPagePlugins(const char* key, char* commandLine, int size) {
  HKEY groupKey = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, key, &groupKey) != ERROR_SUCCESS) return 0;
  int count = 0;
  int length = static_cast<int>(std::strlen(commandLine));
  for (DWORD index = 0;; ++index) {
    char name[kRegistryNameChars];
    // Any result but success ends the loop, including the normal end of the subkeys.
    if (RegEnumKeyA(groupKey, index, name, sizeof name) != ERROR_SUCCESS) break;
    HKEY pluginKey = nullptr;
    if (RegOpenKeyA(groupKey, name, &pluginKey) != ERROR_SUCCESS) continue;
    char dll[kRegistryNameChars];
    // The query overwrites this with the length it read, so it is set afresh for each plug-in.
    LONG dllSize = sizeof dll;
    LONG read = RegQueryValueA(pluginKey, "DllName", dll, &dllSize);
    RegCloseKey(pluginKey);
    if (read != ERROR_SUCCESS || dll[0] == 0) continue;
    // A plug-in that does not fit whole is left out; the sheet shows the others.
    if (length + 10 + static_cast<int>(std::strlen(dll)) >= size) continue;
    // The 10 in the test above is the length of the switch with both blanks. At length 500 and
    // size 520, a 9-character name ends at 519 and fits with its NUL; one of 10 does not.
    std::snprintf(commandLine + length, size - length, " /EXTPAGE %s", dll);
    length += static_cast<int>(std::strlen(commandLine + length));
    ++count;
  }
  RegCloseKey(groupKey);
  return count;
}

// Writes the devmode to an exchange file, builds the command line and starts the program. With
// wait, the handles are closed and cleared on return. Without it, handles in info belong to the
// caller, and the exchange file stays until the next launch or the end of this object.
BOOL CDPrintProcessorUI::LaunchPropertiesApp(HWND window, HANDLE printer, DWORD groups, WORD requestBits,
                                             const EXTDEVMODE* devMode, const EXTDEVMODE* defaultDevMode,
                                             PROCESS_INFORMATION* info, BOOL wait) {
  if (!printer) return FALSE;
  Block printerInfo;
  if (!ReadPrinterInfo(printer, 2, &printerInfo)) return FALSE;
  const auto* info2 = reinterpret_cast<const PRINTER_INFO_2A*>(printerInfo.get());
  // Both names point into printerInfo, which therefore has to stay in scope until the command line
  // is complete.
  const char* printerName = info2->pPrinterName ? info2->pPrinterName : "";
  const char* driverName = info2->pDriverName ? info2->pDriverName : "";

  // The object has one pair of paths, so files of an earlier launch are removed before the paths
  // are used again.
  DeleteAndClear(tempFile_);
  DeleteAndClear(defaultTempFile_);

  char folder[MAX_PATH];
  if (!ExchangeFolder(folder, MAX_PATH)) return FALSE;

  // The caller's devmode is copied: the request word is changed on the copy only.
  EXTDEVMODE exchange;
  if (devMode)
    std::memcpy(&exchange, devMode, sizeof exchange);
  else
    DefaultExchangeDevMode(printerName, &exchange);
  exchange.dmRequest |= requestBits;
  // Document properties alone can gain the control pages, either because the devmode requests them
  // or because the caller may open them. A request bit turned into a group is cleared from the
  // copy.
  if ((groups & kPageGroupDocumentProperties) && !(groups & kPageGroupControl)) {
    if (exchange.dmRequest & kRequestControlPages) {
      groups |= kPageGroupControl;
      exchange.dmRequest &= static_cast<WORD>(~kRequestControlPages);
    } else if (CallerMayOpenControlPages()) {
      groups |= kPageGroupControl;
    }
  }
  if (!WriteExchangeFile(folder, exchange, tempFile_)) return FALSE;

  char program[MAX_PATH];
  char commandLine[kCommandLineChars + 1];
  CommandLine line(commandLine, sizeof commandLine);
  char number[16];
  // The chain stops at the first part that fails, and fits then keeps the later steps from
  // running.
  bool fits = PropertiesProgramPath(program, MAX_PATH) && line.AppendQuoted(program) && line.Append(" /DEVMODE ") &&
              line.AppendQuoted(tempFile_) && line.Append(" /PRINTER ") && line.AppendQuoted(printerName);
  if (fits && window) {
    // Window handles have 32 significant bits even on 64-bit Windows, so the cast to int loses
    // nothing.
    std::snprintf(number, sizeof number, "%d", static_cast<int>(reinterpret_cast<INT_PTR>(window)));
    fits = line.Append(" /HWND ") && line.Append(number);
  }
  // The default devmode is optional: if its switch doesn't fit, the line is cut back to where it
  // was and the launch goes on without it.
  if (fits && defaultDevMode && WriteExchangeFile(folder, *defaultDevMode, defaultTempFile_)) {
    int before = line.length();
    if (!line.Append(" /DEFAULTDEVMODE ") || !line.AppendQuoted(defaultTempFile_)) {
      line.Truncate(before);
      DeleteAndClear(defaultTempFile_);
    }
  }
  if (!fits) {
    // The default file needs no cleanup here, because it is written only when the line fits.
    DeleteAndClear(tempFile_);
    return FALSE;
  }

  // Status alone ends with " /STSONLY": keep room for it.
  constexpr char kStatusOnly[] = " /STSONLY";
  // Compared after the control group may have been added, and true only if status is the sole
  // group.
  const bool statusOnly = groups == kPageGroupStatus;
  // For status alone this is 520 - 9 = 511, so the plug-ins end at 510 characters at most and the
  // suffix brings the line to 519 plus the NUL.
  const int room = static_cast<int>(sizeof commandLine) - (statusOnly ? static_cast<int>(sizeof kStatusOnly) - 1 : 0);
  int plugins = 0;
  for (const PageGroup& group : kPageGroups) {
    if (!(groups & group.bit)) continue;
    char key[sizeof kPluginRoot + 260 + 32];
    std::snprintf(key, sizeof key, "%s%s%s", kPluginRoot, driverName, group.subkey);
    plugins += AppendPagePlugins(key, commandLine, room);
  }
  if (plugins == 0) return FALSE;  // the exchange file stays until the object goes
  if (statusOnly) lstrcatA(commandLine, kStatusOnly);

  PROCESS_INFORMATION local = {};
  PROCESS_INFORMATION* process = info ? info : &local;
  // Null unless the caller runs as the system account and a console user is found.
  HANDLE token = GetConsoleUserToken();
  bool started = StartProgram(token, program, commandLine, process);
  if (token) CloseHandle(token);
  if (!started) {
    DeleteAndClear(tempFile_);
    return FALSE;
  }
  ClockWaitForInputIdle(process->hProcess, kInputIdleMs);
  if (wait) {
    ClockWait(process->hProcess, INFINITE);
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
    // Cleared so that a caller who passed info can't close the same handles twice.
    process->hProcess = process->hThread = nullptr;
    // The program has ended and no longer needs the file, so GetTempFile gives an empty path after
    // a launch with wait.
    DeleteAndClear(tempFile_);
  } else if (process == &local) {
    CloseHandle(local.hProcess);
    CloseHandle(local.hThread);
  }
  return TRUE;
}

// Opens the control pages alone, without a window or a devmode of the caller. Without wait, the
// handles go to info, or are closed here if info is null.
BOOL CDPrintProcessorUI::LaunchControlPages(HANDLE printer, PROCESS_INFORMATION* info, WORD requestBits, BOOL wait) {
  PROCESS_INFORMATION process = {};
  if (!LaunchPropertiesApp(nullptr, printer, kPageGroupControl, requestBits, nullptr, nullptr, &process, wait))
    return FALSE;
  // A program waited for has ended and its handles are closed already.
  if (wait) {
    // Nothing of the ended program is handed out, not even its id, which Windows may give to
    // another process.
    if (info) ZeroMemory(info, sizeof *info);
    return TRUE;
  }
  if (!process.hProcess) return FALSE;
  if (info) {
    *info = process;
  } else {
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  return TRUE;
}

#if K940_LAUNCHER_HAS_CLOSE_WINDOW
// If no window is found, info and its handles stay untouched and the caller can try again later.
// TRUE means that the window was asked to close; the message is posted, so it may still be open on
// return.
BOOL CDPrintProcessorUI::CloseLaunchedWindow(PROCESS_INFORMATION* info) {
  if (!info || info->dwProcessId == 0) return FALSE;
  HWND window = FindProcessWindow(info->dwProcessId);
  if (!window) return FALSE;
  // The handles go with the information, so they are not left open.
  if (info->hProcess) CloseHandle(info->hProcess);
  if (info->hThread) CloseHandle(info->hThread);
  ZeroMemory(info, sizeof *info);
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}
#endif

DWORD GetConsoleSessionId() {
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  if (!kernel) return 0;
  using SessionIdFn = DWORD(WINAPI*)();
  // Looked up at run time, so the module also loads on systems whose kernel32 lacks this function;
  // the session is then reported as 0.
  auto sessionId = reinterpret_cast<SessionIdFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "WTSGetActiveConsoleSessionId")));
  DWORD id = sessionId ? sessionId() : 0;
  FreeLibrary(kernel);
  return id;
}

// The caller must close the token. A null result covers every case without one, and callers then
// act in their own session.
HANDLE CDPrintProcessorUI::GetConsoleUserToken() {
  if (!CallerRunsAsSystem()) return nullptr;
  DWORD session = GetConsoleSessionId();
  // 0xFFFFFFFF means that no session is attached to the console at the moment, as during a switch
  // of users.
  if (session == 0 || session == 0xFFFFFFFF) return nullptr;
  HMODULE wtsapi = LoadLibraryA("wtsapi32.dll");
  if (!wtsapi) return nullptr;
  using QueryTokenFn = BOOL(WINAPI*)(ULONG, PHANDLE);
  auto queryToken = reinterpret_cast<QueryTokenFn>(reinterpret_cast<void*>(GetProcAddress(wtsapi, "WTSQueryUserToken")));
  HANDLE token = nullptr;
  if (!queryToken || !queryToken(session, &token)) token = nullptr;
  FreeLibrary(wtsapi);
  return token;
}

// Walks the top-level windows from the front and returns the first main window of the process, or
// null.
HWND FindProcessWindow(DWORD processId) {
  for (HWND window = FindWindowA(nullptr, nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
    // Passes over windows with an owner, such as dialogs, and windows without children, so that
    // hidden helper windows aren't taken for the main one.
    if (GetParent(window) || !GetWindow(window, GW_CHILD)) continue;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}
