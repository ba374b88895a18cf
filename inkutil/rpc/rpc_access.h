// Who may call what on the ink RPC server.
//
// Any client may read ink data of a shared printer. The stop operation is
// taken only from this machine (the local transport); operations that change
// stored values or move the device only from a local caller or one whose
// call is authenticated with integrity protection. Windows keeps a security
// callback's answer per connection and gives it no operation number, so the
// per-operation rule runs in the interface's dispatch path: RegisterRpcServer
// registers InkRpcSecurityCallback and hands the run time a copy of the
// interface whose dispatch table passes every call through InkRpcCheckCall.
#pragma once

#include <windows.h>
#include <rpc.h>

#include <map>

enum class InkRpcCaller { Unknown, Local, RemoteAuthenticated, RemoteAnonymous };

// How the caller of the call on binding reached the server.
InkRpcCaller InkRpcClassifyCaller(RPC_BINDING_HANDLE binding);

// RPC_S_OK when a caller of that kind may run operation opnum, else
// RPC_S_ACCESS_DENIED.
RPC_STATUS InkRpcAccessFor(InkRpcCaller caller, unsigned opnum);

// The security callback: admits a caller whose transport can be identified.
RPC_STATUS RPC_ENTRY InkRpcSecurityCallback(RPC_IF_HANDLE rpcInterface, void* context);

// The interface the run time is given for rpcInterface: a copy whose
// dispatch entries check the caller before the stub runs. One copy per
// interface, kept for the life of the process.
RPC_IF_HANDLE InkRpcCheckedInterface(RPC_IF_HANDLE rpcInterface);

// The server's table of open printer contexts: an InkRpcContext is a nonzero
// number that names a record only while the record is in the table, so a
// number a client makes up finds nothing.
class InkRpcContextTable {
 public:
  InkRpcContextTable();
  ~InkRpcContextTable();
  InkRpcContextTable(const InkRpcContextTable&) = delete;
  InkRpcContextTable& operator=(const InkRpcContextTable&) = delete;

  long Add(void* record);       // 0 when record is null
  void* Find(long context);     // null for a number that names no record
  void* Remove(long context);   // the record removed, or null

 private:
  CRITICAL_SECTION m_lock;
  std::map<long, void*> m_records;
  unsigned long m_next = 1;
};
