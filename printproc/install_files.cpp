// The installer's file steps: the driver files the INF renames, the runtime
// libraries copied from the installation source when newer (a file in use
// is replaced at the next start through wininit.ini), the check for driver
// files still waiting for that, and the status pictures.
#include <windows.h>

#include <cstdio>

#include "printproc/driver_installer.h"

namespace installer9x {

namespace {

constexpr DWORD kFilesSectionChars = 1024;
constexpr DWORD kImagesSectionChars = 260;
constexpr DWORD kProfileValueChars = 260;
constexpr char kWinInit[] = "wininit.ini";
constexpr char kRenameSection[] = "rename";
constexpr char kMruKey[] = "InstallLocationsMRU";
constexpr char kCommonFolder[] = "..\\..\\Common\\Win9x\\";
constexpr char kServerFolder[] = "\\PRINTER$\\";
constexpr DWORD kCopyNewerAbsolute = 0x10040;  // SP_COPY_NEWER_ONLY | SP_COPY_SOURCE_ABSOLUTE
constexpr int kLastNumberedName = 999;

std::string WinInitPath() { return WindowsFolder() + "\\" + kWinInit; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The [Driver9xFiles] lines' target and source fields; false when the
// section cannot be read.
bool DriverFiles(const std::string& inf, std::vector<std::pair<std::string, std::string>>* files) {
  if (GetFileAttributesA(inf.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  for (const std::string& line : SectionLines(inf, "Driver9xFiles", kFilesSectionChars)) {
    std::vector<std::string> fields = Fields(line);
    files->emplace_back(Trim(fields[0]), fields.size() > 1 ? Trim(fields[1]) : std::string());
  }
  return true;
}

bool VersionOf(const std::string& path, VS_FIXEDFILEINFO* version) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof *fixed)
    return false;
  *version = *fixed;
  return true;
}

int Compare(DWORD a, DWORD b) { return a > b ? 1 : (a < b ? -1 : 0); }

// Copies the source beside the target under a free numbered name and has
// Windows put it in place at the next start.
bool CopyForRestart(const std::string& source, const std::string& target) {
  if (target.size() < 3) return false;
  for (int number = 1; number <= kLastNumberedName; ++number) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", number);
    const std::string name = target.substr(0, target.size() - 3) + digits;
    if (Exists(name)) continue;
    if (!CopyFileA(source.c_str(), name.c_str(), TRUE)) return false;
    return WritePrivateProfileStringA(kRenameSection, target.c_str(), name.c_str(), WinInitPath().c_str()) != FALSE;
  }
  return false;
}

}  // namespace

bool RenameFiles(const std::string& inf) {
  std::vector<std::pair<std::string, std::string>> files;
  if (!DriverFiles(inf, &files)) return false;
  const std::string system = SystemFolder() + "\\";
  // Both names lie in the system folder: a name with a folder in it (an INF
  // from another machine may hold anything) is left alone.
  for (const auto& [target, source] : files)
    if (IsBareFileName(source) && IsBareFileName(target) && !SameText(source, target))
      CopyFileA((system + source).c_str(), (system + target).c_str(), FALSE);
  return true;
}

void CheckFileInUse(const std::string& inf, const std::string& model) {
  if (IsWindowsMeOrLater() || !Exists(WinInitPath())) return;
  std::vector<std::pair<std::string, std::string>> files;
  if (!DriverFiles(inf, &files)) return;
  std::vector<std::string> pending;
  for (const std::string& line : SectionLines(WinInitPath(), kRenameSection, 32768)) {
    const size_t equals = line.find('=');
    pending.push_back(Trim(line.substr(0, equals)));
  }
  const std::string system = SystemFolder() + "\\";
  for (const auto& entry : files) {
    std::string target = Trim(entry.first);
    CharUpperA(target.data());
    if (target.find(".DLL") == std::string::npos) continue;
    for (const auto& key : pending) {
      if (!SameText(key, system + target)) continue;
      ShowNotice(kFileInUseText, model);
      return;
    }
  }
}

std::string RuntimeSourceFolder(const std::string& source) {
  if (source.size() >= 2 && source[0] == '\\' && source[1] == '\\') {
    const size_t slash = source.find_last_of('\\');
    if (slash < 2) return {};
    return source.substr(0, slash) + kServerFolder;
  }
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMruKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char list[64] = {}, location[MAX_PATH] = {};
  DWORD size = sizeof list - 1, type = 0;
  std::string folder;
  if (RegQueryValueExA(key, "MRUList", nullptr, &type, reinterpret_cast<BYTE*>(list), &size) == ERROR_SUCCESS &&
      type == REG_SZ && list[0]) {
    const char name[2] = {list[0], '\0'};
    size = sizeof location - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(location), &size) == ERROR_SUCCESS &&
        type == REG_SZ && location[0]) {
      folder = location;
      if (folder.back() != '\\') folder += '\\';
      folder += kCommonFolder;
    }
  }
  RegCloseKey(key);
  return folder;
}

void InstallFromSource(const std::string& source) {
  if (IsWindowsMeOrLater()) return;
  const std::string folder = RuntimeSourceFolder(source);
  if (folder.empty()) return;
  using InstallFile = BOOL(WINAPI*)(void* inf, void* context, PCSTR source, PCSTR root, PCSTR destination,
                                    DWORD style, void* callback, void* callbackContext);
  HMODULE setupapi = LoadLibraryA("setupapi.dll");
  auto install = setupapi ? reinterpret_cast<InstallFile>(
                                reinterpret_cast<void*>(GetProcAddress(setupapi, "SetupInstallFileA")))
                          : nullptr;
  const std::string system = SystemFolder() + "\\";
  for (const char* file : kRuntimeFiles) {
    const std::string from = folder + file, to = system + file;
    if (install)
      install(nullptr, nullptr, from.c_str(), nullptr, to.c_str(), kCopyNewerAbsolute, nullptr, nullptr);
    else
      CopyNewer(from, to);
  }
  if (setupapi) FreeLibrary(setupapi);
}

bool CopyNewer(const std::string& source, const std::string& target) {
  if (SameText(source, target)) return true;
  if (CopyFileA(source.c_str(), target.c_str(), TRUE)) return true;
  if (!Exists(target) || CompareFileVersion(source, target) <= 0) return false;
  if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return true;
  if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
  return CopyForRestart(source, target);
}

// Compared field by field rather than by the difference of the two
// numbers, which turns negative when they are far apart.
int CompareFileVersion(const std::string& a, const std::string& b) {
  VS_FIXEDFILEINFO va{}, vb{};
  if (!VersionOf(a, &va) || !VersionOf(b, &vb)) return 1;
  if (va.dwFileVersionMS != vb.dwFileVersionMS) return Compare(va.dwFileVersionMS, vb.dwFileVersionMS);
  return Compare(va.dwFileVersionLS, vb.dwFileVersionLS);
}

bool InstallStatusImageFiles(const std::string& inf) {
  char value[kProfileValueChars] = {};
  GetPrivateProfileStringA("DestinationDirs", "ImageFiles", "", value, sizeof value, inf.c_str());
  const std::string destination = Trim(value);
  if (destination.empty()) return true;
  std::string folder = destination;
  std::vector<std::string> fields = Fields(destination);
  if (fields[0] == "11") {
    folder = SystemFolder();
    if (fields.size() > 1 && !fields[1].empty()) folder += "\\" + fields[1];
  }
  // Each missing level of the folder is made.
  for (size_t at = folder.find('\\', 3); at != std::string::npos; at = folder.find('\\', at + 1))
    CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string system = SystemFolder() + "\\";
  bool ok = true;
  for (const std::string& line : SectionLines(inf, "ImageFiles", kImagesSectionChars)) {
    const std::string file = Trim(line);
    if (file.empty()) continue;
    // A picture of the system folder, by its name alone.
    if (!IsBareFileName(file) || !CopyFileA((system + file).c_str(), (folder + "\\" + file).c_str(), FALSE))
      ok = false;
  }
  return ok;
}

}  // namespace installer9x
