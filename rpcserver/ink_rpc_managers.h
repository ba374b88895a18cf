// The server's side of the ink RPC interface: a client opens one of this
// machine's shared printers by its share name, has the server load the
// suite's ink library for it, and calls the ink operations, which run
// through the library's INKCART_ exports here, where the printer is local.
#pragma once

#include <windows.h>

#include <string>

// The ink library's exports in the order the record keeps them.
enum InkEntry {
  kSetDefaultDevice,
  kGetInkInfo,
  kGetCachedInkInfo,
  kUpdateInkUsage,
  kReplaceInkCartridge,
  kGetAlignmentInfo,
  kSetAlignmentInfo,
  kSetAlignmentSettings,
  kGetAlignmentSettings,
  kParkInkCartridge,
  kUnParkInkCartridge,
  kGetInkCapacity,
  kGetInkRemaining,
  kIsInkEmpty,
  kIsInkInstalled,
  kIsInkLow,
  kInkEntryCount
};

// One open printer context of a client.
struct InkRpcPrinter {
  char printerName[256];
  HMODULE library;
  FARPROC entries[kInkEntryCount];
};

// The local printer shared under shareName (ignoring case); false when none.
bool FindSharedPrinter(const char* shareName, std::string* printerName);

// Loads the suite's ink library ("CVInkUtl.dll", no path, any case) for the
// record and selects its printer there; 1 on success, else 0 with nothing
// loaded.
long LoadInkCartDLL(InkRpcPrinter* printer, const char* libraryName);

// The most records an alignment-settings call carries.
constexpr long kMaxAlignmentSettings = 8;
