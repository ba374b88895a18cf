/*
 * Carries ink operations to the machine that shares the printer and turns RPC exceptions into
 * plain zero answers. Connect binds, opens a printer context on the server, and has the server
 * load its ink library; the forwarding methods then pass that context number along. They all run
 * through Guarded, which holds the rule that one failed call ends RPC use for this object. A zero
 * can therefore mean a server's own answer, a refusal or a dead link, and Failed() tells the last
 * apart.
 */
#include "inkutil/rpc/rpc_connection.h"

#include <cstring>

#include "common/rpc/InkCartRpc.h"
#include "common/seh_guard.h"
#include "common/trace.h"
#include "inkutil/rpc/rpc_binding.h"

namespace {

// The "Protocol" value holds at most 32 bytes.
constexpr DWORD kProtocolSize = 32;

unsigned char* Text(const char* s) { return reinterpret_cast<unsigned char*>(const_cast<char*>(s)); }

}  // namespace

template <class Call>
long InkRpcConnection::Guarded(Call call) {
  if (m_bFailed) return 0;  // a failed link is never tried again in this process
  long answer = 0;
  DWORD code = 0;
  if (!SehGuard([&] { answer = call(); }, &code)) {
    // A server that refuses this caller the operation still serves the
    // others: only a failed server or network gives the link up.
    if (code == RPC_S_ACCESS_DENIED) return 0;
    TraceMessage("InkRpc: call failed with %lu; the link is given up\n", code);
    m_bFailed = 1;
    return 0;
  }
  return answer;
}

// An empty server name returns 0 without marking the link failed, since a printer that is not
// shared is no fault of the link. An open context returns 1 at once, so repeated calls are cheap.
int InkRpcConnection::Connect(const Target& target) {
  if (!target.serverName || !target.serverName[0]) return 0;
  if (m_nContext) return 1;
  if (m_bFailed) return 0;

  // One byte more than Read may fill, zeroed, so even a full 32-byte value stays terminated.
  char protocol[kProtocolSize + 1] = {};
  RPC_BINDING_HANDLE* binding = &g_hInkRpcBinding;
  bool bound = target.protocol && target.protocol->Read(protocol, kProtocolSize) &&
               BindRpcClient(binding, protocol, target.serverName, nullptr, &m_pszStringBinding, m_endpoint);
  // A missing or stale remembered sequence costs one attempt; after that all eight are tried in
  // order.
  if (!bound) bound = BindRpcClient(binding, nullptr, target.serverName, nullptr, &m_pszStringBinding, m_endpoint);
  if (!bound) {
    m_nContext = 0;
    m_bFailed = 1;
    m_pszStringBinding = nullptr;
    return 0;
  }

  m_bFailed = 0;
  // A zero context is not checked here: InitInkCart below decides whether the connection stands.
  m_nContext = OpenServerPrinter(target.shareName ? target.shareName : "");

  unsigned char* sequence = nullptr;
  if (RpcStringBindingParseA(m_pszStringBinding, nullptr, &sequence, nullptr, nullptr, nullptr) == RPC_S_OK) {
    // At most 31 characters are stored, which leaves room for the terminator in the 32-byte value.
    if (sequence && target.protocol && std::strlen(reinterpret_cast<char*>(sequence)) < kProtocolSize)
      target.protocol->Write(reinterpret_cast<char*>(sequence));
    if (sequence) RpcStringFreeA(&sequence);
  }

  if (InitInkCart(target.libraryName ? target.libraryName : "")) return 1;
  Disconnect();  // closes the server's context while the link still works
  // Set after Disconnect, because Guarded sends nothing on a failed link and the server would keep
  // its context open.
  m_bFailed = 1;
  return 0;
}

bool InkRpcConnection::Usable(const Target& target) {
  if (!target.serverName || !target.serverName[0] || m_bFailed) return false;
  return m_nContext != 0 || Connect(target) != 0;
}

void InkRpcConnection::Disconnect() {
  // On a failed link the close call returns at once without RPC, yet the local context and binding
  // are still released. Both fields are cleared, so a second call does nothing.
  if (m_nContext) {
    CloseServerPrinter();
    m_nContext = 0;
  }
  if (m_pszStringBinding) {
    FreeRpcBinding(&g_hInkRpcBinding, &m_pszStringBinding);
    m_pszStringBinding = nullptr;
  }
}

long InkRpcConnection::OpenServerPrinter(const char* shareName) {
  return Guarded([&] { return TSYOpenPrinterRpc(Text(shareName)); });
}

void InkRpcConnection::CloseServerPrinter() {
  // Guarded stores a long, so the void close call is given a zero to return.
  Guarded([&] {
    TSYClosePrinterRpc(m_nContext);
    return 0L;
  });
}

long InkRpcConnection::InitInkCart(const char* libraryName) {
  return Guarded([&] { return TSYInitInkCartRpc(m_nContext, Text(libraryName)); });
}

long InkRpcConnection::GetInkInfo(BYTE inkInfo[156]) {
  return Guarded([&] { return INKCART_GetInkInfoRpc(m_nContext, inkInfo); });
}

long InkRpcConnection::GetCachedInkInfo(BYTE inkInfo[156]) {
  return Guarded([&] { return INKCART_GetCachedInkInfoRpc(m_nContext, inkInfo); });
}

long InkRpcConnection::UpdateInkUsage(const long dotUsage[7]) {
  return Guarded([&] { return INKCART_UpdateInkUsageRpc(m_nContext, const_cast<long*>(dotUsage)); });
}

long InkRpcConnection::ReplaceInkCartridge(long slot, long type, long newCartridge) {
  return Guarded([&] { return INKCART_ReplaceInkCartridgeRpc(m_nContext, slot, type, newCartridge); });
}

long InkRpcConnection::GetAlignmentInfo(BYTE alignInfo[10]) {
  return Guarded([&] { return INKCART_GetAlignmentInfoRpc(m_nContext, alignInfo); });
}

long InkRpcConnection::SetAlignmentInfo(const BYTE alignInfo[10]) {
  return Guarded([&] { return INKCART_SetAlignmentInfoRpc(m_nContext, const_cast<BYTE*>(alignInfo)); });
}

long InkRpcConnection::GetAlignmentSettings(BYTE settings[2176], long count) {
  return Guarded([&] { return INKCART_GetAlignmentSettingsRpc(m_nContext, settings, count); });
}

long InkRpcConnection::SetAlignmentSettings(const BYTE settings[2176], long count) {
  return Guarded([&] { return INKCART_SetAlignmentSettingsRpc(m_nContext, const_cast<BYTE*>(settings), count); });
}
