/*
 * Puts a caller check in front of the operations of an RPC interface and keeps the table that
 * turns context numbers into record pointers. InkRpcCheckedInterface returns a copy of the
 * interface whose entries all lead to CheckedDispatch; that classifies the caller, asks
 * InkRpcAccessFor, and then raises the refusal or calls the original entry. InkRpcContextTable is
 * independent of this and guards its map with its own lock.
 */
#include "inkutil/rpc/rpc_access.h"

#include <cstring>
#include <mutex>

namespace {

// Operation numbers of InkCartRpc that need more than an anonymous caller.
constexpr unsigned kStopServer = 2;
// Operations not listed here are open to anonymous remote callers, apart from kStopServer, so a
// new operation that changes something must be added.
bool ChangesStoredValuesOrDevice(unsigned opnum) {
  switch (opnum) {
    case 8:   // UpdateInkUsage
    case 14:  // ReplaceInkCartridge
    case 15:  // UnParkInkCartridge
    case 16:  // ParkInkCartridge
    case 18:  // SetAlignmentInfo
    case 21:  // SetAlignmentSettings
      return true;
    default:
      return false;
  }
}

// A copy of a server interface whose dispatch entries check the caller first.
// The copy comes first so the run time's interface pointer finds the rest.
struct CheckedInterface {
  RPC_SERVER_INTERFACE copy;
  RPC_DISPATCH_TABLE table;
  const RPC_SERVER_INTERFACE* original;
};

constexpr unsigned kMaxOperations = 64;
constexpr unsigned kMaxInterfaces = 4;
// Static storage, because the run time keeps using the returned pointers; entries are never
// removed.
CheckedInterface g_checked[kMaxInterfaces];
unsigned g_checkedCount = 0;
std::mutex g_checkedLock;

void RPC_ENTRY CheckedDispatch(PRPC_MESSAGE message) {
  // The run time passes back the address of copy, which is also the address of the whole
  // CheckedInterface only while copy stays its first member.
  auto* checked = static_cast<CheckedInterface*>(message->RpcInterfaceInformation);
  RPC_STATUS status = InkRpcAccessFor(InkRpcClassifyCaller(message->Handle), message->ProcNum);
  if (status != RPC_S_OK) RpcRaiseException(status);
  checked->original->DispatchTable->DispatchTable[message->ProcNum](message);
}

RPC_DISPATCH_FUNCTION g_checkedEntries[kMaxOperations];

}  // namespace

InkRpcCaller InkRpcClassifyCaller(RPC_BINDING_HANDLE binding) {
  unsigned char* text = nullptr;
  if (!binding || RpcBindingToStringBindingA(binding, &text) != RPC_S_OK) return InkRpcCaller::Unknown;
  unsigned char* sequence = nullptr;
  bool parsed = RpcStringBindingParseA(text, nullptr, &sequence, nullptr, nullptr, nullptr) == RPC_S_OK;
  bool local = parsed && sequence && std::strcmp(reinterpret_cast<char*>(sequence), "ncalrpc") == 0;
  if (sequence) RpcStringFreeA(&sequence);
  RpcStringFreeA(&text);
  if (!parsed) return InkRpcCaller::Unknown;
  if (local) return InkRpcCaller::Local;  // the local transport reaches no other machine

  unsigned long level = 0, service = 0;
  // Authentication below packet integrity, such as connect level (2 against 5), counts as
  // anonymous.
  if (RpcBindingInqAuthClientA(binding, nullptr, nullptr, &level, &service, nullptr) == RPC_S_OK &&
      service != RPC_C_AUTHN_NONE && level >= RPC_C_AUTHN_LEVEL_PKT_INTEGRITY)
    return InkRpcCaller::RemoteAuthenticated;
  return InkRpcCaller::RemoteAnonymous;
}

// Operation 2 is for local callers only; 14 is refused to an anonymous remote caller but allowed
// to an authenticated one.
RPC_STATUS InkRpcAccessFor(InkRpcCaller caller, unsigned opnum) {
  if (caller == InkRpcCaller::Unknown) return RPC_S_ACCESS_DENIED;
  if (opnum == kStopServer) return caller == InkRpcCaller::Local ? RPC_S_OK : RPC_S_ACCESS_DENIED;
  if (ChangesStoredValuesOrDevice(opnum) && caller == InkRpcCaller::RemoteAnonymous) return RPC_S_ACCESS_DENIED;
  return RPC_S_OK;
}

// The operation number is not available here, so only unclassifiable callers are turned away; the
// finer decision falls in CheckedDispatch.
RPC_STATUS RPC_ENTRY InkRpcSecurityCallback(RPC_IF_HANDLE, void* context) {
  return InkRpcClassifyCaller(context) == InkRpcCaller::Unknown ? RPC_S_ACCESS_DENIED : RPC_S_OK;
}

RPC_IF_HANDLE InkRpcCheckedInterface(RPC_IF_HANDLE rpcInterface) {
  auto* original = static_cast<const RPC_SERVER_INTERFACE*>(rpcInterface);
  if (!original || !original->DispatchTable || original->DispatchTable->DispatchTableCount > kMaxOperations)
    return nullptr;
  std::lock_guard<std::mutex> hold(g_checkedLock);
  // Asking again for the same interface returns the same copy and uses no further slot.
  for (unsigned i = 0; i < g_checkedCount; ++i)
    if (g_checked[i].original == original) return &g_checked[i].copy;
  if (g_checkedCount == kMaxInterfaces) return nullptr;
  for (RPC_DISPATCH_FUNCTION& entry : g_checkedEntries) entry = CheckedDispatch;
  CheckedInterface& checked = g_checked[g_checkedCount++];
  checked.copy = *original;
  checked.table = *original->DispatchTable;
  // Only the entries are replaced; the operation count stays that of the original table.
  checked.table.DispatchTable = g_checkedEntries;
  checked.copy.DispatchTable = &checked.table;
  checked.original = original;
  return &checked.copy;
}

InkRpcContextTable::InkRpcContextTable() { InitializeCriticalSection(&m_lock); }
InkRpcContextTable::~InkRpcContextTable() { DeleteCriticalSection(&m_lock); }

// Returns 0 for a null record, so 0 is never a valid context.
long InkRpcContextTable::Add(void* record) {
  if (!record) return 0;
  EnterCriticalSection(&m_lock);
  while (m_next == 0 || m_records.count(static_cast<long>(m_next))) ++m_next;  // wraps past 0 after 2^32 contexts
  long context = static_cast<long>(m_next++);
  m_records[context] = record;
  LeaveCriticalSection(&m_lock);
  return context;
}

// The lock covers the lookup only; the caller must make sure the record outlives its use.
void* InkRpcContextTable::Find(long context) {
  EnterCriticalSection(&m_lock);
  auto it = m_records.find(context);
  void* record = it == m_records.end() ? nullptr : it->second;
  LeaveCriticalSection(&m_lock);
  return record;
}

// Lookup and erase share one hold of the lock, so of two callers with the same number only one
// gets the record. The record is not freed here.
void* InkRpcContextTable::Remove(long context) {
  EnterCriticalSection(&m_lock);
  auto it = m_records.find(context);
  void* record = nullptr;
  if (it != m_records.end()) {
    record = it->second;
    m_records.erase(it);
  }
  LeaveCriticalSection(&m_lock);
  return record;
}
