// A rendering back end for the graphics driver's tests: it keeps a context of
// the back end's layout and records each call made on it.
#include "graphics/tests/recording_backend.h"

#include <cstring>

namespace {

class Context {
 public:
  Context(void* hdev, HANDLE printer, HINSTANCE module) : m_hdev(hdev), m_hPrinter(printer), m_hModule(module) {}
  virtual ~Context();
  void* m_hdev;
  HANDLE m_hPrinter;
  HINSTANCE m_hModule;
};

RecordedCalls g_Calls;

void Record(const char* name, Context* context, const void* devmode = nullptr) {
  LONG i = InterlockedIncrement(&g_Calls.count) - 1;
  if (i >= 256) return;
  RecordedCall& c = g_Calls.calls[i];
  strncpy(c.name, name, sizeof(c.name) - 1);
  c.context = context;
  c.hdev = context ? context->m_hdev : nullptr;
  c.printer = context ? context->m_hPrinter : nullptr;
  c.devmode = devmode;
}

Context::~Context() { Record("destroy", this); }

}  // namespace

extern "C" {

__declspec(dllexport) RecordedCalls* RecordedBackEndCalls() { return &g_Calls; }

BOOL WINAPI LoadDLL(void* hdev, HANDLE printer, HINSTANCE module, const char* names, void** table, void** context) {
  auto* c = new Context(hdev, printer, module);
  for (int i = 0; *names; ++i) {
    table[i] = reinterpret_cast<void*>(GetProcAddress(module, names));
    if (!table[i]) {
      delete c;
      *context = nullptr;
      return FALSE;
    }
    names += strlen(names) + 1;
  }
  *context = c;
  Record("load", c);
  return TRUE;
}

BOOL WINAPI NewSettings(Context* c, const void* devmode) {
  Record("settings", c, devmode);
  return TRUE;
}
BOOL WINAPI StartDocument(Context* c) {
  Record("startdoc", c);
  return TRUE;
}
BOOL WINAPI BeginPage(Context* c) {
  Record("beginpage", c);
  return TRUE;
}
BOOL WINAPI ProcessBand(Context* c, const BYTE*, DWORD, DWORD* consumed) {
  Record("band", c);
  if (consumed) *consumed = 0;
  return TRUE;
}
BOOL WINAPI FinishPage(Context* c) {
  Record("finishpage", c);
  return TRUE;
}
BOOL WINAPI EndDocument(Context* c) {
  Record("enddoc", c);
  return TRUE;
}
int WINAPI AddedFunction(Context* c, DWORD, DWORD, void*, DWORD, void*) {
  Record("added", c);
  return 0;
}

}  // extern "C"
