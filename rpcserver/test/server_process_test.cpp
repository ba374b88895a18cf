// CVTSYSRV as a process: one a machine, its Run value, and what it removes
// once the last printer of its driver is deleted.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "rpcserver/printer_list.h"
#include "rpcserver/registry_cleanup.h"
#include "rpcserver/run_key.h"
#include "rpcserver/test/server_fixture.h"

using namespace spooler_testing;

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void SetDefault(HKEY root, const std::string& path, const std::string& value) {
  RegSetValueA(root, path.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size()));
}

bool ValueExists(HKEY root, const char* path, const std::string& name) {
  return RegGetValueA(root, path, name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void CreateFileWith(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// Tells the server the printers changed and waits until it has looked.
void AnnounceDevices(HWND window) {
  DWORD_PTR result = 0;
  EXPECT_NE(0, SendMessageTimeoutW(window, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"devices"), SMTO_BLOCK,
                                   Patient(20000), &result));
}

// Catches: a second server started beside the first (two listeners, two
// clean-ups), or one that writes the Run value before it knows it is alone;
// a server that quits when it finds no printer of the suite.
TEST(ServerProcess, OneServerAMachineWithItsRunValue) {
  DeleteRunValue();
  ServerProcess first;
  ASSERT_TRUE(first.WaitReady(Patient(60000)));
  std::string run;
  ASSERT_TRUE(ReadRunValue(&run));
  EXPECT_EQ(0, lstrcmpiA(ServerPath().c_str(), run.c_str())) << run;
  EXPECT_FALSE(IsWindowVisible(first.Window()));

  DeleteRunValue();
  ServerProcess second;
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(second.Ended(Patient(30000)));
  EXPECT_EQ(0u, second.ExitCode());
  EXPECT_FALSE(ReadRunValue(&run)) << "the second start wrote " << run;
  EXPECT_FALSE(first.Ended(0));

  PostMessageA(first.Window(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(first.Ended(Patient(30000)));
  EXPECT_EQ(0u, first.ExitCode()) << "the stop call's result after a normal end";
}

// Catches: the driver's traces removed while another printer still uses
// it; after the last one: settings left in a hive, an empty
// "Software\Corvane" left behind, the system folder's copy of a dependent
// file kept because the spooler names it by its full path, the shell
// extension still registered, probe values skipped after a deletion, the
// Run value kept, or the server still running.
TEST(ServerProcess, LastPrinterOfTheDriverTakesItsTracesAndTheServerAlong) {
  const std::string id = std::to_string(GetCurrentProcessId());
  const std::wstring driver = UniqueName(L"K940 clean-up driver");
  const std::string driverName = Narrow(driver);
  const std::string settings = "Software\\Corvane\\" + driverName;
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string cvFile = "CVK940Clean-" + id + ".dll";
  const std::string keptFile = "K940Kept-" + id + ".dll";
  const std::string cvCopy = std::string(system) + "\\" + cvFile;
  const std::string keptCopy = std::string(system) + "\\" + keptFile;
  CreateFileWith(cvCopy);
  CreateFileWith(keptCopy);

  // What the installer left: the driver's keys in every hive.
  SetDefault(HKEY_LOCAL_MACHINE, settings + "\\Status", "x");
  SetDefault(HKEY_CLASSES_ROOT, settings + "\\Pages", "x");
  std::vector<std::string> hives = UserHives();
  for (const std::string& hive : hives) SetDefault(HKEY_USERS, hive + "\\" + settings + "\\User", "x");

  // The shell extension's registration, leading to the recording double.
  const std::string classId = "{6d1f0c3a-8e2b-4b7d-9a51-" + std::string(12 - id.size(), '0') + id + "}";
  const std::string log = TempFile("k940-shellext-log");
  DeleteFileA(log.c_str());
  SetEnvironmentVariableA("K940_SHELLEXT_LOG", log.c_str());
  SetDefault(HKEY_CLASSES_ROOT, "Printers\\ShellEx\\CopyHookHandlers\\" + driverName, classId);
  SetDefault(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\InProcServer32", ProgramFolder() + "k940shellext_double.dll");

  // Probe values of the device (two in a row), and of others.
  const std::vector<std::string> ours = {"USBPRINT\\CorvaneK940\\1&" + id, "usbprint\\corvanek940\\2&" + id,
                                         "USB\\VID_0F3A&PID_0C52\\" + id};
  const std::vector<std::string> theirs = {"USBPRINT\\CorvaneK950\\" + id, "USB\\VID_0F3A&PID_0C53\\" + id};
  for (const char* key : kUsbProbeKeys)
    for (const auto* names : {&ours, &theirs})
      for (const std::string& name : *names) SetStringValue(HKEY_LOCAL_MACHINE, key, name, "1");

  // Printers an earlier run left behind would keep the server's list from
  // emptying.
  SetServerIdentity(ServerPath());
  {
    PrinterList leftovers(SystemServerSpooler());
    leftovers.UpdatePrinterList();
    for (const PrinterEntry& entry : leftovers.Entries()) DeletePrinter(Wide(entry.printerName));
  }

  TestPrinter printers[2];
  for (int i = 0; i < 2; ++i) {
    printers[i].name = UniqueName(L"K940 clean-up " + std::to_wstring(i));
    printers[i].driver = driver;
    printers[i].port = L"K940CLEANUP:";
    printers[i].files.dependentFiles = {Wide(ServerPath()), Wide(cvFile), Wide(keptFile)};
    ASSERT_TRUE(CreatePrinter(printers[i]));
  }

  // The system's spooler as the server asks it: both printers are the suite's.
  PrinterList probe(SystemServerSpooler());
  probe.UpdatePrinterList();
  ASSERT_EQ(2u, probe.Entries().size());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Narrow(printers[i].name), probe.Entries()[i].printerName);
    EXPECT_EQ(driverName, probe.Entries()[i].driverName);
  }
  DeleteValue(HKEY_LOCAL_MACHINE, settings, "Dependent Files");

  DeleteRunValue();
  ServerProcess server;
  ASSERT_TRUE(server.WaitReady(Patient(60000)));
  char saved[520] = {};
  DWORD size = sizeof saved;
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, settings.c_str(), "Dependent Files", RRF_RT_REG_MULTI_SZ,
                                        nullptr, saved, &size));
  EXPECT_EQ(0, lstrcmpiA(ServerPath().c_str(), saved)) << "the driver's list as the server read it";

  EXPECT_TRUE(DeletePrinter(printers[0].name));
  AnnounceDevices(server.Window());
  EXPECT_FALSE(server.Ended(0));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, settings));
  EXPECT_TRUE(FileExists(cvCopy));
  EXPECT_EQ("", ReadText(log));

  EXPECT_TRUE(DeletePrinter(printers[1].name));
  AnnounceDevices(server.Window());
  EXPECT_TRUE(server.Ended(Patient(10000)));
  EXPECT_EQ(0u, server.ExitCode());

  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, settings));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, settings));
  for (const std::string& hive : hives) {
    EXPECT_FALSE(KeyExists(HKEY_USERS, hive + "\\" + settings)) << hive;
    // Other programs may keep keys there; an empty one goes.
    EXPECT_TRUE(!KeyExists(HKEY_USERS, hive + "\\Software\\Corvane") ||
                KeyHasContent(HKEY_USERS, hive + "\\Software\\Corvane"))
        << hive;
  }
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
    EXPECT_TRUE(!KeyExists(root, "Software\\Corvane") || KeyHasContent(root, "Software\\Corvane"));
  EXPECT_FALSE(FileExists(cvCopy));
  EXPECT_TRUE(FileExists(keptCopy));
  EXPECT_EQ("DllUnregisterServer\n", ReadText(log));
  for (const char* key : kUsbProbeKeys) {
    for (const std::string& name : ours) EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, key, name)) << name;
    for (const std::string& name : theirs) {
      EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, key, name)) << name;
      DeleteValue(HKEY_LOCAL_MACHINE, key, name);
    }
  }
  std::string run;
  EXPECT_FALSE(ReadRunValue(&run));

  DeleteFileA(keptCopy.c_str());
  DeleteFileA(cvCopy.c_str());
  DeleteFileA(log.c_str());
  DeleteTree(HKEY_CLASSES_ROOT, "Printers\\ShellEx\\CopyHookHandlers\\" + driverName);
  DeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + classId);
}

}  // namespace
