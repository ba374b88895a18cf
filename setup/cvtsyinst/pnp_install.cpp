// Plug and Play: the driver installed for the model's hardware ids from the
// INF (with its files laid out as Plug and Play expects), the device tree
// re-enumerated, and a device node of the suite removed.
#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/clock.h"
#include "setup/cvtsyinst/install_common.h"

namespace {

constexpr int kSectionBytes = 2000;
constexpr DWORD kRetryMs = 3000;
constexpr DWORD kSettleMs = 5000;
constexpr int kMinimumPrefix = 10;
constexpr int kInstanceIdChars = 128;
constexpr DWORD kForceInstall = 0x00000001;  // INSTALLFLAG_FORCE
constexpr ULONG kLocateNormal = 0;           // CM_LOCATE_DEVNODE_NORMAL
constexpr ULONG kReenumerateSynchronous = 1; // CM_REENUMERATE_SYNCHRONOUS
constexpr DWORD kConfigSuccess = 0;          // CR_SUCCESS

using UpdateDriverProc = BOOL(WINAPI*)(HWND, LPCSTR, LPCSTR, DWORD, PBOOL);
using LocateDevNodeProc = DWORD(WINAPI*)(DWORD*, const char*, ULONG, HANDLE);
using ReenumerateProc = DWORD(WINAPI*)(DWORD, ULONG, HANDLE);

// Null when the module lacks the export; both callers test for that before calling.
template <class T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// Every file of `source` matching `pattern` copied into `target`, overwriting.
void CopyFolderFiles(const std::string& sourceFolder, const std::string& targetFolder, const char* pattern) {
  std::string source = WithBackslash(sourceFolder), target = WithBackslash(targetFolder);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((source + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // In a do-while loop, continue jumps to the FindNextFileA condition, so folders, "." and ".."
    // are passed over while the search still advances. The copy is therefore one level deep, and
    // target folders created inside the source are not copied into themselves.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    CopyFileA((source + found.cFileName).c_str(), (target + found.cFileName).c_str(), FALSE);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// LANG_PATH of the user's locale's strings section, else of [Strings].
std::string GetInfLanguagePath(const std::string& inf) {
  const LCID id = GetUserDefaultLCID();
  // Tries the exact locale, then the bare primary language, then that language with its default
  // sublanguage. Austrian German, 0x0C07, gives the sections Strings.0c07, Strings.0007 and
  // Strings.0407.
  const unsigned candidates[] = {id, id & 0x3FFu, (id & 0x3FFu) | 0x400u};
  char value[kTextChars + 1] = {};
  for (unsigned locale : candidates) {
    char section[32];
    wsprintfA(section, "Strings.%04x", locale);
    // A missing section and an empty LANG_PATH both return length 0, and the next candidate is
    // tried.
    if (GetPrivateProfileStringA(section, "LANG_PATH", "", value, sizeof value, inf.c_str()) > 0) return value;
  }
  GetPrivateProfileStringA("Strings", "LANG_PATH", "English", value, sizeof value, inf.c_str());
  return value;
}

// The models section named by the first line of [Manufacturer]; false when
// there is none or it does not fit.
bool GetInfModelLine(const std::string& inf, std::vector<char>* buffer) {
  char manufacturer[kSectionBytes] = {};
  GetPrivateProfileSectionA("Manufacturer", manufacturer, sizeof manufacturer, inf.c_str());
  // The section arrives as lines separated by zeros, so the conversion to a string keeps just the
  // first line. An empty section gives an empty string, which the test for '=' rejects.
  std::string first = manufacturer;
  if (first.find('=') == std::string::npos) return false;
  std::string models = TextAfterLast(first, '=');
  DWORD n = GetPrivateProfileSectionA(models.c_str(), buffer->data(), static_cast<DWORD>(buffer->size()), inf.c_str());
  // The system returns the buffer size less 2 when the section was cut off, here 1998 for 2000
  // bytes. A models section that is missing returns 0 and counts as success with an empty buffer,
  // in which the caller finds no id to try.
  return n != buffer->size() - 2;
}

}  // namespace

// Copies the INF's folder into two layouts below itself, Common\\Win2000 and LANG_PATH\\Win2000,
// then offers the hardware ids to Windows one at a time. A result of 1 says that newdev.dll was
// loaded, not that a driver was installed; 0 means it could not be loaded.
TSY_EXPORT TSY_InstallPlugAndPlay(const char* infPath) {
  std::string inf = infPath ? infPath : "";
  size_t slash = inf.rfind('\\');
  std::string source = slash == std::string::npos ? std::string() : inf.substr(0, slash);
  // CreateDirectoryA makes one level at a time, so the parent comes first. Its result is not
  // checked, and a folder left from an earlier run is simply used again.
  CreateDirectoryA((source + "\\Common").c_str(), nullptr);
  CreateDirectoryA((source + "\\Common\\Win2000").c_str(), nullptr);
  CopyFolderFiles(source, source + "\\Common\\Win2000", "*.*");
  std::string language = GetInfLanguagePath(inf);
  CreateDirectoryA((source + "\\" + language).c_str(), nullptr);
  CreateDirectoryA((source + "\\" + language + "\\Win2000").c_str(), nullptr);
  CopyFolderFiles(source, source + "\\" + language + "\\Win2000", "*.*");
  // The driver is installed from the copy under Common\\Win2000, while the language and the
  // hardware ids are read from the INF passed in.
  const std::string installInf = source + "\\Common\\Win2000\\CVVJTSY.INF";

  HMODULE newdev = LoadLibraryA("newdev.dll");
  if (!newdev) return 0;
  auto update = Entry<UpdateDriverProc>(newdev, "UpdateDriverForPlugAndPlayDevicesA");
  std::vector<char> models(kSectionBytes, '\0');
  if (update && GetInfModelLine(inf, &models)) {
    // "model = install section, id 1, id 2": the ids from the last to the
    // first; the install section is never tried.
    std::string line = models.data();
    line = line.substr(line.find('=') == std::string::npos ? 0 : line.find('=') + 1);
    // For "K = INST, ID1, ID2" the text is " INST, ID1, ID2": ID2 is tried, the line is cut to "
    // INST, ID1", ID1 is tried, and " INST" has no comma left, which ends the loop.
    for (size_t comma = line.rfind(','); comma != std::string::npos; comma = line.rfind(',')) {
      std::string id = Trimmed(line.substr(comma + 1));
      DebugPrint("Call UpdateDriverForPlugAndPlayDevices(%s, %s)\n", id.c_str(), inf.c_str());
      BOOL reboot = FALSE;
      // The first id that succeeds ends the search. Passing the reboot flag keeps Windows from
      // asking for a restart itself.
      if (update(nullptr, id.c_str(), installInf.c_str(), kForceInstall, &reboot)) break;
      DebugPrint("UpdateDriverForPlugAndPlayDevices failed(%d) -> sleep 3 seconds\n", static_cast<int>(GetLastError()));
      ClockSleep(kRetryMs);
      // Drops the failed id with its comma; without this the loop would try the same id forever.
      line.resize(comma);
    }
  }
  FreeLibrary(newdev);
  return 1;
}

// Has Windows look for devices again, starting at the root of the device tree. The result is 1
// once the root was located; the answer of the re-enumeration itself is not examined.
TSY_EXPORT TSY_PnPInstall() {
  HMODULE cfgmgr = LoadLibraryA("cfgmgr32.dll");
  if (!cfgmgr) return 0;
  auto locate = Entry<LocateDevNodeProc>(cfgmgr, "CM_Locate_DevNode_ExA");
  auto reenumerate = Entry<ReenumerateProc>(cfgmgr, "CM_Reenumerate_DevNode_Ex");
  int result = 0;
  DWORD root = 0;
  // A null device id stands for the root of the device tree.
  if (locate && reenumerate && locate(&root, nullptr, kLocateNormal, nullptr) == kConfigSuccess) {
    reenumerate(root, kReenumerateSynchronous, nullptr);
    ClockSleep(kSettleMs);
    result = 1;
  }
  FreeLibrary(cfgmgr);
  return result;
}

// 0 removed, -1 prefix too short, -2 nothing removed. Only the first node
// whose instance id begins with the prefix goes.
TSY_EXPORT TSY_RemoveNode(const char* prefix) {
  OutputDebugStringA("RemNode Starting: CmdLine = [");
  OutputDebugStringA(prefix ? prefix : "");
  OutputDebugStringA("]\n");
  const size_t length = prefix ? std::strlen(prefix) : 0;
  // Checked before any device is listed, so a null, empty or short prefix can never select a node.
  if (length < static_cast<size_t>(kMinimumPrefix)) return -1;
  // Without DIGCF_PRESENT the list also holds devices that are installed but not connected at the
  // moment.
  HDEVINFO devices = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  DebugPrint("hDevInfo: %lx\n", reinterpret_cast<unsigned long>(devices));
  if (devices == INVALID_HANDLE_VALUE) return -2;
  bool removed = false;
  // SetupDiEnumDeviceInfo requires the structure's size to be set beforehand.
  SP_DEVINFO_DATA device = {sizeof device};
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    char id[kInstanceIdChars] = {};
    // A node whose id cannot be read, or does not fit in 128 characters, is skipped and the walk
    // goes on.
    if (!SetupDiGetDeviceInstanceIdA(devices, &device, id, sizeof id, nullptr)) continue;
    DebugPrint("Found %d: DevInst: %lx  DevId: [%s]\n", static_cast<int>(index),
               static_cast<unsigned long>(device.DevInst), id);
    // Only as much of the id as the prefix is long gets compared, ignoring case. With a prefix of
    // 12 characters, an id of 30 is compared on its first 12, and an id of 8 on its 8, so the
    // comparison never reads past the id's end.
    if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, id, static_cast<int>(std::min(length, std::strlen(id))),
                       prefix, static_cast<int>(length)) != CSTR_EQUAL) {
      continue;
    }
    if (SetupDiRemoveDevice(devices, &device)) {
      OutputDebugStringA("*** DEVICE REMOVED! ***\n");
      ClockSleep(kSettleMs);
      removed = true;
    }
    // The walk ends at the first match even when its removal failed, and the result is then -2.
    break;
  }
  SetupDiDestroyDeviceInfoList(devices);
  return removed ? 0 : -2;
}
