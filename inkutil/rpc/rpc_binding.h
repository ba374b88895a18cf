// The RPC routines that both the ink library (client) and the RPC server
// program contain: client binding with a ping, binding release, server
// registration and unregistration. The memory routines the RPC run time calls
// (midl_user_allocate, midl_user_free) come with this library too.
#pragma once

#include <windows.h>
#include <rpc.h>

// The protocol sequences in the order in which they are tried and registered.
extern const char* const RpcProtocolSequences[8];

// Composes a string binding for protocolSequence (or, when null, each of
// RpcProtocolSequences in turn) at networkAddress and pings the server over
// it. The first sequence whose ping answers 0 wins: its handle goes to
// *binding (and becomes the process's implicit handle, through which every
// call of the interface travels) and its string binding to *stringBinding;
// both stay held until FreeRpcBinding. Where the transport allows it the
// binding asks for an authenticated, encrypted link (the server accepts
// changes only from authenticated or local callers); a machine without the
// security package binds without. Nonzero when a server answered.
//
// endpoint is null in the product: the server's endpoints are dynamic and
// the endpoint mapper resolves them. Tests that cannot reach an endpoint
// mapper give the endpoint.
int BindRpcClient(RPC_BINDING_HANDLE* binding, const char* protocolSequence, const char* networkAddress,
                  const char* options, unsigned char** stringBinding, const char* endpoint = nullptr);

// RpcStringFree of the string; when that succeeded, RpcBindingFree of the
// handle. Nonzero when both succeeded.
int FreeRpcBinding(RPC_BINDING_HANDLE* binding, unsigned char** stringBinding);

// Registers the interface with the access checks of the ink interface (see
// rpc_access.h), listens on protocolSequence (or on each of the eight; one
// the machine lacks is skipped) and enters the endpoints in the endpoint
// mapper under "TSY RPC Server". Nonzero on success, with the binding vector
// kept in *bindings for UnregisterRpcServer.
int RegisterRpcServer(RPC_IF_HANDLE rpcInterface, const char* protocolSequence, unsigned maxCalls,
                      RPC_BINDING_VECTOR** bindings);

// Removes the endpoints from the endpoint mapper, frees the vector and
// unregisters every interface without waiting for calls. Returns 1.
int UnregisterRpcServer(RPC_IF_HANDLE rpcInterface, RPC_BINDING_VECTOR** bindings);
