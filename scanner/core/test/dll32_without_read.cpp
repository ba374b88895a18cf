// A scanner library that lacks ND_Read, for the binding test. Its entries
// only fail.
#include "common/scanlib/dll32_api.h"

extern "C" {
DWORD DLL32_CALL ND_Open(DWORD*, DWORD, ScannerStatus*) { return 1; }
DWORD DLL32_CALL ND_Close(DWORD, ScannerStatus*) { return 1; }
DWORD DLL32_CALL ND_Command(DWORD, DWORD, void*, void*, ScannerStatus*) { return 1; }
}
