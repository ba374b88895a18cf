// A stand-in of the ink RPC server program for TsyUiNT's event tests (copied
// as CVTSYSRV.EXE into a test's driver folder, never shipped): appends its
// module path and its command line to the file named by K940_RPCSERVER_LOG
// and ends.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH] = "";
  DWORD length = GetEnvironmentVariableA("K940_RPCSERVER_LOG", log, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  char module[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string text = std::string("module ") + module + "\ncommand " + GetCommandLineA() + "\n";
  HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
