// The Windows 9x driver installer: once the printer driver is installed from
// the suite's INF file, the setup program calls TSYInstallDriver to finish
// every printer of the model (print processor, port, colour profiles,
// runtime files, INF registry values, status pictures, shell extension).
// The steps are declared here for the library's own files and its tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// INF file name, the model's driver name, the installation source; TRUE
// unless the INF names its print processor without a file.
extern "C" BOOL WINAPI TSYInstallDriver(LPCSTR infName, LPCSTR model, LPCSTR source);
using TSYInstallDriverFn = BOOL(WINAPI*)(LPCSTR infName, LPCSTR model, LPCSTR source);

namespace installer9x {

// The suite's setup leaves this key behind when it installed the product.
inline constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";
// The port every USB printer of the model is moved to.
inline constexpr char kModelPort[] = "USB-Corvane_K940";
inline constexpr char kProcessorDatatype[] = "GDISPL";
inline constexpr char kDefaultProfile[] = "sRgb Color Space Profile.icm";
inline constexpr char kShellExtensionFile[] = "CVVJShEx.dll";
// Runtime libraries the installer puts into the system folder itself and
// keeps out of the driver's dependent files.
inline constexpr const char* kRuntimeFiles[] = {"mfc42.dll", "msvcrt.dll", "usbmon.dll"};
// Texts of the string library.
inline constexpr UINT kNotInstalledText = 1124;
inline constexpr UINT kFileInUseText = 1404;

// ---- text and folders (install_text.cpp) ----
std::string Trim(const std::string& text);
bool SameText(const std::string& a, const std::string& b);
// The part after the last backslash or slash.
std::string FileNameOf(const std::string& path);
// A file name without any folder in it (no slash, backslash or drive, not
// "." or ".."): what the INF's file lists name inside a folder.
bool IsBareFileName(const std::string& name);
std::string SystemFolder();   // without a trailing backslash
std::string WindowsFolder();  // without a trailing backslash
// The lines of an INF or ini section, read into at most `chars` characters.
std::vector<std::string> SectionLines(const std::string& file, const char* section, DWORD chars);
// A line's comma-separated fields, blanks before each and enclosing double
// quotes removed (commas inside quotes belong to the field).
std::vector<std::string> Fields(const std::string& line);
// Windows Me and later (GetVersion's minor version 90 or more).
bool IsWindowsMeOrLater();

// ---- the INF and the product (driver_installer.cpp) ----
// [Data9x] PrintProcessor: "name",file or name,file (the name's quotes
// taken off); false when the value has no comma.
bool ReadPrintProcessor(const std::string& inf, std::string* name, std::string* file);
// The INF of class "printer" in the Windows folder's "inf\" or else the
// system folder; empty when neither holds one.
std::string GetInfFile(const std::string& infName);
bool IsProductInstalled();
// The string library's text in a system-modal box with the model as caption.
void ShowNotice(UINT id, const std::string& model);
// The system's text of the error in a stop box; nothing for error 0.
void ShowSystemError(HWND owner, DWORD error, const std::string& caption);
// DllRegisterServer of the system folder's shell extension, when there.
void RegisterShellExtension();

// ---- the model's printers (install_printers.cpp) ----
bool InstallPrintProcessor(const std::string& model, const std::string& file, const std::string& name);
bool InstallColorProfiles(const std::string& model);
bool FixDependentFiles(const std::string& model);

// ---- files (install_files.cpp) ----
bool RenameFiles(const std::string& inf);
void CheckFileInUse(const std::string& inf, const std::string& model);
// The folder the runtime files come from, with a trailing backslash: the
// server's "PRINTER$" for a network source, else beside the last install
// location; empty when there is none.
std::string RuntimeSourceFolder(const std::string& source);
void InstallFromSource(const std::string& source);
bool CopyNewer(const std::string& source, const std::string& target);
// Positive when a's file version is newer than b's, negative when older, 0
// when equal; 1 when either cannot be read.
int CompareFileVersion(const std::string& a, const std::string& b);
bool InstallStatusImageFiles(const std::string& inf);

// ---- registry lines (inf_registry.cpp) ----
bool WriteInfRegistry(const std::string& inf, const std::string& section);

}  // namespace installer9x
