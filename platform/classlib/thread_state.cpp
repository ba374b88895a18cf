// The thread state and the temporary wrapper lists.
#include "platform/classlib/thread_state.h"

namespace {
thread_local AfxThreadState* t_state = nullptr;

void ReleaseTemps(AfxThreadState* s, bool onlyDispatch) {
  // A release may run code that makes new wrappers: take the list first.
  std::vector<AfxThreadState::Temp> keep;
  std::vector<AfxThreadState::Temp> dead;
  // Without onlyDispatch everything goes; with it, wrappers made outside message handling stay
  // listed.
  for (auto& t : s->temps) (onlyDispatch && !t.inDispatch ? keep : dead).push_back(t);
  s->temps.swap(keep);
  for (auto& t : dead) t.release(t.object);
}
}  // namespace

AfxThreadState* AfxGetThreadState() {
  if (!t_state) t_state = new AfxThreadState;
  return t_state;
}

void AfxTermThreadState() {
  if (!t_state) return;
  // Done while t_state is still set: a release that asks for the thread state must find this one,
  // not create another.
  ReleaseTemps(t_state, false);
  if (t_state->cbtHook) UnhookWindowsHookEx(t_state->cbtHook);
  delete t_state;
  t_state = nullptr;
}

CObject* AfxFindTemp(int kind, HANDLE handle) {
  for (auto& t : AfxGetThreadState()->temps) {
    if (t.kind == kind && t.handle == handle) return t.object;
  }
  return nullptr;
}

void AfxAddTemp(int kind, HANDLE handle, CObject* object, void (*release)(CObject*)) {
  AfxThreadState* s = AfxGetThreadState();
  // The depth is judged now, when the wrapper is made: one made inside a handler lasts until the
  // outermost message ends, others until all temporaries are freed.
  s->temps.push_back({kind, handle, object, release, s->dispatchDepth > 0});
}

void AfxDeleteDispatchTemps() { ReleaseTemps(AfxGetThreadState(), true); }

void AfxDeleteTempObjects() { ReleaseTemps(AfxGetThreadState(), false); }
