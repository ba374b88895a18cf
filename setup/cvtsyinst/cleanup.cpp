// Removal helpers: the suite's copied INF files, a running program, file
// versions, and registry keys and values found by name or by a value.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstring>
#include <vector>

#include "setup/cvtsyinst/install_common.h"

namespace {

// The numbers tried run from oem0.inf to oem29.inf.
constexpr int kOemInfCount = 30;
// Serves as the default of the profile lookup in TSY_DeleteOemInf, where getting it back means the
// key was not found.
constexpr char kKeep[] = "DoNotDelete";
constexpr int kMaxProcesses = 1024;

// Looks up an export by name, so the library itself still loads on a Windows that lacks it. The
// result is null when the export is missing, and callers must test it before the call.
template <class T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Compares only the first n characters, ignoring case: "AbcDef" begins with "abc". The length test
// comes first because CompareStringA is told to read n characters of text, which a shorter text
// does not have.
bool StartsWith(const char* text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text, static_cast<int>(n),
                                                  prefix, static_cast<int>(n)) == CSTR_EQUAL;
}

// Ends a process; 1 when it ended (or is gone already), else 0. A process
// that cannot be opened counts as ended only when it no longer exists.
int TerminateProcessById(DWORD id) {
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
  // OpenProcess gives ERROR_INVALID_PARAMETER for an id that belongs to no process; a refusal for
  // lack of rights gives another code and so returns 0.
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER ? 1 : 0;
  if (!TerminateProcess(process, 1)) {
    CloseHandle(process);
    return 0;
  }
  // TerminateProcess only starts the ending. The wait, which has no time limit, holds the caller
  // until the process is really gone.
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  return 1;
}

// Windows NT 4 has no Toolhelp process functions, so TSY_KillSpecificAppUsingFilePath uses this to
// choose the PSAPI route there.
bool NtFour() {
  OSVERSIONINFOA version = {sizeof version};
  GetVersionExA(&version);
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5;
}

// Expects the wanted text in upper case already, since each entry is raised before the comparison.
// The walk ends with the first process that was ended; a match that could not be ended leaves
// killed at 0 and the search goes on.
int KillBySnapshot(const std::string& wanted) {
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  auto snapshot = Entry<HANDLE(WINAPI*)(DWORD, DWORD)>(kernel, "CreateToolhelp32Snapshot");
  auto first = Entry<BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*)>(kernel, "Process32First");
  auto next = Entry<BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*)>(kernel, "Process32Next");
  if (!snapshot || !first || !next) return 0;
  HANDLE list = snapshot(TH32CS_SNAPPROCESS, 0);
  if (list == INVALID_HANDLE_VALUE) return 0;
  int killed = 0;
  // The structure's size must be filled in before Process32First, which fails otherwise.
  PROCESSENTRY32 entry = {sizeof entry};
  for (BOOL more = first(list, &entry); more && !killed; more = next(list, &entry)) {
    if (Upper(entry.szExeFile) == wanted) killed = TerminateProcessById(entry.th32ProcessID);
  }
  CloseHandle(list);
  return killed;
}

// Finds the process by the full path of its executable, which must be passed in upper case. Like
// KillBySnapshot it stops after the first process it ended.
int KillByProcessList(const std::string& wanted) {
  HMODULE psapi = LoadLibraryA("PSAPI.DLL");
  if (!psapi) return 0;
  auto enumProcesses = Entry<BOOL(WINAPI*)(DWORD*, DWORD, DWORD*)>(psapi, "EnumProcesses");
  auto fileName = Entry<DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD)>(psapi, "GetModuleFileNameExA");
  auto baseName = Entry<DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD)>(psapi, "GetModuleBaseNameA");
  auto enumModules = Entry<BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*)>(psapi, "EnumProcessModules");
  int killed = 0;
  if (enumProcesses && fileName && baseName && enumModules) {
    std::vector<DWORD> ids(kMaxProcesses);
    DWORD bytes = 0;
    if (enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) {
      // EnumProcesses reports bytes, not entries: 200 bytes are 50 ids. At most 1024 ids fit the
      // buffer.
      for (DWORD i = 0; i < bytes / sizeof(DWORD) && !killed; ++i) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
        if (!process) continue;
        std::vector<HMODULE> modules(kMaxProcesses);
        DWORD moduleBytes = 0;
        char name[MAX_PATH] = {};
        // The first module of a process is its executable, so only modules[0] is asked for its
        // path. A process whose modules cannot be listed does not match.
        bool match = enumModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                                 &moduleBytes) &&
                     moduleBytes >= sizeof(HMODULE) && fileName(process, modules[0], name, sizeof name) &&
                     Upper(name) == wanted;
        // This handle has only query and read rights; TerminateProcessById opens its own with the
        // right to terminate.
        CloseHandle(process);
        if (match) killed = TerminateProcessById(ids[i]);
      }
    }
  }
  FreeLibrary(psapi);
  return killed;
}

// Copies the fixed part of a file's version resource to out. On false, out is untouched, which
// leaves the caller's zeros in place.
bool FixedVersion(const char* file, VS_FIXEDFILEINFO* out) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoA(file, 0, size, data.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The root block "\\" holds the fixed version data. The pointer received points into data, so
  // the structure is copied out before the vector is freed.
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info) return false;
  *out = *info;
  return true;
}

}  // namespace

// Removes each oemN.inf that has the given key in the given section, together with its .pnf. The
// key is looked up with quotes around it, so it must stand quoted in the INF. The result is 0
// whether or not anything was deleted.
TSY_EXPORT TSY_DeleteOemInf(const char* section, const char* key) {
  const std::string quoted = std::string("\"") + (key ? key : "") + "\"";
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string inf = std::string(windows) + "\\inf";
  for (int n = 0; n < kOemInfCount; ++n) {
    char infFile[MAX_PATH + 32], pnfFile[MAX_PATH + 32];
    wsprintfA(infFile, "%s\\oem%d.inf", inf.c_str(), n);
    wsprintfA(pnfFile, "%s\\oem%d.pnf", inf.c_str(), n);
    HANDLE probe = CreateFileA(infFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) continue;  // missing, or open elsewhere
    // The probe was opened without sharing, so it has to be closed before the profile lookup and
    // the deletion can reach the file.
    CloseHandle(probe);
    char value[kTextChars + 1] = {};
    GetPrivateProfileStringA(section, quoted.c_str(), kKeep, value, sizeof value, infFile);
    // A missing key returns the default and the file stays. Any other answer, even an empty value,
    // shows that the key exists and the file goes.
    if (std::strcmp(value, kKeep) != 0) {
      DeleteFileA(infFile);
      DeleteFileA(pnfFile);
    }
  }
  return 0;
}

TSY_EXPORT TSY_KillSpecificAppUsingFilePath(const char* program) {
  // Raised once here because both searches compare against upper-case names.
  const std::string wanted = Upper(program ? program : "");
  return NtFour() ? KillByProcessList(wanted) : KillBySnapshot(wanted);
}

// The sign tells which file is newer: positive for the first, negative for the second. The upper
// half (major and minor) decides, and the lower half counts only when the upper halves are equal.
// Version 4.10 against 4.2 gives 0x0004000A - 0x00040002 = 8. The result is also 0 when either
// version cannot be read, so 0 does not prove equality.
TSY_EXPORT TSY_CompareFileVersion(const char* first, const char* second) {
  VS_FIXEDFILEINFO a = {}, b = {};
  int result = 0;
  if (FixedVersion(first, &a) && FixedVersion(second, &b)) {
    result = a.dwFileVersionMS != b.dwFileVersionMS ? static_cast<int>(a.dwFileVersionMS - b.dwFileVersionMS)
                                                    : static_cast<int>(a.dwFileVersionLS - b.dwFileVersionLS);
  }
  DebugPrint("CompareFileVersion return %d\n", result);
  return result;
}

// On the NT family RegDeleteKeyA refuses a key that still has subkeys, and the result is then 0.
TSY_EXPORT TSY_RegDeleteKey(HKEY root, const char* subkey) {
  DebugPrint("Deleting %s\n", subkey);
  return RegDeleteKeyA(root, subkey) == ERROR_SUCCESS ? 1 : 0;
}

// The first value whose name begins with `text` is deleted.
TSY_EXPORT TSY_RegDeleteValue(HKEY root, const char* keyName, const char* text) {
  OutputDebugStringA("Enumerating ");
  OutputDebugStringA(keyName);
  OutputDebugStringA("\nWant to delete ");
  OutputDebugStringA(text);
  OutputDebugStringA("\n");
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Opens the key, or creates it when it is missing; the walk below then finds no values.
  if (RegCreateKeyExA(root, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    OutputDebugStringA("RegCreateKeyEx failed.\n");
    return 1;
  }
  for (DWORD index = 0;; ++index) {
    char name[kTextChars + 1] = {};
    // RegEnumValueA overwrites length with the length of the name found, so it must be set to the
    // full buffer size again on each pass.
    DWORD length = sizeof name;
    if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    OutputDebugStringA(name);
    OutputDebugStringA("\n");
    if (StartsWith(name, text)) {
      OutputDebugStringA("Deleting ");
      OutputDebugStringA(name);
      OutputDebugStringA("\n");
      RegDeleteValueA(key, name);
      break;
    }
  }
  RegCloseKey(key);
  return 1;
}

// Every subkey whose value `valueName` begins with `text` is deleted; the
// walk stays at an index whose subkey went, and moves on when a deletion
// fails.
TSY_EXPORT TSY_RegDeleteKeyByValue(HKEY root, const char* keyName, const char* valueName, const char* text) {
  DebugPrint("Want to delete a key under %s and the key's %s is equal to %s\n", keyName, valueName, text);
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(root, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    return 1;
  }
  // With subkeys A, B and C where only B matches, index 0 passes A, index 1 deletes B and then
  // sees C, and index 2 ends the walk. Moving on after the deletion would skip C.
  for (DWORD index = 0;;) {
    char name[kTextChars + 1] = {};
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY subkey = nullptr;
    bool matches = false;
    if (RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, &subkey) == ERROR_SUCCESS) {
      char value[kTextChars + 1] = {};
      // One byte less than the buffer, so the final zero survives and StartsWith gets a terminated
      // text even if the data has no terminator.
      DWORD bytes = kTextChars;
      DWORD type = 0;
      matches = RegQueryValueExA(subkey, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
                    ERROR_SUCCESS &&
                StartsWith(value, text);
      // Closed before the deletion, because a deleted key lingers until its last open handle is
      // closed.
      RegCloseKey(subkey);
    }
    if (matches && RegDeleteKeyA(key, name) == ERROR_SUCCESS) {
      DebugPrint("Deleting %s\n", name);
      continue;  // the next subkey now has this index
    }
    ++index;
  }
  RegCloseKey(key);
  return 1;
}
