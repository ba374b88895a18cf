// What TsyUiNT's event tests share: the tests' build of TsyUiNT loaded from a
// driver folder of this program's own (with the properties program's and the
// ink RPC server's stand-ins beside it), the ink library's recording
// stand-in, and printers of their own whose events the tests call directly,
// as the spooler and GDI do.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/testing/wine_version.h"
#include "driverui/ddi_ui.h"
#include "driverui/test/ink_double.h"

namespace events_testing {

struct Driver {
  HMODULE module = nullptr;
  PFN_DrvDocumentEvent documentEvent = nullptr;
  PFN_DrvPrinterEvent printerEvent = nullptr;
  PFN_DrvConvertDevMode convertDevMode = nullptr;
  void(WINAPI* runsAsSystem)(BOOL) = nullptr;
  int(WINAPI* liveBlocks)() = nullptr;
  std::string driverFolder;  // the environment's folder, <root>\w32x86
  std::string rpcServerLog;  // what the ink RPC server's stand-in writes
};
const Driver& TheDriver();

std::string SystemFolder();   // with the trailing backslash
std::string Text(UINT id);    // a text of the string library
std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// The ink library's stand-in: full cartridges everywhere, every entry
// answering, unless a test changes the script.
InkDoubleScript GoodInk();
_INKINFO FullInk();
void SetInk(const InkDoubleScript& script);
std::vector<std::string> InkCalls();

// A printer of its own on a port that need not exist, with a Control page
// plug-in registered for its driver (so the Control pages can start).
class EventPrinter {
 public:
  EventPrinter(const std::wstring& prefix, DWORD attributes, const std::wstring& port = L"K940EVENTS:");
  ~EventPrinter();
  EventPrinter(const EventPrinter&) = delete;
  EventPrinter& operator=(const EventPrinter&) = delete;

  HANDLE handle() const { return handle_; }
  const std::string& name() const { return name_; }
  const std::wstring& nameW() const { return nameW_; }
  // A printer-data DWORD, `fallback` when missing.
  DWORD Dword(const char* value, DWORD fallback);
  std::wstring String(const wchar_t* value);
  // The driver's own default record for the printer.
  EXTDEVMODEW DefaultDevMode();
  // Names TsyUiNT as the printer's user-interface library, so the spooler's
  // own calls (DocumentEvent) reach it; named after the printer was added,
  // so the spooler did not initialise the printer through it.
  bool NameUiLibrary();

 private:
  std::wstring nameW_, driverW_;
  std::string name_, driver_;
  HANDLE handle_ = nullptr;
};

}  // namespace events_testing
