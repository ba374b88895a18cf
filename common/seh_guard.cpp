#include "common/seh_guard.h"

namespace {

// Laid out as the system's exception registration record, followed by what
// the guard needs to resume.
struct GuardFrame {
  GuardFrame* next;
  void* handler;
  void* resume[5];  // __builtin_setjmp buffer
  DWORD code;
};

inline GuardFrame* ChainHead() {
  GuardFrame* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

inline void SetChainHead(GuardFrame* head) {
  asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* frame,
                                                      CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
    return ExceptionContinueSearch;
  }
  auto* guard = static_cast<GuardFrame*>(frame);
  guard->code = record->ExceptionCode;
  // Let every frame between the fault and the guard clean up, then resume
  // in RunGuarded with the chain head back on the guard's frame.
  RtlUnwind(frame, nullptr, record, nullptr);
  __builtin_longjmp(guard->resume, 1);
}

}  // namespace

__attribute__((noinline)) bool RunGuarded(void (*fn)(void*), void* ctx, DWORD* exceptionCode) {
  GuardFrame frame{};
  GuardFrame* volatile guard = &frame;
  guard->next = ChainHead();
  guard->handler = reinterpret_cast<void*>(&GuardHandler);
  SetChainHead(guard);
  if (__builtin_setjmp(guard->resume) == 0) {
    fn(ctx);
    SetChainHead(guard->next);
    return true;
  }
  SetChainHead(guard->next);
  if (exceptionCode) *exceptionCode = guard->code;
  return false;
}
