// A stand-in server of the ink interface for the RPC tests: it serves the
// protocol sequences named on its command line with RegisterRpcServer and
// answers from a small fake ink state, so the tests see exactly what crossed
// the wire. Arguments: ready-event name, endpoint file, protocol sequence or
// "all", and optionally the ink library name it accepts (by default
// "CVInkUtl.dll"). It ends when a caller stops it or the test ends the process.
#include <windows.h>
#include <rpc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/rpc/InkCartRpc.h"
#include "inkutil/rpc/rpc_access.h"
#include "inkutil/rpc/rpc_binding.h"

namespace {

struct FakePrinter {
  bool loaded = false;
  BYTE align[10] = {};
  long dots[7] = {};
  long replaced[3] = {};
};

InkRpcContextTable g_contexts;
const char* g_libraryName = "CVInkUtl.dll";
HANDLE g_stopped;

FakePrinter* Loaded(long context) {
  auto* printer = static_cast<FakePrinter*>(g_contexts.Find(context));
  return printer && printer->loaded ? printer : nullptr;
}

}  // namespace

extern "C" {
long s_TSYPingServerRpc() { return 0; }
void s_TSYServerTraceRpc(unsigned char*) {}
void s_TSYStopServerRpc() {
  if (RpcMgmtStopServerListening(nullptr) == RPC_S_OK) SetEvent(g_stopped);
}
long s_TSYOpenPrinterRpc(unsigned char* share) {
  if (lstrcmpiA(reinterpret_cast<char*>(share), "InkShare") != 0) return 0;
  return g_contexts.Add(new FakePrinter);
}
void s_TSYClosePrinterRpc(long context) { delete static_cast<FakePrinter*>(g_contexts.Remove(context)); }
long s_TSYInitInkCartRpc(long context, unsigned char* name) {
  auto* printer = static_cast<FakePrinter*>(g_contexts.Find(context));
  if (!printer || lstrcmpiA(reinterpret_cast<char*>(name), g_libraryName) != 0) return 0;
  printer->loaded = true;
  return 1;
}
long s_INKCART_GetInkInfoRpc(long context, byte info[156]) {
  std::memset(info, 0, 156);
  if (!Loaded(context)) return 0;
  for (int i = 0; i < 156; ++i) info[i] = static_cast<byte>(i * 7 + 3);
  return 1;
}
long s_INKCART_GetCachedInkInfoRpc(long context, byte info[156]) { return s_INKCART_GetInkInfoRpc(context, info); }
long s_INKCART_UpdateInkUsageRpc(long context, long dots[7]) {
  FakePrinter* printer = Loaded(context);
  if (!printer) return 0;
  for (int i = 0; i < 7; ++i) printer->dots[i] += dots[i];
  return 1;
}
long s_INKCART_GetInkRemainingRpc(long, long) { return 0; }
long s_INKCART_GetInkCapacityRpc(long, long) { return 0; }
long s_INKCART_IsInkLowRpc(long, long) { return 0; }
long s_INKCART_IsInkEmptyRpc(long, long) { return 0; }
long s_INKCART_IsInkInstalledRpc(long, long) { return 0; }
long s_INKCART_ReplaceInkCartridgeRpc(long context, long slot, long type, long flag) {
  FakePrinter* printer = Loaded(context);
  if (!printer) return 0;
  printer->replaced[0] = slot, printer->replaced[1] = type, printer->replaced[2] = flag;
  return 1;
}
long s_INKCART_UnParkInkCartridgeRpc(long context) { return Loaded(context) ? 1 : 0; }
long s_INKCART_ParkInkCartridgeRpc(long context) { return Loaded(context) ? 1 : 0; }
long s_INKCART_GetAlignmentInfoRpc(long context, byte align[10]) {
  std::memset(align, 0, 10);
  FakePrinter* printer = Loaded(context);
  if (!printer) return 0;
  std::memcpy(align, printer->align, 10);
  return 1;
}
long s_INKCART_SetAlignmentInfoRpc(long context, byte align[10]) {
  FakePrinter* printer = Loaded(context);
  if (!printer) return 0;
  std::memcpy(printer->align, align, 10);
  return 1;
}
long s_INKCART_GetAlignmentRangeRpc(long, byte align[10]) {
  std::memset(align, 0, 10);
  return 0;
}
long s_INKCART_GetAlignmentSettingsRpc(long context, byte settings[2176], long count) {
  std::memset(settings, 0, 2176);
  if (!Loaded(context)) return 0;
  for (long i = 0; i < 8; ++i) settings[i * 272] = static_cast<byte>(i < count ? i : 0xFF);
  return 1;
}
long s_INKCART_SetAlignmentSettingsRpc(long context, byte*, long) { return Loaded(context) ? 1 : 0; }
}

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  if (argc > 4) g_libraryName = argv[4];
  const char* sequence = std::strcmp(argv[3], "all") == 0 ? nullptr : argv[3];
  RPC_BINDING_VECTOR* bindings = nullptr;
  g_stopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!RegisterRpcServer(s_InkCartRpc_v1_0_s_ifspec, sequence, 10, &bindings)) return 3;
  if (RpcServerListen(1, 10, TRUE) != RPC_S_OK) return 4;

  FILE* file = std::fopen(argv[2], "w");
  if (!file) return 5;
  for (unsigned i = 0; i < bindings->Count; ++i) {
    unsigned char *text = nullptr, *protseq = nullptr, *endpoint = nullptr;
    if (RpcBindingToStringBindingA(bindings->BindingH[i], &text) != RPC_S_OK) continue;
    if (RpcStringBindingParseA(text, nullptr, &protseq, nullptr, &endpoint, nullptr) == RPC_S_OK) {
      std::fprintf(file, "%s %s\n", protseq, endpoint);
      RpcStringFreeA(&protseq);
      RpcStringFreeA(&endpoint);
    }
    RpcStringFreeA(&text);
  }
  std::fclose(file);

  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (ready) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  WaitForSingleObject(g_stopped, INFINITE);
  // The stop call is answered after it returned here: the process ends once
  // the caller has its answer (or after a while without one).
  HANDLE answered = OpenEventA(SYNCHRONIZE, FALSE, (std::string(argv[1]) + "-answered").c_str());
  if (answered) {
    WaitForSingleObject(answered, 10000);
    CloseHandle(answered);
  }
  UnregisterRpcServer(s_InkCartRpc_v1_0_s_ifspec, &bindings);
  return 0;
}
