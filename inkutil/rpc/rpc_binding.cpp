/*
 * Finds a transport that reaches the ink RPC server and sets up or takes down the server's side of
 * it. The client side builds a binding for a sequence, installs it as the process-wide handle
 * g_hInkRpcBinding and keeps it only if a ping comes back, because the interface's calls take
 * their route from that handle. The server side registers the checked copy of the interface, opens
 * its protocol sequences and publishes the endpoints. Unregistering looks up the same checked copy
 * again.
 */
#include "inkutil/rpc/rpc_binding.h"

#include <cstdlib>
#include <cstring>

#include "common/rpc/InkCartRpc.h"
#include "common/seh_guard.h"
#include "common/trace.h"
#include "inkutil/rpc/rpc_access.h"

const char* const RpcProtocolSequences[8] = {"ncacn_ip_tcp", "ncacn_np",     "ncacn_spx",     "ncacn_nb_nb",
                                             "ncacn_nb_tcp", "ncacn_nb_ipx", "ncacn_vns_spp", "ncalrpc"};

// The RPC stubs allocate and free through this pair, so both must stay on the same heap: malloc
// here, free below.
extern "C" void* __RPC_USER MIDL_user_allocate(size_t size) { return std::malloc(size); }
extern "C" void __RPC_USER MIDL_user_free(void* p) { std::free(p); }

namespace {

unsigned char* Text(const char* s) { return reinterpret_cast<unsigned char*>(const_cast<char*>(s)); }

// Pings the server through the implicit handle; 0 is the only good answer.
bool PingServer() {
  long answer = -1;
  DWORD code = 0;
  if (!SehGuard([&] { answer = TSYPingServerRpc(); }, &code)) {
    TraceMessage("InkRpc: ping failed with %lu\n", code);
    return false;
  }
  return answer == 0;
}

}  // namespace

int BindRpcClient(RPC_BINDING_HANDLE* binding, const char* protocolSequence, const char* networkAddress,
                  const char* options, unsigned char** stringBinding, const char* endpoint) {
  const char* const* sequences = RpcProtocolSequences;
  size_t count = 8;
  if (protocolSequence) {
    sequences = &protocolSequence;
    count = 1;
  }
  // Each failing step drops what this round acquired and moves on, so a sequence the machine lacks
  // costs one round and leaks nothing.
  for (size_t i = 0; i < count; ++i) {
    unsigned char* text = nullptr;
    if (RpcStringBindingComposeA(nullptr, Text(sequences[i]), Text(networkAddress), Text(endpoint),
                                 Text(options), &text) != RPC_S_OK)
      continue;
    RPC_BINDING_HANDLE handle = nullptr;
    if (RpcBindingFromStringBindingA(text, &handle) != RPC_S_OK) {
      RpcStringFreeA(&text);
      continue;
    }
    if (std::strcmp(sequences[i], "ncalrpc") != 0) {
      // A machine without the security package answers an error: bind plainly.
      RpcBindingSetAuthInfoA(handle, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr,
                             RPC_C_AUTHZ_NONE);
    }
    // The ping has no binding parameter, so the candidate must be the implicit handle before
    // PingServer runs. When the ping fails, the previous handle goes back before the candidate is
    // freed, so the global never names a freed binding.
    RPC_BINDING_HANDLE previous = g_hInkRpcBinding;
    g_hInkRpcBinding = handle;
    if (PingServer()) {
      *binding = handle;
      *stringBinding = text;
      return 1;
    }
    g_hInkRpcBinding = previous;
    RpcStringFreeA(&text);
    RpcBindingFree(&handle);
  }
  return 0;
}

int FreeRpcBinding(RPC_BINDING_HANDLE* binding, unsigned char** stringBinding) {
  if (RpcStringFreeA(stringBinding) != RPC_S_OK) return 0;
  // When binding points at the global itself, clearing it here would lose the handle before
  // RpcBindingFree sees it; that call then nulls the global on its own.
  if (g_hInkRpcBinding == *binding && binding != &g_hInkRpcBinding) g_hInkRpcBinding = nullptr;
  return RpcBindingFree(binding) == RPC_S_OK;
}

int RegisterRpcServer(RPC_IF_HANDLE rpcInterface, const char* protocolSequence, unsigned maxCalls,
                      RPC_BINDING_VECTOR** bindings) {
  RPC_IF_HANDLE served = InkRpcCheckedInterface(rpcInterface);
  if (!served) return 0;
  // Unauthenticated callers still reach the callback: anyone may read.
  if (RpcServerRegisterIfEx(served, nullptr, nullptr, RPC_IF_ALLOW_CALLBACKS_WITH_NO_AUTH, maxCalls,
                            InkRpcSecurityCallback) != RPC_S_OK)
    return 0;
  // Lets clients authenticate; a machine without the package serves reads only.
  RpcServerRegisterAuthInfoA(nullptr, RPC_C_AUTHN_WINNT, nullptr, nullptr);

  RPC_BINDING_VECTOR* vector = nullptr;
  bool ok = false;
  DWORD code = 0;
  // Results of the single sequences are ignored; success is judged by whether at least one binding
  // exists and the endpoint mapper accepts it.
  bool ran = SehGuard(
      [&] {
        if (protocolSequence) {
          RpcServerUseProtseqA(Text(protocolSequence), maxCalls, nullptr);
        } else {
          for (const char* sequence : RpcProtocolSequences) RpcServerUseProtseqA(Text(sequence), maxCalls, nullptr);
        }
        if (RpcServerInqBindings(&vector) == RPC_S_OK && vector && vector->Count > 0)
          ok = RpcEpRegisterA(served, vector, nullptr, Text("TSY RPC Server")) == RPC_S_OK;
      },
      &code);
  if (ran && ok) {
    *bindings = vector;
    return 1;
  }
  TraceMessage("InkRpc: server registration failed (%lu)\n", code);
  if (vector) RpcBindingVectorFree(&vector);
  RpcServerUnregisterIf(served, nullptr, FALSE);
  return 0;
}

int UnregisterRpcServer(RPC_IF_HANDLE rpcInterface, RPC_BINDING_VECTOR** bindings) {
  RPC_IF_HANDLE served = InkRpcCheckedInterface(rpcInterface);
  if (bindings && *bindings) {
    // The endpoint mapper entries are removed by means of the vector, so this must come before the
    // vector is freed.
    RpcEpUnregister(served, *bindings, nullptr);
    RpcBindingVectorFree(bindings);
  }
  RpcServerUnregisterIf(nullptr, nullptr, FALSE);
  return 1;
}
