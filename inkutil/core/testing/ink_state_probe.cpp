// Runs the ink state's version-dependent paths in a program of its own, so a
// test can run it as Windows 98, NT 4.0 or 2000. The argument names the
// version the program is run as; the exit code is 0 when everything held,
// else the number of the first check that failed.
#include <windows.h>

#include <cstring>
#include <string>

#include "inkutil/core/ink_printer_state.h"
#include "inkutil/core/monitor_interface.h"
#include "inkutil/core/testing/fake_spooler.h"
#include "inkutil/core/windows_version.h"

namespace {

constexpr char kDriver[] = "Corvane Probe Driver";

DWORD RegistryDword(const std::string& key, const char* value) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return MAXDWORD;
  DWORD v = MAXDWORD;
  DWORD size = sizeof v;
  if (RegQueryValueExA(h, value, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS) {
    v = MAXDWORD;
  }
  RegCloseKey(h);
  return v;
}

int Win9x() {
  if (!IsWindows9x()) return 1;
  if (std::strcmp(KernelObjectName(kInputMutexName), "CVInkUtilMutex") != 0) return 2;
  FakeSpooler spooler;
  if (InputMutexName() != "CVInkUtilMutex-" + std::to_string(GetCurrentProcessId())) return 14;
  const WORD keys[2] = {0x1a2b, 0x00ff};
  const char* names[2] = {"Probe printer one", "Probe printer two"};
  for (int i = 0; i < 2; ++i) {
    FakePrinter& p = spooler.Add(names[i]);
    p.driver = kDriver;
    p.devMode = Win9xDevModeWithEngine("Q9", keys[i]);
  }
  for (int i = 0; i < 2; ++i) {
    InkPrinterState state(names[i]);
    if (state.EngineIndex() != 3) return 3;
    const std::string key = std::string("Software\\Corvane\\") + kDriver + (i ? "\\00ff" : "\\1a2b");
    if (state.RegistryKey() != key) return 4;
    if (!state.WriteStoredValue("Cyan Dot Count", 11 + i)) return 5;
    if (RegistryDword(key, "Cyan Dot Count") != DWORD(11 + i)) return 6;
    if (state.ReadStoredValue("Cyan Dot Count", 0) != DWORD(11 + i)) return 7;
    // The device's ids are read, but no binary copy goes to the printer data.
    FakePrinter& p = spooler.Printer(names[i]);
    p.device.changed[0] = 1;
    if (!state.SyncHostInkCarts()) return 8;
    if (!p.data.empty()) return 9;
    CDMonitorInterface monitor(state.GetPrinterHandle());
    if (!monitor.InstallInkCartridge()) return 10;
    if (p.jobs.back().level != 2 || p.jobs.back().mode != 1 || p.jobs.back().dataType != "RAW") return 11;
  }
  // A printer without a device mode has no key: nothing is stored anywhere.
  FakePrinter& bare = spooler.Add("Probe printer bare");
  bare.driver = kDriver;
  bare.devMode.clear();
  InkPrinterState state("Probe printer bare");
  if (state.RegistryKey()[0] || state.WriteStoredValue("Cyan Dot Count", 5)) return 12;
  if (state.ReadStoredValue("Cyan Dot Count", 77) != 77) return 13;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string("Software\\Corvane\\") + kDriver + "\\1a2b").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string("Software\\Corvane\\") + kDriver + "\\00ff").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string("Software\\Corvane\\") + kDriver).c_str());
  return 0;
}

int WindowsNt(bool global) {
  if (IsWindows9x()) return 21;
  const char* expected = global ? "Global\\CVInkUtilMutex" : "CVInkUtilMutex";
  if (std::strcmp(KernelObjectName(kInputMutexName), expected) != 0) return 22;
  FakeSpooler spooler;
  const std::string own = std::string(expected) + "-" + std::to_string(GetCurrentProcessId());
  if (InputMutexName() != own) return 27;
  FakePrinter& p = spooler.Add("Probe printer");
  p.driver = kDriver;
  InkPrinterState state("Probe printer");
  if (state.RegistryKey()[0]) return 23;
  if (!state.WriteStoredValue("Cyan Dot Count", 31)) return 24;
  if (p.Dword("Cyan Dot Count") != 31) return 25;
  // An update is staged under the names of this version.
  _ALIGNINFO values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CDMonitorInterface monitor(state.GetPrinterHandle());
  if (!monitor.SetAlignment(&values) || p.device.alignment[9] != 10) return 26;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string version = argc > 1 ? argv[1] : "";
  if (version == "win98") return Win9x();
  if (version == "nt40") return WindowsNt(false);
  if (version == "win2k") return WindowsNt(true);
  return 99;
}
