// Process-wide pieces of the ink library behind its INKCART_ exports.
#pragma once

#include <windows.h>

#include "inkutil/rpc/rpc_connection.h"

// The library's module (set at process attach; the program itself when the
// exports are linked into a test).
extern HMODULE g_hInkModule;

// The link to the print server of a shared printer.
extern InkRpcConnection g_InkRpc;

// Every export holds this lock for its whole call: hosts such as the spooler
// call the library from several job threads, and the selection, the RPC link
// and the device exchanges are one per process. Recursive, since exports
// call one another.
class InkLibraryLock {
 public:
  InkLibraryLock();
  ~InkLibraryLock();
  InkLibraryLock(const InkLibraryLock&) = delete;
  InkLibraryLock& operator=(const InkLibraryLock&) = delete;
};

// Ends the selection as at process detach; terminating: memory only.
void InkLibraryDetach(bool processTerminating);
