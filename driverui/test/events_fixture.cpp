#include "driverui/test/events_fixture.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "launcher/test/launcher_fixture.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace events_testing {

namespace {

Driver g_driver;
HMODULE g_ink = nullptr;

// Keeps only the low byte of each character, so the text must be plain ASCII, as the printer and
// driver names built here are expected to be.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += static_cast<char>(c);
  return narrow;
}

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
  // The step through void* lets the generic function pointer be cast to any signature without a
  // compiler warning. A name that the module does not export gives null.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The driver folder of this program: TsyUiNT with its settings file and
// string library, the properties program's stand-in and the ink RPC
// server's, in its w32x86\3\.
class EventsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test programs that run at the same time out of each other's folders.
    root_ = std::string(temp) + "k940-events-" + std::to_string(GetCurrentProcessId());
    SetEnvironmentVariableA("K940_PRINTER_DRIVER_DIR", root_.c_str());
    const std::string three = root_ + "\\w32x86\\3\\";
    SHCreateDirectoryExA(nullptr, three.c_str(), nullptr);
    // File names are appended directly, so this path has to end in a backslash, as the target path
    // does.
    const std::string from = ProgramFolder();
    for (const char* file : {"TsyUiNT.dll", "CVVJTSY.INI", "CVtsystr.dll", "CVTSYUI.exe"})
      CopyFileA((from + file).c_str(), (three + file).c_str(), FALSE);
    // The recorder takes the server's file name here, so that starting the server from the driver
    // folder runs the recorder.
    CopyFileA((from + "CVTSYSRV_recorder.exe").c_str(), (three + "CVTSYSRV.EXE").c_str(), FALSE);
    g_driver.driverFolder = root_ + "\\w32x86";
    g_driver.rpcServerLog = root_ + "\\rpcserver.log";
    SetEnvironmentVariableA("K940_RPCSERVER_LOG", g_driver.rpcServerLog.c_str());
    // The properties program's stand-in ends at once unless a test says otherwise.
    SetEnvironmentVariableA("K940_CVTSYUI_SCRIPT", "exit");

    g_ink = LoadLibraryA((from + "CVInkUtl.dll").c_str());
    HMODULE m = LoadLibraryA((three + "TsyUiNT.dll").c_str());
    g_driver.module = m;
    // The entries then stay null, and the tests assert on them before calling through them.
    if (!m) return;
    g_driver.documentEvent = Entry<PFN_DrvDocumentEvent>(m, "DrvDocumentEvent");
    g_driver.printerEvent = Entry<PFN_DrvPrinterEvent>(m, "DrvPrinterEvent");
    g_driver.convertDevMode = Entry<PFN_DrvConvertDevMode>(m, "DrvConvertDevMode");
    g_driver.runsAsSystem = Entry<void(WINAPI*)(BOOL)>(m, "DriverUiRunsAsSystemForTest");
    g_driver.liveBlocks = Entry<int(WINAPI*)()>(m, "DriverUiLiveBlocksForTest");
  }
  void TearDown() override {
    ShutdownSpooler();
    // The library stays loaded (the spooler never releases one either); its
    // folder goes as far as it can.
    std::string from = root_ + '\0';
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    // SHFileOperation expects a list closed by two zeros: one was appended above, c_str() supplies
    // the other.
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&op);
  }

 private:
  std::string root_;
};

// Registration happens during static initialisation, before the tests run. GoogleTest owns the
// object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new EventsEnvironment);

}  // namespace

const Driver& TheDriver() { return g_driver; }

std::string SystemFolder() {
  char folder[MAX_PATH];
  GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\";
}

std::string Text(UINT id) { return launcher_testing::StringLibraryText(id); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

_INKINFO FullInk() {
  _INKINFO info = {};
  info.nCartridges = 2;
  const INKCART_TYPE types[2] = {INKCART_TYPE_BLACK, INKCART_TYPE_COLOR};
  for (int slot = 0; slot < 2; ++slot) {
    _INKCARTINFO& cart = info.aCart[slot];
    cart.eType = types[slot];
    cart.nColors = slot == 0 ? 1 : 3;
    for (int i = 0; i < cart.nColors; ++i) {
      // Gives each colour its own code: 1 for the single colour in slot 0, then 4, 5 and 6 for the
      // three in slot 1.
      cart.aColor[i].eColor = static_cast<INKCART_COLOR>(slot * 3 + i + 1);
      cart.aColor[i].dwCapacity = 8000;
      cart.aColor[i].dwLowThreshold = 1000;
      // Leaves 7900 of 8000, well above the low threshold of 1000, so a test has to raise dwUsed
      // to get a warning.
      cart.aColor[i].dwUsed = 100;
    }
  }
  return info;
}

InkDoubleScript GoodInk() {
  InkDoubleScript script = {};
  script.cachedFailures = 0;
  script.cached = FullInk();
  script.liveOk = TRUE;
  script.live = FullInk();
  script.configValid = TRUE;
  script.alignmentOk = TRUE;
  // Each byte differs from its neighbours (A0, A1, A2 and so on), so a shifted or shortened copy
  // shows up in a comparison.
  for (int i = 0; i < static_cast<int>(sizeof script.alignment); ++i)
    reinterpret_cast<BYTE*>(&script.alignment)[i] = static_cast<BYTE>(0xA0 + i);
  return script;
}

void SetInk(const InkDoubleScript& script) {
  auto set = Entry<InkDoubleSetScriptFn>(g_ink, "InkDoubleSetScript");
  ASSERT_NE(nullptr, set) << "the ink library's stand-in did not load";
  set(&script);
}

std::vector<std::string> InkCalls() {
  auto calls = Entry<InkDoubleCallsFn>(g_ink, "InkDoubleCalls");
  std::vector<std::string> lines;
  if (!calls) return lines;
  // The first call only asks for the length; the extra character makes room for the terminator
  // that the second call writes.
  std::string text(static_cast<size_t>(calls(nullptr, 0)) + 1, '\0');
  calls(text.data(), static_cast<int>(text.size()));
  std::istringstream in(text.c_str());
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

EventPrinter::EventPrinter(const std::wstring& prefix, DWORD attributes, const std::wstring& port) {
  nameW_ = UniqueName(prefix);
  driverW_ = UniqueName(prefix + L" driver");
  name_ = Narrow(nameW_);
  driver_ = Narrow(driverW_);
  TestPrinter p;
  p.name = nameW_;
  p.driver = driverW_;
  p.port = port;
  p.attributes = attributes;
  CreatePrinter(p);
  // The key hangs under the unique driver name, so the destructor can remove the whole branch
  // without touching another printer's.
  std::string key = "Software\\Corvane\\" + driver_ + "\\Control\\010\\DllName";
  RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, "C1.dll", 6);
  OpenPrinterW(nameW_.data(), &handle_, nullptr);
}

EventPrinter::~EventPrinter() {
  // The handle is closed before the printer it refers to is deleted.
  if (handle_) ClosePrinter(handle_);
  SHDeleteKeyA(HKEY_CLASSES_ROOT, ("Software\\Corvane\\" + driver_).c_str());
  DeletePrinter(nameW_);
}

// A value of another type counts as missing too, so a string never comes back as a number.
DWORD EventPrinter::Dword(const char* value, DWORD fallback) {
  DWORD data = 0, type = 0, needed = 0;
  if (GetPrinterDataA(handle_, const_cast<char*>(value), &type, reinterpret_cast<BYTE*>(&data), sizeof data,
                      &needed) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return fallback;
  return data;
}

std::wstring EventPrinter::String(const wchar_t* value) {
  wchar_t data[MAX_PATH] = {};
  DWORD type = 0, needed = 0;
  // One character of the zeroed buffer is held back, so the text ends properly even if it was
  // stored without a terminator.
  if (GetPrinterDataW(handle_, const_cast<wchar_t*>(value), &type, reinterpret_cast<BYTE*>(data),
                      sizeof data - sizeof(wchar_t), &needed) != ERROR_SUCCESS)
    return L"<missing>";
  return data;
}

bool EventPrinter::NameUiLibrary() {
  DriverFiles files;
  files.configFile = L"TsyUiNT.dll";  // the driver folder's, which the tests loaded
  return InstallDriver(driverW_, L"", files);
}

EXTDEVMODEW EventPrinter::DefaultDevMode() {
  EXTDEVMODEW dm = {};
  // The record is larger than a DEVMODEW because the driver's private part follows it; size tells
  // the driver how much room there is.
  LONG size = sizeof dm;
  std::wstring name = nameW_;
  TheDriver().convertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(&dm), &size, CDM_DRIVER_DEFAULT);
  return dm;
}

}  // namespace events_testing
