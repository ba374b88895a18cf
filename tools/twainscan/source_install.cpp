/*
 * Copies the scanner's data source and its companion files from the running program's folder into
 * the Windows directory, and removes the source again. Installing creates the folders, copies file
 * by file and then writes two settings keys; a failed copy is noted but does not stop the rest.
 * Both directions build the source's path through the same helper, so they agree on where it lies.
 */
#include "tools/twainscan/source_install.h"

#include <windows.h>

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return folder;
}

}  // namespace

static std::string SourceFolder() { return WindowsFolder() + "\\twain_32\\Corvane"; }

bool InstallDataSource(std::string* error) {
  const std::string from = ProgramFolder(), windows = WindowsFolder();
  const std::string sources = windows + "\\twain_32";
  // CreateDirectoryA makes one level at a time, so the parent comes first. Folders that already
  // exist are no error here.
  CreateDirectoryA(sources.c_str(), nullptr);
  CreateDirectoryA((sources + "\\Corvane").c_str(), nullptr);
  struct Copy {
    const char* name;
    std::string to;
  } const copies[] = {{"Fotivo32.ds", SourceFolder() + "\\Fotivo32.ds"},
                      {"DLL32.DLL", windows + "\\DLL32.DLL"},
                      {"NFILE32.DLL", windows + "\\NFILE32.DLL"},
                      {"Fotivo.loc", windows + "\\Fotivo.loc"},
                      {"BvndMSG.loc", windows + "\\BvndMSG.loc"}};
  bool ok = true;
  for (const Copy& c : copies) {
    const std::string source = from + "\\" + c.name;
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) continue;  // not built
    if (!CopyFileA(source.c_str(), c.to.c_str(), FALSE)) {
      if (error) *error += "cannot copy " + std::string(c.name) + " to " + c.to + " (" + std::to_string(GetLastError()) + ")\n";
      ok = false;
    }
  }
  const std::string ini = windows + "\\bvds32.ini";
  WritePrivateProfileStringA("Fotivo", "SettingVer", "300", ini.c_str());
  WritePrivateProfileStringA("Fotivo", "Version", "Corvane K940 Scanner", ini.c_str());
  return ok;
}

void UninstallDataSource() {
  DeleteFileA((SourceFolder() + "\\Fotivo32.ds").c_str());
  // This removes the folder only when it is empty, so the file has to go first.
  RemoveDirectoryA(SourceFolder().c_str());
}
