// A spooler of the tests' own for the ink library: printers kept in memory,
// printer data, raw jobs, and monitor commands answered the way the suite's
// language monitor answers them, from a small register set of a simulated
// device (update input is read from the shared input buffer by name).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "inkutil/core/ink_spooler.h"

struct FakeDevice {
  BYTE ids[2] = {0x50, 0x30};  // colour left, black right
  DWORD dots[7] = {};          // _INKDOTUSAGE order
  BYTE alignment[10] = {};
  BYTE changed[2] = {};
  // The device's USB port answers the change query with success and no bytes.
  bool changeAnswersNothing = false;
  // Bytes the cartridge-id query answers with (at most 2).
  DWORD idAnswerBytes = 2;
  // Commands that fail, with the spooler's answer.
  std::map<std::string, DWORD> failures;
  // Staged input of each update command, in order.
  std::vector<std::pair<std::string, std::vector<BYTE>>> updates;
  // Every command asked, in order.
  std::vector<std::string> commands;
};

struct FakeJob {
  DWORD level = 0;
  std::string document;
  std::string dataType;
  DWORD mode = 0;
  std::vector<BYTE> data;
  bool ended = false;
};

struct FakePrinter {
  std::string name;
  std::string driver = "Corvane K940";
  std::string port = "USB-Corvane_K940";
  DWORD attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  std::vector<BYTE> devMode;  // empty: none in the printer information
  std::vector<BYTE> defaultDevMode;  // what DocumentProperties gives
  bool refuseAllAccess = false;
  int opensAllowed = -1;  // opens left before the printer cannot be opened; -1 no limit
  std::map<std::string, std::pair<DWORD, std::vector<BYTE>>> data;
  FakeDevice device;
  std::vector<FakeJob> jobs;
  DWORD writeLimit = MAXDWORD;  // WritePrinter writes at most this many bytes

  // Stored 32-bit printer-data value, or def.
  DWORD Dword(const std::string& value, DWORD def = MAXDWORD) const;
  void SetDword(const std::string& value, DWORD v);
};

// A device mode whose engine id sits where the running system looks for it:
// at offset 612 of the 618-byte form on Windows 9x (with the device key at
// 614), six bytes before the end of the NT form otherwise.
std::vector<BYTE> NtDevModeWithEngine(const char id[2]);
std::vector<BYTE> Win9xDevModeWithEngine(const char id[2], WORD deviceKey);

class FakeSpooler final : public InkSpooler {
 public:
  // Puts itself in place, and gives the update commands' mutex and input
  // buffer names of this process's own: other test programs of the suite
  // use the real ones at the same time.
  FakeSpooler();
  ~FakeSpooler() override;

  FakePrinter& Add(const std::string& name);
  FakePrinter& Printer(const std::string& name) { return printers_.at(name); }

  // Calls counted since the last Reset.
  int calls = 0;
  int openHandles = 0;
  void ResetCounts() { calls = 0; }
  // Runs once, just before the next EnumPrinters that fetches into a buffer:
  // lets a test change the printers between the size query and the fetch.
  std::function<void()> beforeEnumFetch;

  BOOL OpenPrinter(const char* name, HANDLE* printer, PRINTER_DEFAULTSA* defaults) override;
  BOOL ClosePrinter(HANDLE printer) override;
  BOOL GetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) override;
  BOOL EnumPrinters(DWORD flags, char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                    DWORD* returned) override;
  LONG DocumentProperties(HWND window, HANDLE printer, char* name, DEVMODEA* out, DEVMODEA* in,
                          DWORD mode) override;
  DWORD GetPrinterData(HANDLE printer, const char* valueName, DWORD* type, BYTE* data, DWORD size,
                       DWORD* needed) override;
  DWORD SetPrinterData(HANDLE printer, const char* valueName, DWORD type, const BYTE* data,
                       DWORD size) override;
  DWORD StartDocPrinter(HANDLE printer, DWORD level, BYTE* docInfo) override;
  BOOL StartPagePrinter(HANDLE printer) override;
  BOOL WritePrinter(HANDLE printer, const void* data, DWORD size, DWORD* written) override;
  BOOL EndPagePrinter(HANDLE printer) override;
  BOOL EndDocPrinter(HANDLE printer) override;

 private:
  FakePrinter* Find(HANDLE printer);
  DWORD RunCommand(FakePrinter& p, const std::string& command, BYTE* out, DWORD size, DWORD* needed);

  std::string mutexName_;
  std::string bufferName_;
  std::map<std::string, FakePrinter> printers_;
  std::map<HANDLE, std::string> handles_;
  UINT_PTR nextHandle_ = 0x100;
};
