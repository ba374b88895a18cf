// The data source's front door: the load-time set-up and the dispatch of
// every TWAIN request to its handler, with the source's state machine. The
// library's exports (DS_Entry, GetDataSourceName) call these; the in-process
// tests call them directly.
#pragma once

#include <windows.h>

#include "common/twain/twain_types.h"

// Once, when the library is loaded: state 3, no application, the source's
// identity from the module's strings, the network flag, the paths.
void InitDataSource(HINSTANCE module);

// One request of the application (through the source manager). Answers the
// TWAIN return code; a failure leaves its condition for DAT_STATUS.
TW_UINT16 DispatchRequest(TW_IDENTITY* origin, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

// The product name (string 2 of the module), at most 20 characters and a
// terminating zero; the number of characters copied.
int CopyDataSourceName(HINSTANCE module, char* buffer);
