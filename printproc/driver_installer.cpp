// TSYInstallDriver: finishes the installation of the model's printers on
// Windows 9x once the setup program has installed the driver from the INF;
// also finding the INF, the product check, error boxes and the shell
// extension's registration. Every step reports its own failures and the
// installation goes on with the next.
#include "printproc/driver_installer.h"

#include <new>

#include "common/string_library.h"

namespace installer9x {

namespace {

constexpr DWORD kProfileValueChars = 260;
constexpr char kPrinterClass[] = "printer";

bool IsPrinterInf(const std::string& path) {
  char inf_class[64] = {};
  GetPrivateProfileStringA("Version", "Class", "", inf_class, sizeof inf_class, path.c_str());
  return SameText(Trim(inf_class), kPrinterClass);
}

BOOL InstallDriver(const std::string& infName, const std::string& model, const std::string& source) {
  const std::string inf = GetInfFile(infName);
  const bool network = source.size() >= 2 && source[0] == '\\' && source[1] == '\\';
  const bool installed = IsProductInstalled();
  std::string processorName, processorFile;
  if (!inf.empty()) {
    if (network) {
      RenameFiles(inf);
      InstallFromSource(source);
    } else {
      if (!installed) InstallFromSource(source);
      FixDependentFiles(model);
    }
    if (!installed) CheckFileInUse(inf, model);
    if (!ReadPrintProcessor(inf, &processorName, &processorFile)) {
      ShowSystemError(nullptr, GetLastError(), model);
      return FALSE;
    }
  }
  InstallPrintProcessor(model, processorFile, processorName);
  InstallColorProfiles(model);
  if (!inf.empty()) {
    WriteInfRegistry(inf, "ADD_REG");
    InstallStatusImageFiles(inf);
  }
  RegisterShellExtension();
  if (!network && !installed) ShowNotice(kNotInstalledText, model);
  return TRUE;
}

}  // namespace

bool ReadPrintProcessor(const std::string& inf, std::string* name, std::string* file) {
  char value[kProfileValueChars] = {};
  GetPrivateProfileStringA("Data9x", "PrintProcessor", "", value, sizeof value, inf.c_str());
  const std::string text = Trim(value);
  size_t nameEnd = std::string::npos, comma;
  if (!text.empty() && text.front() == '"') {
    nameEnd = text.find('"', 1);
    comma = text.find(',', nameEnd == std::string::npos ? text.size() : nameEnd);
    if (nameEnd != std::string::npos) *name = text.substr(1, nameEnd - 1);
  } else {
    comma = text.find(',');
  }
  if (comma == std::string::npos) return false;
  if (nameEnd == std::string::npos) *name = Trim(text.substr(0, comma));
  std::vector<std::string> fields = Fields(text.substr(comma + 1));
  *file = fields.empty() ? std::string() : fields.front();
  return true;
}

std::string GetInfFile(const std::string& infName) {
  if (infName.empty()) return {};
  for (const std::string& folder : {WindowsFolder() + "\\inf\\", SystemFolder() + "\\"}) {
    const std::string path = folder + infName;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && IsPrinterInf(path)) return path;
  }
  return {};
}

void ShowNotice(UINT id, const std::string& model) {
  ResourceLibrary strings;
  if (!strings.Load(kStringLibraryNameUpper, false)) return;
  const std::string text = strings.Text(id);
  if (!text.empty()) MessageBoxA(nullptr, text.c_str(), model.c_str(), MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
}

bool IsProductInstalled() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void ShowSystemError(HWND owner, DWORD error, const std::string& caption) {
  if (error == 0) return;
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, LANG_USER_DEFAULT, reinterpret_cast<char*>(&text), 0, nullptr);
  MessageBoxA(owner, text ? text : "", caption.c_str(), MB_OK | MB_ICONSTOP);
  if (text) LocalFree(text);
}

// By its full path in the system folder: a bare name would take whichever
// CVVJShEx.dll the search path finds first.
void RegisterShellExtension() {
  const std::string path = SystemFolder() + "\\" + kShellExtensionFile;
  HMODULE extension = LoadLibraryA(path.c_str());
  if (!extension) return;
  using Register = HRESULT(WINAPI*)();
  if (auto entry = reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(extension, "DllRegisterServer"))))
    entry();
  FreeLibrary(extension);
}

}  // namespace installer9x

// FALSE only when the INF names its print processor without a file (or the
// memory runs out); the steps' own failures are shown to the user.
extern "C" BOOL WINAPI TSYInstallDriver(LPCSTR infName, LPCSTR model, LPCSTR source) {
  try {
    return installer9x::InstallDriver(infName ? infName : "", model ? model : "", source ? source : "");
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  } catch (...) {
    return FALSE;
  }
}
