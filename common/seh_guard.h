// A guard for structured exceptions. GCC has no __try/__except, so the guard
// registers its own frame on the thread's exception chain: a fault or a
// raised exception (an RPC failure, an access violation) inside the guarded
// call unwinds the frames above it and makes the guard return false with the
// exception code, instead of ending the process.
//
// Objects with destructors created inside the guarded call are not destroyed
// when it is cut short: keep the guarded code to plain calls.
#pragma once

#include <windows.h>
#include <type_traits>

// Runs fn(ctx). True when it returned normally; false when a structured
// exception ended it, with the exception code in *exceptionCode when given.
bool RunGuarded(void (*fn)(void*), void* ctx, DWORD* exceptionCode = nullptr);

template <class F>
bool SehGuard(F&& f, DWORD* exceptionCode = nullptr) {
  using Fn = std::remove_reference_t<F>;
  return RunGuarded([](void* p) { (*static_cast<Fn*>(p))(); }, const_cast<void*>(static_cast<const void*>(&f)),
                    exceptionCode);
}
