// The Plug and Play calls of the setup helpers, recorded: Wine's own
// UpdateDriverForPlugAndPlayDevicesA reports success even for a missing INF
// and its configuration-manager calls always fail, so tests put these
// libraries beside the program (with a native override) and read the log.
//
// K940_PNP_LOG names the log file; each call appends one line. K940_PNP_FAIL
// holds a ';'-list: hardware ids whose update fails (ERROR_NO_SUCH_DEVINST),
// and "locate", which makes CM_Locate_DevNode_ExA fail.
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kConfigSuccess = 0;       // CR_SUCCESS
constexpr DWORD kNoSuchDevNode = 0x0D;    // CR_NO_SUCH_DEVNODE
constexpr DWORD kRootDevInst = 1;
constexpr DWORD kNoSuchDevInst = 0xE000020B;  // ERROR_NO_SUCH_DEVINST of setupapi.h

std::string Variable(const char* name) {
  char value[4096] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? value : "";
}

void Log(const std::string& line) {
  std::string path = Variable("K940_PNP_LOG");
  if (path.empty()) return;
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

bool Listed(const std::string& item) {
  std::string list = ";" + Variable("K940_PNP_FAIL") + ";";
  return !item.empty() && list.find(";" + item + ";") != std::string::npos;
}

}  // namespace

extern "C" {

BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND, LPCSTR id, LPCSTR inf, DWORD flags, PBOOL reboot) {
  std::string hardwareId = id ? id : "";
  Log("update|" + hardwareId + "|" + (inf ? inf : "") + "|" + std::to_string(flags));
  if (reboot) *reboot = FALSE;
  if (Listed(hardwareId)) {
    SetLastError(kNoSuchDevInst);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI UpdateDriverForPlugAndPlayDevicesW(HWND window, LPCWSTR id, LPCWSTR inf, DWORD flags, PBOOL reboot) {
  char narrowId[512] = {}, narrowInf[MAX_PATH] = {};
  if (id) WideCharToMultiByte(CP_ACP, 0, id, -1, narrowId, sizeof narrowId, nullptr, nullptr);
  if (inf) WideCharToMultiByte(CP_ACP, 0, inf, -1, narrowInf, sizeof narrowInf, nullptr, nullptr);
  return UpdateDriverForPlugAndPlayDevicesA(window, narrowId, narrowInf, flags, reboot);
}

DWORD WINAPI CM_Locate_DevNode_ExA(DWORD* devInst, const char* id, ULONG flags, HANDLE) {
  Log(std::string("locate|") + (id ? id : "") + "|" + std::to_string(flags));
  if (Listed("locate")) return kNoSuchDevNode;
  if (devInst) *devInst = kRootDevInst;
  return kConfigSuccess;
}

DWORD WINAPI CM_Reenumerate_DevNode_Ex(DWORD devInst, ULONG flags, HANDLE) {
  Log("reenumerate|" + std::to_string(devInst) + "|" + std::to_string(flags));
  return kConfigSuccess;
}

}  // extern "C"
