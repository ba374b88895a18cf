// A stand-in of the Printers-folder shell extension for the RPC server's
// and the driver installer's tests: its DllUnregisterServer and
// DllRegisterServer append one line each to the file named by the
// environment value K940_SHELLEXT_LOG and change nothing.
#include <windows.h>

#include <cstdio>

namespace {

HRESULT Log(const char* line) {
  char log[MAX_PATH] = {};
  if (GetEnvironmentVariableA("K940_SHELLEXT_LOG", log, sizeof log) == 0) return E_FAIL;
  if (FILE* file = std::fopen(log, "ab")) {
    std::fputs(line, file);
    std::fclose(file);
  }
  return S_OK;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return Log("DllUnregisterServer\n"); }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return Log("DllRegisterServer\n"); }
