// CVTSYSRV: the ink RPC server. One a machine; it serves the ink interface
// on every protocol sequence the machine has, keeps the list of the suite's
// local printers and ends after cleaning up when the last one is removed.
#include <windows.h>
#include <rpc.h>

#include "common/rpc/InkCartRpc.h"
#include "common/trace.h"
#include "inkutil/rpc/rpc_binding.h"
#include "rpcserver/printer_list.h"
#include "rpcserver/run_key.h"
#include "rpcserver/server_window.h"

namespace {

constexpr char kInstanceMutex[] = "CVTSYSERVERMUTEX_5f2a9c61-0e47-4b38-b9d2-6c13a8e4f750";
constexpr unsigned kMaxCalls = 10;

// Listens until the window thread or a client's stop call ends listening.
DWORD WINAPI RpcListenThread(LPVOID) {
  RPC_STATUS status = RpcServerListen(1, kMaxCalls, FALSE);
  TraceMessage("CVTSYSRV: listening ended (%ld)\n", status);
  return 0;
}

int RunServer(HINSTANCE instance) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutex);
  if (!mutex) return 0;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return 0;
  }

  char path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    CloseHandle(mutex);
    return 0;
  }
  SetServerIdentity(path);
  AddSelfToRunKey();

  PrinterList printers(SystemServerSpooler());
  HWND window = CreateServerWindow(instance, &printers);
  RPC_BINDING_VECTOR* bindings = nullptr;
  HANDLE listener = nullptr;
  if (!window || !RegisterRpcServer(s_InkCartRpc_v1_0_s_ifspec, nullptr, kMaxCalls, &bindings) ||
      !(listener = CreateThread(nullptr, 0, RpcListenThread, nullptr, 0, nullptr))) {
    if (bindings) UnregisterRpcServer(s_InkCartRpc_v1_0_s_ifspec, &bindings);
    if (window) DestroyWindow(window);
    CloseHandle(mutex);
    return 0;
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  RPC_STATUS status = RpcMgmtStopServerListening(nullptr);
  UnregisterRpcServer(s_InkCartRpc_v1_0_s_ifspec, &bindings);
  CloseHandle(listener);
  DestroyWindow(window);
  CloseHandle(mutex);
  return static_cast<int>(status);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  try {
    return RunServer(instance);
  } catch (...) {
    return 0;
  }
}
