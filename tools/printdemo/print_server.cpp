#include "tools/printdemo/print_server.h"

#include <windows.h>
#include <winspool.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "backend/cvvjcc32/test/install_file.h"
#include "common/clock.h"
#include "common/inkcart/inkcart_client.h"
#include "common/testing/patience.h"
#include "inkutil/rpc/rpc_binding.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "tools/printdemo/demo_files.h"
#include "tools/printdemo/driver_printer.h"

namespace printroad {

namespace {

constexpr char kServerProgram[] = "CVTSYSRV.exe";
constexpr char kServerWindowClass[] = "CV TSY RPC Server";

// What the server loads from its own folder: its ink library and what that
// reaches the device through (the language monitor, its channel library,
// the resource library), and the spooler stand-in, which replaces Wine's
// only beside the program. The string library is there already.
constexpr const char* kServerFiles[] = {kServerProgram, "CVInkUtl.dll", "CVVJRES.DLL", "CVTSYMON.dll",
                                        "qzvjmdm.dll",  "winspool.drv", "spoolss.dll"};

// The server's files in the driver folder while this lives; once it is gone
// a printer the driver sets up no longer starts a server. Libraries that
// were there before stay.
class ServerFiles {
 public:
  bool Install(std::string* error) {
    folder_ = DriverFolder();
    if (folder_.empty()) return *error = "no printer driver folder", false;
    const std::string bin = ProgramFolder();
    for (const char* name : kServerFiles) {
      const std::string path = folder_ + name;
      const bool there = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (!there || lstrcmpiA(name, kServerProgram) == 0) installed_.push_back(path);
      if (!InstallFileIfDifferent(bin + name, path))
        return *error = std::string("cannot put ") + name + " into the driver folder", false;
    }
    return true;
  }
  ~ServerFiles() {
    for (const std::string& path : installed_) DeleteFileA(path.c_str());
  }

 private:
  std::string folder_;
  std::vector<std::string> installed_;
};

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

HWND ServerWindow() { return FindWindowA(kServerWindowClass, nullptr); }

// The server answers a ping on this machine's local transport.
bool ServerAnswers() {
  RPC_BINDING_HANDLE binding = nullptr;
  unsigned char* text = nullptr;
  if (!BindRpcClient(&binding, "ncalrpc", ComputerName().c_str(), nullptr, &text)) return false;
  FreeRpcBinding(&binding, &text);
  return true;
}

// The running server, found by its window once it answers; a client whose
// first call finds no server does not ask again.
HANDLE ServerProcess(DWORD waitMs) {
  HWND window = nullptr;
  const DWORD start = ClockNow(), limit = Patient(waitMs);
  bool answers = false;
  while (!((window = ServerWindow()) && (answers = ServerAnswers())) && ClockNow() - start < limit) ClockSleep(200);
  DWORD id = 0;
  if (!window || !answers || !GetWindowThreadProcessId(window, &id) || !id) return nullptr;
  return OpenProcess(SYNCHRONIZE, FALSE, id);
}

bool ReadInk(const std::wstring& printer, _INKINFO* info) {
  *info = {};
  return INKCART_SetDefaultDevice(Narrow(printer).c_str()) && INKCART_GetInkInfo(info) && info->nCartridges > 0;
}

// The printer data "Protocol" the ink library stores for a printer whose
// calls reached a server; empty when there is none.
std::string StoredProtocol(const std::wstring& printer) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr)) return {};
  char protocol[33] = {};
  DWORD type = 0, needed = 0;
  const bool stored = GetPrinterDataA(handle, const_cast<char*>("Protocol"), &type, reinterpret_cast<BYTE*>(protocol),
                                      sizeof protocol - 1, &needed) == ERROR_SUCCESS;
  ClosePrinter(handle);
  return stored ? std::string(protocol) : std::string();
}

// Everything the device tells of the cartridges; whether a change waits to
// be acknowledged is the reader's own and is left out.
std::string InkDifference(const _INKINFO& a, const _INKINFO& b) {
  if (a.nCartridges != b.nCartridges)
    return std::to_string(a.nCartridges) + " against " + std::to_string(b.nCartridges) + " cartridges";
  for (int slot = 0; slot < a.nCartridges && slot < kInkSlotCount; ++slot) {
    const _INKCARTINFO& x = a.aCart[slot];
    const _INKCARTINFO& y = b.aCart[slot];
    if (x.eType != y.eType || x.nColors != y.nColors || x.dwCartridgeParam != y.dwCartridgeParam)
      return "slot " + std::to_string(slot) + " holds another cartridge";
    for (int c = 0; c < x.nColors && c < 3; ++c)
      if (std::memcmp(&x.aColor[c], &y.aColor[c], sizeof x.aColor[c]) != 0)
        return "slot " + std::to_string(slot) + " colour " + std::to_string(c) + ": " +
               std::to_string(x.aColor[c].dwUsed) + " against " + std::to_string(y.aColor[c].dwUsed) + " dots used";
  }
  return {};
}

}  // namespace

bool InkThroughPrintServer(const std::wstring& shareName, PrintServerRun* run, std::string* error) {
  using namespace spooler_testing;
  *run = {};
  ServerFiles files;
  if (!files.Install(error)) return false;
  HANDLE server = nullptr;
  bool ok = [&] {
    DriverPrinterOptions sharedOptions;
    sharedOptions.name = L"Corvane K940 shared as " + shareName;
    sharedOptions.withLanguageMonitor = true;
    sharedOptions.shareName = shareName;
    // The driver's record names the server among its files, as the setup
    // installs it: the server keeps such printers in its list.
    sharedOptions.dependentFiles = {L"CVTSYSRV.EXE"};
    DriverPrinterSetUp shared(sharedOptions);
    if (!shared.ok()) return *error = shared.error(), false;
    server = ServerProcess(120000);
    run->serverStarted = server != nullptr;
    if (!server) return *error = "the driver's set-up of the shared printer started no ink server", false;

    _INKINFO direct = {};
    _INKINFO& client = run->client;
    if (!ReadInk(shared.name(), &direct)) return *error = "the shared printer's ink cannot be read", false;
    // The device is left to the server's process.
    INKCART_SetDefaultDevice(nullptr);
    ShutdownSpooler();

    DriverPrinterOptions clientOptions;
    clientOptions.name = L"Corvane K940 client of " + shareName;
    const std::string computer = ComputerName();
    clientOptions.port = L"\\\\" + std::wstring(computer.begin(), computer.end()) + L"\\" + shareName;
    // The same driver and language monitor: a client installs the server's driver.
    clientOptions.driver = shared.driver();
    clientOptions.withLanguageMonitor = true;
    {
      DriverPrinterSetUp clientPrinter(clientOptions);
      if (!clientPrinter.ok()) return *error = clientPrinter.error(), false;
      const bool read = ReadInk(clientPrinter.name(), &client);
      run->protocol = StoredProtocol(clientPrinter.name());
      INKCART_SetDefaultDevice(nullptr);
      run->throughServer = !run->protocol.empty();
      if (!read) return *error = "the client printer's ink cannot be read", false;
      if (!run->throughServer) return *error = "the client printer's ink did not come through the server", false;
      run->difference = InkDifference(direct, client);
      run->sameAsDirect = run->difference.empty();
    }
    return true;
  }();
  // Both printers are deleted now: the server cleans up and ends.
  if (server) {
    run->serverEnded = ClockWait(server, Patient(60000)) == WAIT_OBJECT_0;
    if (!run->serverEnded) {
      if (HWND window = ServerWindow()) PostMessageA(window, WM_CLOSE, 0, 0);
      ClockWait(server, Patient(10000));
      if (ok) *error = "the ink server did not end after the printers were deleted", ok = false;
    }
    CloseHandle(server);
  }
  return ok;
}

std::string PrintServerLine(const PrintServerRun& run, const std::string& error) {
  if (!run.throughServer) return "FAILED (" + error + ")";
  return run.sameAsDirect ? "same as direct" : "DIFFERS from direct (" + run.difference + ")";
}

std::string PrintServerEndLine(const PrintServerRun& run) {
  if (!run.serverStarted) return "not started";
  return std::string(run.serverEnded ? "ended" : "did NOT end") + " when the printers were deleted" +
         (run.protocol.empty() ? std::string() : " (reached over " + run.protocol + ")");
}

}  // namespace printroad
