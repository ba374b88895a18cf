// Runs the version-dependent paths of the maintenance pages in a program of
// its own, so a test can run it as Windows 98 or NT 4.0. The argument names
// the version; the exit code is 0 when everything held, else the number of
// the first check that failed.
#include <windows.h>

#include <cstring>
#include <string>

#include "inkutil/core/testing/fake_spooler.h"
#include "inkutil/core/windows_version.h"
#include "inkutil/pages/maintenance_pages.h"

namespace {

constexpr char kDriver[] = "Corvane K940 pages probe";
constexpr char kLibrary[] = "InkPagesProbeRes.dll";

void SetResourceValue(const char* value) {
  HKEY key = nullptr;
  std::string path = std::string("Software\\Corvane\\") + kDriver;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
    return;
  RegSetValueExA(key, "InkUtil Resources", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
}

// The page library copied where only the driver-folder fallback finds it.
bool FoundInDriverFolder(const std::string& subfolder) {
  char folder[MAX_PATH] = {}, self[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), MAX_PATH, &needed))
    return false;
  std::string target = std::string(folder) + "\\" + subfolder;
  CreateDirectoryA(target.c_str(), nullptr);
  target += kLibrary;
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string source = self;
  source = source.substr(0, source.find_last_of('\\') + 1) + "inkres_fallback.dll";
  if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) return false;
  SetResourceValue(kLibrary);
  BYTE* data = nullptr;
  DWORD length = 0;
  bool found = LoadPageResource(InkPage::Alignment, 1u << 1, kDriver, nullptr, &data, &length) != 0;
  FreePageBuffer(data);
  DeleteFileA(target.c_str());
  return found;
}

int Run(bool windows9x) {
  if (IsWindows9x() != windows9x) return 1;
  FakeSpooler spooler;
  FakePrinter& printer = spooler.Add("Pages probe printer");
  if (SendRawJob("Pages probe printer", "page", 4, "AlignmentPage", TRUE) != 1) return 2;
  if (printer.jobs.size() != 1) return 3;
  const FakeJob& job = printer.jobs[0];
  if (job.document != "AlignmentPage" || job.dataType != "RAW") return 4;
  if (windows9x ? (job.level != 2 || job.mode != 1) : job.level != 1) return 5;
  // No version folder on Windows 9x; "3\" when the driver cannot be read on NT.
  if (!FoundInDriverFolder(windows9x ? "" : "3\\")) return 6;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  return Run(std::strcmp(argv[1], "win98") == 0);
}
