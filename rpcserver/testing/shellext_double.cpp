// A stand-in of the Printers-folder shell extension for the RPC server's
// tests: its DllUnregisterServer appends one line to the file named by the
// environment value K940_SHELLEXT_LOG and removes nothing.
#include <windows.h>

#include <cstdio>

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  char log[MAX_PATH] = {};
  if (GetEnvironmentVariableA("K940_SHELLEXT_LOG", log, sizeof log) == 0) return E_FAIL;
  if (FILE* file = std::fopen(log, "ab")) {
    std::fputs("DllUnregisterServer\n", file);
    std::fclose(file);
  }
  return S_OK;
}
