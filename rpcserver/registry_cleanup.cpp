// Registry and file clean-up after the last printer of a driver is gone.
#include "rpcserver/registry_cleanup.h"

#include <cstring>

namespace {

// Takes a removed driver's traces out of the registry and the system folder. DeleteDriverSettings
// clears the driver's key under several roots with DeleteTreeRegKey, and only then drops the
// parent keys that DeleteKeyIfEmpty finds bare. UnregisterShellExt follows two registry lookups to
// a library and lets it unregister itself, while the USB part deletes values by name prefix. The
// functions share no state, and those returning nothing give their caller no sign of a failure.
constexpr char kCorvaneKey[] = "Software\\Corvane";
constexpr char kCopyHookKey[] = "Printers\\ShellEx\\CopyHookHandlers\\";
constexpr DWORD kValueChars = MAX_PATH;
// Registry value names are at most 16,383 characters.
constexpr DWORD kValueNameChars = 16384;
constexpr char kUsbPrintPrefix[] = "USBPRINT\\CORVANEK940";
constexpr char kUsbPrefix[] = "USB\\VID_0F3A&PID_0C52";

// A failed version query counts as the newer system, so DeleteDriverSettings then walks HKEY_USERS
// hive by hive.
bool WindowsNT5OrLater() {
  OSVERSIONINFOA version = {sizeof version};
  if (!GetVersionExA(&version)) return true;
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
}

// The default value of the key, or "" when key or value is missing.
std::string DefaultValue(HKEY root, const std::string& path) {
  char text[kValueChars] = {};
  LONG size = sizeof text;
  // The size is in bytes, 260 here. A longer value fails the call and gives "", just as a missing
  // key does.
  if (RegQueryValueA(root, path.c_str(), text, &size) != ERROR_SUCCESS) return "";
  text[sizeof text - 1] = '\0';
  return text;
}

// The length test comes first because CompareStringA is told to read exactly length characters of
// both texts. With the 21 characters of kUsbPrefix, "usb\vid_0f3a&pid_0c52\1" matches on its first
// 21, and a shorter name is refused at once.
bool StartsWithNoCase(const char* text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return std::strlen(text) >= length && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text,
                                                       static_cast<int>(length), prefix,
                                                       static_cast<int>(length)) == CSTR_EQUAL;
}

void DeleteValuesStartingWith(HKEY key, const char* prefix) {
  std::vector<char> name(kValueNameChars);
  for (DWORD index = 0;;) {
    // The call overwrites size with the length of the name it found, so the full capacity is set
    // again on each turn.
    DWORD size = kValueNameChars;
    if (RegEnumValueA(key, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // After a deletion the next value moves into this index: look at it again.
    if (StartsWithNoCase(name.data(), prefix) && RegDeleteValueA(key, name.data()) == ERROR_SUCCESS) continue;
    // Also reached when a matching value could not be deleted; stepping past it keeps the loop
    // from meeting it forever.
    ++index;
  }
}

}  // namespace

std::vector<std::string> UserHives() {
  std::vector<std::string> hives;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(HKEY_USERS, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    hives.push_back(name);
  }
  return hives;
}

const char* const kUsbProbeKeys[2] = {
    "System\\CurrentControlSet\\Control\\ASD\\Prob\\{9B4E7760-3196-11CF-97EA-00AA0034319D}",
    "System\\CurrentControlSet\\Control\\ASD\\Prob\\{CF2524C0-29AE-11CF-97EA-00AA0034319D}"};

// Works depth first, since RegDeleteKeyA on Windows NT refuses a key that still has subkeys. Index
// 0 is read on each turn because the next child moves up after a deletion. The result 1 says that
// the key could be opened, not that it is gone, hence the second look at each child.
int DeleteTreeRegKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  char child[256];
  for (;;) {
    DWORD size = sizeof child;
    if (RegEnumKeyExA(key, 0, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::string below = std::string(path) + "\\" + child;
    if (!DeleteTreeRegKey(root, below.c_str())) break;
    // A subkey that survived its deletion would be found first again.
    HKEY check = nullptr;
    if (RegOpenKeyExA(root, below.c_str(), 0, KEY_READ, &check) == ERROR_SUCCESS) {
      RegCloseKey(check);
      break;
    }
  }
  RegCloseKey(key);
  RegDeleteKeyA(root, path);
  return 1;
}

// A key whose counts cannot be read is kept, and a set default value counts as a value.
int DeleteKeyIfEmpty(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  DWORD subkeys = 0, values = 0;
  LONG rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || subkeys || values) return 0;
  return RegDeleteKeyA(root, path) == ERROR_SUCCESS ? 1 : 0;
}

// The driver's trees go first and the shared parents last, because a parent still holding this
// driver's key would not count as empty. A parent with another driver's settings stays.
void DeleteDriverSettings(const std::string& driver) {
  const std::string settings = std::string(kCorvaneKey) + "\\" + driver;
  DeleteTreeRegKey(HKEY_LOCAL_MACHINE, settings.c_str());
  DeleteTreeRegKey(HKEY_CLASSES_ROOT, settings.c_str());
  std::vector<std::string> userRoots;
  if (WindowsNT5OrLater()) {
    // A hive named ".DEFAULT" and a driver "X" lead to ".DEFAULT\Software\Corvane\X" under
    // HKEY_USERS.
    for (const std::string& hive : UserHives()) userRoots.push_back(hive + "\\");
  } else {
    DeleteTreeRegKey(HKEY_CURRENT_USER, settings.c_str());
    userRoots.push_back(".DEFAULT\\");
  }
  for (const std::string& user : userRoots) DeleteTreeRegKey(HKEY_USERS, (user + settings).c_str());

  DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, kCorvaneKey);
  DeleteKeyIfEmpty(HKEY_CLASSES_ROOT, kCorvaneKey);
  if (!WindowsNT5OrLater()) DeleteKeyIfEmpty(HKEY_CURRENT_USER, kCorvaneKey);
  for (const std::string& user : userRoots) DeleteKeyIfEmpty(HKEY_USERS, (user + kCorvaneKey).c_str());
}

void DeleteDriverFileCopies(const std::vector<std::string>& dependentFiles) {
  char system[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(system, MAX_PATH);
  // A result of MAX_PATH or more is the size the buffer would have needed, so system holds no
  // usable path then.
  if (length == 0 || length >= MAX_PATH) return;
  for (const std::string& entry : dependentFiles) {
    // The spooler lists dependent files as full paths: the copy in the
    // system folder has the name part.
    size_t slash = entry.find_last_of('\\');
    std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    if (name.compare(0, 2, "CV") != 0) continue;
    // The cut above is made only at a backslash, so an entry such as "CV/../x" arrives here whole
    // and is skipped.
    if (name.find_first_of(":/") != std::string::npos || name.find("..") != std::string::npos) continue;
    std::string copy = std::string(system) + "\\" + name;
    DeleteFileA(copy.c_str());
  }
}

// The handler key's default value is a class id, and that class's InProcServer32 key names the
// library. Both must still be registered when this runs, as the library is found through them
// alone.
void UnregisterShellExt(const std::string& driver) {
  std::string classId = DefaultValue(HKEY_CLASSES_ROOT, kCopyHookKey + driver);
  if (classId.empty()) return;
  std::string library = DefaultValue(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\InProcServer32");
  if (library.empty()) return;
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) return;
  using Unregister = HRESULT(STDAPICALLTYPE*)();
  if (auto unregister = reinterpret_cast<Unregister>(GetProcAddress(module, "DllUnregisterServer"))) unregister();
  FreeLibrary(module);
}

void DeleteUSBRegistryEntries() {
  for (const char* path : kUsbProbeKeys) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    DeleteValuesStartingWith(key, kUsbPrintPrefix);
    DeleteValuesStartingWith(key, kUsbPrefix);
    RegCloseKey(key);
  }
}
